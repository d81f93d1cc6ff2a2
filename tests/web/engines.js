// The three browser engines the page is tested in, each behind the same
// small part of puppeteer's Page API, so that one test body runs in all:
// - chromium: Debian's chromium, headless, through puppeteer-core (CDP);
// - firefox: Debian's firefox-esr, headless, through puppeteer-core's
//   WebDriver BiDi;
// - webkit: WebKitGTK's MiniBrowser through its WebKitWebDriver and
//   selenium-webdriver, on an X server of its own (Xvfb), wrapped by
//   WebDriverPage below.
// Each launch(preludes, env) returns {page, close}. preludes is the list
// that the test's server puts in front of the page's own scripts for
// engines without a way to run a script before the page's (see
// WebDriverPage's evaluateOnNewDocument); env is added to the browser's
// environment.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const puppeteer = require('puppeteer-core');
const {freePort, startXvfb, launchBrowser} = require('./ports');
const {Builder, Capabilities, Key} = require('selenium-webdriver');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A promise that fails after ms, naming what it waited for: a browser or
// its driver that stops answering ends the test with that instead of
// holding it for ever (selenium's client waits for each answer as long as
// it takes).
function within(ms, what, promise) {
  let timer = null;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// How long one WebDriver command may take: on two busy cores WebKit's
// answers come in tens of milliseconds, now and then in a second or two.
const commandMs = 60000;

async function launchPuppeteer(options) {
  const browser = await launchBrowser(puppeteer, options);
  const page = await browser.newPage();
  if (options.protocol === 'webDriverBiDi') {
    // Puppeteer's BiDi keyboard knows the space bar only as its character.
    for (const method of ['press', 'down', 'up']) {
      const original = page.keyboard[method].bind(page.keyboard);
      page.keyboard[method] = (key, ...rest) => original(key === 'Space' ? ' ' : key, ...rest);
    }
  }
  return {page, close: () => browser.close()};
}

// A sound server of its own with a sink that plays to nowhere, so that the
// browsers have a sound device on a machine without one (Firefox and WebKit
// otherwise keep their audio suspended). The browsers find it through
// PULSE_SERVER in their environment.
function startSoundServer(directory) {
  return new Promise((resolve, reject) => {
    const socket = `${directory}/pulse-native`;
    const server = childProcess.spawn(
      'pulseaudio',
      [
        '-n',
        '--daemonize=no',
        '--exit-idle-time=-1',
        '--use-pid-file=no',
        '-F',
        '/dev/null',
        '--load=module-null-sink sink_name=nowhere',
        `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
      ],
      {stdio: ['ignore', 'ignore', 'pipe'], env: {...process.env, HOME: directory, XDG_RUNTIME_DIR: directory}},
    );
    let log = '';
    server.stderr.on('data', (data) => {
      log += data;
    });
    server.on('error', reject);
    server.on('exit', (status) => reject(new Error(`pulseaudio ended (${status}): ${log}`)));
    const started = Date.now();
    const look = () => {
      if (fs.existsSync(socket)) resolve({address: `unix:${socket}`, stop: () => server.kill()});
      else if (Date.now() - started > 10000) reject(new Error(`pulseaudio made no socket: ${log}`));
      else setTimeout(look, 50);
    };
    look();
  });
}

// Puppeteer's key names as WebDriver's key values; a single character is
// its own value.
const webDriverKeys = {
  Space: ' ',
  Enter: Key.ENTER,
  Escape: Key.ESCAPE,
  Backspace: Key.BACK_SPACE,
  Tab: Key.TAB,
  Delete: Key.DELETE,
  ArrowUp: Key.ARROW_UP,
  ArrowDown: Key.ARROW_DOWN,
  ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT,
  Home: Key.HOME,
  End: Key.END,
  Alt: Key.ALT,
  Control: Key.CONTROL,
  Shift: Key.SHIFT,
  ...Object.fromEntries(Array.from({length: 12}, (unused, i) => [`F${i + 1}`, Key[`F${i + 1}`]])),
};

function webDriverKey(name) {
  if ([...name].length === 1) return name;
  if (!(name in webDriverKeys)) throw new Error(`no WebDriver key for "${name}"`);
  return webDriverKeys[name];
}

// What the page wrote to its console as errors or warnings, and what it
// threw, kept in the page for WebDriverPage to collect: WebKitGTK's driver
// has no log of the browser's console.
function watchConsole() {
  const seen = [];
  window.__pageConsole = seen;
  for (const type of ['error', 'warn']) {
    const original = console[type];
    console[type] = function (...args) {
      seen.push({type, text: args.map(String).join(' ')});
      return original.apply(this, args);
    };
  }
  window.addEventListener('error', (event) => seen.push({type: 'pageerror', text: event.message}));
  window.addEventListener('unhandledrejection', (event) => seen.push({type: 'pageerror', text: String(event.reason)}));
}

// The part of puppeteer's Page that the test uses, over a WebDriver session.
class WebDriverPage {
  constructor(driver, preludes) {
    this.driver = driver;
    this.preludes = preludes;
    this.handlers = {console: [], pageerror: []};
    this.preludes.push(`(${watchConsole})();`);
    const act = (what, actions) => within(commandMs, `WebKit: ${what}`, actions.perform());
    this.keyboard = {
      press: async (key) => {
        const value = webDriverKey(key);
        await act(`the key ${key} pressed`, this.driver.actions().keyDown(value).keyUp(value));
      },
      down: (key) => act(`the key ${key} held down`, this.driver.actions().keyDown(webDriverKey(key))),
      up: (key) => act(`the key ${key} let go`, this.driver.actions().keyUp(webDriverKey(key))),
      type: async (text, {delay = 0} = {}) => {
        for (const character of text) {
          await this.keyboard.press(character);
          if (delay) await sleep(delay);
        }
      },
    };
  }

  on(event, handler) {
    this.handlers[event].push(handler);
  }

  // Hands what the page wrote to its console since the last time to the
  // handlers, shaped as puppeteer's messages and errors.
  report(messages) {
    for (const {type, text} of messages || []) {
      if (type === 'pageerror') {
        for (const handler of this.handlers.pageerror) handler(new Error(text));
      } else {
        for (const handler of this.handlers.console) handler({type: () => type, text: () => text});
      }
    }
  }

  // The script's value and, with it, the console's news: every evaluation
  // collects them, so they are seen as soon as the test next looks.
  evaluate(fn, ...args) {
    return this.evaluateWithin(commandMs, fn, ...args);
  }

  async evaluateWithin(ms, fn, ...args) {
    const what = `WebKit: the page's answer to ${String(fn).slice(0, 160)}`;
    const result = await within(
      ms,
      what,
      this.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
       const news = () => (window.__pageConsole || []).splice(0);
       Promise.resolve().then(() => (${fn}).apply(null, Array.from(arguments).slice(0, -1)))
         .then((value) => done({value, news: news()}), (error) => done({error: String(error), news: news()}));`,
        ...args,
      ),
    );
    this.report(result.news);
    if ('error' in result) throw new Error(`evaluate: ${result.error}`);
    return result.value;
  }

  // Polls as puppeteer does, every 100 ms, until the function's value is
  // truthy; the default timeout is puppeteer's. A poll that the page does
  // not answer fails too, at most 5 s after the deadline.
  async waitForFunction(fn, {timeout = 30000} = {}, ...args) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluateWithin(Math.max(deadline - Date.now(), 0) + 5000, fn, ...args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`waitForFunction timed out after ${timeout} ms: ${fn}`);
      await sleep(100);
    }
  }

  // WebDriver runs no script before a page's own; the test's server puts
  // these in front of the page's scripts instead.
  async evaluateOnNewDocument(fn, ...args) {
    this.preludes.push(`(${fn})(...${JSON.stringify(args)});`);
  }

  // What the page leaving wrote to its console goes with it: collected first.
  async goto(url) {
    await this.evaluate(() => 0).catch(() => {});
    await within(commandMs, `WebKit: loading ${url}`, this.driver.get(url));
  }

  // The viewport as a PNG (in base64 with encoding 'base64'); a clip is
  // left to the caller (WebDriver shoots the whole viewport).
  async screenshot({encoding} = {}) {
    const shot = await within(commandMs, 'WebKit: a screenshot', this.driver.takeScreenshot());
    return encoding === 'base64' ? shot : Buffer.from(shot, 'base64');
  }

  // The window made as large as it must be for the page to get this size.
  async setViewport({width, height}) {
    const what = `WebKit: the window made ${width}x${height}`;
    await within(commandMs, what, this.driver.manage().window().setRect({width, height}));
    const inner = await within(
      commandMs,
      what,
      this.driver.executeScript('return [window.innerWidth, window.innerHeight];'),
    );
    const outer = {width: 2 * width - inner[0], height: 2 * height - inner[1]};
    await within(commandMs, what, this.driver.manage().window().setRect(outer));
  }
}

async function launchWebKit(preludes, env = {}) {
  const triplet = {x64: 'x86_64-linux-gnu', arm64: 'aarch64-linux-gnu'}[process.arch];
  const miniBrowser = process.env.MINIBROWSER || `/usr/lib/${triplet}/webkit2gtk-4.1/MiniBrowser`;
  const xvfb = await startXvfb();
  const port = await freePort();
  const driverProcess = childProcess.spawn(process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver', [`--port=${port}`], {
    stdio: 'ignore',
    env: {...process.env, ...env, DISPLAY: xvfb.display},
  });
  const stop = () => {
    driverProcess.kill();
    xvfb.stop();
  };
  try {
    const capabilities = new Capabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': {binary: miniBrowser, args: ['--automation']},
    });
    let driver = null;
    for (let tries = 0; !driver; tries++) {
      try {
        driver = await within(
          commandMs,
          'WebKit: a browser session from WebKitWebDriver',
          new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build(),
        );
      } catch (error) {
        // The driver takes a moment to listen.
        if (tries > 50 || error.code !== 'ECONNREFUSED') throw error;
        await sleep(100);
      }
    }
    return {
      page: new WebDriverPage(driver, preludes),
      close: async () => {
        try {
          await within(commandMs, 'WebKit: the browser closed', driver.quit());
        } finally {
          stop();
        }
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}

const engines = {
  // metrics: the protocol reports the renderer's CPU time (only
  // Chromium's); soundDevice: the engine has a sound device of its own,
  // without a sound server (headless Chromium plays to nowhere, WebKitGTK's
  // GStreamer finds a sink of its own; Firefox is kept to the sound server);
  // smooths: the engine smooths a canvas that it scales, as the page asks
  // (WebKitGTK without a graphics processor scales it with nearest pixels,
  // so there the page scales the picture itself).
  chromium: {
    metrics: true,
    smooths: true,
    soundDevice: true,
    launch: (preludes, env = {}) =>
      launchPuppeteer({
        env: {...process.env, ...env},
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
      }),
  },
  firefox: {
    metrics: false,
    smooths: true,
    soundDevice: false,
    launch: (preludes, env = {}) =>
      launchPuppeteer({
        env: {...process.env, ...env},
        browser: 'firefox',
        protocol: 'webDriverBiDi',
        executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
        headless: true,
        // Sound may start without a user's gesture, as with chromium's flag;
        // it goes only to the sound server PULSE_SERVER names, never to a
        // sound card of the machine's.
        extraPrefsFirefox: {
          'media.autoplay.default': 0,
          'media.autoplay.blocking_policy': 0,
          'media.cubeb.backend': 'pulse',
        },
      }),
  },
  webkit: {metrics: false, soundDevice: true, smooths: true, launch: launchWebKit},
};

module.exports = {engines, startSoundServer, startXvfb, within};
