// The web page in real browsers (Chromium, Firefox and WebKit, see
// engines.js), each against the simulator running the same logic:
//   node page_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR [ENGINE...]
// (all engines unless some are named, one after the other).
// - the title screen: every pixel that stays the same on the simulator's
//   title equals the canvas, and every other one shows a colour the
//   simulator's title shows there (the title's notes change colour all the
//   time, and the browser's moments are not the simulator's);
// - keys typed as page key events through the menus and six parameters;
//   after several passes at speed 8, the canvas read back as colour numbers
//   is part of what the simulator draws in one pass, pixel for pixel;
// - F1 ends it with the page's notice, the falling run is heard, and a key
//   starts it again;
// - the feature table: full screen, AudioWorklet, Web Audio and touch taken
//   away or added before the page's scripts run, and what the page finds
//   and shows for each (the full-screen button, the sound hint, the sound);
// - at speed=max a picture soon after loading and the view menu soon after
//   a key;
// - no console errors or warnings. The browsers play to a sound server of
//   the test's own, whose sink leads nowhere.
// It also reports the page's size, the time to the title and (in Chromium,
// whose protocol measures it) the CPU time the page spends idle at the title.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const {engines, startSoundServer} = require('./engines');

const [pageDir, sim, work, ...named] = process.argv.slice(2);
const engineNames = named.length ? named : Object.keys(engines);
if (!pageDir || !sim || !work || !engineNames.every((name) => name in engines)) {
  console.error(`usage: node page_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR [${Object.keys(engines).join('|')}...]`);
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

// What the simulator writes depends only on its arguments and script, so
// each run is made once for all the engines.
const simulated = new Set();
function simulate(args, script) {
  const key = JSON.stringify([args, script]);
  if (simulated.has(key)) return;
  const file = path.join(work, `script-${Date.now()}-${Math.random()}.txt`);
  fs.writeFileSync(file, script);
  const run = childProcess.spawnSync(sim, [...args, file], {encoding: 'utf8'});
  if (run.status !== 0 && run.status !== 3) {
    throw new Error(`attractor-sim ${args.join(' ')}: status ${run.status}: ${run.stderr}`);
  }
  simulated.add(key);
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

// The canvas read through a fresh copy each time (Chromium warns when a
// page's own canvas is read back again and again), put in the page before
// its scripts.
function installScreenReader() {
  window.testReadScreen = function () {
    const canvas = document.getElementById('screen');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    return context.getImageData(0, 0, copy.width, copy.height);
  };
}

// The canvas as RGBA bytes, carried as base64: a WebDriver session carries
// a list of a million numbers slowly.
async function canvasPixels(page) {
  const {width, height, base64} = await page.evaluate(() => {
    const {width, height, data} = window.testReadScreen();
    let text = '';
    for (let at = 0; at < data.length; at += 0x8000) text += String.fromCharCode(...data.subarray(at, at + 0x8000));
    return {width, height, base64: btoa(text)};
  });
  return {width, height, rgba: Buffer.from(base64, 'base64')};
}

// How a text screen read from the canvas stands against the simulator's
// shots of the same moments: the pixels that show no colour the shots show
// there, and the pixels the same in every shot.
function againstShots(screen, shots) {
  let mismatches = 0;
  let steady = 0;
  for (let p = 0; p < screen.width * screen.height; p++) {
    const seen = new Set(shots.map((rgb) => (rgb[p * 3] << 16) | (rgb[p * 3 + 1] << 8) | rgb[p * 3 + 2]));
    const shown = (screen.rgba[p * 4] << 16) | (screen.rgba[p * 4 + 1] << 8) | screen.rgba[p * 4 + 2];
    if (seen.size === 1) steady++;
    if (!seen.has(shown)) mismatches++;
  }
  return {mismatches, steady};
}

// The pixels lit on the canvas where no shot has them lit, or dark where
// no shot has them dark: the menus' colours are random, their places not.
function litAgainstShots(screen, shots) {
  let mismatches = 0;
  for (let p = 0; p < screen.width * screen.height; p++) {
    const seen = new Set(shots.map((rgb) => rgb[p * 3] + rgb[p * 3 + 1] + rgb[p * 3 + 2] > 0));
    if (!seen.has(screen.rgba[p * 4] + screen.rgba[p * 4 + 1] + screen.rgba[p * 4 + 2] > 0)) mismatches++;
  }
  return mismatches;
}

// The page's files; the preludes (scripts an engine cannot run before the
// page's own, see engines.js) go in front of the page's scripts.
const preludeName = '/test-prelude.js';
function serve(root, preludes) {
  const served = {bytes: 0, requests: [], missing: []};
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname;
    if (name === preludeName) {
      response.writeHead(200, {'Content-Type': 'text/javascript'});
      response.end(preludes.join('\n'));
      return;
    }
    const file = path.join(root, name === '/' ? 'index.html' : path.normalize(name).replace(/^[/\\]+/, ''));
    served.requests.push(name);
    fs.readFile(file, (error, body) => {
      if (error || !file.startsWith(root)) {
        served.missing.push(name);
        response.writeHead(404);
        response.end();
        return;
      }
      served.bytes += body.length;
      if (path.extname(file) === '.html' && preludes.length) {
        body = body.toString().replace(/<head>/i, `$&<script src="${preludeName}"></script>`);
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      response.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({server, served})));
}

// What a row of the feature table takes away from the browser, read from
// the part of the page's address after "#", which the page never looks at;
// put in the page before its scripts.
function takeFeatures() {
  const taken = new URLSearchParams(location.hash.slice(1));
  if (taken.has('no-fullscreen')) {
    delete Element.prototype.requestFullscreen;
    delete Element.prototype.webkitRequestFullscreen;
  }
  if (taken.has('no-worklet') || taken.has('no-audio')) delete window.AudioWorkletNode;
  if (taken.has('no-audio')) {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  }
  if (taken.has('touch')) Object.defineProperty(Navigator.prototype, 'maxTouchPoints', {get: () => 5});
}

// The feature table in the browser: what the page finds and what it shows
// for it. The engines here are desktop ones with full screen and without
// touch; each row changes that much of the engine's own features.
const featureRows = [
  {take: '', changes: {}, button: true, hint: /first key or click/},
  {take: 'no-fullscreen&touch', changes: {fullscreen: false, touch: true}, button: false, hint: /first tap or key/},
  // Without a worklet the page still plays, through the older node, of
  // which Chromium warns that it is deprecated.
  {take: 'no-worklet', changes: {audioWorklet: false}, button: true, hint: /first key or click/,
   plays: 'ScriptProcessorNode', warns: /ScriptProcessorNode is deprecated/},
  {take: 'no-audio', changes: {sound: false, audioWorklet: false}, button: true, hint: /plays no sound/},
];

// allowed.warning: a warning that the row in hand brings about.
async function checkFeatures(page, base, allowed) {
  let own = null;
  for (const row of featureRows) {
    allowed.warning = row.warns || null;
    await page.goto('about:blank');
    await page.goto(`${base}/?clock=${clock}#${row.take}`);
    await page.waitForFunction(() => window.Module && Module.attractorPage);
    const found = await page.evaluate(() => ({
      features: Module.attractorPage.features,
      button: getComputedStyle(document.getElementById('full-button')).display !== 'none',
      notice: document.getElementById('notice').textContent,
    }));
    if (!own) {
      own = found.features;
      assert.ok(own.fullscreen && !own.touch && own.sound, `a desktop engine (${JSON.stringify(own)})`);
    }
    const what = `with "${row.take}" taken`;
    assert.deepStrictEqual(found.features, {...own, ...row.changes}, `the features found ${what}`);
    assert.strictEqual(found.button, row.button, `the full-screen button shown ${what}`);
    assert.match(found.notice, row.hint, `the sound hint ${what}`);
    // A key: sound starts where there is any, and the page says the same
    // where there is none.
    await page.keyboard.press('Space');
    if (row.plays) {
      await page.waitForFunction(() => Module.attractorPage.sound.blocks > 0, {timeout: 5000});
      assert.strictEqual(await page.evaluate(() => Module.attractorPage.sound.way), row.plays, `the way it plays ${what}`);
    } else if (!own.sound || row.changes.sound === false) {
      const notice = await page.evaluate(() => document.getElementById('notice').textContent);
      assert.match(notice, row.hint, `the sound hint after a key ${what}`);
    }
  }
  await page.goto('about:blank');
  allowed.warning = null;
  return own;
}

// A promise that fails after ms if the page, say, stops answering.
function within(ms, what, promise) {
  let timer = null;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// At the highest speed the page still answers: a picture soon after it
// has loaded, and a key at the title answered by the view menu, its text
// where the simulator shows it.
async function checkSpeedMax(page, base) {
  let script = 'wait 0.5\nkey Space\nwait 0.5\n';
  for (let i = 0; i < 10; i++) script += `wait 0.05\nshot ${path.join(work, `menu-${i}.png`)}\n`;
  simulate(['--clock', String(clock), '--speed', String(speed), '--limit', '3'], script);
  const shots = Array.from({length: 10}, (unused, i) => readPng(path.join(work, `menu-${i}.png`)).rgb);
  await page.goto('about:blank');
  await within(5000, 'loading at speed=max', page.goto(`${base}/?clock=${clock}&speed=max`));
  const loaded = Date.now();
  await within(1000, 'a picture at speed=max', page.waitForFunction(
    () => window.testReadScreen().data.some((value, i) => i % 4 !== 3 && value !== 0), {timeout: 1000}));
  const pictured = Date.now() - loaded;
  await page.keyboard.press('Space');
  const pressed = Date.now();
  const answer = async () => {
    for (;;) {
      const screen = await canvasPixels(page);
      if (screen.width === 720 && litAgainstShots(screen, shots) === 0) return;
      await sleep(20);
    }
  };
  await within(1000, 'the view menu after a key at speed=max', answer());
  return {pictured, answered: Date.now() - pressed};
}

async function testEngine(name) {
  const engine = engines[name];
  const root = path.resolve(pageDir);
  const preludes = [];
  const {server, served} = await serve(root, preludes);
  const {page, close} = await engine.launch(preludes);
  const problems = [];
  const allowed = {warning: null};
  const base = `http://127.0.0.1:${server.address().port}`;
  try {
    await page.evaluateOnNewDocument(installScreenReader);
    await page.evaluateOnNewDocument(takeFeatures);
    page.on('console', (message) => {
      if (message.type() === 'warn' && allowed.warning && allowed.warning.test(message.text())) return;
      if (['error', 'warn'].includes(message.type())) problems.push(`console ${message.type()}: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.setViewport({width: 960, height: 720});
    const started = Date.now();
    await page.goto(`${base}/?clock=${clock}&speed=${speed}`);
    await page.waitForFunction(() => window.testReadScreen().data.some((value, i) => i % 4 !== 3 && value !== 0));
    const firstPicture = Date.now() - started;

    // The title, idle: its CPU time, and its picture.
    const before = engine.metrics ? await page.metrics() : null;
    await sleep(3000);
    const after = engine.metrics ? await page.metrics() : null;
    const idleShare = after && (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
    const title = await canvasPixels(page);
    assert.deepStrictEqual([title.width, title.height], [720, 400], 'the title is a text screen');
    let script = '';
    for (let i = 0; i < 120; i++) script += `wait 0.05\nshot ${path.join(work, `title-${i}.png`)}\n`;
    simulate(['--clock', String(clock), '--speed', String(speed), '--limit', '7'], script);
    const shots = [];
    for (let i = 20; i < 120; i++) shots.push(readPng(path.join(work, `title-${i}.png`)).rgb);
    const {mismatches: titleMismatches, steady} = againstShots(title, shots);
    assert.strictEqual(titleMismatches, 0, 'title pixels the simulator never shows there');
    assert.ok(steady > 720 * 400 * 0.9, `most of the title stays the same (${steady} pixels)`);

    // Through the menus and the parameters, into the passes.
    let simScript = '';
    let menuShare = 0;
    for (const step of steps) {
      const before = step.measure && engine.metrics ? await page.metrics() : null;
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
    // The first key started the sound; the falling run on the way out is
    // heard, or else the page has said that there is no sound device.
    await page.waitForFunction(() => Module.attractorPage.sound.peak > 0.1 ||
                                     /no sound/i.test(document.getElementById('notice').textContent),
                               {timeout: 10000});
    // A key starts it again, from the title.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('screen').dataset.ended === undefined, {timeout: 5000});
    await sleep(1000);
    const again = await canvasPixels(page);
    assert.deepStrictEqual([again.width, again.height], [720, 400], 'the title again after the restart');
    const noticeAgain = await page.evaluate(() => document.getElementById('notice').textContent);
    assert.doesNotMatch(noticeAgain, /ended/, 'the end notice goes with the restart');
    const pageBytes = served.bytes;
    const pageFiles = served.requests.join(' ');

    const own = await checkFeatures(page, base, allowed);
    const max = await checkSpeedMax(page, base);

    assert.deepStrictEqual(problems, [], 'no console errors or warnings');
    assert.deepStrictEqual(served.missing, [], 'every file the page asks for is there');
    assert.ok(pageBytes < 1024 * 1024, `the page is under 1 MB (${pageBytes} bytes)`);
    console.log(`web ${name}: title, menus, parameters, pass ${matched} of the simulator's, F1 and the end notice,` +
                ` the ${featureRows.length} feature rows and speed=max as expected`);
    const busy = engine.metrics ? ` busy ${(100 * idleShare).toFixed(1)}% of a core at the title (its notes change` +
                                  ` colour all the time), ${(100 * menuShare).toFixed(1)}% at the view menu;` : '';
    const offered = Object.keys(own).filter((feature) => own[feature]).join(', ');
    console.log(`web ${name}: offers ${offered}; page ${pageBytes} bytes (${pageFiles}); first picture after` +
                ` ${firstPicture} ms;${busy}` +
                ` ${lit} pixels lit in the pass shown; at speed=max a picture ${max.pictured} ms after loading,` +
                ` the view menu ${max.answered} ms after the key`);
  } finally {
    await close();
    server.close();
  }
}

async function main() {
  const soundDirectory = fs.mkdtempSync(path.join(path.resolve(work), 'sound-'));
  const sound = await startSoundServer(soundDirectory);
  process.env.PULSE_SERVER = sound.address;
  try {
    for (const name of engineNames) await testEngine(name);
  } finally {
    sound.stop();
    fs.rmSync(soundDirectory, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`web: ${error.stack || error}`);
  process.exit(1);
});
