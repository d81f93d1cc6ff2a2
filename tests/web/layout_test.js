// The page's layout and its way for the keyboard:
//   node layout_test.js PAGE_DIR WORK_DIR [PART...]
// where a part is `touch` or an engine's name (all of them unless some are
// named):
// - touch (Chromium, a touch screen emulated): at phone and tablet sizes,
//   upright and sideways, with four notices, through the title, the menus,
//   the numbers and a run: every key the program answers at that moment
//   offered, each whole on the screen and at least 44x44 CSS pixels, the
//   page's buttons too, nothing to scroll, the picture the largest 4:3 box
//   of what is left; the notices one line, opened whole and dismissed
//   without moving a key, and back with a new one;
// - chromium, firefox, webkit: the keyboard's way out of the picture, from
//   a run: Shift+Tab to the page's first button, Tab through each of them
//   and back to the picture, and then a program key, Tab among them,
//   reaching the program; the way told on the start screen, in the Keys
//   panel and to screen readers.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const {engines, startSoundServer} = require('./engines');
const {serve} = require('./serve');

const [pageDir, work, ...named] = process.argv.slice(2);
const allParts = ['touch', ...Object.keys(engines)];
const parts = named.length ? named : allParts;
if (!pageDir || !work || parts.some((part) => !allParts.includes(part))) {
  console.error(`usage: node layout_test.js PAGE_DIR WORK_DIR [${allParts.join('|')}...]`);
  process.exit(2);
}

// Four settings the page cannot take: four notices.
const fourNotices = 'speed=abc&foo=1&bar=2&baz=3';
const sizes = [
  [844, 390],
  [390, 844],
  [667, 375],
  [1024, 768],
  [360, 640],
  [640, 360],
];
// The keys (as key codes) the program answers in each of its waits, and
// the keyboard's way there from the one before; F1 is offered in each.
const waits = [
  {kind: 'title', codes: ['Space'], keys: []},
  {kind: 'view-menu', codes: ['Digit1', 'Digit2', 'Digit3', 'KeyX'], keys: ['Space']},
  {kind: 'sound-menu', codes: ['Digit0', 'Digit1', 'KeyX'], keys: ['1']},
  {
    kind: 'number',
    codes: [...'1234567890'].map((d) => `Digit${d}`).concat(['Period', 'Minus', 'Equal', 'KeyE', 'KeyD']),
    more: ['Backspace', 'Escape', 'Enter'],
    keys: ['0'],
  },
  {kind: 'run', codes: ['KeyS', 'KeyF', 'Escape'], keys: ['10\n', '28\n', '2.7\n', '10\n', '28\n', '2.6\n']},
];
const waitCodes = (wait) => [...wait.codes, ...(wait.more || []), 'F1'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Typed at a person's pace: the PC's key buffer holds 15 keys.
async function pressAll(page, keys) {
  for (const text of keys) {
    for (const key of text === 'Space' ? [text] : [...text]) {
      await page.keyboard.press(key === '\n' ? 'Enter' : key);
      await sleep(key === '\n' ? 150 : 40);
    }
  }
}
const waitForKind = (page, kind, name) =>
  page
    .waitForFunction((k) => document.getElementById('keys').dataset.kind === k, {timeout: 20000}, kind)
    .catch(async (error) => {
      const now = await page.evaluate(() => document.getElementById('keys').dataset.kind);
      throw new Error(`${name}: waiting for ${kind}, the program waits in ${now} (${error.message})`);
    });

// What the layout shows at this moment, measured in the page.
function measure() {
  const width = window.innerWidth;
  const height = window.innerHeight;
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return {
      name: element.id || element.getAttribute('aria-label') || element.textContent,
      left: r.left,
      top: r.top,
      right: r.right,
      bottom: r.bottom,
      width: r.width,
      height: r.height,
      // The label overflows its button.
      cut: element.scrollWidth > element.clientWidth + 1 || element.scrollHeight > element.clientHeight + 1,
    };
  };
  const shown = (element) => element.getClientRects().length > 0;
  const view = box(document.getElementById('view'));
  const room = box(document.getElementById('box'));
  const keysPanel = document.getElementById('keys');
  return {
    width,
    height,
    view,
    room,
    keys: Array.from(keysPanel.children, (key) => ({...box(key), code: key.dataset.code})),
    controls: Array.from(document.querySelectorAll('#bar button, #bar a[href]')).filter(shown).map(box),
    scrolls:
      document.scrollingElement.scrollHeight > height + 0.5 ||
      document.scrollingElement.scrollWidth > width + 0.5 ||
      keysPanel.scrollHeight > keysPanel.clientHeight + 0.5,
    notices: document.querySelectorAll('#notice p').length,
    line: shown(document.getElementById('notices')) ? box(document.getElementById('notices')) : null,
  };
}

// Every key and button whole on the screen and big enough for a finger;
// the picture the largest 4:3 box of what is left.
function checkLayout(shown, name, wantedCodes) {
  const onScreen = (r) =>
    r.left >= -0.5 && r.top >= -0.5 && r.right <= shown.width + 0.5 && r.bottom <= shown.height + 0.5;
  assert.deepStrictEqual(
    shown.keys.map((k) => k.code),
    wantedCodes,
    `${name}: the keys offered`,
  );
  for (const target of [...shown.keys, ...shown.controls]) {
    assert.ok(onScreen(target), `${name}: ${target.name} whole on the screen (${JSON.stringify(target)})`);
    assert.ok(!target.cut, `${name}: ${target.name} shows its label whole`);
    assert.ok(
      target.width >= 44 && target.height >= 44,
      `${name}: ${target.name} at least 44x44 (${target.width}x${target.height})`,
    );
  }
  assert.ok(!shown.scrolls, `${name}: nothing to scroll`);
  const {view, room} = shown;
  assert.ok(Math.abs(view.width / view.height - 4 / 3) < 0.01, `${name}: a 4:3 picture (${view.width}x${view.height})`);
  assert.ok(
    Math.abs(view.width - room.width) < 1 || Math.abs(view.height - room.height) < 1,
    `${name}: the largest 4:3 box of the room left (${view.width}x${view.height} in ${room.width}x${room.height})`,
  );
  for (const target of [...shown.keys, ...shown.controls]) {
    const apart =
      target.right <= view.left + 0.5 ||
      target.left >= view.right - 0.5 ||
      target.bottom <= view.top + 0.5 ||
      target.top >= view.bottom - 0.5;
    assert.ok(apart, `${name}: ${target.name} is not over the picture`);
  }
}

async function checkTouch(browser, base) {
  const results = [];
  for (const [width, height] of sizes) {
    const name = `${width}x${height}`;
    const page = await browser.newPage();
    await page.setViewport({width, height, isMobile: true, hasTouch: true});
    await page.goto(`${base}?${fourNotices}&autostart`);
    let pictures = [];
    for (const wait of waits) {
      await pressAll(page, wait.keys);
      await waitForKind(page, wait.kind, name);
      const shown = await page.evaluate(measure);
      assert.strictEqual(shown.notices, 4, `${name}: four notices`);
      assert.ok(
        shown.line && shown.line.height <= 48,
        `${name}: the notices in one line (${JSON.stringify(shown.line)})`,
      );
      checkLayout(shown, `${name} ${wait.kind}`, waitCodes(wait));
      pictures.push(`${Math.round(shown.view.width)}x${Math.round(shown.view.height)}`);
    }
    if (name === '844x390') await checkNoticeLine(page, name);
    await checkKeptLink(page, name, width);
    results.push(`${name}: ${[...new Set(pictures)].join(', ')}`);
    await page.close();
  }
  return results;
}

// Opened, the notices show whole (in a panel over the page) without moving a key; dismissed, the
// line goes, every key stays; a new notice brings the line back.
async function checkNoticeLine(page, name) {
  const keyBoxes = () =>
    page.evaluate(() =>
      Array.from(document.querySelectorAll('#keys button'), (b) => b.getBoundingClientRect().toJSON()),
    );
  const before = await keyBoxes();
  await page.click('#notices-open');
  const opened = await page.evaluate(() =>
    Array.from(document.querySelectorAll('#notices-list p'), (p) => {
      const r = p.getBoundingClientRect();
      const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      return {text: p.textContent, seen: r.height > 0 && p.contains(top)};
    }),
  );
  assert.strictEqual(opened.length, 4, `${name}: four notices opened`);
  for (const line of opened) assert.ok(line.seen, `${name}: opened, seen whole: ${line.text}`);
  assert.deepStrictEqual(await keyBoxes(), before, `${name}: opening the notices moves no key`);
  await page.click('#notices-close');
  await page.click('#notices-dismiss');
  const dismissed = await page.evaluate(measure);
  assert.strictEqual(dismissed.line, null, `${name}: dismissed, the line goes`);
  checkLayout(dismissed, `${name} dismissed`, waitCodes(waits[waits.length - 1]));
  await page.evaluate(() => Module.attractorPage.notice('one more thing to say'));
  const again = await page.evaluate(measure);
  assert.ok(again.line, `${name}: a new notice brings the line back`);
  assert.strictEqual(again.notices, 5, `${name}: with every notice`);
  checkLayout(again, `${name} a new notice`, waitCodes(waits[waits.length - 1]));
}

// Kept in a run, the session's link joins the bar, with the notices' line
// and without it: the page grows no wider than the screen (on a phone the
// browser would widen its viewport to hold it, so the width set is the
// measure), the link is whole on it with its whole text, and the keys and
// the picture keep to the rules; upright the picture stays where it was.
async function checkKeptLink(page, name, width) {
  // The session file itself is not wanted here.
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'deny'});
  const before = await page.evaluate(measure);
  await page.click('#keep-session');
  await page.waitForFunction(() => document.getElementById('session-link').href, {timeout: 10000});
  const check = async (when) => {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const shown = await page.evaluate(measure);
    const link = await page.evaluate(() => {
      const element = document.getElementById('session-link');
      const {left, top, right, bottom} = element.getBoundingClientRect();
      return {text: element.textContent, left, top, right, bottom, page: document.scrollingElement.scrollWidth};
    });
    const where = `${name} kept, ${when}`;
    assert.ok(
      link.page <= width && shown.width === width,
      `${where}: the page ${link.page} wide, the viewport ${shown.width}, on a screen ${width} wide`,
    );
    assert.match(link.text, /^link to this session \(\d+ characters\)$/, `${where}: the link's text`);
    assert.ok(
      link.left >= -0.5 && link.top >= -0.5 && link.right <= width + 0.5 && link.bottom <= shown.height + 0.5,
      `${where}: the link whole on the screen (${JSON.stringify(link)})`,
    );
    checkLayout(shown, where, waitCodes(waits[waits.length - 1]));
    return shown;
  };
  const kept = await check('with the notices');
  // Upright the link's place was kept for it: the picture does not move.
  if (before.height >= before.width)
    assert.deepStrictEqual(kept.view, before.view, `${name} kept: the picture where it was`);
  await page.click('#notices-dismiss');
  await check('the notices dismissed');
}

// The keyboard's way out of the picture, and back.
async function checkKeyboard(engineName, base) {
  const engine = engines[engineName];
  const {page, close} = await engine.launch([]);
  try {
    await page.setViewport({width: 960, height: 720});
    await page.goto(`${base}/?clock=3600&speed=8`);
    await page.waitForFunction(() => window.Module && Module.attractorPage);
    const told = await page.evaluate(() => ({
      start: document.getElementById('start').textContent,
      help: document.getElementById('help').textContent,
      reader: document.getElementById(document.getElementById('view').getAttribute('aria-describedby')).textContent,
    }));
    for (const [where, text] of Object.entries(told)) assert.match(text, /Shift\+Tab/, `the way out told: ${where}`);
    await page.keyboard.press('Space');
    for (const wait of waits.slice(1)) {
      await pressAll(page, wait.keys);
      await waitForKind(page, wait.kind, engineName);
    }
    // Every key the program takes from now on.
    await page.evaluate(() => {
      window.taken = [];
      const take = Module.attractorPage.takeKey;
      Module.attractorPage.takeKey = function () {
        const key = take();
        if (key) window.taken.push(key.code);
        return key;
      };
    });
    const focused = () =>
      page.evaluate(() => {
        const element = document.activeElement;
        return element ? element.id || element.textContent : null;
      });
    assert.strictEqual(await focused(), 'view', 'in a run the picture has the focus');
    const buttons = await page.evaluate(() =>
      Array.from(document.querySelectorAll('#bar button, #bar a[href]'))
        .filter((e) => !e.disabled && e.getClientRects().length > 0)
        .map((e) => e.id || e.textContent),
    );
    assert.ok(buttons.length >= 4, `the page's buttons: ${buttons}`);
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    const visited = [await focused()];
    for (let i = 1; i < buttons.length; i++) {
      await page.keyboard.press('Tab');
      visited.push(await focused());
    }
    assert.deepStrictEqual(visited, buttons, 'Shift+Tab, then Tab through each of the page buttons');
    await page.keyboard.press('Tab');
    assert.strictEqual(await focused(), 'view', 'Tab after the last button: back to the picture');
    await page.keyboard.press('Tab');
    await page.keyboard.press('s');
    await page.waitForFunction(() => window.taken.includes('KeyS'), {timeout: 10000});
    // Shift held down before Tab is a key of the program's too.
    const taken = (await page.evaluate(() => window.taken)).filter((code) => !/^Shift/.test(code));
    assert.deepStrictEqual(taken, ['Tab', 'KeyS'], 'on the buttons no key reached the program; back, Tab and s do');
    assert.strictEqual(await focused(), 'view', "the program's Tab leaves the focus on the picture");
    return `${engineName}: ${buttons.length} buttons and back`;
  } finally {
    await close();
  }
}

async function main() {
  fs.mkdirSync(work, {recursive: true});
  const soundDirectory = fs.mkdtempSync(path.join(path.resolve(work), 'sound-'));
  const sound = await startSoundServer(soundDirectory);
  process.env.PULSE_SERVER = sound.address;
  const {server} = await serve(path.resolve(pageDir));
  const base = `http://127.0.0.1:${server.address().port}`;
  try {
    if (parts.includes('touch')) {
      const puppeteer = require('puppeteer-core');
      const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
      });
      try {
        const pictures = await checkTouch(browser, `${base}/`);
        console.log(`web layout: every key and button whole and 44x44 or more, pictures ${pictures.join('; ')}`);
      } finally {
        await browser.close();
      }
    }
    for (const engineName of Object.keys(engines)) {
      if (parts.includes(engineName))
        console.log(`web layout: keyboard way out, ${await checkKeyboard(engineName, base)}`);
    }
  } finally {
    server.close();
    sound.stop();
    fs.rmSync(soundDirectory, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`web layout: ${error.stack || error}`);
  process.exit(1);
});
