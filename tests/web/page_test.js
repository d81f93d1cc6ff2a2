// The web page in a real browser (Debian's chromium, headless), against the
// simulator running the same logic:
//   node page_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR
// - the title screen: every pixel that stays the same on the simulator's
//   title equals the canvas, and every other one shows a colour the
//   simulator's title shows there (the title's notes change colour all the
//   time, and the browser's moments are not the simulator's);
// - keys typed as page key events through the menus and six parameters;
//   after several passes at speed 8, the canvas read back as colour numbers
//   is part of what the simulator draws in one pass, pixel for pixel;
// - F1 ends it with the page's notice, the falling run is heard, and a key
//   starts it again; no console errors.
// It also reports the page's size, the time to the title and the CPU time
// the page spends idle at the title.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const [pageDir, sim, work] = process.argv.slice(2);
if (!pageDir || !sim || !work) {
  console.error('usage: node page_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR');
  process.exit(2);
}
fs.mkdirSync(work, {recursive: true});

const clock = 3600;
const speed = 8;
const palette = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170], [170, 85, 0], [170, 170, 170],
  [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255], [255, 85, 85], [255, 85, 255], [255, 255, 85],
  [255, 255, 255],
];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The session, for the page (as key presses) and the simulator (as a script).
const steps = [
  {wait: 0.5, key: 'Space'}, {wait: 3, key: '1', measure: true}, {wait: 0.4, key: '0'},
  ...['10', '28', '2.7', '10', '28', '2.71'].map((text) => ({wait: 0.4, text})),
];

function simulate(args, script) {
  const file = path.join(work, `script-${Date.now()}-${Math.random()}.txt`);
  fs.writeFileSync(file, script);
  const run = childProcess.spawnSync(sim, [...args, file], {encoding: 'utf8'});
  if (run.status !== 0 && run.status !== 3) {
    throw new Error(`attractor-sim ${args.join(' ')}: status ${run.status}: ${run.stderr}`);
  }
}

// An 8-bit RGB PNG without interlacing, as the simulator writes its shots.
function readPng(file) {
  const data = fs.readFileSync(file);
  let width = 0;
  let height = 0;
  const chunks = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('ascii', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.strictEqual(body[8], 8, 'bit depth');
      assert.strictEqual(body[9], 2, 'colour type RGB');
    } else if (type === 'IDAT') {
      chunks.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * 3;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? out[y * stride + x - 3] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? out[(y - 1) * stride + x - 3] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  return {width, height, rgb: out};
}

function colourNumber(r, g, b) {
  return palette.findIndex(([pr, pg, pb]) => pr === r && pg === g && pb === b);
}

async function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {width: canvas.width, height: canvas.height, rgba: Array.from(data)};
  });
}

function serve(root) {
  // The page's weight: each file once (the offline cache asks for them again).
  const served = {files: new Map(), requests: [], get bytes() { return [...this.files.values()].reduce((a, b) => a + b, 0); }};
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = path.join(root, name === '/' ? 'index.html' : path.normalize(name).replace(/^[/\\]+/, ''));
    served.requests.push(name);
    fs.readFile(file, (error, body) => {
      if (error || !file.startsWith(root)) {
        response.writeHead(404);
        response.end();
        return;
      }
      served.files.set(name === '/' ? '/index.html' : name, body.length);
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      response.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({server, served})));
}

async function main() {
  const root = path.resolve(pageDir);
  const {server, served} = await serve(root);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  const problems = [];
  try {
    const page = await browser.newPage();
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.setViewport({width: 960, height: 720});
    const started = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/?clock=${clock}&speed=${speed}&autostart`);
    await page.waitForFunction(() => {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return data.some((value, i) => i % 4 !== 3 && value !== 0);
    });
    const firstPicture = Date.now() - started;

    // The title, idle: its CPU time, and its picture.
    const before = await page.metrics();
    await sleep(3000);
    const after = await page.metrics();
    const idleShare = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
    const title = await canvasPixels(page);
    assert.deepStrictEqual([title.width, title.height], [720, 400], 'the title is a text screen');
    let script = '';
    for (let i = 0; i < 120; i++) script += `wait 0.05\nshot ${path.join(work, `title-${i}.png`)}\n`;
    simulate(['--clock', String(clock), '--speed', String(speed), '--limit', '7'], script);
    const shots = [];
    for (let i = 20; i < 120; i++) shots.push(readPng(path.join(work, `title-${i}.png`)).rgb);
    let titleMismatches = 0;
    let steady = 0;
    for (let p = 0; p < 720 * 400; p++) {
      const seen = new Set(shots.map((rgb) => (rgb[p * 3] << 16) | (rgb[p * 3 + 1] << 8) | rgb[p * 3 + 2]));
      const shown = (title.rgba[p * 4] << 16) | (title.rgba[p * 4 + 1] << 8) | title.rgba[p * 4 + 2];
      if (seen.size === 1) steady++;
      if (!seen.has(shown)) titleMismatches++;
    }
    assert.strictEqual(titleMismatches, 0, 'title pixels the simulator never shows there');
    assert.ok(steady > 720 * 400 * 0.9, `most of the title stays the same (${steady} pixels)`);

    // Through the menus and the parameters, into the passes.
    let simScript = '';
    let menuShare = 0;
    for (const step of steps) {
      const before = step.measure ? await page.metrics() : null;
      await sleep(step.wait * 1000);
      if (before) {
        const after = await page.metrics();
        menuShare = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
      }
      simScript += `wait ${step.wait}\n`;
      if (step.key) {
        await page.keyboard.press(step.key);
        simScript += `key ${step.key}\n`;
      } else {
        await page.keyboard.type(step.text, {delay: 30});
        await page.keyboard.press('Enter');
        simScript += `type ${step.text}\\n\n`;
      }
    }
    await sleep(3000);
    const run = await canvasPixels(page);
    assert.deepStrictEqual([run.width, run.height], [640, 480], 'the run is on the graphics screen');
    const shown = new Uint8Array(640 * 480);
    let lit = 0;
    for (let p = 0; p < shown.length; p++) {
      const colour = colourNumber(run.rgba[p * 4], run.rgba[p * 4 + 1], run.rgba[p * 4 + 2]);
      assert.ok(colour >= 0, `pixel ${p} is one of the sixteen colours`);
      shown[p] = colour;
      if (colour !== 0) lit++;
    }
    assert.ok(lit > 200, `the canvas shows a pass (${lit} pixels lit)`);

    // The simulator's passes, each as it stands at its last step. At a
    // hundredth of the speed a statement takes longer than the pace's lead
    // of the clock, so a picture taken just after a step's end shows the
    // logic just after it. What a pass draws does not depend on the speed.
    const simSpeed = 0.01;
    const stretch = speed / simSpeed;
    const slowScript = simScript.replace(/^wait ([0-9.]+)$/gm, (line, seconds) => `wait ${Number(seconds) * stretch}`);
    const keysDone = steps.reduce((sum, step) => sum + step.wait, 0) * stretch;
    const passes = 16;
    const slowArgs = ['--clock', String(clock), '--speed', String(simSpeed), '--limit', String(keysDone + 210 * passes)];
    const trace = path.join(work, 'trace.tsv');
    simulate([...slowArgs, '--trace', trace], slowScript + `wait ${210 * passes}\n`);
    const passEnds = new Map();
    for (const line of fs.readFileSync(trace, 'utf8').split('\n').slice(1)) {
      const fields = line.split('\t');
      if (fields.length > 3) passEnds.set(Number(fields[1]), Number(fields[3]));
    }
    let dumps = slowScript;
    let at = keysDone;
    for (const [pass, end] of passEnds) {
      const when = end + 0.0005;  // half a statement after its last step
      dumps += `wait ${(when - at).toFixed(9)}\npixels ${path.join(work, `pass-${pass}.pgm`)}\n`;
      at = when;
    }
    simulate(slowArgs, dumps);
    // The places must be the pass's own, pixel for pixel; the pass's colour
    // is one random bright colour, and which one depends on how long the
    // title ran (its notes draw random colours while it waits), so only its
    // being one bright colour for the whole pass is checked.
    const colours = new Set(Array.from(shown).filter((colour) => colour !== 0));
    assert.strictEqual(colours.size, 1, `a pass in one colour (${[...colours].join(' ')})`);
    assert.ok([...colours][0] >= 9, 'a bright colour');
    let matched = 0;
    for (const pass of passEnds.keys()) {
      const file = path.join(work, `pass-${pass}.pgm`);
      if (!fs.existsSync(file)) continue;
      const pgm = fs.readFileSync(file);
      const plane = pgm.subarray(pgm.length - 640 * 480);
      let differs = false;
      for (let p = 0; p < shown.length && !differs; p++) {
        if (shown[p] !== 0 && plane[p] === 0) differs = true;
      }
      if (!differs) matched = pass;
    }
    assert.ok(matched > 0, 'the canvas is part of one of the simulator\'s passes, pixel for pixel');

    // F1 ends the program; the page says so.
    await page.keyboard.press('F1');
    await page.waitForFunction(() => document.getElementById('screen').dataset.ended !== undefined, {timeout: 20000});
    const notice = await page.evaluate(() => document.getElementById('notice').textContent);
    assert.match(notice, /ended/, 'the page says that the program ended');
    // The first key started the sound; the falling run on the way out is heard.
    await page.waitForFunction(() => Module.attractorPage.sound.peak > 0.1, {timeout: 10000});
    // A key starts it again, from the title.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('screen').dataset.ended === undefined, {timeout: 5000});
    await sleep(1000);
    const again = await canvasPixels(page);
    assert.deepStrictEqual([again.width, again.height], [720, 400], 'the title again after the restart');
    const noticeAgain = await page.evaluate(() => document.getElementById('notice').textContent);
    assert.doesNotMatch(noticeAgain, /ended/, 'the end notice goes with the restart');

    assert.deepStrictEqual(problems, [], 'no console errors');
    assert.ok(served.bytes < 1024 * 1024, `the page is under 1 MB (${served.bytes} bytes)`);
    console.log(`web: title, menus, parameters, pass ${matched} of the simulator's, F1 and the end notice as expected`);
    console.log(`web: page ${served.bytes} bytes (${served.requests.join(' ')}); first picture after ${firstPicture} ms;` +
                ` busy ${(100 * idleShare).toFixed(1)}% of a core at the title (its notes change colour all the time),` +
                ` ${(100 * menuShare).toFixed(1)}% at the view menu; ${lit} pixels lit in the pass shown`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`web: ${error.stack || error}`);
  process.exit(1);
});
