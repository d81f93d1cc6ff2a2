// The page's three files from a folder, on 127.0.0.1 at a free port, for
// the browser tests; it counts what it served. holdMs: for some of the
// files' paths, how long each answer is held back (a slow network).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

function serve(root, {holdMs = {}} = {}) {
  const served = {bytes: 0, requests: []};
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = path.join(root, name === '/' ? 'index.html' : path.normalize(name).replace(/^[/\\]+/, ''));
    served.requests.push(name);
    fs.readFile(file, (error, body) => {
      if (error || !file.startsWith(root)) {
        response.writeHead(404);
        response.end();
        return;
      }
      served.bytes += body.length;
      setTimeout(() => {
        response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
        response.end(body);
      }, holdMs[name] || 0);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({server, served})));
}

module.exports = {serve};
