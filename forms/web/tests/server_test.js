// The site's server (forms/web/server.js), sent what a browser sends and what a hostile or
// broken client sends, over real sockets. After every request that it must refuse, the server
// is asked for the page again, to show that it is still up.
//
// Usage: node server_test.js SITE-FOLDER
'use strict';

const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const test = require('node:test');
const zlib = require('zlib');

const {serve} = require('../server.js');

const siteFolder = process.argv[2];
if (!siteFolder) {
  console.error('usage: node server_test.js SITE-FOLDER');
  process.exit(2);
}
const kServer = path.join(__dirname, '..', 'server.js');
const kPolicy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(
    fs.readFileSync(path.join(siteFolder, 'index.html'), 'utf8'))[1];

// Sends `bytes` as they are on a new connection and resolves to the answer's status and its
// headers (names in lower case), read from the raw text of the answer.
function sendRaw(origin, bytes) {
  const {port} = new URL(origin);
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      const text = Buffer.concat(chunks).toString('latin1');
      const end = text.indexOf('\r\n\r\n');
      if (end < 0) return;
      const [statusLine, ...lines] = text.slice(0, end).split('\r\n');
      const headers = {};
      for (const line of lines) {
        const colon = line.indexOf(':');
        headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      socket.destroy();
      resolve({status: Number(statusLine.split(' ')[1]), headers});
    });
    socket.on('error', reject);
    socket.on('close', () => {
      reject(new Error(`no answer to ${JSON.stringify(bytes.slice(0, 60))}`));
    });
    socket.end(bytes);
  });
}

// A GET of `target` with the request line as it is.
function getRaw(origin, target, method = 'GET') {
  return sendRaw(origin,
                 `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
}

// A request through node's client: resolves to {status, headers, body}, the body as sent.
function request(origin, target, {method = 'GET', headers = {}, agent} = {}) {
  return new Promise((resolve, reject) => {
    const r = http.request(origin + target, {method, headers, agent}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(chunks)}));
      response.on('error', reject);
    });
    r.on('error', reject);
    r.end();
  });
}

async function stillServes(origin) {
  const page = await request(origin, '/');
  assert.equal(page.status, 200, 'the server no longer serves the page');
}

function checkSecurityHeaders(headers, what) {
  assert.equal(headers['content-security-policy'], kPolicy, `the policy of ${what}`);
  assert.equal(headers['x-content-type-options'], 'nosniff', `nosniff on ${what}`);
  assert.ok(headers['content-type'], `no Content-Type on ${what}`);
}

// Makes a folder for a test with `files` ({name: text}) and serves it for the body.
async function withFolder(files, body) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-server-'));
  try {
    for (const [name, text] of Object.entries(files))
      fs.writeFileSync(path.join(folder, name), text);
    const server = await serve(folder);
    try {
      await body(server, folder);
    } finally {
      await server.close();
    }
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

test('malformed and hostile targets are refused, and the server goes on serving', async () => {
  const server = await serve(siteFolder);
  try {
    const cases = [
      ['/%E0', 400],                    // Not UTF-8 once decoded.
      ['/%', 400],                      // A percent with nothing after it.
      ['/%00', 400],                    // A NUL, encoded.
      ['/a\0b', 400],                   // A NUL as it is, which the parser itself refuses.
      ['/' + 'a'.repeat(100 * 1024), 431],  // A head longer than the parser takes.
      ['//', 404],                      // Not a URL with an empty host.
      ['/..%2f..%2fetc/passwd', 404],
      ['/../../etc/passwd', 404],
      ['/%2e%2e', 404],
      ['/.', 404],
      ['/..\\..\\etc\\passwd', 404],
      ['/..%5c..%5cetc%5cpasswd', 404],
      ['/nothing-here.js', 404],
      ['*', 400],
      ['index.html', 400],
      ['http://[broken/', 400],
    ];
    for (const [target, status] of cases) {
      const answer = await getRaw(server.origin, target);
      assert.equal(answer.status, status, `GET ${target.slice(0, 40)}`);
      checkSecurityHeaders(answer.headers, `the answer to ${target.slice(0, 40)}`);
      await stillServes(server.origin);
    }
    // The absolute form names the file by its path; the host in it is not looked at.
    assert.equal((await getRaw(server.origin, 'http://elsewhere.example/index.html')).status, 200);
    // A request to change protocols is answered as a plain one.
    const upgrade = await sendRaw(server.origin, 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n' +
                                  'Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n');
    assert.equal(upgrade.status, 200);
    await stillServes(server.origin);
  } finally {
    await server.close();
  }
});

test('only plain files right in the folder are served, never through a link out of it',
     async () => {
  await withFolder({'index.html': '<p>page</p>', '.hidden': 'secret'}, async (server, folder) => {
    const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-outside-'));
    try {
      fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret');
      fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(folder, 'out.txt'));
      fs.symlinkSync(outside, path.join(folder, 'sub'));
      fs.mkdirSync(path.join(folder, 'inner'));
      fs.writeFileSync(path.join(folder, 'inner', 'index.html'), 'inner');
      fs.symlinkSync(path.join(folder, 'index.html'), path.join(folder, 'alias.html'));
      for (const target of ['/out.txt', '/sub/secret.txt', '/sub', '/inner', '/inner/',
                            '/inner/index.html', '/.hidden']) {
        assert.equal((await request(server.origin, target)).status, 404, target);
      }
      // A link to a file of the folder itself is that file.
      assert.equal((await request(server.origin, '/alias.html')).body.toString(), '<p>page</p>');
    } finally {
      fs.rmSync(outside, {recursive: true, force: true});
    }
  });
});

test('a file that changes is served as it is now, compressed or not', async () => {
  await withFolder({'index.html': 'first '.repeat(100)}, async (server, folder) => {
    for (const encoding of ['br', 'identity']) {
      const first = await request(server.origin, '/', {headers: {'Accept-Encoding': encoding}});
      assert.equal(decoded(first).toString(), 'first '.repeat(100));
    }
    fs.writeFileSync(path.join(folder, 'index.html'), 'second '.repeat(100));
    for (const encoding of ['br', 'identity']) {
      const second = await request(server.origin, '/', {headers: {'Accept-Encoding': encoding}});
      assert.equal(decoded(second).toString(), 'second '.repeat(100), encoding);
    }
  });
});

test('a page with no policy of its own gets the policy of its own origin only', async () => {
  await withFolder({'index.html': '<p>no policy</p>'}, async (server) => {
    const answer = await request(server.origin, '/');
    assert.equal(answer.headers['content-security-policy'], "default-src 'self'");
  });
});

test('every file of the site has its type, the page\'s policy and nosniff', async () => {
  const server = await serve(siteFolder);
  try {
    const kExpected = {
      '.wasm': 'application/wasm',
      '.webmanifest': 'application/manifest+json',
      '.html': 'text/html; charset=utf-8',
      '.js': 'text/javascript; charset=utf-8',
      '.css': 'text/css; charset=utf-8',
      '.png': 'image/png',
      '.ico': 'image/x-icon',
    };
    const names = fs.readdirSync(siteFolder);
    for (const extension of Object.keys(kExpected))
      assert.ok(names.some((n) => n.endsWith(extension)), `the site has no ${extension} file`);
    for (const name of names) {
      const answer = await request(server.origin, '/' + name);
      assert.equal(answer.status, 200, name);
      assert.equal(answer.headers['content-type'], kExpected[path.extname(name)], name);
      checkSecurityHeaders(answer.headers, name);
      assert.deepEqual(answer.body, fs.readFileSync(path.join(siteFolder, name)), name);
    }
  } finally {
    await server.close();
  }
});

// The body of an answer, decoded by its Content-Encoding.
function decoded(answer) {
  switch (answer.headers['content-encoding']) {
    case undefined: return answer.body;
    case 'br': return zlib.brotliDecompressSync(answer.body);
    case 'gzip': return zlib.gunzipSync(answer.body);
    default: throw new Error(`unknown encoding ${answer.headers['content-encoding']}`);
  }
}

test('text and the module are sent compressed as the request accepts', async () => {
  const server = await serve(siteFolder);
  try {
    const cases = [
      [undefined, undefined],
      ['identity', undefined],
      ['gzip', 'gzip'],
      ['GZIP;q=0.5', 'gzip'],
      ['br', 'br'],
      ['gzip, deflate, br', 'br'],
      ['br;q=0.5, gzip', 'gzip'],
      ['br;q=0, gzip;q=0', undefined],
      ['*', 'br'],
      ['*;q=0, gzip', 'gzip'],
      ['deflate, zstd', undefined],
    ];
    const sizes = {};
    for (const name of ['index.html', 'start.js', 'style.css', 'fine-color.js', 'fine-color.wasm',
                        'manifest.webmanifest']) {
      const bytes = fs.readFileSync(path.join(siteFolder, name));
      sizes[name] = {plain: bytes.length};
      for (const [accept, expected] of cases) {
        const headers = accept === undefined ? {} : {'Accept-Encoding': accept};
        const answer = await request(server.origin, '/' + name, {headers});
        assert.equal(answer.headers['content-encoding'], expected, `${name} for ${accept}`);
        assert.equal(answer.headers['vary'], 'Accept-Encoding', name);
        assert.deepEqual(decoded(answer), bytes, `${name} for ${accept}`);
        if (expected) sizes[name][expected] = answer.body.length;
      }
    }
    // The pictures are compressed already, and are sent as they are.
    const png = await request(server.origin, '/icon-512.png', {headers: {'Accept-Encoding': 'br'}});
    assert.equal(png.headers['content-encoding'], undefined);
    const total = (key) => Object.values(sizes).reduce((sum, s) => sum + s[key], 0);
    for (const [name, s] of Object.entries(sizes))
      console.log(`# ${name}: ${s.plain} bytes, ${s.gzip} gzipped, ${s.br} with brotli`);
    console.log(`# in all: ${total('plain')} bytes, ${total('gzip')} gzipped, ` +
                `${total('br')} with brotli`);
  } finally {
    await server.close();
  }
});

test('HEAD answers as GET does, without a body; other methods get 405', async () => {
  const server = await serve(siteFolder);
  try {
    for (const target of ['/', '/fine-color.wasm', '/style.css', '/nothing-here', '/%E0']) {
      for (const accept of ['br', 'identity']) {
        const headers = {'Accept-Encoding': accept};
        const get = await request(server.origin, target, {headers});
        const head = await request(server.origin, target, {method: 'HEAD', headers});
        assert.equal(head.status, get.status, target);
        assert.equal(head.body.length, 0, target);
        for (const name of ['content-type', 'content-length', 'content-encoding',
                            'content-security-policy', 'x-content-type-options'])
          assert.equal(head.headers[name], get.headers[name], `${name} of ${target}`);
      }
    }
    for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS', 'TRACE', 'CONNECT']) {
      const target = method === 'CONNECT' ? '127.0.0.1:80' : '/index.html';
      const answer = await getRaw(server.origin, target, method);
      assert.equal(answer.status, 405, method);
      assert.equal(answer.headers['allow'], 'GET, HEAD', method);
      checkSecurityHeaders(answer.headers, method);
      await stillServes(server.origin);
    }
  } finally {
    await server.close();
  }
});

test('it listens on 127.0.0.1 only, a caller can log the requests, and close ends it',
     async () => {
  const log = [];
  const server = await serve(siteFolder, {onRequest: (r) => log.push(r)});
  const agent = new http.Agent({keepAlive: true});
  await request(server.origin, '/style.css', {agent});
  await request(server.origin, '/missing', {method: 'HEAD', agent});
  assert.deepEqual(log, [{method: 'GET', url: '/style.css', status: 200},
                         {method: 'HEAD', url: '/missing', status: 404}]);
  // It listens on 127.0.0.1 alone: another address of the machine's loopback finds nothing.
  const {port} = new URL(server.origin);
  await assert.rejects(new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.2', () => {
      socket.destroy();
      resolve();
    });
    socket.on('error', reject);
  }), {code: 'ECONNREFUSED'});
  // The connection kept alive is closed too.
  await server.close();
  await assert.rejects(request(server.origin, '/', {agent}));
  agent.destroy();
});

// The resident memory of a process, in bytes.
function residentBytes(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
}

test('the server keeps nothing per request: its memory stays flat over 20,000 requests',
     async () => {
  const child = childProcess.spawn(process.execPath, [kServer, siteFolder, '0'],
                                   {stdio: ['ignore', 'pipe', 'inherit']});
  try {
    const origin = await new Promise((resolve, reject) => {
      let text = '';
      child.stdout.on('data', (chunk) => {
        text += chunk;
        const match = /http:\/\/127\.0\.0\.1:\d+/.exec(text);
        if (match) resolve(match[0]);
      });
      child.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
    });
    const agent = new http.Agent({keepAlive: true, maxSockets: 8});
    // Long paths, each one different, of which a server that kept them would keep 300 MB.
    // The first 5,000 let the heap grow to the size it keeps.
    const round = async (from, count) => {
      const work = [];
      for (let i = from; i < from + count; ++i) {
        const target = `/${i}-${'x'.repeat(15000)}`;
        work.push(request(origin, target, {agent}).then((a) => assert.equal(a.status, 404)));
        if (work.length === 64) await Promise.all(work.splice(0));
      }
      await Promise.all(work);
    };
    await round(0, 5000);
    const before = residentBytes(child.pid);
    await round(5000, 20000);
    const after = residentBytes(child.pid);
    agent.destroy();
    console.log(`# resident memory after 5,000 requests ${(before / 2 ** 20).toFixed(1)} MiB, ` +
                `after 20,000 more ${(after / 2 ** 20).toFixed(1)} MiB`);
    assert.ok(after - before < 64 * 2 ** 20,
              `the server grew by ${((after - before) / 2 ** 20).toFixed(1)} MiB`);
    await stillServes(origin);
  } finally {
    child.kill();
  }
});
