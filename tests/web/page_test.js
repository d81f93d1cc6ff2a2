// The web page in real browsers (Chromium, Firefox and WebKit, see
// engines.js), each against the simulator running the same logic:
//   node page_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR [PART...]
// where a part is an engine's name, `around` or `around-scaled` (the page
// around the program, in Chromium, in two halves); all of them, one after
// the other, unless some are named (the test command runs them side by
// side).
// - the title screen: every pixel that stays the same on the simulator's
//   title equals the canvas, and every other one shows a colour the
//   simulator's title shows there (the title's notes change colour all the
//   time, and the browser's moments are not the simulator's);
// - keys typed as page key events through the menus and six parameters;
//   after several passes at speed 8, the canvas read back as colour numbers
//   is part of what the simulator draws in one pass, pixel for pixel;
// - F1 ends it with the page's notice, the falling run is heard, and a key
//   starts it again;
// - in Chromium, the page around the program: the touch keys for each of
//   the program's waits and the screen reader's text; the start screen and
//   its first key, and on a phone its swipe and its tap; the end's notice
//   and the keys that start again; the notices, on the start screen too;
//   a program whose file does not load or is not one; the picture
//   button's PNG; no sound device; the help panel, the full-screen button,
//   the link to the other program and the icons; sharp scaling at two sizes and two pixel ratios; a
//   phone's run by touch alone, upright and sideways, against the
//   simulator's pass; an offline reload that plays;
// - the feature table: full screen, AudioWorklet, Web Audio and touch taken
//   away or added before the page's scripts run, and what the page finds
//   and shows for each (the full-screen button, the sound hint, the sound);
// - at speed=max a picture after loading and the view menu after a key,
//   each about as soon as at speed 8 (timed in the page, on its frames);
// - without a sound device the page says it plays no sound, and goes on;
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
const {listen, launchBrowser} = require('./ports');

const [pageDir, sim, work, ...named] = process.argv.slice(2);
const halves = ['around', 'around-scaled'];
const parts = named.length ? named : [...Object.keys(engines), ...halves];
const engineNames = parts.filter((name) => !halves.includes(name));
if (!pageDir || !sim || !work || !engineNames.every((name) => name in engines)) {
  console.error(
    `usage: node page_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR [${[...Object.keys(engines), ...halves].join('|')}...]`,
  );
  process.exit(2);
}
fs.mkdirSync(work, {recursive: true});

const clock = 3600;
const speed = 8;
const palette = [
  [0, 0, 0],
  [0, 0, 170],
  [0, 170, 0],
  [0, 170, 170],
  [170, 0, 0],
  [170, 0, 170],
  [170, 85, 0],
  [170, 170, 170],
  [85, 85, 85],
  [85, 85, 255],
  [85, 255, 85],
  [85, 255, 255],
  [255, 85, 85],
  [255, 85, 255],
  [255, 255, 85],
  [255, 255, 255],
];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The test waits on what it looks for, up to a bound, and then says what it
// waited for. (Its other pauses are the scripted user's, mirrored in the
// simulator's script, or stretches in which nothing may happen.)
async function until(what, check, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > deadline) assert.fail(`waited ${timeout} ms for ${what}`);
    await sleep(50);
  }
}

// Until the program waits in `kind` (the title, a menu, a number, a run):
// what the page's touch keys follow.
function waitForInput(page, kind, timeout = 10000) {
  return page
    .waitForFunction((k) => document.getElementById('keys').dataset.kind === k, {timeout}, kind)
    .catch(() => assert.fail(`waited ${timeout} ms for the program to wait in ${kind}`));
}

// Until a run's pass shows on the canvas (a pass just begun shows little:
// attractor clears at each pass start), read as the test reads it.
function waitForRun(page, timeout = 15000) {
  return page
    .waitForFunction(
      () => {
        const {width, height, data} = window.testReadScreen();
        if (width !== 640 || height !== 480) return false;
        let lit = 0;
        for (let p = 0; p < data.length; p += 4) if (data[p] + data[p + 1] + data[p + 2] > 0) lit++;
        return lit > 200;
      },
      {timeout},
    )
    .catch(() => assert.fail(`waited ${timeout} ms for a run's pass on the canvas`));
}

// The session, for the page (as key presses) and the simulator (as a script).
const steps = [
  {wait: 0.5, key: 'Space'},
  {wait: 3, key: '1', measure: true},
  {wait: 0.4, key: '0'},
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

// An 8-bit RGB or RGBA PNG without interlacing, as the simulator writes its
// shots and the browser its screenshots; the RGB part.
function readPng(file) {
  return decodePng(fs.readFileSync(file));
}

function decodePng(data) {
  let width = 0;
  let height = 0;
  let channels = 0;
  const chunks = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('ascii', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.strictEqual(body[8], 8, 'bit depth');
      channels = {2: 3, 6: 4}[body[9]];
      assert.ok(channels, `colour type RGB or RGBA (${body[9]})`);
      assert.strictEqual(body[12], 0, 'not interlaced');
    } else if (type === 'IDAT') {
      chunks.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const full = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? full[y * stride + x - channels] : 0;
      const b = y > 0 ? full[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? full[(y - 1) * stride + x - channels] : 0;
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
      full[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const out = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; p++) full.copy(out, p * 3, p * channels, p * channels + 3);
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
    const canvas = Module.attractorPage.frameCanvas();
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

// The page's files; the preludes (scripts an engine cannot run before the
// page's own, see engines.js) go in front of the page's scripts.
const preludeName = '/test-prelude.js';
const faultyFiles = {'/broken/index.wasm': 'not WebAssembly', '/no-wasm/index.wasm': null, '/no-js/index.js': null};
function serve(root, preludes) {
  // The page's weight: each file once (the offline cache asks for them again).
  const served = {
    files: new Map(),
    requests: [],
    missing: [],
    get bytes() {
      return [...this.files.values()].reduce((a, b) => a + b, 0);
    },
  };
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname;
    if (name === preludeName) {
      response.writeHead(200, {'Content-Type': 'text/javascript'});
      response.end(preludes.join('\n'));
      return;
    }
    // The same page with a file of its program missing or spoilt: under
    // /broken/ WebAssembly that is not, under /no-wasm/ and /no-js/ none;
    // /cut/ is the whole page, for a file cut off in the network.
    const variant = /^\/(broken|no-wasm|no-js|cut)\//.exec(name);
    if (name in faultyFiles) {
      response.writeHead(faultyFiles[name] === null ? 404 : 200, {'Content-Type': 'application/wasm'});
      response.end(faultyFiles[name] === null ? undefined : faultyFiles[name]);
      return;
    }
    if (variant) {
      fs.readFile(path.join(root, name.slice(variant[0].length) || 'index.html'), (error, body) => {
        response.writeHead(error ? 404 : 200, {
          'Content-Type': types[path.extname(name) || '.html'] || 'application/octet-stream',
        });
        response.end(error ? undefined : body);
      });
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
      served.files.set(name === '/' ? '/index.html' : name, body.length);
      if (path.extname(file) === '.html' && preludes.length) {
        body = body.toString().replace(/<head>/i, `$&<script src="${preludeName}"></script>`);
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      response.end(body);
    });
  });
  return listen(server).then(() => ({server, served}));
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
  {
    take: 'no-worklet',
    changes: {audioWorklet: false},
    button: true,
    hint: /first key or click/,
    plays: 'ScriptProcessorNode',
    warns: /ScriptProcessorNode is deprecated/,
  },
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
      assert.strictEqual(
        await page.evaluate(() => Module.attractorPage.sound.way),
        row.plays,
        `the way it plays ${what}`,
      );
    } else if (!own.sound || row.changes.sound === false) {
      const notice = await page.evaluate(() => document.getElementById('notice').textContent);
      assert.match(notice, row.hint, `the sound hint after a key ${what}`);
    }
  }
  await page.goto('about:blank');
  allowed.warning = null;
  return own;
}

// The page's own times of its answers, taken in the page on each of its
// frames (a test's channel to the browser, WebDriver's above all, is slow
// and uneven on a busy machine): the first lit picture after the page's
// start, and the first frame showing the view menu (window.testShowsViewMenu)
// after the key that window.testAwaitViewMenu() was called before. Put in
// the page before its scripts.
function installAnswerTimes() {
  const answers = {picture: null, key: null, menu: null};
  window.testAnswers = answers;
  const picture = () => {
    const started = window.Module && Module.attractorPage;
    if (started && window.testReadScreen().data.some((value, i) => i % 4 !== 3 && value !== 0)) {
      answers.picture = performance.now();
    } else {
      requestAnimationFrame(picture);
    }
  };
  requestAnimationFrame(picture);
  window.testAwaitViewMenu = () => {
    answers.key = null;
    answers.menu = null;
    window.addEventListener(
      'keydown',
      () => {
        answers.key = performance.now();
      },
      {capture: true, once: true},
    );
    const menu = () => {
      if (answers.key !== null && window.testShowsViewMenu()) answers.menu = performance.now() - answers.key;
      else requestAnimationFrame(menu);
    };
    requestAnimationFrame(menu);
  };
}

// The page's times at a speed: its first picture (from its start) and the
// view menu after a key at the title. The waits' deadlines are far beyond
// what the engine takes; what the times must be is the caller's to judge.
async function answerTimes(page, base, speedParameter, mask) {
  const url = `${base}/?clock=${clock}&speed=${speedParameter}&autostart`;
  await page.goto('about:blank');
  await page.goto(url);
  const waitFor = (what, fn) =>
    page.waitForFunction(fn, {timeout: 30000}).catch((error) => {
      throw new Error(`${what} at speed=${speedParameter}: ${error.message}`);
    });
  await waitFor('a picture', () => window.testAnswers.picture !== null);
  await giveViewMenuMask(page, mask);
  await page.evaluate(() => window.testAwaitViewMenu());
  await page.keyboard.press('Space');
  await waitFor('the view menu after a key', () => window.testAnswers.menu !== null);
  const {picture, menu} = await page.evaluate(() => window.testAnswers);
  return {picture: Math.round(picture), menu: Math.round(menu)};
}

// At the highest speed the page still answers as it does at speed 8: a
// picture after its start and a key at the title answered by the view
// menu, its text where the simulator shows it, each about as soon as at
// speed 8 in the same engine (the logic running flat out gives the page
// its turn every few milliseconds; on two cores it also takes one of them
// from the browser). Each is the quickest of three loads: on a busy
// machine some may be held up by what else runs.
async function checkSpeedMax(page, base) {
  const mask = viewMenuMask();
  const quickest = async (speedParameter) => {
    const times = [];
    for (let i = 0; i < 3; i++) times.push(await answerTimes(page, base, speedParameter, mask));
    return {picture: Math.min(...times.map((t) => t.picture)), menu: Math.min(...times.map((t) => t.menu))};
  };
  const normal = await quickest(speed);
  const max = await quickest('max');
  const measured = `at speed=max ${JSON.stringify(max)} ms, at speed ${speed} ${JSON.stringify(normal)} ms`;
  assert.ok(
    max.picture <= 3 * normal.picture + 200,
    `a picture at speed=max about as soon as at speed ${speed} (${measured})`,
  );
  assert.ok(
    max.menu <= 3 * normal.menu + 200,
    `the view menu at speed=max about as soon as at speed ${speed} (${measured})`,
  );
  return {max, normal};
}

// Without a sound device (the sound server's address leads nowhere) the
// page says that it plays no sound, and the program goes on as before: a
// key at the title brings the view menu. Only engines that have no sound
// device of their own are asked (see engines.js).
async function checkEngineWithoutSoundDevice(engine) {
  const preludes = [];
  const {server} = await serve(path.resolve(pageDir), preludes);
  const {page, close} = await engine.launch(preludes, {PULSE_SERVER: 'unix:/nonexistent/pulse-native'});
  const problems = [];
  try {
    page.on('console', (message) => {
      if (['error', 'warn'].includes(message.type())) problems.push(`console ${message.type()}: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.evaluateOnNewDocument(installScreenReader);
    await page.goto(`http://127.0.0.1:${server.address().port}/?clock=${clock}&speed=${speed}&autostart`);
    await page.waitForFunction(() => window.testReadScreen().data.some((value, i) => i % 4 !== 3 && value !== 0));
    await waitForInput(page, 'title');
    await giveViewMenuMask(page, viewMenuMask());
    await page.keyboard.press('Space');
    await page.waitForFunction(() => /no sound/i.test(document.getElementById('notice').textContent), {timeout: 10000});
    await showsViewMenu(page, 5000);
    assert.deepStrictEqual(problems, [], 'no console errors or warnings without a sound device');
  } finally {
    await close();
    server.close();
  }
}

// Where the simulator's view menu, a moment after a key at the title, is
// lit: each pixel "0" dark in every shot, "1" lit in every shot, "2"
// either (the menus' colours are random, their places not).
function viewMenuMask() {
  let script = 'wait 0.5\nkey Space\nwait 0.5\n';
  for (let i = 0; i < 10; i++) script += `wait 0.05\nshot ${path.join(work, `menu-${i}.png`)}\n`;
  simulate(['--clock', String(clock), '--speed', String(speed), '--limit', '3'], script);
  const shots = Array.from({length: 10}, (unused, i) => readPng(path.join(work, `menu-${i}.png`)).rgb);
  let mask = '';
  for (let p = 0; p < 720 * 400; p++) {
    const lit = new Set(shots.map((rgb) => rgb[p * 3] + rgb[p * 3 + 1] + rgb[p * 3 + 2] > 0));
    mask += lit.size === 2 ? '2' : lit.has(true) ? '1' : '0';
  }
  return mask;
}

// The mask goes to the page, which then compares the canvas with it
// itself, so that a slow channel to the browser (WebDriver's) adds nothing
// to the time it takes to see the menu. Before the key, the title must not
// pass for the menu.
async function giveViewMenuMask(page, mask) {
  const lit = [...mask].filter((pixel) => pixel === '1').length;
  const dark = [...mask].filter((pixel) => pixel === '0').length;
  assert.ok(lit > 1000 && dark > 100000, `the view menu's mask shows text (${lit} lit, ${dark} dark)`);
  const already = await page.evaluate((given) => {
    window.testShowsViewMenu = function () {
      const {width, data} = window.testReadScreen();
      if (width !== 720) return false;
      for (let p = 0; p < given.length; p++) {
        const shown = data[p * 4] + data[p * 4 + 1] + data[p * 4 + 2] > 0;
        if (given[p] !== '2' && shown !== (given[p] === '1')) return false;
      }
      return true;
    };
    return window.testShowsViewMenu();
  }, mask);
  assert.strictEqual(already, false, 'the title does not pass for the view menu');
}

// Resolves once the canvas shows the view menu's text where its mask has it.
async function showsViewMenu(page, timeout) {
  await page.waitForFunction(() => window.testShowsViewMenu(), {timeout});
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
    await page.evaluateOnNewDocument(installAnswerTimes);
    page.on('console', (message) => {
      if (message.type() === 'warn' && allowed.warning && allowed.warning.test(message.text())) return;
      if (['error', 'warn'].includes(message.type())) problems.push(`console ${message.type()}: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.setViewport({width: 960, height: 720});
    // As a user starts it: a key on the page's start screen starts the
    // program and its sound.
    await page.goto(`${base}/?clock=${clock}&speed=${speed}`);
    await page.waitForFunction(() => window.Module && Module.attractorPage);
    const started = Date.now();
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.testReadScreen().data.some((value, i) => i % 4 !== 3 && value !== 0));
    const firstPicture = Date.now() - started;

    // The title, idle: its CPU time, and its picture.
    const before = engine.metrics ? await page.metrics() : null;
    await sleep(3000); // the stretch measured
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
    await waitForRun(page);
    const {matched, lit} = await checkPass(page, simScript);

    // F1 ends the program; the page says so.
    await page.keyboard.press('F1');
    await page.waitForFunction(() => document.getElementById('screen').dataset.ended !== undefined, {timeout: 20000});
    const notice = await page.evaluate(() => document.getElementById('notice').textContent);
    assert.match(notice, /ended/, 'the page says that the program ended');
    // The first key started the sound; the falling run on the way out is
    // heard, or else the page has said that there is no sound device.
    await page.waitForFunction(
      () => Module.attractorPage.sound.peak > 0.1 || /no sound/i.test(document.getElementById('notice').textContent),
      {timeout: 10000},
    );
    // A key starts it again, from the title.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('screen').dataset.ended === undefined, {timeout: 5000});
    await waitForInput(page, 'title');
    const again = await wholeTitle(page);
    assert.deepStrictEqual([again.width, again.height], [720, 400], 'the title again after the restart');
    const noticeAgain = await page.evaluate(() => document.getElementById('notice').textContent);
    assert.doesNotMatch(noticeAgain, /ended/, 'the end notice goes with the restart');
    const pageBytes = served.bytes;
    const pageFiles = served.requests.join(' ');

    const own = await checkFeatures(page, base, allowed);
    const shown = engine.smooths ? await checkShownPicture(page, base) : null;
    const max = await checkSpeedMax(page, base);
    if (!engine.soundDevice) await checkEngineWithoutSoundDevice(engine);

    assert.deepStrictEqual(problems, [], 'no console errors or warnings');
    assert.deepStrictEqual(served.missing, [], 'every file the page asks for is there');
    assert.ok(pageBytes < 1024 * 1024, `the page is under 1 MB (${pageBytes} bytes)`);
    console.log(
      `web ${name}: title, menus, parameters, pass ${matched} of the simulator's, F1 and the end notice,` +
        ` the ${featureRows.length} feature rows,` +
        `${shown ? ` the title as shown (${shown}, no column lost),` : ''} speed=max` +
        `${engine.soundDevice ? '' : ' and the page without a sound device'} as expected`,
    );
    const busy = engine.metrics
      ? ` busy ${(100 * idleShare).toFixed(1)}% of a core at the title (its notes change` +
        ` colour all the time), ${(100 * menuShare).toFixed(1)}% at the view menu;`
      : '';
    const offered = Object.keys(own)
      .filter((feature) => own[feature])
      .join(', ');
    console.log(
      `web ${name}: offers ${offered}; page ${pageBytes} bytes (${pageFiles}); first picture after` +
        ` ${firstPicture} ms;${busy}` +
        ` ${lit} pixels lit in the pass shown; at speed=max a picture ${max.max.picture} ms after the page's` +
        ` start, the view menu ${max.max.menu} ms after the key (at speed ${speed} ${max.normal.picture} and` +
        ` ${max.normal.menu} ms)`,
    );
  } finally {
    await close();
    server.close();
  }
}

// The canvas now, in a run after the steps (as the simulator's script
// simScript): one bright colour, and part of one of the simulator's passes
// pixel for pixel. Returns that pass and the pixels lit.
async function checkPass(page, simScript) {
  // A pass just begun shows little (attractor clears at each pass start):
  // a later moment then.
  const litCount = (frame) => {
    let count = 0;
    for (let p = 0; p < frame.width * frame.height; p++)
      if (frame.rgba[p * 4] + frame.rgba[p * 4 + 1] + frame.rgba[p * 4 + 2]) count++;
    return count;
  };
  let run = await canvasPixels(page);
  for (let tries = 0; tries < 10 && run.width === 640 && litCount(run) <= 200; tries++) {
    await sleep(100);
    run = await canvasPixels(page);
  }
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
    const when = end + 0.0005; // half a statement after its last step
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
  assert.ok(matched > 0, "the canvas is part of one of the simulator's passes, pixel for pixel");
  return {matched, lit};
}

// --- The page around the program ------------------------------------------

function watch(page, problems) {
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
}

async function openPage(browser, url, viewport, problems) {
  const page = await browser.newPage();
  if (problems) watch(page, problems);
  await page.evaluateOnNewDocument(installScreenReader);
  await page.setViewport(viewport);
  await page.goto(url);
  return page;
}

async function waitForPicture(page) {
  await page.waitForFunction(
    () => {
      if (!window.Module || !Module.attractorPage) return false;
      const canvas = Module.attractorPage.frameCanvas();
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return data.some((value, i) => i % 4 !== 3 && value !== 0);
    },
    {timeout: 10000},
  );
}

// The title once it is drawn whole: the first picture may be part of it,
// and its notes change colour but not place.
async function wholeTitle(page) {
  let frame = await canvasPixels(page);
  for (let tries = 0; tries < 20; tries++) {
    await sleep(300);
    const next = await canvasPixels(page);
    if (litAlike(frame, next) > 0.98) return next;
    frame = next;
  }
  throw new Error('the title did not come to rest in 6 s');
}

// How alike two frames of one size are: of the pixels lit in either, the
// share lit in both (the title's notes and frame change colour, not place).
function litAlike(a, b) {
  assert.deepStrictEqual([a.width, a.height], [b.width, b.height], 'frames of one size');
  const lit = (frame, p) => frame.rgba[p * 4] + frame.rgba[p * 4 + 1] + frame.rgba[p * 4 + 2] > 0;
  let either = 0;
  let both = 0;
  for (let p = 0; p < a.width * a.height; p++) {
    if (lit(a, p) || lit(b, p)) either++;
    if (lit(a, p) && lit(b, p)) both++;
  }
  return both / either;
}

// The touch keys the page offers for each of the program's waits (F1 always).
const offeredKeys = {
  title: ['Space'],
  'view-menu': ['Digit1', 'Digit2', 'Digit3', 'KeyX'],
  'sound-menu': ['Digit0', 'Digit1', 'KeyX'],
  number: [
    'Digit1',
    'Digit2',
    'Digit3',
    'Digit4',
    'Digit5',
    'Digit6',
    'Digit7',
    'Digit8',
    'Digit9',
    'Digit0',
    'Period',
    'Minus',
    'Equal',
    'KeyE',
    'KeyD',
    'Backspace',
    'Escape',
    'Enter',
  ],
  run: ['KeyS', 'KeyF', 'Escape'],
  busy: [],
  ended: ['Space'],
};
const keyCodes = (page) =>
  page.evaluate(() => Array.from(document.querySelectorAll('#keys button'), (b) => b.dataset.code));

// The page's side of the program's calls, on a page whose program has not
// started (its start screen is up): the touch keys follow inputState, the
// screen reader's element mirrors screenText (in a run, the label), and a
// touch screen's page is laid out for it.
async function checkPageInterface(browser, base, problems) {
  const page = await openPage(
    browser,
    `${base}?clock=${clock}`,
    {width: 390, height: 844, isMobile: true, hasTouch: true},
    problems,
  );
  // The keys as the program names them for each wait (machine/InputState.h).
  const named = {
    title: 'any',
    'view-menu': '1 2 3 x',
    'sound-menu': '0 1 x',
    number: '1 2 3 4 5 6 7 8 9 0 . - + E D Backspace Escape Enter',
    run: 's f Escape',
    busy: '',
    ended: '',
  };
  for (const [kind, codes] of Object.entries(offeredKeys)) {
    await page.evaluate((k, keys) => Module.attractorPage.inputState(k, '', keys), kind, named[kind]);
    assert.deepStrictEqual(await keyCodes(page), [...codes, 'F1'], `the touch keys for ${kind}`);
  }
  // A touch key held repeats; a tap is one key. The start screen is put
  // aside without starting the program, so that the queue is seen whole.
  await page.evaluate(() => {
    document.getElementById('start').hidden = true;
    Module.attractorPage.inputState('run', '', 's f Escape');
  });
  const taken = () =>
    page.evaluate(() => {
      const codes = [];
      for (let event = Module.attractorPage.takeKey(); event; event = Module.attractorPage.takeKey())
        codes.push(event.code);
      return codes;
    });
  for (const [code, holdMs, least, most] of [
    ['KeyS', 1500, 20, 45],
    ['Escape', 0, 1, 1],
    ['F1', 1500, 1, 1],
  ]) {
    const box = await page.evaluate(
      (c) => document.querySelector(`#keys button[data-code="${c}"]`).getBoundingClientRect().toJSON(),
      code,
    );
    await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
    await sleep(holdMs);
    await page.touchscreen.touchEnd();
    await sleep(200); // no more repeats once the key is let go
    const codes = await taken();
    assert.ok(
      codes.every((c) => c === code) && codes.length >= least && codes.length <= most,
      `${code} held ${holdMs} ms gives ${least} to ${most} keys: ${codes.length}`,
    );
  }
  await page.evaluate(() => Module.attractorPage.inputState('number', ''));
  await page.evaluate(() => Module.attractorPage.screenText('  Prandtl number?  \n\n 10_\n'));
  await page.waitForFunction(() => document.getElementById('reader').children.length === 2, {timeout: 10000});
  assert.deepStrictEqual(
    await page.evaluate(() => Array.from(document.getElementById('reader').children, (e) => e.textContent)),
    ['  Prandtl number?  ', ' 10_'],
    "the text screen's lines for a screen reader",
  );
  assert.strictEqual(await page.evaluate(() => document.getElementById('reader').getAttribute('aria-live')), 'polite');
  await page.evaluate(() => Module.attractorPage.inputState('run', 'XZ view, pass 3'));
  await page.waitForFunction(() => document.getElementById('reader').textContent === 'XZ view, pass 3', {
    timeout: 10000,
  });
  // Many changes in a moment reach the reader as one.
  const writes = await page.evaluate(async () => {
    const reader = document.getElementById('reader');
    let count = 0;
    const observer = new MutationObserver((records) => {
      count += records.length;
    });
    observer.observe(reader, {childList: true, characterData: true, subtree: true});
    Module.attractorPage.inputState('title', '');
    for (let i = 0; i < 50; i++) Module.attractorPage.screenText(`line ${i}`);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    observer.disconnect();
    return {count, text: reader.textContent};
  });
  assert.strictEqual(writes.text, 'line 49', 'the reader shows the latest screen');
  assert.ok(writes.count <= 3, `fifty screens in a moment make few changes for the reader (${writes.count})`);
  // A title in a border of notes reads as its words.
  await page.evaluate(() =>
    Module.attractorPage.screenText(
      '╔════════════════╗\n║♪♫♪♫♪♫♪♫♪♫♪♫♪♫♪♫║\n║ ♪ Chaos Pairs ♫║\n║                ║\n║►press a key◄   ║\n╚════════════════╝',
    ),
  );
  await page.waitForFunction(() => /Chaos/.test(document.getElementById('reader').textContent), {timeout: 10000});
  assert.deepStrictEqual(
    await page.evaluate(() =>
      Array.from(document.getElementById('reader').children, (e) => e.textContent.trim().replace(/\s+/g, ' ')),
    ),
    ['Chaos Pairs', 'press a key'],
    "the title's words without its border",
  );
  // The end's notice on a touch screen.
  await page.evaluate(() => Module.attractorPage.ended(0));
  assert.match(
    await page.evaluate(() => document.getElementById('notice').textContent),
    /\btap\b/,
    'a touch screen is tapped',
  );
  await page.close();
}

// Without ?autostart the start screen is up and the program waits; the first
// key leaves it, starts the program and its sound, so that the title's rising
// run is heard, and is not itself a key for the program.
async function checkStartScreen(browser, base, problems) {
  const page = await openPage(browser, `${base}?clock=${clock}&speed=${speed}`, {width: 960, height: 720}, problems);
  const panel = await page.evaluate(() => {
    const start = document.getElementById('start');
    return {hidden: start.hidden, text: start.textContent};
  });
  assert.strictEqual(panel.hidden, false, 'the start screen is up');
  assert.match(panel.text, /Lorenz/, 'it says what the demo is');
  assert.match(panel.text, /[Ff]lashing/, 'it warns of the flashing');
  assert.match(panel.text, /F1/, 'it lists the keys');
  assert.deepStrictEqual(
    await page.evaluate(() => {
      const start = document.getElementById('start');
      return [
        start.getAttribute('role'),
        start.getAttribute('aria-modal'),
        document.getElementById(start.getAttribute('aria-labelledby')).textContent,
      ];
    }),
    ['dialog', 'true', 'Chaos Pairs'],
    'a modal dialog, named',
  );
  await sleep(1500); // a stretch in which the program must not start
  const waiting = await canvasPixels(page);
  assert.ok(!waiting.rgba.some((value, i) => i % 4 !== 3 && value !== 0), 'the program waits behind the start screen');
  assert.strictEqual(await page.evaluate(() => Module.attractorPage.sound.blocks), 0, 'no sound before the start');
  await page.keyboard.press('KeyA');
  assert.strictEqual(await page.evaluate(() => document.getElementById('start').hidden), true, 'a key leaves it');
  await waitForPicture(page);
  await page.waitForFunction(() => Module.attractorPage.sound.peak > 0.1, {timeout: 5000});
  // Still the title: the key that left the start screen was the page's.
  const first = await wholeTitle(page);
  await sleep(1000); // a second in which the key must not reach the program
  const later = await canvasPixels(page);
  assert.deepStrictEqual([later.width, later.height], [720, 400], 'the title is a text screen');
  assert.ok(litAlike(first, later) > 0.9, 'still the title a second later');
  // Ended, a mouse's page says click; a modifier alone does not start it
  // again, another key does.
  await page.keyboard.press('F1');
  await page.waitForFunction(() => document.getElementById('screen').dataset.ended !== undefined, {timeout: 15000});
  const endNotice = await page.evaluate(() => document.getElementById('notice').textContent);
  assert.ok(/\bclick\b/.test(endNotice) && !/\btap\b/.test(endNotice), `the end says click: ${endNotice}`);
  for (const modifier of ['Shift', 'Control', 'Alt']) await page.keyboard.press(modifier);
  await sleep(1000); // a second in which they must not start it
  assert.notStrictEqual(
    await page.evaluate(() => document.getElementById('screen').dataset.ended),
    undefined,
    'a modifier alone does not start it again',
  );
  await page.keyboard.press('KeyA');
  await page.waitForFunction(() => document.getElementById('screen').dataset.ended === undefined, {timeout: 5000});
  await page.close();
}

// On a phone, upright and sideways, the start screen is longer than the
// screen: a swipe scrolls it and does not start the program; a tap does.
async function checkStartScreenOnPhone(browser, base, problems) {
  for (const size of [
    {width: 390, height: 844},
    {width: 844, height: 390},
  ]) {
    const page = await openPage(browser, `${base}?clock=${clock}`, {...size, isMobile: true, hasTouch: true}, problems);
    const panel = () =>
      page.evaluate(() => {
        const start = document.getElementById('start');
        return {hidden: start.hidden, top: start.scrollTop, room: start.scrollHeight - start.clientHeight};
      });
    const before = await panel();
    assert.ok(before.room > 0, `${size.width}x${size.height}: the start screen is longer than the screen`);
    const x = size.width / 2;
    await page.touchscreen.touchStart(x, size.height * 0.83);
    for (let step = 1; step <= 8; step++) await page.touchscreen.touchMove(x, size.height * (0.83 - step * 0.06));
    await page.touchscreen.touchEnd();
    await until(
      `${size.width}x${size.height}: the start screen scrolled by the swipe`,
      async () => (await panel()).top > 0,
      10000,
    );
    // A tap while the swipe's scroll still glides only stops it: the tap
    // below waits for the panel at rest, as a person's would.
    let last = -1;
    await until(`${size.width}x${size.height}: the swipe's scroll at rest`, async () => {
      const top = (await panel()).top;
      const still = top === last;
      last = top;
      return still;
    });
    const swiped = await panel();
    assert.ok(
      !swiped.hidden && swiped.top > 0,
      `${size.width}x${size.height}: a swipe scrolls: ${JSON.stringify(swiped)}`,
    );
    await page.touchscreen.tap(x, size.height / 2);
    await page.waitForFunction(() => document.getElementById('start').hidden, {timeout: 10000});
    await waitForPicture(page);
    await page.close();
  }
}

// Each setting the page cannot take is named in a sentence of its own, in a
// strip outside the picture; a load that fails says why.
async function checkNotices(browser, base) {
  const page = await openPage(browser, `${base}?speaker=foo&colour=red&speed=fast&autostart`, {
    width: 960,
    height: 720,
  });
  await waitForPicture(page);
  const {lines, strip, view} = await page.evaluate(() => ({
    lines: Array.from(document.querySelectorAll('#notice p'), (p) => p.textContent),
    strip: document.getElementById('notice').getBoundingClientRect().toJSON(),
    view: document.getElementById('view').getBoundingClientRect().toJSON(),
  }));
  for (const named of ['foo', 'colour', 'fast']) {
    assert.strictEqual(
      lines.filter((line) => line.includes(`'${named}'`)).length,
      1,
      `'${named}' named once in ${lines}`,
    );
  }
  for (const line of lines) assert.match(line, /^[A-Z][^]*[.!?]$/, `one sentence: ${line}`);
  assert.strictEqual(
    await page.evaluate(() => document.getElementById('start').hidden),
    true,
    '?autostart: no start screen',
  );
  assert.ok(strip.top >= view.bottom - 0.5 || strip.bottom <= view.top + 0.5, 'the notices are outside the picture');
  await page.close();

  // Settings written wrongly, named on the start screen, where they are seen.
  const written = await openPage(browser, `${base}?speed=&layers=3&speaker=raw&speaker=x`, {width: 960, height: 720});
  await written.waitForFunction(() => document.querySelectorAll('#notice p').length >= 3, {timeout: 10000});
  const shown = await written.evaluate(() =>
    Array.from(document.querySelectorAll('#notice p'), (p) => {
      const box = p.getBoundingClientRect();
      const top = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return {text: p.textContent, seen: p.contains(top)};
    }),
  );
  for (const [named, said] of [
    ['speed', /no value/],
    ['layers', /no value.*'3'/],
    ['speaker', /more than once.*'x'/],
  ]) {
    const lines = shown.filter((line) => line.text.includes(`'${named}'`));
    assert.ok(
      lines.length === 1 && said.test(lines[0].text),
      `'${named}' named once: ${shown.map((line) => line.text)}`,
    );
  }
  for (const line of shown) {
    assert.match(line.text, /^[A-Z][^]*[.!?]$/, `one sentence: ${line.text}`);
    assert.ok(line.seen, `seen on the start screen: ${line.text}`);
  }
  assert.strictEqual(
    await written.evaluate(() => document.getElementById('start').hidden),
    false,
    'the start screen is up',
  );
  await written.close();

  // A program that does not load says so in one sentence with the reason,
  // seen at once, and keys then do nothing.
  const failures = [
    {path: 'cut/', cut: '/cut/index.wasm', file: 'index.wasm', reason: 'the network failed'},
    {path: 'no-js/', file: 'index.js', reason: 'not found'},
    {path: 'no-wasm/', file: 'index.wasm', reason: 'not found'},
    {path: 'broken/', file: 'index.wasm', reason: 'not a program this browser can run'},
  ];
  for (const failure of failures) {
    const errors = [];
    // A context of its own, which the other pages' service worker does not serve.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    if (failure.cut) {
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        if (new URL(request.url()).pathname === failure.cut) request.abort();
        else request.continue();
      });
    }
    await page.setViewport({width: 960, height: 720});
    await page.goto(`${base}${failure.path}`);
    const sentence = `The page could not load its program (${failure.file}: ${failure.reason}). Reload to try again.`;
    await page
      .waitForFunction((text) => document.getElementById('notice').textContent === text, {timeout: 10000}, sentence)
      .catch(async () => assert.fail(`${failure.path}: ${await page.evaluate(() => document.body.innerText)}`));
    const loaded = errors.length;
    for (const key of ['KeyA', 'Space', 'Enter', 'Escape']) await page.keyboard.press(key);
    await page.mouse.click(480, 300);
    await sleep(500); // a stretch in which the keys must change nothing
    const after = await page.evaluate(() => {
      const lines = document.querySelectorAll('#notice p');
      const box = lines[0].getBoundingClientRect();
      const top = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return {count: lines.length, text: lines[0].textContent, seen: lines[0].contains(top)};
    });
    assert.deepStrictEqual(after, {count: 1, text: sentence, seen: true}, `${failure.path}: one sentence, seen`);
    assert.deepStrictEqual(errors.slice(loaded), [], `${failure.path}: keys after the failure throw nothing`);
    await context.close();
  }
}

// The picture button keeps the frame at its own size as a PNG.
async function checkPictureButton(browser, base, problems) {
  const page = await openPage(
    browser,
    `${base}?clock=${clock}&speed=${speed}&autostart`,
    {width: 960, height: 720},
    problems,
  );
  await waitForPicture(page);
  const saved = await page.evaluate(async () => {
    const kept = [];
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      kept.push({href: this.href, name: this.download});
    };
    document.getElementById('shot-button').click();
    for (let i = 0; i < 100 && kept.length === 0; i++) await new Promise((resolve) => setTimeout(resolve, 20));
    HTMLAnchorElement.prototype.click = click;
    const bytes = new Uint8Array(await (await fetch(kept[0].href)).arrayBuffer());
    const canvas = Module.attractorPage.frameCanvas();
    const frame = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    let frameText = '';
    for (let at = 0; at < frame.length; at += 0x8000)
      frameText += String.fromCharCode(...frame.subarray(at, at + 0x8000));
    return {name: kept[0].name, png: btoa(text), frame: btoa(frameText)};
  });
  assert.match(saved.name, /^attractor-\d{8}-\d{6}\.png$/, 'the file is named for its moment');
  const png = decodePng(Buffer.from(saved.png, 'base64'));
  const frame = Buffer.from(saved.frame, 'base64');
  assert.deepStrictEqual([png.width, png.height], [720, 400], 'the picture at its own size');
  // The title's notes change colour all the time: most pixels are those of
  // the frame read just after.
  let same = 0;
  for (let p = 0; p < 720 * 400; p++) {
    if (
      png.rgb[p * 3] === frame[p * 4] &&
      png.rgb[p * 3 + 1] === frame[p * 4 + 1] &&
      png.rgb[p * 3 + 2] === frame[p * 4 + 2]
    )
      same++;
  }
  assert.ok(same > 720 * 400 * 0.9, `the PNG is the frame (${same} pixels alike)`);
  await page.close();
}

// No sound device, as browsers meet it: no context can be made, or one is
// made and stays suspended. The page says so after the first key, and the
// program goes on.
const noSound = {
  'no context': () => {
    window.AudioContext = function () {
      throw new Error('no audio output device');
    };
  },
  'a context that stays suspended': () => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor() {
        super();
        this.suspend();
      }
      resume() {
        return new Promise(() => {});
      }
    };
  },
};

async function checkNoSoundContext(browser, base, problems) {
  for (const [name, prelude] of Object.entries(noSound)) {
    const page = await browser.newPage();
    watch(page, problems);
    await page.evaluateOnNewDocument(installScreenReader);
    await page.evaluateOnNewDocument(prelude);
    await page.setViewport({width: 960, height: 720});
    await page.goto(`${base}?clock=${clock}&speed=${speed}`);
    await page.keyboard.press('Space');
    await waitForPicture(page);
    await page
      .waitForFunction(() => /No sound/.test(document.getElementById('notice').textContent), {timeout: 6000})
      .catch(() => assert.fail(`${name}: the page says there is no sound device`));
    await waitForInput(page, 'title');
    await page.keyboard.press('Space');
    await waitForInput(page, 'view-menu');
    await page.keyboard.press('1');
    await waitForInput(page, 'sound-menu');
    await page.keyboard.press('0');
    await waitForInput(page, 'number');
    const reading = () => page.evaluate(() => document.getElementById('reader').textContent);
    const asked = await reading();
    await page.keyboard.type('10', {delay: 30});
    await until(`${name}: 10 typed`, async () => {
      const now = await reading();
      return now !== asked && now.includes('10');
    });
    const typed = await reading();
    await page.keyboard.press('Enter');
    // The next number asked for: the screen reader's lines change.
    await until(`${name}: the next number asked for`, async () => (await reading()) !== typed);
    await waitForInput(page, 'number');
    const text = await canvasPixels(page);
    assert.deepStrictEqual([text.width, text.height], [720, 400], `${name}: the program goes on to number entry`);
    await page.close();
  }
}

// The page's buttons and links: the help panel takes the keys while it is
// open and Escape closes it; the full-screen button shows the picture full
// screen and back; the link to the other program keeps the settings; the
// icons and the manifest it names are there.
async function checkFurniture(browser, base, problems) {
  const page = await openPage(
    browser,
    `${base}?clock=${clock}&speed=${speed}&autostart`,
    {width: 960, height: 720},
    problems,
  );
  await waitForPicture(page);
  const furniture = await page.evaluate(async () => {
    const links = Array.from(
      document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"], link[rel="manifest"]'),
      (link) => link.href,
    );
    const answers = await Promise.all(links.map(async (href) => (await fetch(href)).status));
    const manifest = await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
    return {
      links,
      answers,
      manifest,
      title: document.title,
      description: document.querySelector('meta[name="description"]').content,
      other: document.getElementById('other').getAttribute('href'),
    };
  });
  assert.ok(furniture.links.length >= 3, 'icons and a manifest');
  assert.deepStrictEqual(
    furniture.answers,
    furniture.links.map(() => 200),
    'each file the page names is there',
  );
  assert.ok(
    furniture.manifest.icons.some((icon) => icon.sizes === '256x256'),
    'the manifest has a large icon',
  );
  assert.match(furniture.title, /Chaos Pairs/);
  assert.ok(furniture.description.length > 40, 'a description');
  assert.strictEqual(
    furniture.other,
    `?clock=${clock}&speed=${speed}&autostart&layers`,
    'the link to the layers program',
  );

  // The help panel: a key pressed while it is open is not the program's.
  const title = await wholeTitle(page);
  await page.click('#help-button');
  assert.strictEqual(await page.evaluate(() => document.getElementById('help').hidden), false, 'the help panel opens');
  assert.match(await page.evaluate(() => document.getElementById('help').textContent), /Sound menu/);
  // (Not Enter or Space: those press the panel's Close button, which has the focus.)
  await page.keyboard.press('KeyQ');
  await sleep(700); // a stretch in which the key must not reach the program
  assert.strictEqual(await page.evaluate(() => document.getElementById('help').hidden), false, 'a key leaves it open');
  const stays = litAlike(title, await canvasPixels(page));
  assert.ok(stays > 0.9, `the title stays while the help panel is open (${stays.toFixed(3)} alike)`);
  await page.keyboard.press('Escape');
  assert.strictEqual(await page.evaluate(() => document.getElementById('help').hidden), true, 'Escape closes it');
  await page.keyboard.press('Enter');
  await waitForInput(page, 'view-menu');
  await until(
    "the view menu drawn: keys are the program's again",
    async () => litAlike(title, await canvasPixels(page)) < 0.5,
  );

  await page.click('#full-button');
  await page.waitForFunction(() => document.fullscreenElement === document.documentElement, {timeout: 10000});
  await page.click('#full-button');
  await page.waitForFunction(() => !document.fullscreenElement, {timeout: 10000});
  // Alt+Enter as well, as in the window.
  for (const into of [true, false]) {
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction((wanted) => !!document.fullscreenElement === wanted, {timeout: 10000}, into);
  }
  await page.close();

  const layers = await openPage(browser, `${base}?layers&clock=${clock}`, {width: 960, height: 720}, problems);
  assert.strictEqual(
    await layers.evaluate(() => document.getElementById('other').getAttribute('href')),
    `?clock=${clock}`,
    'the link back to the one-pass program',
  );
  await layers.close();
}

// The picture as shown against the frame, at two sizes: every glyph column
// of the title shows in what the browser puts on the screen, smoothed (more
// than the palette's sixteen colours). Returns the columns seen and the
// colours at each size.
async function checkShownPicture(page, base) {
  const seen = [];
  for (const viewport of [
    {width: 960, height: 720},
    {width: 1280, height: 800},
  ]) {
    await page.goto('about:blank');
    await page.setViewport(viewport);
    await page.goto(`${base}/?clock=${clock}&speed=${speed}&autostart`);
    await page.waitForFunction(
      () =>
        window.Module &&
        Module.attractorPage &&
        window.testReadScreen().data.some((value, i) => i % 4 !== 3 && value !== 0),
    );
    await wholeTitle(page);
    await sleep(500); // the shown canvas follows the frame
    const {lost, columns, colours} = await sharpScaling(page, viewport);
    assert.strictEqual(lost, 0, `${JSON.stringify(viewport)}: glyph columns lost in the title as shown`);
    assert.ok(colours > 16, `${JSON.stringify(viewport)}: the title as shown is smoothed (${colours} colours)`);
    seen.push(`${viewport.width}x${viewport.height} ${columns} columns, ${colours} colours`);
  }
  await page.goto('about:blank');
  await page.setViewport({width: 960, height: 720});
  return seen.join(', ');
}

// The part of a screenshot that shows the clip, where the engine shot the
// whole viewport (WebDriver's, at one device pixel a CSS pixel).
function cropped(shot, clip, viewport) {
  if (shot.width !== viewport.width || shot.height !== viewport.height) return shot;
  const width = Math.round(clip.width);
  const height = Math.round(clip.height);
  const left = Math.round(clip.x);
  const top = Math.round(clip.y);
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    shot.rgb.copy(rgb, y * width * 3, ((top + y) * shot.width + left) * 3, ((top + y) * shot.width + left + width) * 3);
  }
  return {width, height, rgb};
}

// The picture as shown (a screenshot of the canvas's box at the device's
// pixels) against the frame: every lit pixel with dark pixels left and
// right of it, a glyph's one-pixel column, still shows at its place at a
// quarter of its brightness at least; and the smoothing makes more than
// the palette's sixteen colours. Returns the columns lost.
async function sharpScaling(page, viewport) {
  const before = await canvasPixels(page);
  // The box where it was both before and after the shot, half a second
  // after it was last laid out (a notice that comes meanwhile moves it).
  const box = () => page.evaluate(() => document.getElementById('view').getBoundingClientRect().toJSON());
  let rect = null;
  let shot = null;
  for (let tries = 0; tries < 5; tries++) {
    rect = await box();
    // Shown as laid out: the browser paints the layout a moment after it.
    await sleep(500);
    const clip = {x: rect.x, y: rect.y, width: rect.width, height: rect.height};
    shot = cropped(decodePng(Buffer.from(await page.screenshot({clip, encoding: 'base64'}), 'base64')), clip, viewport);
    if (JSON.stringify(await box()) === JSON.stringify(rect)) break;
  }
  const after = await canvasPixels(page);
  const {width, height} = before;
  const bright = (rgba, p) => Math.max(rgba[p * 4], rgba[p * 4 + 1], rgba[p * 4 + 2]);
  const lit = (x, y) => bright(before.rgba, y * width + x) > 0 && bright(after.rgba, y * width + x) > 0;
  const dark = (x, y) => bright(before.rgba, y * width + x) === 0 && bright(after.rgba, y * width + x) === 0;
  const sx = shot.width / width;
  const sy = shot.height / height;
  let columns = 0;
  let lost = 0;
  const widths = [];
  for (let y = 1; y + 1 < height; y++) {
    for (let x = 1; x + 1 < width; x++) {
      if (!lit(x, y) || ![-1, 0, 1].every((d) => dark(x - 1, y + d) && dark(x + 1, y + d))) continue;
      columns++;
      const ox = Math.min(shot.width - 1, Math.floor((x + 0.5) * sx));
      const oy = Math.floor((y + 0.5) * sy);
      let seen = 0;
      for (let d = -1; d <= 1; d++) {
        const q = (Math.min(shot.height - 1, Math.max(0, oy + d)) * shot.width + ox) * 3;
        seen = Math.max(seen, shot.rgb[q], shot.rgb[q + 1], shot.rgb[q + 2]);
      }
      if (seen < Math.min(bright(before.rgba, y * width + x), bright(after.rgba, y * width + x)) / 4) lost++;
      // A vertical stroke with nothing near it: its width as shown, the sum
      // of its share of the pixels across it.
      if (
        [-1, 1].every((d) => lit(x, y + d)) &&
        x >= 2 &&
        x + 2 < width &&
        [-1, 0, 1].every((d) => dark(x - 2, y + d) && dark(x + 2, y + d))
      ) {
        const source = Math.max(bright(before.rgba, y * width + x), bright(after.rgba, y * width + x));
        if (source !== Math.min(bright(before.rgba, y * width + x), bright(after.rgba, y * width + x))) continue;
        let ink = 0;
        for (
          let ox = Math.max(0, Math.floor(x * sx) - 1);
          ox <= Math.min(shot.width - 1, Math.ceil((x + 1) * sx));
          ox++
        ) {
          const q = (oy * shot.width + ox) * 3;
          ink += Math.max(shot.rgb[q], shot.rgb[q + 1], shot.rgb[q + 2]) / source;
        }
        widths.push(ink);
      }
    }
  }
  widths.sort((a, b) => a - b);
  const spread = widths.length
    ? widths[Math.floor(widths.length * 0.98)] - widths[Math.floor(widths.length * 0.02)]
    : NaN;
  const colours = new Set();
  for (let p = 0; p < shot.width * shot.height; p++) {
    colours.add((shot.rgb[p * 3] << 16) | (shot.rgb[p * 3 + 1] << 8) | shot.rgb[p * 3 + 2]);
  }
  assert.ok(columns > 1000, `${JSON.stringify(viewport)}: the title has glyph columns to look at (${columns})`);
  assert.ok(
    Math.abs(rect.width / rect.height - 4 / 3) < 0.01,
    `${JSON.stringify(viewport)}: a 4:3 box (${rect.width}x${rect.height})`,
  );
  assert.ok(widths.length > 100, `${JSON.stringify(viewport)}: lone strokes to measure (${widths.length})`);
  return {
    lost,
    columns,
    colours: colours.size,
    shot: `${shot.width}x${shot.height}`,
    strokes: widths.length,
    spread: Number(spread.toFixed(2)),
  };
}

async function checkSharpScaling(browser, base, problems) {
  const results = [];
  for (const size of [
    {width: 844, height: 390},
    {width: 1280, height: 800},
  ]) {
    for (const deviceScaleFactor of [1, 2]) {
      const viewport = {...size, deviceScaleFactor};
      const page = await openPage(browser, `${base}?clock=${clock}&speed=${speed}&autostart`, viewport, problems);
      await waitForPicture(page);
      await wholeTitle(page);
      const measured = await sharpScaling(page, viewport);
      assert.strictEqual(
        measured.lost,
        0,
        `${JSON.stringify(viewport)}: glyph columns lost (${JSON.stringify(measured)})`,
      );
      assert.ok(measured.colours > 16, `${JSON.stringify(viewport)}: smoothed (${measured.colours} colours)`);
      // Where the picture grows, every stroke one width (to a few tenths of
      // a pixel, 8-bit steps and the odd blink apart); where it shrinks, the
      // pixels across a stroke also hold its neighbours.
      const grows = measured.shot.split('x').map(Number)[1] >= 400;
      if (grows)
        assert.ok(
          measured.spread < 0.4,
          `${JSON.stringify(viewport)}: strokes of one width (${JSON.stringify(measured)})`,
        );
      results.push(
        `${size.width}x${size.height}@${deviceScaleFactor}: ${measured.shot}, ${measured.colours} colours,` +
          ` stroke widths within ${measured.spread} px`,
      );
      if (deviceScaleFactor === 1) {
        // The measures see what the browser's nearest pixels alone do (lose
        // columns where the picture shrinks, make strokes of two widths where
        // it grows): the frame at its own size laid over the picture, scaled
        // that way.
        await page.evaluate(() => {
          const view = document.getElementById('view');
          const rect = view.getBoundingClientRect();
          const nearest = document.createElement('canvas');
          nearest.width = 720;
          nearest.height = 400;
          nearest.getContext('2d').drawImage(Module.attractorPage.frameCanvas(), 0, 0);
          Object.assign(nearest.style, {
            position: 'fixed',
            left: `${rect.left}px`,
            top: `${rect.top}px`,
            width: `${rect.width}px`,
            height: `${rect.height}px`,
            imageRendering: 'pixelated',
          });
          document.body.appendChild(nearest);
        });
        const nearest = await sharpScaling(page, viewport);
        if (size.width === 844)
          assert.ok(nearest.lost > 100, `nearest pixels alone lose glyph columns (${JSON.stringify(nearest)})`);
        else
          assert.ok(
            nearest.spread >= 0.9,
            `nearest pixels alone make strokes of two widths (${JSON.stringify(nearest)})`,
          );
      }
      await page.close();
    }
  }
  return results;
}

// Press a touch key (touch events only): it must be one the page offers
// now, and what it offers is the set for the program's wait of the moment
// (until the program says, F1 alone).
async function tapKey(page, code) {
  const {kind, codes, box} = await page.evaluate((c) => {
    const panel = document.getElementById('keys');
    const button = panel.querySelector(`button[data-code="${c}"]`);
    return {
      kind: panel.dataset.kind,
      codes: Array.from(panel.querySelectorAll('button'), (b) => b.dataset.code),
      box: button ? button.getBoundingClientRect().toJSON() : null,
    };
  }, code);
  if (kind !== 'loading') assert.deepStrictEqual(codes, [...offeredKeys[kind], 'F1'], `the keys offered for ${kind}`);
  assert.ok(box, `a touch key ${code} among ${codes}`);
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

const touchCode = (character) => (character === '.' ? 'Period' : `Digit${character}`);

// A phone: the start screen and every key by touch, the keys below the
// picture in portrait and beside it in landscape, the picture the largest
// 4:3 box of the rest; the run's pass is the simulator's.
async function checkTouchRun(browser, base, size, problems) {
  const page = await openPage(
    browser,
    `${base}?clock=${clock}&speed=${speed}`,
    {...size, isMobile: true, hasTouch: true},
    problems,
  );
  // A tap anywhere on the start screen.
  await page.touchscreen.tap(size.width / 2, size.height / 2);
  await waitForPicture(page);
  const layout = await page.evaluate(() => {
    const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
    return {
      view: rect('view'),
      box: rect('box'),
      keys: rect('keys'),
      touch: document.getElementById('stage').classList.contains('touch'),
    };
  });
  const name = `${size.width}x${size.height}`;
  assert.ok(layout.touch, `${name}: laid out for touch`);
  const {view, box, keys} = layout;
  if (size.height > size.width) assert.ok(keys.top >= view.bottom - 0.5, `${name}: the keys below the picture`);
  else assert.ok(keys.left >= view.right - 0.5, `${name}: the keys beside the picture`);
  assert.ok(Math.abs(view.width / view.height - 4 / 3) < 0.01, `${name}: a 4:3 picture`);
  assert.ok(
    Math.abs(view.width - box.width) < 1 || Math.abs(view.height - box.height) < 1,
    `${name}: the largest 4:3 box of the space left (${view.width}x${view.height} in ${box.width}x${box.height})`,
  );
  assert.ok(view.width > size.width * 0.5 || view.height > size.height * 0.45, `${name}: the picture is not squeezed`);

  // A tap on the picture is not a key: the title stays.
  const title = await wholeTitle(page);
  await page.touchscreen.tap(view.x + view.width / 2, view.y + view.height / 2);
  await sleep(700); // a stretch in which the tap must not reach the program
  assert.ok(litAlike(title, await canvasPixels(page)) > 0.9, `${name}: a tap on the picture leaves the title`);

  let simScript = '';
  for (const step of steps) {
    await sleep(step.wait * 1000);
    simScript += `wait ${step.wait}\n`;
    if (step.key) {
      await tapKey(page, step.key === 'Space' ? 'Space' : touchCode(step.key));
      simScript += `key ${step.key}\n`;
    } else {
      for (const character of step.text) {
        await tapKey(page, touchCode(character));
        await sleep(30);
      }
      await tapKey(page, 'Enter');
      simScript += `type ${step.text}\\n\n`;
    }
  }
  await waitForRun(page);
  const {matched} = await checkPass(page, simScript);
  await tapKey(page, 'F1');
  await page.waitForFunction(() => document.getElementById('screen').dataset.ended !== undefined, {timeout: 20000});
  await page.close();
  return `${name}: pass ${matched}`;
}

// After one load the page starts and plays with the network gone: the
// server shut and (where the browser has it) offline emulation on. It keeps
// nothing but that cache, and asks nothing of anywhere else.
async function checkOffline(browser, base, server, problems) {
  const page = await openPage(
    browser,
    `${base}?clock=${clock}&speed=${speed}&autostart`,
    {width: 960, height: 720},
    problems,
  );
  const elsewhere = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(base)) elsewhere.push(request.url());
  });
  await waitForPicture(page);
  await page.waitForFunction(
    async () => {
      if (!navigator.serviceWorker.controller) return false;
      const cache = await caches.open('attractor');
      return (await cache.keys()).length >= 8;
    },
    {timeout: 10000, polling: 200},
  );
  const kept = await page.evaluate(async () => ({
    cookie: document.cookie,
    local: localStorage.length,
    session: sessionStorage.length,
    caches: await caches.keys(),
  }));
  assert.deepStrictEqual(
    kept,
    {cookie: '', local: 0, session: 0, caches: ['attractor']},
    'only the offline cache is kept',
  );
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
  if (page.setOfflineMode) await page.setOfflineMode(true);
  await page.reload();
  await waitForPicture(page);
  const reloaded = await canvasPixels(page);
  assert.deepStrictEqual([reloaded.width, reloaded.height], [720, 400], 'offline: the title');
  for (const step of steps) {
    await sleep(step.wait * 1000);
    if (step.key) {
      await page.keyboard.press(step.key);
    } else {
      await page.keyboard.type(step.text, {delay: 30});
      await page.keyboard.press('Enter');
    }
  }
  await waitForRun(page);
  // A pass just begun shows little (attractor clears at each pass start):
  // a later moment then.
  let run = null;
  let lit = 0;
  for (let tries = 0; tries < 20 && lit <= 200; tries++) {
    if (run) await sleep(100);
    run = await canvasPixels(page);
    assert.deepStrictEqual([run.width, run.height], [640, 480], 'offline: into a run');
    lit = 0;
    for (let p = 0; p < 640 * 480; p++) if (run.rgba[p * 4] + run.rgba[p * 4 + 1] + run.rgba[p * 4 + 2] > 0) lit++;
  }
  assert.ok(lit > 200, `offline: the pass is drawn (${lit} pixels lit)`);
  assert.deepStrictEqual(elsewhere, [], 'no requests to anywhere else');
  await page.close();
}

// The page-around-the-program checks, in Chromium through puppeteer.
// The page around the program, in two halves that can run side by side:
// `around` its interface, start screen, notices, picture button and
// furniture; `around-scaled` the sharp scaling, the phone's touch runs and
// the offline reload (which shuts the server, so it comes last).
async function testPageAround(half) {
  const puppeteer = require('puppeteer-core');
  const {server} = await serve(path.resolve(pageDir), []);
  const browser = await launchBrowser(puppeteer, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  const problems = [];
  try {
    const base = `http://127.0.0.1:${server.address().port}/`;
    if (half === 'around') {
      await checkPageInterface(browser, base, problems);
      await checkStartScreen(browser, base, problems);
      await checkStartScreenOnPhone(browser, base, problems);
      await checkNotices(browser, base);
      await checkPictureButton(browser, base, problems);
      await checkNoSoundContext(browser, base, problems);
      await checkFurniture(browser, base, problems);
      console.log('web chromium: start screen, notices, picture button, screen reader, furniture as expected');
    } else {
      const scaled = await checkSharpScaling(browser, base, problems);
      console.log(`web chromium: sharp scaling, no glyph column lost: ${scaled.join('; ')}`);
      for (const size of [
        {width: 390, height: 844},
        {width: 844, height: 390},
      ]) {
        console.log(`web chromium: touch run ${await checkTouchRun(browser, base, size, problems)} of the simulator's`);
      }
      await checkOffline(browser, base, server, problems);
      console.log('web chromium: offline reload as expected');
    }
    assert.deepStrictEqual(problems, [], 'no console errors');
  } finally {
    await browser.close();
    if (server.listening) server.close();
  }
}

async function main() {
  const soundDirectory = fs.mkdtempSync(path.join(path.resolve(work), 'sound-'));
  const sound = await startSoundServer(soundDirectory);
  process.env.PULSE_SERVER = sound.address;
  try {
    for (const name of engineNames) await testEngine(name);
    for (const half of halves) if (parts.includes(half)) await testPageAround(half);
  } finally {
    sound.stop();
    fs.rmSync(soundDirectory, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`web: ${error.stack || error}`);
  process.exit(1);
});
