// SPDX-License-Identifier: GPL-2.0-or-later
// A static web server for build-web/site/ on 127.0.0.1 only:
//   node scripts/web-serve.js FOLDER [PORT]   (PORT 0 or none: any free one)
// Prints the address it serves on as its first line.
// Sends NAME.br or NAME.gz in place of NAME when the request accepts that
// encoding and the site has it (make-site.js writes both), with Vary:
// Accept-Encoding; every answer has an ETag (If-None-Match gets a 304). Names
// that carry a hash of their bytes (zebranium.0123456789ab.wasm) are kept by
// caches for good; everything else is revalidated on every use. A path that
// cannot be a file's (a malformed escape, a NUL byte) gets 400. Every answer
// carries the security headers of the shipped nginx block
// (src/platform/web/nginx/zebranium.conf), read from there.
'use strict';
const http = require('http');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || 'build-web/site');
const port = Number(process.argv[3] || 0);
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.psf': 'application/octet-stream',
  '.dat': 'application/octet-stream',
  '.copyright': 'text/plain; charset=utf-8',
  '.zip': 'application/zip',
};
const HASHED = /\.[0-9a-f]{12}\.[a-z]+$/;
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The nginx block's `add_header NAME "VALUE" always;` lines but its caching.
function securityHeaders() {
  const conf = fs.readFileSync(path.join(__dirname, '..', 'src', 'platform', 'web', 'nginx', 'zebranium.conf'), 'utf8');
  const headers = {};
  for (const [, name, value] of conf.matchAll(/^\s*add_header ([A-Za-z-]+) "([^"]*)" always;$/gm)) headers[name] = value;
  if (!headers['Content-Security-Policy']) throw new Error('zebranium.conf has no Content-Security-Policy');
  return headers;
}
const SECURITY = securityHeaders();

// The encodings a request accepts (q=0 refuses one).
function accepted(header) {
  const out = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name);
  }
  return out;
}

// The file a path names inside root, or null for one that cannot be.
function fileFor(pathname) {
  let name;
  try {
    name = decodeURIComponent(pathname);
  } catch (e) {
    return null;
  }
  if (name.includes('\0') || !name.startsWith('/')) return null;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  return file.startsWith(root + path.sep) ? file : null;
}

const etags = new Map(); // file -> [mtime, size, tag]
function etagOf(file, stat) {
  const known = etags.get(file);
  if (known && known[0] === stat.mtimeMs && known[1] === stat.size) return known[2];
  const tag = `"${crypto.createHash('sha256').update(fs.readFileSync(file)).digest('base64url').slice(0, 22)}"`;
  etags.set(file, [stat.mtimeMs, stat.size, tag]);
  return tag;
}

function statFile(file) {
  try {
    const stat = fs.statSync(file);
    return stat.isFile() ? stat : null;
  } catch (e) {
    return null;
  }
}

function answer(request, response) {
  let url;
  try {
    url = new URL(request.url, 'http://127.0.0.1');
  } catch (e) {
    response.writeHead(400, SECURITY).end();
    return;
  }
  const file = fileFor(url.pathname);
  if (!file) {
    response.writeHead(400, { ...SECURITY, 'Content-Type': 'text/plain' }).end('bad path\n');
    return;
  }
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { ...SECURITY, Allow: 'GET, HEAD' }).end();
    return;
  }
  const stat = statFile(file);
  if (!stat) {
    response.writeHead(404, { ...SECURITY, 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  // A precompressed copy stands in for the file itself, never for a missing one.
  let sent = file;
  let sentStat = stat;
  let encoding = null;
  const accepts = accepted(request.headers['accept-encoding']);
  for (const [name, suffix] of ENCODINGS) {
    const candidate = statFile(file + suffix);
    if (accepts.has(name) && candidate) {
      sent = file + suffix;
      sentStat = candidate;
      encoding = name;
      break;
    }
  }
  const headers = {
    ...SECURITY,
    'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': HASHED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
    ETag: etagOf(sent, sentStat),
    Vary: 'Accept-Encoding',
  };
  if (encoding) headers['Content-Encoding'] = encoding;
  const known = String(request.headers['if-none-match'] || '').split(',').map((t) => t.trim());
  if (known.includes(headers.ETag) || known.includes('*')) {
    response.writeHead(304, headers).end();
    return;
  }
  headers['Content-Length'] = sentStat.size;
  response.writeHead(200, headers);
  if (request.method === 'HEAD') {
    response.end();
    return;
  }
  const stream = fs.createReadStream(sent);
  stream.on('error', () => response.destroy());
  stream.pipe(response);
}

const server = http.createServer((request, response) => {
  try {
    answer(request, response);
  } catch (e) {
    if (!response.headersSent) response.writeHead(500).end();
    else response.destroy();
  }
});
server.on('clientError', (error, socket) => {
  if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
  else socket.destroy();
});
server.listen(port, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
