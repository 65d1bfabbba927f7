// A static server for the site, on 127.0.0.1 only, for people who try the page
// (scripts/serve-web.sh) and for the browser tests and the benchmarks. It serves the plain
// files right in the site folder and nothing else, to GET and HEAD; it answers any other
// method with 405, and a request it cannot read with a 4xx, and goes on serving. Every
// response carries the page's security policy. Text and the module are sent compressed when
// the browser accepts it. It keeps nothing per request: a caller that wants a log of the
// requests passes `onRequest`. It can be shut, to take the site off the network.
//
// As a program: node server.js SITE-FOLDER [PORT] serves until it is stopped; port 0 takes
// any free port. It prints the address it serves at.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const {promisify} = require('util');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.ico': 'image/x-icon',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// The kinds of file that are worth compressing; the pictures in PNG already are.
const kCompressible = new Set(['.html', '.js', '.css', '.wasm', '.ico', '.webmanifest']);

// The encodings the server can send, best first, with the function that makes each.
const kEncodings = [
  {name: 'br', compress: promisify(zlib.brotliCompress)},
  {name: 'gzip', compress: (bytes) => promisify(zlib.gzip)(bytes, {level: 9})},
];

// The policy sent for a folder whose page states none: its own origin only.
const kDefaultPolicy = "default-src 'self'";

// A request the server refuses, with the status of the answer.
class Refusal extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// The name of the file that a request target asks for, or a Refusal: 400 for a target that
// cannot be read, 404 for one that names no plain file of the folder (a subfolder, a name
// with a slash once decoded, "." and "..", or a hidden file).
function fileName(target) {
  let pathname;
  if (target.startsWith('/')) {
    pathname = target.replace(/[?#].*$/s, '');
  } else if (/^https?:\/\//i.test(target)) {
    // The absolute form, which a server must take too; the host it names is not looked at.
    try {
      pathname = new URL(target).pathname;
    } catch (error) {
      throw new Refusal(400, 'the request target is not a URL');
    }
  } else {
    throw new Refusal(400, 'the request target is not a path');
  }
  let name;
  try {
    name = decodeURIComponent(pathname.slice(1));
  } catch (error) {
    throw new Refusal(400, 'the path is not well encoded');
  }
  if (name.includes('\0')) throw new Refusal(400, 'the path holds a NUL');
  if (name === '') return 'index.html';
  if (name.includes('/') || name.includes('\\') || name.startsWith('.'))
    throw new Refusal(404, 'not found');
  return name;
}

// The content codings that a request's Accept-Encoding allows, as a map from each coding it
// names (in lower case) to its quality; "*" stands for every coding it does not name.
function acceptedEncodings(header) {
  const accepted = new Map();
  for (const item of String(header || '').split(',')) {
    const [coding, ...parameters] = item.split(';').map((s) => s.trim());
    if (!coding) continue;
    let quality = 1;
    for (const parameter of parameters) {
      const q = /^q=([0-9.]+)$/i.exec(parameter);
      if (q) quality = Number(q[1]);
    }
    if (Number.isFinite(quality)) accepted.set(coding.toLowerCase(), quality);
  }
  return accepted;
}

// The best encoding of kEncodings that the request accepts, or null for the file as it is.
function chooseEncoding(header) {
  const accepted = acceptedEncodings(header);
  let best = null;
  let bestQuality = 0;
  for (const encoding of kEncodings) {
    const quality = accepted.has(encoding.name) ? accepted.get(encoding.name)
                                                : (accepted.get('*') || 0);
    if (quality > bestQuality) {
      best = encoding;
      bestQuality = quality;
    }
  }
  return best;
}

// The files of one folder, read when first asked for and again when they change. What it
// keeps is bounded by the folder's files: one entry for each file that exists, with its bytes
// and the compressed forms asked for so far.
class Files {
  constructor(root) {
    this.root = root;
    this.entries = new Map();
  }

  // The entry of the plain file `name` right in the folder, or a 404 Refusal.
  get(name) {
    const file = path.join(this.root, name);
    let stat;
    let real;
    try {
      real = fs.realpathSync(file);
      stat = fs.statSync(real);
    } catch (error) {
      this.entries.delete(name);
      throw new Refusal(404, 'not found');
    }
    // A link that leads out of the folder, or to anything but a plain file, is not served.
    if (path.dirname(real) !== this.root || !stat.isFile()) {
      this.entries.delete(name);
      throw new Refusal(404, 'not found');
    }
    const stamp = `${stat.ino}:${stat.size}:${stat.mtimeMs}:${stat.ctimeMs}`;
    let entry = this.entries.get(name);
    if (!entry || entry.stamp !== stamp) {
      entry = {stamp, bytes: fs.readFileSync(real), compressed: new Map(), policy: undefined};
      this.entries.set(name, entry);
    }
    return entry;
  }

  // The bytes of the entry in `encoding`: a promise, made once per encoding and kept, unless
  // it fails.
  compressed(entry, encoding) {
    if (!entry.compressed.has(encoding.name)) {
      const bytes = encoding.compress(entry.bytes);
      entry.compressed.set(encoding.name, bytes);
      bytes.catch(() => entry.compressed.delete(encoding.name));
    }
    return entry.compressed.get(encoding.name);
  }

  // The security policy that the folder's page states in its markup, or kDefaultPolicy.
  policy() {
    let page;
    try {
      page = this.get('index.html');
    } catch (error) {
      return kDefaultPolicy;
    }
    if (page.policy === undefined) {
      const meta = /<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)"/i.exec(
          page.bytes.toString('utf8'));
      page.policy = meta ? meta[1].replace(/\s+/g, ' ').trim() || kDefaultPolicy
                         : kDefaultPolicy;
    }
    return page.policy;
  }
}

// The headers every response carries.
function commonHeaders(files) {
  return {
    'Content-Security-Policy': files.policy(),
    'X-Content-Type-Options': 'nosniff',
    'Cache-Control': 'no-cache',
  };
}

// The answer to a request: {status, headers, body}.
async function answer(files, request) {
  const name = fileName(request.url);
  if (request.method !== 'GET' && request.method !== 'HEAD')
    throw new Refusal(405, 'only GET and HEAD are served');
  const entry = files.get(name);
  const extension = path.extname(name);
  const headers = {'Content-Type': kTypes[extension] || 'application/octet-stream'};
  let body = entry.bytes;
  if (kCompressible.has(extension)) {
    headers['Vary'] = 'Accept-Encoding';
    const encoding = chooseEncoding(request.headers['accept-encoding']);
    if (encoding) {
      const compressed = await files.compressed(entry, encoding);
      if (compressed.length < body.length) {
        body = compressed;
        headers['Content-Encoding'] = encoding.name;
      }
    }
  }
  return {status: 200, headers, body};
}

// Writes an answer on a socket that the HTTP server has let go of, and closes the connection.
function answerOnSocket(socket, files, status, extraHeaders, body) {
  const headers = {...commonHeaders(files), 'Content-Type': 'text/plain; charset=utf-8',
                   ...extraHeaders, 'Content-Length': Buffer.byteLength(body),
                   'Connection': 'close'};
  const lines = Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('');
  socket.on('error', () => socket.destroy());
  socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\n${lines}\r\n${body}`);
}

// Serves the files of `folder`, which must exist, on 127.0.0.1:port (0: any free port).
// `onRequest({method, url, status})` is called for every request that is answered.
// Resolves to {origin, close()}.
function serve(folder, {port = 0, onRequest} = {}) {
  const root = fs.realpathSync(folder);
  const files = new Files(root);
  const server = http.createServer(async (request, response) => {
    let reply;
    try {
      reply = await answer(files, request);
    } catch (error) {
      const status = error instanceof Refusal ? error.status : 500;
      const message = error instanceof Refusal ? error.message : 'the server failed';
      const headers = {'Content-Type': 'text/plain; charset=utf-8'};
      if (status === 405) headers['Allow'] = 'GET, HEAD';
      reply = {status, headers, body: Buffer.from(`${message}\n`)};
    }
    try {
      const headers = {...commonHeaders(files), ...reply.headers,
                       'Content-Length': reply.body.length};
      response.writeHead(reply.status, headers);
      response.end(request.method === 'HEAD' ? undefined : reply.body);
      if (onRequest) onRequest({method: request.method, url: request.url, status: reply.status});
    } catch (error) {
      response.destroy();
    }
  });
  // A request that cannot be parsed at all, such as one with a NUL or a head too long, is
  // answered here, with the same headers, and its connection closed.
  server.on('clientError', (error, socket) => {
    if (error.code === 'ECONNRESET' || !socket.writable) {
      socket.destroy();
      return;
    }
    if (error.code === 'HPE_HEADER_OVERFLOW')
      answerOnSocket(socket, files, 431, {}, 'the request head is too long\n');
    else
      answerOnSocket(socket, files, 400, {}, 'the request cannot be read\n');
  });
  // CONNECT never reaches the handler above; the server would drop it without an answer.
  server.on('connect', (request, socket) => {
    answerOnSocket(socket, files, 405, {'Allow': 'GET, HEAD'}, 'only GET and HEAD are served\n');
    if (onRequest) onRequest({method: request.method, url: request.url, status: 405});
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      resolve({
        origin,
        close() {
          const closed = new Promise((done) => server.close(done));
          server.closeAllConnections();
          return closed;
        },
      });
    });
  });
}

module.exports = {serve};

if (require.main === module) {
  const [folder, port = '8000'] = process.argv.slice(2);
  if (!folder || !/^\d+$/.test(port) || Number(port) > 65535) {
    console.error('usage: node server.js SITE-FOLDER [PORT]');
    process.exit(2);
  }
  serve(folder, {port: Number(port)}).then((s) => {
    console.log(`fine-color is served at ${s.origin}/ (Ctrl+C stops it)`);
  }, (error) => {
    console.error(`server: ${error.message}`);
    process.exit(1);
  });
}
