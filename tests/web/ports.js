// The ports and X displays the browser tests take: any free ones, or, where
// the environment gives ranges (ATTRACTOR_TEST_PORTS and
// ATTRACTOR_TEST_DISPLAYS, each FIRST-LAST), the first free ones of those,
// so that runs side by side on one machine can be kept apart.
'use strict';
const childProcess = require('child_process');
const crypto = require('crypto');
const net = require('net');

// The range a variable gives, or null where it is unset.
function range(variable, lowest, highest) {
  const given = process.env[variable];
  if (!given) return null;
  const match = /^(\d+)-(\d+)$/.exec(given);
  const first = match && Number(match[1]);
  const last = match && Number(match[2]);
  if (!match || first < lowest || last > highest || first > last) {
    throw new Error(`${variable} is FIRST-LAST (from ${lowest} to ${highest}), not '${given}'`);
  }
  return {first, last};
}

// The server listening on 127.0.0.1, at a free port (of the range, where
// one is given).
async function listen(server) {
  const ports = range('ATTRACTOR_TEST_PORTS', 1, 65535);
  const at = (port) =>
    new Promise((resolve, reject) => {
      const failed = (error) => {
        server.off('listening', listening);
        reject(error);
      };
      const listening = () => {
        server.off('error', failed);
        resolve(server);
      };
      server.once('error', failed);
      server.once('listening', listening);
      server.listen(port, '127.0.0.1');
    });
  if (!ports) return at(0);
  // From a random place in the range, so that processes starting at once
  // seldom try the same ports.
  const size = ports.last - ports.first + 1;
  const offset = crypto.randomInt(size);
  for (let i = 0; i < size; i++) {
    try {
      return await at(ports.first + ((offset + i) % size));
    } catch (error) {
      if (error.code !== 'EADDRINUSE') throw error;
    }
  }
  throw new Error(`no free port in ATTRACTOR_TEST_PORTS (${process.env.ATTRACTOR_TEST_PORTS})`);
}

// A free port for a server started elsewhere, which must be told its port.
async function freePort() {
  const server = await listen(net.createServer());
  const {port} = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// A browser through puppeteer, its remote debugging at a port of the range
// (another one where a process took that one meanwhile), or any the browser
// picks.
async function launchBrowser(puppeteer, options) {
  if (!range('ATTRACTOR_TEST_PORTS', 1, 65535)) return puppeteer.launch(options);
  for (let tries = 1; ; tries++) {
    try {
      return await puppeteer.launch({...options, debuggingPort: await freePort()});
    } catch (error) {
      if (tries === 5 || !/in.use/i.test(String(error.message))) throw error;
    }
  }
}

// An X server of its own: Xvfb picks a free display number itself and
// writes it to the descriptor given with -displayfd, or takes the first
// free one of ATTRACTOR_TEST_DISPLAYS.
async function startXvfb() {
  const displays = range('ATTRACTOR_TEST_DISPLAYS', 0, 65535);
  if (!displays) return startXvfbAt(null);
  for (let number = displays.first; number <= displays.last; number++) {
    try {
      return await startXvfbAt(number);
    } catch (error) {
      if (!error.displayTaken) throw error;
    }
  }
  throw new Error(`no free display in ATTRACTOR_TEST_DISPLAYS (${process.env.ATTRACTOR_TEST_DISPLAYS})`);
}

function startXvfbAt(number) {
  return new Promise((resolve, reject) => {
    const display = number === null ? [] : [`:${number}`];
    const xvfb = childProcess.spawn(
      'Xvfb',
      [...display, '-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      {stdio: ['ignore', 'ignore', 'pipe', 'pipe']},
    );
    let chosen = '';
    let log = '';
    xvfb.stderr.on('data', (data) => {
      log += data;
    });
    xvfb.stdio[3].on('data', (data) => {
      chosen += data;
      if (chosen.includes('\n')) resolve({display: `:${chosen.trim()}`, stop: () => xvfb.kill()});
    });
    xvfb.on('error', reject);
    xvfb.on('exit', (status) => {
      const error = new Error(`Xvfb ended (${status}): ${log}`);
      error.displayTaken = number !== null && /already active|in use/i.test(log);
      reject(error);
    });
    setTimeout(() => {
      if (!chosen.includes('\n')) {
        xvfb.kill();
        reject(new Error(`Xvfb chose no display within 10 s: ${log}`));
      }
    }, 10000);
  });
}

module.exports = {listen, freePort, launchBrowser, startXvfb};
