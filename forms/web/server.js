// A static server for the site, on 127.0.0.1 only. It records every request, and can be shut
// to take the site off the network. Used by the browser test, the benchmarks and
// scripts/serve-web.sh.
//
// As a program: node server.js SITE-FOLDER [PORT] serves until it is stopped.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.ico': 'image/x-icon',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of `folder`, which must exist, on 127.0.0.1:port (0: any free port).
// Resolves to {origin, requests, close()}; `requests` lists {url, status}.
function serve(folder, port = 0) {
  const root = fs.realpathSync(folder);
  const requests = [];
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    let status = 404;
    let body = null;
    let type = 'text/plain';
    const url = new URL(request.url, 'http://127.0.0.1');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    // Only plain files right in the site folder are served.
    const file = path.join(root, path.normalize(name));
    if (request.method === 'GET' && path.dirname(file) === root && fs.existsSync(file) &&
        fs.statSync(file).isFile()) {
      status = 200;
      body = fs.readFileSync(file);
      type = kTypes[path.extname(file)] || 'application/octet-stream';
    }
    requests.push({url: request.url, status});
    response.writeHead(status, {'Content-Type': type, 'Cache-Control': 'no-cache'});
    response.end(body);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      resolve({
        origin,
        requests,
        close() {
          for (const socket of sockets) socket.destroy();
          return new Promise((done) => server.close(done));
        },
      });
    });
  });
}

module.exports = {serve};

if (require.main === module) {
  const [folder, port = '8000'] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node server.js SITE-FOLDER [PORT]');
    process.exit(2);
  }
  serve(folder, Number(port)).then((s) => {
    console.log(`fine-color is served at ${s.origin}/ (Ctrl+C stops it)`);
  }, (error) => {
    console.error(`server: ${error.message}`);
    process.exit(1);
  });
}
