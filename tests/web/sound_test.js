// The page's sound as a person hears it, in each engine: played into a
// null sink of a sound server of the test's own and recorded from its
// monitor, against the simulator's tone log of the page's own kept session.
//   node sound_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR [chromium|firefox|webkit...]
// One recording an engine (Chromium with a window, under Xvfb, as a person
// runs it; the others as the page test runs them): a key on the start
// screen starts the program, whose title plays its rising run from the
// first tone, then the keys lead to a sound-on run. Every tone of the rising run and the run's
// first ten are heard, each at its length within 5 ms and its onset within
// 10 ms of where it falls after the first tone of its group.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {engines, startSoundServer, startXvfb} = require('./engines');
const {serve} = require('./serve');
const {tonesIn, simulatedTones, compareTones} = require('./tone_analysis');

const [pageDir, sim, work, ...named] = process.argv.slice(2);
const engineNames = named.length ? named : Object.keys(engines);
if (!pageDir || !sim || !work || !engineNames.every((name) => name in engines)) {
  console.error(`usage: node sound_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR [${Object.keys(engines).join('|')}...]`);
  process.exit(2);
}
fs.mkdirSync(work, {recursive: true});
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const rate = 48000;

// Chromium with a window of its own and its sound not muted; the others as
// the page test launches them.
async function launch(name, preludes, env) {
  if (name !== 'chromium') return engines[name].launch(preludes, env);
  const xvfb = await startXvfb();
  try {
    const browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: false,
      env: {...process.env, ...env, DISPLAY: xvfb.display},
      args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--window-size=1000,800'],
    });
    const page = await browser.newPage();
    return {
      page,
      close: async () => {
        try {
          await browser.close();
        } finally {
          xvfb.stop();
        }
      },
    };
  } catch (error) {
    xvfb.stop();
    throw error;
  }
}

// What the logic waits in, for the keys to follow it; and the speaker's
// settings as the page posts them, each with whether it came late (at or
// behind the device's place: a page thread held up by the machine's other
// work, which the page cannot help).
function watchStates() {
  window.seenStates = [];
  window.seenSettings = [];
  window.Module = {
    preRun: [
      () => {
        const sound = Module.attractorSound;
        const change = sound.change;
        sound.change = function (sample, divisor) {
          const position = sound.position();
          window.seenSettings.push([divisor, sample <= position && position > 0]);
          return change.apply(this, [sample, divisor]);
        };
        const page = Module.attractorPage;
        const before = page.inputState;
        page.inputState = function (...args) {
          window.seenStates.push(args[0]);
          if (before) before.apply(this, args);
        };
      },
    ],
  };
}

async function waitForState(page, kind) {
  try {
    await page.waitForFunction(
      (wanted) => window.seenStates && window.seenStates[window.seenStates.length - 1] === wanted,
      {timeout: 20000},
      kind,
    );
  } catch (error) {
    const states = await page.evaluate(() => window.seenStates && window.seenStates.join(' '));
    throw new Error(`the page never waited in ${kind} (states: ${states})`, {cause: error});
  }
}

// The sink's monitor into `file`, in small fragments (a recorder stopped
// loses what the server still holds for it); resolves once the samples
// flow (the recorder takes a second or two to reach the server).
async function record(soundAddress, file) {
  const recorder = childProcess.spawn(
    'parec',
    [
      '--device=nowhere.monitor',
      '--latency-msec=20',
      '--format=float32le',
      `--rate=${rate}`,
      '--channels=1',
      '--raw',
      file,
    ],
    {stdio: ['ignore', 'ignore', 'ignore'], env: {...process.env, PULSE_SERVER: soundAddress}},
  );
  const ended = new Promise((resolve) => recorder.on('exit', resolve));
  for (const begun = Date.now(); !(fs.existsSync(file) && fs.statSync(file).size > 0);) {
    if (Date.now() - begun > 15000) throw new Error('parec recorded nothing within 15 s');
    await sleep(20);
  }
  return {
    stop: () => {
      recorder.kill('SIGINT');
      return ended;
    },
  };
}

function samplesOf(file) {
  const bytes = fs.readFileSync(file);
  const whole = bytes.length - (bytes.length % 4);
  return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + whole));
}

async function recordEngine(name) {
  const directory = fs.mkdtempSync(path.join(path.resolve(work), `${name}-`));
  const sound = await startSoundServer(directory);
  const preludes = [];
  const {server} = await serve(path.resolve(pageDir), {preludes});
  const recording = path.join(directory, 'sound.f32');
  const recorder = await record(sound.address, recording);
  let browser = null;
  try {
    browser = await launch(name, preludes, {PULSE_SERVER: sound.address});
    const {page} = browser;
    await page.evaluateOnNewDocument(watchStates);
    await page.setViewport({width: 960, height: 720});
    // As a person starts it: a key on the start screen (a gesture, which
    // every engine lets start the sound).
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(
      () => window.Module && Module.attractorPage && !document.getElementById('start').hidden,
      {
        timeout: 20000,
      },
    );
    await page.keyboard.press('Space');
    await waitForState(page, 'title');
    // The rising run takes 1.2 s from the program's start.
    await sleep(2500);
    await page.keyboard.press('Space');
    await waitForState(page, 'view-menu');
    await page.keyboard.press('1');
    await waitForState(page, 'sound-menu');
    await page.keyboard.press('1');
    await waitForState(page, 'number');
    for (const text of ['10', '28', '2.7', '10', '28', '2.71']) {
      await page.keyboard.type(text, {delay: 20});
      await page.keyboard.press('Enter');
    }
    await waitForState(page, 'run');
    await sleep(2000);
    const kept = await page.evaluate(() => window.UTF8ToString(Module._attractor_kept_session()));
    const settings = await page.evaluate(() => window.seenSettings);
    const problem = await page.evaluate(() => Module.attractorSound.problem());
    assert.strictEqual(problem, '', `${name}: the page's sound starts`);
    // The sound of the last moments reaches the sink.
    await sleep(300);
    return {kept, settings, samples: await stopAndRead()};
  } finally {
    if (browser) await browser.close();
    server.close();
    await recorder.stop();
    sound.stop();
  }

  async function stopAndRead() {
    await recorder.stop();
    return samplesOf(recording);
  }
}

function simulatedFor(name, kept) {
  const session = path.join(path.resolve(work), `${name}.session`);
  const log = path.join(path.resolve(work), `${name}-tones.txt`);
  fs.writeFileSync(session, kept);
  const run = childProcess.spawnSync(sim, ['--tones', log, session], {encoding: 'utf8'});
  if (run.status !== 0 && run.status !== 3) throw new Error(`attractor-sim: status ${run.status}: ${run.stderr}`);
  return simulatedTones(fs.readFileSync(log, 'utf8'));
}

// The wanted tones whose start or end the page posted late, in order of
// the settings (a stretch of one pitch is one or more settings of it).
function postedLate(tones, settings) {
  const late = new Set();
  let at = 0;
  for (const tone of tones) {
    const start = settings.findIndex(([divisor], i) => i >= at && divisor === tone.divisor);
    if (start < 0) continue;
    let end = start;
    while (end + 1 < settings.length && settings[end + 1][0] === tone.divisor) end++;
    end = Math.min(end + 1, settings.length - 1);
    if (settings.slice(start, end + 1).some(([, wasLate]) => wasLate)) late.add(tone);
    at = end;
  }
  return late;
}

async function testEngine(name) {
  const {kept, settings, samples} = await recordEngine(name);
  const wanted = simulatedFor(name, kept);
  const heard = tonesIn(samples, rate);
  // What was heard, for a look when a check fails.
  fs.writeFileSync(path.join(path.resolve(work), `${name}-heard.json`), JSON.stringify({heard, wanted, settings}));
  // The title's run, then the run's first ten tones (after the menus' silence).
  const title = wanted.slice(0, 11);
  const runStart = wanted.findIndex((tone, i) => i > 0 && tone.start - wanted[i - 1].start > 1);
  assert.ok(runStart > 0, `${name}: the simulator hears a run after the title (${wanted.length} tones)`);
  const run = wanted.slice(runStart, runStart + 10);
  const results = [];
  for (const [what, tones] of [
    ['the title', title],
    ['the run', run],
  ]) {
    // A tone posted late by a page held up can be off its length and place;
    // it must still be heard, and at most two may be so.
    const late = postedLate(tones, settings);
    assert.ok(late.size <= 2, `${name}: ${what}: ${late.size} tones posted late`);
    const {problems, measures} = compareTones(heard, tones, {excused: late});
    const shown = measures.map(([hz, length, onset]) => `${hz} Hz ${length}/${onset}`).join(', ');
    assert.deepStrictEqual(
      problems,
      [],
      `${name}: ${what}'s tones as the simulator's (length/onset off, ms: ${shown})`,
    );
    const excused = late.size
      ? ` (posted late, not timed: ${[...late].map((t) => `${Math.round(t.hz)} Hz`).join(', ')})`
      : '';
    results.push(`${what} ${shown}${excused}`);
  }
  return results;
}

async function main() {
  for (const name of engineNames) {
    const results = await testEngine(name);
    console.log(`web sound ${name}: every tone heard, length and onset off by (ms) ${results.join('; ')}`);
  }
}

main().catch((error) => {
  console.error(`web sound: ${error.stack || error}`);
  process.exit(1);
});
