// The share of one core that the window and the page use, side by side in
// one run: the window (attractor, already on the X display in DISPLAY, its
// process id given) and the page in headless Chromium, both taken through
// the title, the view menu and a sound-on run at speed 1 with the same keys.
//   node scripts/measure-cpu.js WINDOW_ID PAGE_DIR SECONDS WINDOW_PID
// For the page it counts the renderer (where the page runs) and every
// process of the browser. Both play to the sound server in PULSE_SERVER.
// With MEASURE_THREADS=N it names the N busiest threads of the window and
// of the browser (process type and thread name) for each; with
// MEASURE_TRACE=SECONDS it then records that long of the browser's own
// trace and tells each busy thread's longest events (scripts/browser-
// trace.js; the tracing costs time of its own, so this comes after the
// measuring); with MEASURE_SHOTS=DIR it leaves both pictures at the end
// there.
// The browser's own floor: a bare page whose canvas, the page's picture's
// size and shown as large, changes 8x8 pixels each display frame (as the
// title and a run change theirs), without and with a silent AudioWorklet
// (with it for the run). It runs in a second browser beside the page's,
// measured over the same seconds, so that the machine's other load, which
// moves with time, moves both alike; each line ends with the page's
// browser against it. Last, the floor alone in the page's browser once
// the page has gone; the window stays in its run meanwhile. Both show the
// picture at the same size: the window is given the size of the page's box
// (MEASURE_BOX=WxH sets that box; by default the page's in 960x720).
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require(path.join(__dirname, '../tests/web/node_modules/puppeteer-core'));

const [windowId, pageDir, secondsText, windowPid] = process.argv.slice(2);
const seconds = Number(secondsText || 10);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const {clockTicksPerSecond: hz, ticks, tree} = require('../tests/web/processes');
const {traceSummary} = require('./browser-trace');

// Each thread of the processes, by process type and thread name: ticks.
function threadTicks(pids) {
  const all = new Map();
  for (const pid of pids) {
    let type = 'main';
    try {
      const match = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
      const utility = /--utility-sub-type=[a-z.]*\.mojom\.([A-Za-z]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
      type = match ? match[1] + (utility ? ` ${utility[1]}` : '') : 'main';
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
        const comm = fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
        const key = `${pid} ${type}: ${comm} (${tid})`;
        all.set(key, ticks(`${pid}/task/${tid}`));
      }
    } catch (error) {
      // gone
    }
  }
  return all;
}

function busiest(before, after, count) {
  return [...after].map(([key, value]) => [key, value - (before.get(key) || 0)])
      .filter(([, value]) => value > 0).sort((a, b) => b[1] - a[1]).slice(0, count)
      .map(([key, value]) => `    ${(100 * value / hz / seconds).toFixed(1).padStart(5)}%  ${key}`).join('\n');
}

function isRenderer(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
  } catch (error) {
    return false;
  }
}

function windowKey(name) {
  childProcess.execFileSync('xdotool', ['key', '--window', windowId, name]);
}

// The same key to both; a number as its characters and Enter.
async function both(page, key) {
  if (/^[0-9.]{2,}$/.test(key)) {
    for (const c of key) windowKey(c === '.' ? 'period' : c);
    windowKey('Return');
    await page.keyboard.type(key);
    await page.keyboard.press('Enter');
    return;
  }
  windowKey(key === 'Space' ? 'space' : key);
  await page.keyboard.press(key);
}

// The page's box for the picture, in CSS pixels.
function pageBox(page) {
  return page.evaluate(() => {
    const box = document.getElementById('view').getBoundingClientRect();
    return {width: Math.round(box.width), height: Math.round(box.height)};
  });
}

// Both show the picture at one size: the page's box MEASURE_BOX (WxH; the
// viewport grown or shrunk by what the box misses), else its box in a
// 960x720 viewport; the window is given the page's box as its size.
async function showAlike(page) {
  const asked = /^(\d+)x(\d+)$/.exec(process.env.MEASURE_BOX || '');
  if (asked) {
    const want = {width: Number(asked[1]), height: Number(asked[2])};
    let viewport = {width: want.width, height: want.height};
    for (let tries = 0; tries < 4; tries++) {
      await page.setViewport(viewport);
      await sleep(200);
      const box = await pageBox(page);
      if (box.width === want.width && box.height === want.height) break;
      viewport = {width: viewport.width + want.width - box.width, height: viewport.height + want.height - box.height};
    }
  }
  const box = await pageBox(page);
  childProcess.execFileSync('xdotool', ['windowsize', '--sync', windowId, String(box.width), String(box.height)]);
  const geometry = childProcess.execFileSync('xdotool', ['getwindowgeometry', windowId], {encoding: 'utf8'});
  const size = /Geometry: (\d+)x(\d+)/.exec(geometry);
  if (!size || Number(size[1]) !== box.width || Number(size[2]) !== box.height) {
    throw new Error(`the window did not take the page's size ${box.width}x${box.height}: ${geometry}`);
  }
  return box;
}

// The bare page: ?width&height of the shown picture, &sound for the worklet.
const floorPage = `<!doctype html><meta charset="utf-8"><body style="margin:0;background:#000">
<canvas id="c" width="640" height="480"></canvas><script>
const params = new URLSearchParams(location.search);
const canvas = document.getElementById('c');
canvas.style.width = params.get('width') + 'px';
canvas.style.height = params.get('height') + 'px';
const context = canvas.getContext('2d');
const image = context.createImageData(640, 480);
let frame = 0;
function draw() {
  frame++;
  const x = (frame * 8) % 632;
  for (let i = 0; i < 64; i++) {
    const at = ((200 + (i >> 3)) * 640 + x + (i & 7)) * 4;
    image.data[at] = frame * 7;
    image.data[at + 3] = 255;
  }
  context.putImageData(image, 0, 0, x, 200, 8, 8);
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
if (params.has('sound')) {
  const source = "registerProcessor('silence', class extends AudioWorkletProcessor { process() { return true; } });";
  const audio = new AudioContext();
  audio.audioWorklet.addModule(URL.createObjectURL(new Blob([source], {type: 'text/javascript'}))).then(() => {
    new AudioWorkletNode(audio, 'silence', {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]})
        .connect(audio.destination);
    return audio.resume();
  }).then(() => { document.title = 'sounding'; });
}
</script>`;

async function main() {
  const root = path.resolve(pageDir);
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname;
    if (name === '/floor') {
      response.writeHead(200, {'Content-Type': 'text/html'});
      response.end(floorPage);
      return;
    }
    const file = path.join(root, name === '/' ? 'index.html' : path.basename(name));
    fs.readFile(file, (error, body) => {
      response.writeHead(error ? 404 : 200, {'Content-Type': types[path.extname(file)] || 'text/plain'});
      response.end(error ? '' : body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const launch = () => puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    env: {...process.env},
  });
  const browser = await launch();
  const floorBrowser = await launch();
  const floorUrl = (shown, sound) => `http://127.0.0.1:${server.address().port}/floor?width=${shown.width}` +
                                     `&height=${shown.height}` + (sound ? '&sound' : '');
  // The bare page in `tab`, at the size of the page's viewport around its box.
  const openFloor = async (tab, shown, sound) => {
    await tab.setViewport({width: Math.max(960, shown.width), height: Math.max(720, shown.height)});
    await tab.goto(floorUrl(shown, sound));
    if (sound) await tab.waitForFunction(() => document.title === 'sounding', {timeout: 10000});
  };
  let floorTab = null;
  let floorSound = null;
  // The floor beside the page as the page's next stretch wants it (it warms
  // up while the page does).
  const floorBeside = async (shown, sound) => {
    if (floorSound === sound) return;
    if (floorTab) await floorTab.close();
    floorTab = await floorBrowser.newPage();
    await openFloor(floorTab, shown, sound);
    floorSound = sound;
  };
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 960, height: 720});
    await page.goto(`http://127.0.0.1:${server.address().port}/?autostart`);
    // The page runs: its canvas shows the title.
    await page.waitForFunction(() => {
      if (!window.Module || !Module.attractorPage) return false;
      // A page from before frameCanvas kept its frame in #screen all the time.
      const page = Module.attractorPage;
      const canvas = page.frameCanvas ? page.frameCanvas() : document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return data.some((value, i) => i % 4 !== 3 && value !== 0);
    }, {timeout: 20000});
    const shown = await showAlike(page);
    console.log(`both show the picture in a box of ${shown.width}x${shown.height}`);
    await floorBeside(shown, false);
    let renderers = tree(browser.process().pid).filter(isRenderer);
    // tab: the page measured, for its trace; beside: against the floor
    // beside it.
    const measure = async (what, tab, beside) => {
      // Each process's ticks by id: one that starts during the seconds counts
      // from 0, one that ends counts no more than was read before.
      const count = (pids) => new Map(pids.map((pid) => [pid, ticks(pid)]));
      const threads = Number(process.env.MEASURE_THREADS || 0);
      const pids = () => [Number(windowPid), ...tree(browser.process().pid)];
      const threadsBefore = threads ? threadTicks(pids()) : null;
      const floor = () => (beside ? count(tree(floorBrowser.process().pid)) : new Map());
      const before = [ticks(windowPid), count(renderers), count(tree(browser.process().pid)), floor()];
      await sleep(seconds * 1000);
      const after = [ticks(windowPid), count(renderers), count(tree(browser.process().pid)), floor()];
      const threadsAfter = threads ? threadTicks(pids()) : null;
      const delta = (earlier, later) => {
        if (typeof later === 'number') return later - earlier;
        let sum = 0;
        for (const [pid, value] of later) sum += value > 0 ? value - (earlier.get(pid) || 0) : 0;
        return sum;
      };
      // The page's against the window's of the same moments: the machine's
      // other load moves both alike, so runs compare by these.
      const used = after.map((value, i) => delta(before[i], value));
      const share = used.map((value) => (100 * value / hz / seconds).toFixed(1) + '%');
      const times = (i) => (used[0] > 0 ? (used[i] / used[0]).toFixed(2) : '-') + 'x';
      const againstFloor = beside && used[3] > 0
        ? `; page / floor ${(used[2] / used[3]).toFixed(2)}x (floor ${share[3]}${floorSound ? ', with sound' : ''})`
        : '';
      console.log(`${what.padEnd(10)} window ${share[0].padStart(6)}   page ${share[1].padStart(6)} ` +
                  `(all browser processes ${share[2]}); page / window ${times(1)} (${times(2)})` + againstFloor);
      if (threads) console.log(busiest(threadsBefore, threadsAfter, threads));
      if (Number(process.env.MEASURE_TRACE || 0) > 0) {
        console.log(await traceSummary(tab, Number(process.env.MEASURE_TRACE)));
      }
    };
    await sleep(3000);  // past the start and the rising run
    await measure('title', page, true);
    await both(page, 'Space');
    await sleep(1000);
    await measure('view menu', page, true);
    await both(page, '1');
    await sleep(500);
    await both(page, '1');  // sound on
    await floorBeside(shown, true);
    for (const text of ['10', '28', '2.7', '10', '28', '2.71']) {
      await sleep(300);
      await both(page, text);
    }
    await sleep(2000);
    await measure('run', page, true);
    // What both showed at the end, to see that both were in the run.
    if (process.env.MEASURE_SHOTS) {
      fs.mkdirSync(process.env.MEASURE_SHOTS, {recursive: true});
      childProcess.execFileSync('import', ['-window', windowId, path.join(process.env.MEASURE_SHOTS, 'window.png')]);
      await page.screenshot({path: path.join(process.env.MEASURE_SHOTS, 'page.png')});
    }
    await page.close();
    await floorBrowser.close();
    for (const sound of [false, true]) {
      const bare = await browser.newPage();
      await openFloor(bare, shown, sound);
      await sleep(1000);
      renderers = tree(browser.process().pid).filter(isRenderer);
      await measure(sound ? 'bare+sound' : 'bare page', bare);
      await bare.close();
    }
  } finally {
    await browser.close();
    if (floorBrowser.connected !== false) await floorBrowser.close().catch(() => {});
    server.close();
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
