// How often the page's program takes a turn (a yield to the browser and
// back), and what share of a core the browser's processes take, while the
// program waits at the title, the view menu, the sound menu and the first
// number's prompt, SECONDS each (default 5), in headless Chromium without
// a sound device. The turns are the page's own count (Module.attractorTurns,
// one per turn of its waits); the timers are every setTimeout the page sets,
// which a page without that count is measured by too. Last the ratio of the
// turns at the title and the view menu, measured in one run. The title
// redraws its frame on every poll; the menus and the prompt change nothing
// until a key (the prompt's cursor blinks).
//   node bench/page-turns.js [SECONDS] [PAGE_DIR]
// Needs build/web (scripts/build-web.sh) and tests/web's node modules (npm ci there).
'use strict';
const path = require('path');
const puppeteer = require(path.join(__dirname, '../tests/web/node_modules/puppeteer-core'));
const {clockTicksPerSecond, ticks, tree} = require('../tests/web/processes');
const {serve} = require('../tests/web/serve');

const seconds = Number(process.argv[2] || 5);
const pageDir = process.argv[3] || path.join(__dirname, '../build/web/web');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  const {server} = await serve(path.resolve(pageDir));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.timersSet = 0;
      const set = window.setTimeout;
      window.setTimeout = function (...args) {
        window.timersSet++;
        return set.apply(this, args);
      };
    });
    await page.setViewport({width: 960, height: 720});
    await page.goto(`http://127.0.0.1:${server.address().port}/?autostart`);
    await page.waitForFunction(() => window.Module && Module.attractorPage, {timeout: 20000});
    const counts = () => page.evaluate(() => [Module.attractorTurns || 0, window.timersSet]);
    const measured = {};
    const measure = async (what) => {
      const pids = tree(browser.process().pid);
      const cpuBefore = pids.reduce((sum, pid) => sum + ticks(pid), 0);
      const before = await counts();
      await sleep(seconds * 1000);
      const after = await counts();
      const cpuAfter = pids.reduce((sum, pid) => sum + ticks(pid), 0);
      const turns = (after[0] - before[0]) / seconds;
      const timers = (after[1] - before[1]) / seconds;
      const share = (100 * (cpuAfter - cpuBefore)) / clockTicksPerSecond / seconds;
      measured[what] = turns;
      console.log(
        `${what.padEnd(14)} turns ${turns.toFixed(1).padStart(7)}/s   timers ${timers.toFixed(1).padStart(7)}/s` +
          `   browser ${share.toFixed(1).padStart(5)}% of a core`,
      );
    };
    await sleep(3000); // past the start and the rising run
    await measure('title');
    await page.keyboard.press('Space');
    await sleep(1000);
    await measure('view menu');
    await page.keyboard.press('1');
    await sleep(1000);
    await measure('sound menu');
    await page.keyboard.press('2');
    await sleep(1000);
    await measure('number prompt');
    if (measured['view menu'] > 0) {
      console.log(`title / view menu turns: ${(measured.title / measured['view menu']).toFixed(1)}x`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
