// A session kept in the web page (Debian's chromium, headless) and replayed
// by the simulator:
//   node kept_session_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR
// - attractor-layers typed through the menus into a run, "s", "s" and "f"
//   pressed; in one turn of the page the canvas is read and "Keep this
//   session" pressed: the file it downloads and the session in its link are
//   the same, and the simulator's replay of it holds the canvas between its
//   pictures 0.3 s before that moment and at it (every pixel lit in the
//   earlier one lit on the canvas, every pixel lit on the canvas lit in the
//   later one);
// - the link opened in a new page plays the session back: later, its canvas
//   holds the replay's picture at that moment; Pause holds it and Pause
//   again lets it go on; Escape ends the playback; the file opened with "Play a session file" is played from that link;
// - a link cut short is refused in the page's notice, which plays live;
// - the live tab reloaded: the journal it kept in its session storage is
//   found, offered and kept ("Keep the session found"), holding every press
//   of the session kept before, and the simulator replays it to its cut
//   as the page does, saying where it was cut;
// - a session kept by a program that decides differently parts from its
//   playback, and the page's end notice says so;
// - a link that inflates past the 64 MB bound is refused for its size, the
//   page's heap staying below the bound.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');
const {listen, launchBrowser} = require('./ports');

const [pageDir, sim, work] = process.argv.slice(2);
if (!pageDir || !sim || !work) {
  console.error('usage: node kept_session_test.js PAGE_DIR ATTRACTOR_SIM WORK_DIR');
  process.exit(2);
}
fs.rmSync(work, {recursive: true, force: true});
fs.mkdirSync(work, {recursive: true});
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function serve(root) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = path.join(root, name === '/' ? 'index.html' : path.normalize(name).replace(/^[/\\]+/, ''));
    fs.readFile(file, (error, body) => {
      if (error || !file.startsWith(root)) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      response.end(body);
    });
  });
  return listen(server);
}

// The canvas as colour numbers (0 black, else lit), read in the page.
const readPlane = () => {
  const canvas = Module.attractorPage.frameCanvas();
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let lit = '';
  for (let p = 0; p < data.length / 4; p++) lit += data[p * 4] + data[p * 4 + 1] + data[p * 4 + 2] > 0 ? '1' : '0';
  return {width: canvas.width, height: canvas.height, lit};
};

// The simulator's picture of the plane (a PGM of colour numbers) as lit pixels.
function readPgm(file) {
  const pgm = fs.readFileSync(file);
  const plane = pgm.subarray(pgm.length - 640 * 480);
  return Array.from(plane, (colour) => (colour !== 0 ? '1' : '0')).join('');
}

function between(earlier, shown, later) {
  let missing = 0;
  let extra = 0;
  let lit = 0;
  for (let p = 0; p < shown.length; p++) {
    if (shown[p] === '1') lit++;
    if (earlier[p] === '1' && shown[p] !== '1') missing++;
    if (shown[p] === '1' && later[p] !== '1') extra++;
  }
  return {missing, extra, lit};
}

// The kept session with pixels dumps put in at these moments (seconds from
// its start), splitting its waits; its own lines stay as they are.
function withDumps(text, dumps) {
  const out = [];
  let now = 0n;
  const pending = dumps.map(([seconds, file]) => [BigInt(Math.round(seconds * 1e9)), `pixels ${file}`]);
  const nanos = (s) => {
    const [whole, part = ''] = s.split('.');
    return BigInt(whole) * 1000000000n + BigInt((part + '000000000').slice(0, 9));
  };
  const seconds = (n) => `${n / 1000000000n}.${String(n % 1000000000n).padStart(9, '0')}`;
  for (const line of text.trimEnd().split('\n')) {
    const word = line.split(' ');
    if (word[0] === 'wait') {
      const end = now + nanos(word[1]);
      while (pending.length && pending[0][0] < end) {
        const [at, dump] = pending.shift();
        if (at > now) out.push(`wait ${seconds(at - now)}`);
        now = at > now ? at : now;
        out.push(dump);
      }
      if (end > now) out.push(`wait ${seconds(end - now)}`);
      now = end;
    } else {
      if (word[0] === 'end') while (pending.length) out.push(pending.shift()[1]);
      out.push(line);
    }
  }
  return {text: out.join('\n') + '\n', length: Number(now) / 1e9};
}

// A kept session of these lines (moment in nanoseconds, text), with the
// waits between them and its end line, as the program writes one.
function sessionWithChecksum(lines) {
  const mask = (1n << 64n) - 1n;
  let hash = 14695981039346656037n;
  let now = 0n;
  const out = [];
  for (const [at, line] of lines) {
    if (BigInt(at) > now) out.push(`wait ${Number(BigInt(at) - now) / 1e9}`);
    now = BigInt(at);
    out.push(line);
    for (const byte of Buffer.from(`${now} ${line}\n`)) hash = ((hash ^ BigInt(byte)) * 1099511628211n) & mask;
  }
  out.push('wait 0.2', `end ${lines.length} ${hash.toString(16).padStart(16, '0')}`);
  return out.join('\n') + '\n';
}

async function main() {
  const server = await serve(path.resolve(pageDir));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchBrowser(puppeteer, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  const problems = [];
  const watch = (page) => {
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  };
  try {
    const page = await browser.newPage();
    watch(page);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: path.resolve(work)});
    await page.setViewport({width: 960, height: 720});
    await page.goto(`${origin}/?layers&speed=2&autostart`);
    await sleep(1500);
    await page.keyboard.press('Space');
    await sleep(600);
    await page.keyboard.press('2');
    await sleep(400);
    await page.keyboard.press('0');
    for (const text of ['10', '28', '2.5', '10', '28', '2.7']) {
      await sleep(300);
      await page.keyboard.type(text, {delay: 40});
      await page.keyboard.press('Enter');
    }
    await sleep(2500);
    await page.keyboard.press('s');
    await sleep(400);
    await page.keyboard.press('s');
    await sleep(1000);
    await page.keyboard.press('f');
    await sleep(2000);
    // The canvas and the session kept in one turn of the page.
    const shown = await page.evaluate((read) => {
      const plane = eval(read)(); // eslint-disable-line no-eval
      document.getElementById('keep-session').click();
      return plane;
    }, `(${readPlane})`);
    assert.deepStrictEqual([shown.width, shown.height], [640, 480], 'the run is on the graphics screen');
    await page.waitForFunction(() => document.getElementById('session-link').href, {timeout: 10000});
    const link = await page.$eval('#session-link', (a) => a.href);
    let file = null;
    for (let i = 0; i < 50 && !file; i++) {
      file = fs.readdirSync(work).find((name) => /^attractor-.*\.session$/.test(name));
      if (!file) await sleep(100);
    }
    assert.ok(file, 'the session file was downloaded');
    const kept = fs.readFileSync(path.join(work, file), 'utf8');
    const fragment = new URL(link).hash.replace(/^#session=/, '');
    const linked = zlib.inflateRawSync(Buffer.from(fragment, 'base64url')).toString('utf8');
    assert.strictEqual(linked, kept, 'the link carries the session file');
    assert.match(kept, /^program attractor-layers$/m);

    const end = withDumps(kept, []).length;
    const dumps = withDumps(kept, [
      [end - 0.3, path.join(work, 'earlier.pgm')],
      [end, path.join(work, 'later.pgm')],
    ]);
    fs.writeFileSync(path.join(work, 'shots.session'), dumps.text);
    const run = childProcess.spawnSync(sim, [path.join(work, 'shots.session')], {encoding: 'utf8'});
    assert.ok(run.status === 0 || run.status === 3, `attractor-sim: status ${run.status}: ${run.stderr}`);
    const later = readPgm(path.join(work, 'later.pgm'));
    const seen = between(readPgm(path.join(work, 'earlier.pgm')), shown.lit, later);
    assert.ok(seen.lit > 1000, `the canvas shows the run (${seen.lit} pixels lit)`);
    assert.deepStrictEqual([seen.missing, seen.extra], [0, 0], "the canvas lies between the replay's pictures");

    // The link plays the session back; the viewer's keys do not reach it.
    const played = await browser.newPage();
    watch(played);
    await played.setViewport({width: 960, height: 720});
    await played.goto(link);
    await sleep(1000);
    await played.keyboard.press('1'); // would pick the XY view
    await sleep((end + 2) * 1000);
    // Pause holds the playback (the run would draw on), Pause again goes on.
    await played.keyboard.press('Pause');
    await sleep(300);
    const held = await played.evaluate((read) => eval(read)(), `(${readPlane})`); // eslint-disable-line no-eval
    await sleep(1000);
    const stillHeld = await played.evaluate((read) => eval(read)(), `(${readPlane})`); // eslint-disable-line no-eval
    assert.ok(held.lit === stillHeld.lit, 'Pause holds the playback');
    await played.keyboard.press('Pause');
    await sleep(1000);
    const goneOn = await played.evaluate((read) => eval(read)(), `(${readPlane})`); // eslint-disable-line no-eval
    assert.ok(goneOn.lit !== held.lit, 'Pause again lets it go on');
    const back = await played.evaluate((read) => eval(read)(), `(${readPlane})`); // eslint-disable-line no-eval
    const after = between(later, back.lit, back.lit);
    assert.ok(after.missing === 0, `the playback holds the replay's picture (${after.missing} pixels missing)`);
    await played.keyboard.press('Escape');
    await played.waitForFunction(() => document.getElementById('screen').dataset.ended !== undefined, {timeout: 5000});

    // A session file opened is played from the same link.
    const opened = await browser.newPage();
    watch(opened);
    await opened.goto(`${origin}/?layers&autostart`);
    const chooser = await opened.$('#open-session');
    await chooser.uploadFile(path.join(work, file));
    await opened.waitForFunction(() => location.hash.startsWith('#session='), {timeout: 10000});
    assert.strictEqual(new URL(opened.url()).hash, new URL(link).hash, 'the file opened is played from its link');

    // A link cut short is refused, and the page plays live.
    const cut = await browser.newPage();
    watch(cut);
    await cut.goto(link.slice(0, link.length - 40));
    await cut.waitForFunction(() => /session/.test(document.getElementById('notice').textContent), {timeout: 10000});
    const notice = await cut.$eval('#notice', (n) => n.textContent);

    // The live tab reloaded mid-session: its journal is found and offered
    // for keeping, and holds every press of the session kept before.
    const journal = await page.evaluate(() => sessionStorage.getItem('attractor.journal'));
    assert.ok(journal && /^check \d+ [0-9a-f]{16}$/m.test(journal), 'the tab holds the journal as the run goes');
    const before = new Set(fs.readdirSync(work));
    await page.bringToFront(); // the tab looked at, as a reload is
    await page.reload();
    await page.waitForFunction(() => !document.getElementById('keep-found-session').hidden, {timeout: 10000});
    const offered = await page.$eval('#notice', (n) => n.textContent);
    assert.match(offered, /was found/, 'the reloaded page says it found the session');
    await page.click('#keep-found-session');
    let foundFile = null;
    for (let i = 0; i < 50 && !foundFile; i++) {
      foundFile = fs.readdirSync(work).find((name) => /^attractor-.*\.session$/.test(name) && !before.has(name));
      if (!foundFile) await sleep(100);
    }
    assert.ok(foundFile, 'the session found was downloaded');
    const found = fs.readFileSync(path.join(work, foundFile), 'utf8');
    const inputs = (text) => text.split('\n').filter((line) => line.startsWith('input '));
    assert.deepStrictEqual(inputs(found).slice(0, inputs(kept).length), inputs(kept), 'the journal holds every press');
    const replay = childProcess.spawnSync(sim, ['-'], {input: found, encoding: 'utf8'});
    assert.strictEqual(replay.status, 0, `attractor-sim replays the session found: ${replay.stderr}`);
    assert.match(replay.stderr, /cut short at line \d+/, 'the simulator says where the journal was cut');
    assert.ok(withDumps(found, []).length >= end, 'the journal reaches past the session kept before');
    // Played from its link, the page says where it was cut.
    const cutPlayed = await browser.newPage();
    watch(cutPlayed);
    const foundLink = zlib.deflateRawSync(Buffer.from(found)).toString('base64url');
    await cutPlayed.goto(`${origin}/?layers#session=${foundLink}`);
    await cutPlayed.waitForFunction(() => /cut short at line/.test(document.getElementById('notice').textContent), {
      timeout: 10000,
    });
    await cutPlayed.close();

    // A session kept by a program that read the clock twice at 0.9 s,
    // where this one reads it once: the playback parts from it there, and
    // the page's end notice says so in the window's words.
    const parting = sessionWithChecksum([
      [0, 'session 1'],
      [0, 'program attractor'],
      [0, 'clock 36000'],
      [0, 'speed 1'],
      [400000000n, 'input 39203908'],
      [900000000n, 'late 2 0.007'],
      [1300000000n, 'input 2d782d08'],
    ]);
    const parts = await browser.newPage();
    watch(parts);
    const partingLink = zlib.deflateRawSync(Buffer.from(parting)).toString('base64url');
    await parts.goto(`${origin}/?autostart#session=${partingLink}`);
    await parts.waitForFunction(() => document.getElementById('screen').dataset.ended !== undefined, {
      timeout: 10000,
    });
    const partedNotice = await parts.$eval('#notice', (n) => n.textContent);
    assert.match(
      partedNotice,
      /The playback parted from the session \(it was kept by a program that decides differently\) and was ended there\./,
    );
    await parts.close();

    // A link that inflates past the bound is refused for its size, without
    // the page holding all of it.
    const bound = 64 << 20;
    const inflating = zlib.deflateRawSync(Buffer.alloc(bound + (1 << 20), 'wait 1\n')).toString('base64url');
    const large = await browser.newPage();
    watch(large);
    await large.goto(`${origin}/?layers#session=${inflating}`);
    await large.waitForFunction(() => /larger than/.test(document.getElementById('notice').textContent), {
      timeout: 20000,
    });
    const largeNotice = await large.$eval('#notice', (n) => n.textContent);
    assert.match(largeNotice, /the session is larger than 64 MB/);
    const heap = await (await large.createCDPSession()).send('Runtime.getHeapUsage');
    assert.ok(heap.totalSize < bound + (32 << 20), `the page's heap stays below the bound (${heap.totalSize} bytes)`);

    assert.deepStrictEqual(problems, [], 'no console errors');
    console.log(
      `kept: the page's canvas lies between the replay's pictures (${seen.lit} pixels lit), ` +
        `the link (${link.length} characters for ${end.toFixed(1)} s, the file ${kept.length} bytes) ` +
        `plays it back, Pause holds it, Escape ends it; a cut link: "${notice}"`,
    );
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`kept: ${error.stack || error}`);
  process.exit(1);
});
