// The page's machine in a real browser (Debian's chromium, headless),
// against the simulator running the same logic:
//   node engine_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR
// - sound from the start (?autostart): the title's rising run comes out of
//   the AudioWorklet tone by tone, at the simulator's pitches in its order,
//   and at its lengths where the page placed a tone's start and end on
//   time (most tones; a busy page thread places some late);
// - what the logic waits in and the text screen reach the page
//   (Module.attractorPage.inputState and screenText): the states in the
//   order the keys lead through them, the view menu's text as the
//   simulator's, no text in graphics mode;
// - speed=max: a screenshot and a key are answered, the page goes on
//   painting frames while the logic runs flat out, F1 ends it;
// - without a sound device the page says so and the program goes on (where
//   the context stays suspended, after the first key: until then the sound
//   is held for a gesture, and the page says a key starts it);
// - a sound device rested after a silence wakes for the next tones;
// - without AudioWorklet the same renderer plays in a ScriptProcessorNode;
// - a program whose WebAssembly arrives after the sound device has started
//   (?autostart on a slow network) runs, without errors.
// It also reports the longest tasks the browser saw at max, and the time
// from a key to the changed canvas (a benchmark, see keyToCanvas).
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {serve} = require('./serve');
const {launchBrowser} = require('./ports');

const [pageDir, sim, work] = process.argv.slice(2);
if (!pageDir || !sim || !work) {
  console.error('usage: node engine_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR');
  process.exit(2);
}
fs.mkdirSync(work, {recursive: true});

const clock = 3600;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The PC's timer: 1193182 Hz, a tick every 65536 counts; a tone unit is 1/32 tick.
const timerHz = 1193182;
const unitSeconds = 65536 / timerHz / 32;
// The page's pitch stretches (web/sound.js): 20 ms each.
const stretchSeconds = 0.02;

function simulate(args, script) {
  const file = path.join(work, `script-${Date.now()}-${Math.random()}.txt`);
  fs.writeFileSync(file, script);
  const run = childProcess.spawnSync(sim, [...args, file], {encoding: 'utf8'});
  if (run.status !== 0 && run.status !== 3) {
    throw new Error(`attractor-sim ${args.join(' ')}: status ${run.status}: ${run.stderr}`);
  }
}

// Each tone, in turn, at its pitch after the one before it (the stretches
// of the page's output), and for about its length where the page placed
// both its start and its end on time. settings: what the page posted, in
// order, as [sample, divisor, late, time]; late: at or behind the output's
// place when posted (see watch), so that it sounds where the output had
// got to. The settings come from the page's thread: on a busy machine one
// may come late, which shortens or lengthens a tone. Most tones must be
// placed on time, their lengths checked. In the fallback (someOff) the
// samples are made on the page's thread too, whose stalls make the program
// place its settings afresh: there a few tones may be off their lengths,
// most not. Returns the tones placed late and those off their lengths.
function assertTonesHeard(pitches, tones, settings, someOff = false) {
  let from = 0;
  let posted = 0;
  let timed = 0;
  const late = [];
  const off = [];
  for (const tone of tones) {
    const name = `${tone.hz.toFixed(1)} Hz`;
    const near = (pitch) => Math.abs(pitch[1] - tone.hz) < tone.hz * 0.005;
    const first = pitches.findIndex((pitch, i) => i >= from && near(pitch));
    assert.ok(first >= 0, `${name} is heard after the tone before it`);
    let count = 0;
    while (first + count < pitches.length && near(pitches[first + count])) count++;
    from = first + count;
    const start = settings.findIndex((setting, i) => i >= posted && setting[1] === tone.divisor);
    assert.ok(start >= 0, `${name} was posted after the tone before it`);
    posted = start + 1;
    const end = settings[start + 1];
    if (settings[start][2] || !end || end[2]) {
      late.push(name);
      continue;
    }
    timed++;
    // The whole stretches in its length at least (but one, for where the
    // stretches fall), and less than twice that.
    const whole = Math.floor(tone.seconds / stretchSeconds);
    const around = pitches.slice(Math.max(0, first - 2), first + count + 2).map((pitch) => Math.round(pitch[1]));
    const length = `${name} sounds for ${count} stretches of 20 ms (${tone.seconds.toFixed(3)} s): ${around.join(' ')}`;
    if (count >= whole - 1 && count < 2 * whole) continue;
    assert.ok(someOff, length);
    off.push(length);
  }
  assert.ok(timed * 2 > tones.length, `most tones placed on time, their lengths checked (late: ${late.join(', ')})`);
  assert.ok((timed - off.length) * 2 > tones.length, `most tones at their lengths (off: ${off.join('; ')})`);
  return {late, off};
}

// Resolves once the page has posted the settings of all the tones (from
// its setting number `from` on) and the one after them, and its output has
// gone three stretches past that last one.
function waitForTones(page, tones, from) {
  return page.waitForFunction(
    (divisors, at) => {
      const settings = window.seen.settings;
      for (const divisor of divisors) {
        at = settings.findIndex((setting, i) => i >= at && setting[1] === divisor);
        if (at < 0) return false;
        at++;
      }
      const pitches = Module.attractorSound.heard.pitches;
      const rate = Module.attractorSound.sampleRate();
      return (
        at < settings.length &&
        rate > 0 &&
        pitches.length > 0 &&
        pitches[pitches.length - 1][0] > settings[at][0] + 3 * 0.02 * rate
      );
    },
    {timeout: 30000},
    tones.map((tone) => tone.divisor),
    from,
  );
}

// The simulator's tones from `script`, those starting after `afterSeconds`.
function simTones(script, limit, afterSeconds) {
  const file = path.join(work, `tones-${Date.now()}.txt`);
  simulate(['--clock', String(clock), '--limit', String(limit), '--tones', file], script);
  return fs
    .readFileSync(file, 'utf8')
    .trim()
    .split('\n')
    .map((line) => {
      const [start, divisor, units] = line.split('\t').map(Number);
      return {start: start * unitSeconds, divisor, hz: timerHz / divisor, seconds: units * unitSeconds};
    })
    .filter((tone) => tone.start > afterSeconds);
}

// Before the program starts: a record of what the page hears from it (and
// of the speaker's settings it posts, see assertTonesHeard), and a count of
// the browser's animation frames and of its long tasks.
function watch() {
  window.seen = {states: [], texts: [], settings: [], frames: 0, longTasks: []};
  const frame = () => {
    window.seen.frames++;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.seen.longTasks.push(Math.round(entry.duration));
  }).observe({entryTypes: ['longtask']});
  // With testLateStartMs, a fallback's device that takes its first blocks
  // that much after the program has started.
  const makeProcessor = window.AudioContext && AudioContext.prototype.createScriptProcessor;
  if (makeProcessor && window.testLateStartMs) {
    AudioContext.prototype.createScriptProcessor = function (...args) {
      const node = makeProcessor.apply(this, args);
      let handler = null;
      let first = null;
      Object.defineProperty(node, 'onaudioprocess', {
        get: () => handler,
        set: (given) => {
          handler = given;
        },
      });
      node.addEventListener('audioprocess', (event) => {
        if (first === null && Module.calledRun) first = performance.now();
        if (handler && first !== null && performance.now() - first >= window.testLateStartMs) {
          if (window.testDeviceStartedAt === undefined) window.testDeviceStartedAt = performance.now();
          handler.call(node, event);
        }
      });
      return node;
    };
  }
  window.Module = {
    preRun: [
      () => {
        const sound = Module.attractorSound;
        const change = sound.change;
        sound.change = function (sample, divisor) {
          const position = sound.position();
          // Placed at or behind the output's place, but for its very first
          // sample, where the tones queued before it started begin.
          const late = sample <= position && position > 0;
          window.seen.settings.push([sample, divisor, late, performance.now()]);
          return change.apply(this, [sample, divisor]);
        };
        const page = Module.attractorPage;
        for (const [name, log] of [
          ['inputState', 'states'],
          ['screenText', 'texts'],
        ]) {
          const before = page[name];
          page[name] = function (...args) {
            window.seen[log].push(args);
            if (before) before.apply(this, args);
          };
        }
      },
    ],
  };
}

async function openPage(browser, port, query) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.setViewport({width: 960, height: 720});
  await page.evaluateOnNewDocument(watch);
  await page.goto(`http://127.0.0.1:${port}/?clock=${clock}&${query}`);
  return {page, problems};
}

const lastState = (page) =>
  page.evaluate(() => {
    const states = window.seen.states;
    return states.length > 0 ? states[states.length - 1][0] : '';
  });
const waitForState = (page, kind) =>
  page.waitForFunction(
    (wanted) => {
      const states = window.seen.states;
      return states.length > 0 && states[states.length - 1][0] === wanted;
    },
    {timeout: 15000},
    kind,
  );

// The browser's animation frames in the next 2 s.
async function frames(page) {
  const before = await page.evaluate(() => window.seen.frames);
  await sleep(2000);
  return (await page.evaluate(() => window.seen.frames)) - before;
}

async function typeNumbers(page) {
  for (const text of ['10', '28', '2.7', '10', '28', '2.71']) {
    await page.keyboard.type(text, {delay: 20});
    await page.keyboard.press('Enter');
  }
}

// The kinds in `wanted` appear in `kinds` in this order (others between).
function inOrder(kinds, wanted) {
  let at = 0;
  for (const kind of kinds) {
    if (kind === wanted[at]) at++;
  }
  return at === wanted.length;
}

async function soundAndHooks(browser, port) {
  const {page, problems} = await openPage(browser, port, 'autostart');
  // The title's tones, from the simulator's tone log of its first 2 s.
  const tones = simTones('wait 2\n', 2, 0);
  assert.ok(tones.length >= 5, `the title plays its run (${tones.length} tones)`);
  await waitForTones(page, tones, 0);
  const heard = await page.evaluate(() => Module.attractorSound.heard);
  assert.strictEqual(heard.way, 'AudioWorklet', 'the speaker runs in an AudioWorklet');
  const {late} = assertTonesHeard(heard.pitches, tones, await page.evaluate(() => window.seen.settings));

  // The view menu: its state, and its text as the simulator shows it.
  assert.strictEqual(await lastState(page), 'title', 'the title waits for any key');
  await page.keyboard.press('Space');
  await waitForState(page, 'view-menu');
  await sleep(500);
  const menuFile = path.join(work, 'view-menu.txt');
  simulate(['--clock', String(clock), '--limit', '5'], `wait 2\nkey Space\nwait 1\ntext ${menuFile}\n`);
  const simText = fs
    .readFileSync(menuFile, 'utf8')
    .split('\n')
    .slice(0, 25)
    .map((line) => line.replace(/ +$/, ''));
  const texts = await page.evaluate(() => window.seen.texts.map((args) => args[0]));
  assert.deepStrictEqual(texts[texts.length - 1].split('\n'), simText, "the view menu's text is the simulator's");
  assert.ok(texts.length >= 2 && texts[0] !== texts[texts.length - 1], "the title's text came before the menu's");
  // The browser's frames while the logic waits, for the run at max.
  const idleFrames = await frames(page);

  await page.keyboard.press('1');
  await waitForState(page, 'sound-menu');
  await page.keyboard.press('0');
  await waitForState(page, 'number');
  await typeNumbers(page);
  await waitForState(page, 'run');
  await sleep(500);
  const seen = await page.evaluate(() => window.seen);
  const kinds = seen.states.map((state) => state[0]);
  assert.ok(
    inOrder(kinds, ['title', 'view-menu', 'sound-menu', 'number', 'run']),
    `states in order: ${kinds.join(' ')}`,
  );
  const numberEntries = kinds.filter((kind, i) => kind === 'number' && kinds[i - 1] !== 'number').length;
  assert.ok(numberEntries >= 1, 'number entry was announced');
  assert.ok(seen.states[seen.states.length - 1][1].length > 0, 'a run has a label');
  assert.strictEqual(seen.texts[seen.texts.length - 1][0], '', 'no text in graphics mode');
  assert.deepStrictEqual(problems, [], 'no console errors');
  await page.close();
  return {tones: tones.length, late, idleFrames};
}

// A device silent for a while rests, and the next tones wake it: F1 at
// the title, when it rests, plays the falling run at its pitches and lengths.
async function restAndWake(browser, port) {
  const {page, problems} = await openPage(browser, port, 'autostart');
  await page.waitForFunction(() => Module.attractorSound.resting(), {timeout: 15000});
  const before = await page.evaluate(() => [Module.attractorSound.heard.pitches.length, window.seen.settings.length]);
  await page.keyboard.press('F1');
  const tones = simTones('wait 5\nkey F1\nwait 3\n', 8, 5);
  assert.ok(tones.length >= 5, `the exit plays its run (${tones.length} tones)`);
  await waitForTones(page, tones, before[1]);
  const heard = await page.evaluate(() => Module.attractorSound.heard);
  const settings = await page.evaluate(() => window.seen.settings);
  const {late} = assertTonesHeard(heard.pitches.slice(before[0]), tones, settings.slice(before[1]));
  assert.deepStrictEqual(problems, [], 'no console errors');
  await page.close();
  return {tones: tones.length, late};
}

// A browser without AudioWorklet: the same renderer in a ScriptProcessorNode,
// also where the device takes its first blocks lateStartMs late.
async function withoutWorklet(browser, port, lateStartMs) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument((late) => {
    delete window.AudioWorkletNode;
    window.testLateStartMs = late;
  }, lateStartMs);
  await page.evaluateOnNewDocument(watch);
  await page.goto(`http://127.0.0.1:${port}/?clock=${clock}&autostart`);
  const tones = simTones('wait 2\n', 2, 0);
  await waitForTones(page, tones, 0);
  const heard = await page.evaluate(() => Module.attractorSound.heard);
  assert.strictEqual(heard.way, 'ScriptProcessorNode', 'the speaker falls back to a ScriptProcessorNode');
  const settings = await page.evaluate(() => window.seen.settings);
  const heardTones = assertTonesHeard(heard.pitches, tones, settings, true);
  if (lateStartMs > 0) {
    // The device starting late holds the program's start, not its tones:
    // none is made before the device renders, none is placed late.
    const startedAt = await page.evaluate(() => window.testDeviceStartedAt);
    assert.ok(
      settings[0][3] >= startedAt,
      `the first tone set after the device started (${settings[0][3] - startedAt} ms)`,
    );
    assert.deepStrictEqual(heardTones.late, [], 'no tone placed late after a late start');
  }
  await page.close();
  return heardTones;
}

// Browsers without a sound device: one whose context stays suspended (its
// resume never settles), one that refuses to make a context. The page says
// so, and the program goes on.
async function noDevice(browser, port) {
  const stand = {
    suspended: () => {
      Object.defineProperty(AudioContext.prototype, 'state', {get: () => 'suspended'});
      AudioContext.prototype.resume = () => new Promise(() => {});
    },
    refused: () => {
      window.AudioContext = function () {
        throw new Error('no audio device');
      };
    },
  };
  const notices = {};
  for (const [name, stub] of Object.entries(stand)) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(stub);
    await page.evaluateOnNewDocument(watch);
    await page.goto(`http://127.0.0.1:${port}/?clock=${clock}&autostart`);
    const notice = () => page.evaluate(() => document.getElementById('notice').textContent);
    if (name === 'suspended') {
      // As far as the page can tell, the browser holds the sound until a
      // gesture: the program runs silently meanwhile and the page says
      // that a key starts it; a key whose resume never answers then means
      // no device.
      await page.waitForFunction(() => window.seen.states.length > 0, {timeout: 15000});
      await page.waitForFunction(
        () => /Sound starts with the first key/.test(document.getElementById('notice').textContent),
        {
          timeout: 15000,
        },
      );
      assert.strictEqual(
        await page.evaluate(() => Module.attractorSound.sampleRate()),
        0,
        `${name}: no rate while held`,
      );
      await page.keyboard.press('Space');
      await waitForState(page, 'view-menu');
    }
    await page.waitForFunction(() => /No sound/.test(document.getElementById('notice').textContent), {timeout: 15000});
    notices[name] = await notice();
    assert.strictEqual(await page.evaluate(() => Module.attractorSound.sampleRate()), 0, `${name}: no device rate`);
    if (name !== 'suspended') {
      await page.waitForFunction(() => window.seen.states.length > 0, {timeout: 15000});
      await page.keyboard.press('Space');
      await waitForState(page, 'view-menu');
    }
    await page.close();
  }
  return notices;
}

// The WebAssembly held back by the server (served at holdPort): the device
// starts and reports before the program runs, which then runs as ever.
async function slowProgram(browser, holdPort) {
  const {page, problems} = await openPage(browser, holdPort, 'autostart');
  await page.waitForFunction(() => Module.attractorSound.heard.blocks > 0, {timeout: 15000});
  assert.ok(!(await page.evaluate(() => Module.calledRun)), 'the device reported before the program ran');
  // Meanwhile the page says that the program is on its way, and its buttons
  // and Pause wait for it.
  const notices = () =>
    page.evaluate(() =>
      Array.from(document.querySelectorAll('#notice p'), (p) => ({
        text: p.textContent,
        seen: p.getBoundingClientRect().height > 0,
      })),
    );
  const waiting = await notices();
  assert.ok(
    waiting.some((line) => /loading/.test(line.text) && line.seen),
    `the page says it loads: ${JSON.stringify(waiting)}`,
  );
  const needy = () =>
    page.evaluate(() => ['#keep-session', '#shot-button'].map((id) => document.querySelector(id).disabled));
  assert.deepStrictEqual(await needy(), [true, true], 'Keep this session and Save picture wait for the program');
  await page.click('#keep-session');
  // Kept for the program: Pause holds it once it runs, until the next key.
  await page.keyboard.press('Pause');
  await page.keyboard.press('Enter');
  await waitForState(page, 'title');
  const arrived = await notices();
  assert.ok(!arrived.some((line) => /loading/.test(line.text)), `loading no more: ${JSON.stringify(arrived)}`);
  assert.deepStrictEqual(await needy(), [false, false], 'then its buttons work');
  await page.keyboard.press('Space');
  await waitForState(page, 'view-menu');
  assert.deepStrictEqual(problems, [], 'no console errors while the program arrives');
  await page.close();
}

async function screenshotSoon(page) {
  let timer = null;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error('no screenshot within 10 s at speed=max')), 10000);
  });
  try {
    return await Promise.race([page.screenshot(), late]);
  } finally {
    clearTimeout(timer);
  }
}

// idleFrames: the frames of 2 s at the view menu at the normal speed.
async function atMax(browser, port, idleFrames) {
  const {page, problems} = await openPage(browser, port, 'speed=max&autostart');
  await page.waitForFunction(() => window.seen.states.length > 0, {timeout: 15000});
  await screenshotSoon(page);
  await page.keyboard.press('Space');
  await waitForState(page, 'view-menu');
  await page.keyboard.press('1');
  await page.keyboard.press('0');
  await waitForState(page, 'number');
  await typeNumbers(page);
  await waitForState(page, 'run');
  const tasksBefore = await page.evaluate(() => window.seen.longTasks.length);
  const labelsBefore = await page.evaluate(() => window.seen.states.length);
  const shot = await screenshotSoon(page);
  const runFrames = await frames(page);
  const shotLater = await screenshotSoon(page);
  const seen = await page.evaluate(() => window.seen);
  const runLabels = new Set(
    seen.states
      .slice(labelsBefore - 1)
      .filter((state) => state[0] === 'run')
      .map((s) => s[1]),
  );
  assert.ok(
    runFrames >= idleFrames / 2,
    `frames go on at max (${runFrames} in 2 s, ${idleFrames} at a menu at speed 1)`,
  );
  assert.ok(!shot.equals(shotLater), 'the run goes on on the screen');
  assert.ok(runLabels.size >= 2, `passes go by (${[...runLabels].join(', ')})`);
  await page.keyboard.press('F1');
  await page.waitForFunction(() => document.getElementById('screen').dataset.ended !== undefined, {timeout: 15000});
  assert.deepStrictEqual(problems, [], 'no console errors');
  const longTasks = seen.longTasks.slice(tasksBefore);
  await page.close();
  return {idleFrames, runFrames, passes: runLabels.size, longTasks};
}

// Key to changed canvas, a benchmark (reported, not asserted): at number
// entry, "1" and Backspace in turn, each changing the line. From the key's
// event to the first paint of the shown canvas after the program handed
// over a change (the cursor's blink, every 114 ms, may come first now and
// then).
function watchPaints() {
  window.paints = {keys: [], shown: [], painted: []};
  addEventListener('keydown', (event) => window.paints.keys.push(event.timeStamp), true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (this.canvas.id === 'view') window.paints.painted.push(performance.now());
    return put.apply(this, args);
  };
  window.Module.preRun.push(() => {
    const page = Module.attractorPage;
    const show = page.showRects;
    page.showRects = function (...args) {
      window.paints.shown.push([performance.now()]);
      return show.apply(this, args);
    };
  });
}

async function keyToCanvas(browser, port) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watch);
  await page.evaluateOnNewDocument(watchPaints);
  await page.goto(`http://127.0.0.1:${port}/?clock=${clock}&autostart`);
  await waitForState(page, 'title');
  await page.keyboard.press('Space');
  await waitForState(page, 'view-menu');
  await page.keyboard.press('1');
  await waitForState(page, 'sound-menu');
  await page.keyboard.press('0');
  await waitForState(page, 'number');
  await sleep(300);
  const from = await page.evaluate(() => window.paints.keys.length);
  for (let i = 0; i < 80; i++) {
    await page.keyboard.press(i % 2 === 0 ? '1' : 'Backspace');
    // Apart by a varying share of a display frame.
    await sleep(90 + ((i * 7) % 17));
  }
  await sleep(300);
  const {keys, shown, painted} = await page.evaluate(() => window.paints);
  await page.close();
  const times = [];
  for (const key of keys.slice(from)) {
    const change = shown.find(([at]) => at > key);
    const paint = change && painted.find((at) => at >= change[0]);
    if (paint !== undefined) times.push(paint - key);
  }
  assert.ok(times.length >= 75, `the keys changed the canvas (${times.length} of 80)`);
  times.sort((a, b) => a - b);
  const at = (share) => times[Math.min(times.length - 1, Math.floor(share * times.length))].toFixed(1);
  return {count: times.length, median: at(0.5), p95: at(0.95), most: times[times.length - 1].toFixed(1)};
}

async function main() {
  const {server} = await serve(path.resolve(pageDir));
  const held = await serve(path.resolve(pageDir), {holdMs: {'/index.wasm': 3000}});
  const browser = await launchBrowser(puppeteer, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  try {
    const port = server.address().port;
    const sound = await soundAndHooks(browser, port);
    const max = await atMax(browser, port, sound.idleFrames);
    const notices = await noDevice(browser, port);
    const wake = await restAndWake(browser, port);
    const fallback = await withoutWorklet(browser, port, 0);
    const lateStart = await withoutWorklet(browser, port, 500);
    await slowProgram(browser, held.server.address().port);
    const answer = await keyToCanvas(browser, port);
    console.log(
      `web engine: key to changed canvas over ${answer.count} keys at number entry: median ${answer.median} ms,` +
        ` 95th percentile ${answer.p95} ms, most ${answer.most} ms (a display frame is 16.7 ms)`,
    );
    console.log(
      `web engine: the title's ${sound.tones} rising tones from the AudioWorklet at the simulator's pitches and` +
        ` lengths; states and screen text as expected`,
    );
    console.log(
      `web engine: at speed=max ${max.runFrames} frames in 2 s of a run (${max.idleFrames} at a menu at speed 1),` +
        ` ${max.passes} passes labelled; long tasks in the run: ${max.longTasks.length}` +
        (max.longTasks.length > 0 ? ` (longest ${Math.max(...max.longTasks)} ms)` : ''),
    );
    console.log(
      `web engine: without a sound device the page says "${notices.suspended}" or "${notices.refused}"` +
        ` and the program goes on`,
    );
    console.log(
      `web engine: a rested sound device wakes for the exit's ${wake.tones} falling tones, heard in full;` +
        ' without AudioWorklet a ScriptProcessorNode plays the rising run, also from a device that starts' +
        ' late (the program waits for it); a program arriving after the' +
        ' sound device started runs',
    );
    const lateTones = [
      ['the title', sound.late],
      ['the exit', wake.late],
      ['the fallback', fallback.late],
      ['the fallback starting late', lateStart.late],
    ].map(([what, late]) => `${what} ${late.length ? late.join(', ') : 'none'}`);
    console.log(
      `web engine: tones placed late by a busy page, their lengths not checked: ${lateTones.join('; ')};` +
        ` in the fallback off their lengths: ${[...fallback.off, ...lateStart.off].join('; ') || 'none'}`,
    );
  } finally {
    await browser.close();
    server.close();
    held.server.close();
  }
}

main().catch((error) => {
  console.error(`web engine: ${error.stack || error}`);
  process.exit(1);
});
