// The page's three files from a folder, on 127.0.0.1 at a free port (see
// ports.js), for
// the browser tests; it counts what it served. holdMs: for some of the
// files' paths, how long each answer is held back (a slow network);
// preludes: scripts put in front of the page's own (for the engines that
// cannot run one before the page's, see engines.js).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {listen} = require('./ports');

function serve(root, {holdMs = {}, preludes = []} = {}) {
  const preludeName = '/test-prelude.js';
  const served = {bytes: 0, requests: []};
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
        response.writeHead(404);
        response.end();
        return;
      }
      served.bytes += body.length;
      if (path.extname(file) === '.html' && preludes.length) {
        body = body.toString().replace(/<head>/i, `$&<script src="${preludeName}"></script>`);
      }
      setTimeout(() => {
        response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
        response.end(body);
      }, holdMs[name] || 0);
    });
  });
  return listen(server).then(() => ({server, served}));
}

module.exports = {serve};
