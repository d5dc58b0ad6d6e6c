// SPDX-License-Identifier: GPL-2.0-or-later
// The site as a web server sends it: what build-web/site/ and the release
// archive hold, how scripts/web-serve.js answers (encodings, caching, bad
// paths), and the page behind Debian's nginx with the shipped config: the
// bytes a first visit costs on the wire, the app the browser can install,
// and a second visit with the network gone that still plays into the scene.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');
const zlib = require('zlib');
const { ROOT, SITE, GOLDEN, tempFolder, freePort } = require('./support');
const { launchBrowser, watchErrors, drop } = require('./page-support');
const { zipOf } = require('./zip-writer');

const WEB_BUILD = path.dirname(SITE);
const NGINX_CONF = path.join(ROOT, 'src', 'platform', 'web', 'nginx', 'zebranium.conf');
const PAGE_SOURCE = path.join(ROOT, 'src', 'platform', 'web', 'page');
const MAKE_SITE = path.join(ROOT, 'src', 'platform', 'web', 'make-site.js');
const WEB_GENERATED = path.join(WEB_BUILD, 'src', 'platform', 'web');
const FIRST_VISIT_LIMIT = 700 * 1024; // what the page needs to play
const READER_LIMIT = 64 * 1024; // the version reader, fetched for offline use beside it
const isReader = (url) => /\/zebranium-version\.[0-9a-f]{12}\.(js|wasm)$/.test(url);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function siteFiles(dir = '') {
  const out = [];
  for (const entry of fs.readdirSync(path.join(SITE, dir), { withFileTypes: true })) {
    const name = path.posix.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...siteFiles(name));
    else out.push(name);
  }
  return out.sort();
}
const plainFiles = () => siteFiles().filter((f) => !/\.(br|gz)$/.test(f));

// The page's modules, the program and its wasm, by what index.html names.
function programNames() {
  const html = fs.readFileSync(path.join(SITE, 'index.html'), 'utf8');
  const pageScript = /<script type="module" src="(main\.[0-9a-f]{12}\.js)">/.exec(html)[1];
  const modules = [...html.matchAll(/<link rel="modulepreload" href="([a-z-]+\.[0-9a-f]{12}\.js)">/g)].map((m) => m[1]);
  const site = JSON.parse(/<script id="site" type="application\/json">([^<]*)<\/script>/.exec(html)[1]);
  return { pageScript, modules, program: site.program, wasm: site.wasm, sizes: site.sizes };
}

function get(base, pathname, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const request = http.request(new URL(base), { method, path: pathname, headers }, (response) => {
      const parts = [];
      response.on('data', (d) => parts.push(d));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(parts) }));
    });
    request.on('error', reject);
    request.end();
  });
}

function startServer(folder = SITE) {
  const child = spawn(process.execPath, [path.join(ROOT, 'scripts', 'web-serve.js'), folder, '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', (line) => resolve({ child, url: String(line).trim() }));
    child.once('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
}

// What every answer of both servers must carry, besides its caching.
function assertSecurityHeaders(headers, what) {
  const policy = headers['content-security-policy'] || '';
  const directives = new Map(policy.split(';').map((d) => d.trim().split(/\s+/)).map(([k, ...v]) => [k, v.join(' ')]));
  assert.equal(directives.get('default-src'), "'self'", `${what}: ${policy}`);
  assert.equal(directives.get('script-src'), "'self' 'wasm-unsafe-eval'", `${what}: ${policy}`);
  assert.equal(directives.get('frame-ancestors'), "'self'", `${what}: ${policy}`);
  assert.equal(directives.get('object-src'), "'none'", `${what}: ${policy}`);
  assert.ok(!policy.includes('unsafe-inline'), `${what}: ${policy}`);
  assert.equal(headers['referrer-policy'], 'no-referrer', what);
  assert.equal(headers['x-content-type-options'], 'nosniff', what);
  assert.match(headers['permissions-policy'] || '', /camera=\(\)/, what);
}
const SECURITY = ['content-security-policy', 'referrer-policy', 'x-content-type-options', 'permissions-policy'];
const securityOf = (headers) => SECURITY.map((h) => headers[h]);

test('every file of the site and of the release archive can be read by any web server: 0644, folders 0755', () => {
  const walk = (dir) => {
    const stat = fs.statSync(path.join(SITE, dir));
    assert.equal((stat.mode & 0o777).toString(8), '755', `${dir || 'site'}/`);
    for (const entry of fs.readdirSync(path.join(SITE, dir), { withFileTypes: true })) {
      const name = path.posix.join(dir, entry.name);
      if (entry.isDirectory()) walk(name);
      else assert.equal((fs.statSync(path.join(SITE, name)).mode & 0o777).toString(8), '644', name);
    }
  };
  walk('');
  const archive = fs.readdirSync(WEB_BUILD).find((f) => /^zebranium-web-.*\.tar\.gz$/.test(f));
  const listing = execFileSync('tar', ['-tvzf', path.join(WEB_BUILD, archive)], { encoding: 'utf8' })
    .trim().split('\n');
  assert.ok(listing.length > 50, listing.join('\n'));
  for (const line of listing) {
    const [mode] = line.split(/\s+/);
    assert.ok(mode === '-rw-r--r--' || mode === 'drwxr-xr-x', line);
  }
});

test('every file of the site has its .br and .gz beside it, and the release archive holds the site', () => {
  const files = plainFiles();
  for (const name of files) {
    const bytes = fs.readFileSync(path.join(SITE, name));
    assert.ok(zlib.brotliDecompressSync(fs.readFileSync(path.join(SITE, `${name}.br`))).equals(bytes), `${name}.br`);
    assert.ok(zlib.gunzipSync(fs.readFileSync(path.join(SITE, `${name}.gz`))).equals(bytes), `${name}.gz`);
  }
  const { pageScript, modules, program, wasm, sizes } = programNames();
  for (const name of [pageScript, ...modules, program, wasm]) assert.ok(files.includes(name), name);
  // Every module the page's script imports is preloaded, under its hashed name.
  const imported = new Set();
  const follow = (name) => {
    for (const [, dependency] of fs.readFileSync(path.join(SITE, name), 'utf8').matchAll(/^import\b[^']*'\.\/([^']+)'/gm)) {
      if (!imported.has(dependency)) {
        imported.add(dependency);
        follow(dependency);
      }
    }
  };
  follow(pageScript);
  assert.deepEqual([...imported].sort(), [...modules].sort());
  for (const [name, size] of Object.entries(sizes)) assert.equal(fs.statSync(path.join(SITE, name)).size, size, name);
  // The fonts travel uncompressed, each with its licence notice.
  for (const font of ['default8x16.psf', 'Uni2-VGA8.psf']) {
    const bytes = fs.readFileSync(path.join(SITE, 'fonts', font));
    assert.deepEqual([bytes[0], bytes[1]], [0x36, 0x04], `${font} is a PSF1 font`);
    assert.ok(fs.readFileSync(path.join(SITE, 'fonts', `${font}.copyright`), 'utf8').length > 500);
  }
  assert.match(fs.readFileSync(path.join(SITE, 'fonts', 'default8x16.psf.copyright'), 'utf8'), /GPL/);
  // The manifest's icons are the generator's, PNGs of the sizes it says:
  // 192 and 512 pixels for any use, and one for launchers' masks.
  const manifest = JSON.parse(fs.readFileSync(path.join(SITE, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.name, 'ZeBRaNiUM');
  const forAny = manifest.icons.filter((i) => !i.purpose).map((i) => i.sizes);
  for (const size of ['192x192', '512x512']) assert.ok(forAny.includes(size), JSON.stringify(manifest.icons));
  assert.deepEqual(manifest.icons.filter((i) => i.purpose).map((i) => [i.purpose, i.sizes]), [['maskable', '512x512']]);
  const iconDir = path.join(WEB_BUILD, 'src', 'platform', 'web', 'icons');
  for (const icon of manifest.icons) {
    const png = fs.readFileSync(path.join(SITE, icon.src));
    assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
    const own = icon.purpose ? path.join(iconDir, 'maskable.png') : path.join(iconDir, icon.sizes, 'apps', 'zebranium.png');
    assert.ok(png.equals(fs.readFileSync(own)), `${icon.src} is the program's icon`);
  }
  // The service worker keeps every file the page needs from its install on
  // (the version reader among them), the manifest's icons once fetched, and
  // nothing compressed.
  const worker = fs.readFileSync(path.join(SITE, 'service-worker.js'), 'utf8');
  const kept = JSON.parse(/^const FILES = (.*);$/m.exec(worker)[1]);
  const later = JSON.parse(/^const LATER = (.*);$/m.exec(worker)[1]);
  const html = fs.readFileSync(path.join(SITE, 'index.html'), 'utf8');
  const linked = [...html.matchAll(/<link rel="[a-z-]+"[^>]* href="([^"]+)">/g)].map((m) => m[1]);
  const { version } = JSON.parse(/<script id="site" type="application\/json">([^<]*)<\/script>/.exec(html)[1]);
  for (const name of [pageScript, ...modules, program, wasm, version.program, version.wasm, 'index.html', ...linked,
    ...Object.keys(sizes)]) assert.ok(kept.includes(name), name);
  for (const icon of manifest.icons) assert.ok(kept.includes(icon.src) || later.includes(icon.src), icon.src);
  for (const name of [...kept.filter((n) => n !== './'), ...later]) assert.ok(files.includes(name), `${name} is in the site`);

  const archives = fs.readdirSync(WEB_BUILD).filter((f) => /^zebranium-web-\d+\.\d+\.\d+\.tar\.gz$/.test(f));
  assert.equal(archives.length, 1, archives.join(' '));
  const folder = archives[0].replace(/\.tar\.gz$/, '');
  const listed = execFileSync('tar', ['-tzf', path.join(WEB_BUILD, archives[0])], { encoding: 'utf8' })
    .split('\n').filter((l) => l && !l.endsWith('/')).sort();
  assert.deepEqual(listed, siteFiles().map((f) => `${folder}/${f}`));
  const index = execFileSync('tar', ['-xzOf', path.join(WEB_BUILD, archives[0]), `${folder}/index.html`]);
  assert.ok(index.equals(fs.readFileSync(path.join(SITE, 'index.html'))));
});

test('the local server sends the precompressed files, caches by name and ETag, and refuses bad paths', async () => {
  const server = await startServer();
  try {
    const { wasm, pageScript } = programNames();
    const original = fs.readFileSync(path.join(SITE, wasm));
    const cases = [
      ['br', 'br', '.br'], ['gzip, deflate', 'gzip', '.gz'], ['gzip, br', 'br', '.br'],
      ['br;q=0, gzip', 'gzip', '.gz'], ['identity', undefined, ''], ['', undefined, ''],
    ];
    for (const [accept, encoding, suffix] of cases) {
      const r = await get(server.url, `/${wasm}`, accept ? { 'Accept-Encoding': accept } : {});
      assert.equal(r.status, 200, accept);
      assert.equal(r.headers['content-encoding'], encoding, accept);
      assert.equal(r.headers['content-type'], 'application/wasm');
      assert.equal(r.headers.vary, 'Accept-Encoding');
      assert.equal(r.headers['cache-control'], 'public, max-age=31536000, immutable');
      assert.ok(r.body.equals(fs.readFileSync(path.join(SITE, wasm + suffix))), accept);
      assert.equal(Number(r.headers['content-length']), r.body.length);
      assertSecurityHeaders(r.headers, `${wasm} for "${accept}"`);
    }
    assert.ok(zlib.brotliDecompressSync((await get(server.url, `/${wasm}`, { 'Accept-Encoding': 'br' })).body).equals(original));

    // What is not named by its hash is revalidated: the ETag answers 304.
    const types = [['/', 'text/html; charset=utf-8'], [`/${pageScript}`, 'text/javascript; charset=utf-8'],
      ['/manifest.webmanifest', 'application/manifest+json'], ['/icons/icon-32.png', 'image/png'],
      ['/data/title1.dat', 'application/octet-stream']];
    for (const [name, type] of types) {
      const r = await get(server.url, name, { 'Accept-Encoding': 'gzip' });
      assert.equal(r.status, 200, name);
      assert.equal(r.headers['content-type'], type, name);
      if (!name.includes(pageScript)) assert.equal(r.headers['cache-control'], 'no-cache', name);
      const again = await get(server.url, name, { 'Accept-Encoding': 'gzip', 'If-None-Match': r.headers.etag });
      assert.equal(again.status, 304, name);
      assert.equal(again.body.length, 0);
      const other = await get(server.url, name, { 'Accept-Encoding': 'br', 'If-None-Match': r.headers.etag });
      assert.equal(other.status, 200, `${name}: another encoding is another entity`);
    }
    const head = await get(server.url, `/${wasm}`, { 'Accept-Encoding': 'br' }, 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);

    // Bad paths: 400 and the server goes on; a compressed copy never stands
    // in for a file that is not there.
    for (const bad of ['/%00', '/data/%00title1.dat', '/%E0%A4%A', '/%', '/..%2f..%2fetc%2fpasswd']) {
      const r = await get(server.url, bad);
      assert.ok(r.status === 400 || r.status === 404, `${bad}: ${r.status}`);
      if (bad.includes('%00') || bad.startsWith('/%E') || bad === '/%') assert.equal(r.status, 400, bad);
    }
    const raw = await new Promise((resolve) => {
      const socket = net.connect(new URL(server.url).port, '127.0.0.1', () => socket.end('GET /\0 HTTP/1.1\r\nHost: x\r\n\r\n'));
      let text = '';
      socket.on('data', (d) => { text += d; });
      socket.on('close', () => resolve(text));
    });
    assert.match(raw, /^HTTP\/1\.1 400/);
    const missing = await get(server.url, '/data/nothing.dat');
    assert.equal(missing.status, 404);
    assertSecurityHeaders(missing.headers, 'a 404');
    // The same headers as the shipped nginx block's.
    const nginx = await startNginx();
    try {
      for (const name of ['/', `/${wasm}`, '/data/title1.dat']) {
        assert.deepEqual(securityOf((await get(nginx.url, name)).headers),
          securityOf((await get(server.url, name)).headers), name);
      }
    } finally {
      await stopNginx(nginx);
    }
    assert.equal((await get(server.url, '/', {}, 'POST')).status, 405);
    assert.equal((await get(server.url, '/')).status, 200, 'still up');
  } finally {
    server.child.kill();
  }
});

// ---- behind nginx ------------------------------------------------------------

// Debian's nginx as it usually runs: its master with the shipped server
// block, its workers as an unprivileged user (when the tests run as root),
// its files in a temporary folder.
async function startNginx() {
  const dir = tempFolder('zebranium-nginx-');
  fs.chmodSync(dir, 0o755);
  const port = await freePort();
  const brotli = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';
  let server = fs.readFileSync(NGINX_CONF, 'utf8')
    .replace(/listen 80;/, `listen 127.0.0.1:${port};`)
    .replace(/^\s*listen \[::\]:80;\n/m, '')
    .replace(/root \/var\/www\/zebranium;/, `root ${SITE};`);
  if (!fs.existsSync(brotli)) server = server.replace(/^\s*brotli_static on;\n/m, '');
  fs.writeFileSync(path.join(dir, 'server.conf'), server);
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((t) => `  ${t}_temp_path ${dir}/${t};`).join('\n');
  fs.writeFileSync(path.join(dir, 'nginx.conf'), [
    fs.existsSync(brotli) ? `load_module ${brotli};` : '',
    process.getuid?.() === 0 ? 'user nobody nogroup;' : '',
    'daemon off;', 'worker_processes 1;', `pid ${dir}/nginx.pid;`,
    `error_log ${dir}/error.log warn;`, 'events { worker_connections 64; }',
    'http {', "  log_format sent '$request_uri $status $bytes_sent';",
    `  access_log ${dir}/access.log sent;`, temp, `  include ${dir}/server.conf;`, '}', ''].join('\n'));
  const child = spawn('nginx', ['-p', dir, '-c', path.join(dir, 'nginx.conf'), '-e', path.join(dir, 'error.log')],
    { stdio: ['ignore', 'inherit', 'inherit'] });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await get(url, '/')).status === 200) return { child, url, dir, brotli: fs.existsSync(brotli) };
    } catch (e) { /* not yet */ }
    await sleep(50);
  }
  child.kill();
  throw new Error(`nginx did not start: ${fs.readFileSync(path.join(dir, 'error.log'), 'utf8')}`);
}

async function stopNginx(nginx) {
  if (nginx.child.exitCode === null) {
    nginx.child.kill();
    await new Promise((resolve) => nginx.child.once('exit', resolve));
  }
  fs.rmSync(nginx.dir, { recursive: true, force: true });
}

let chromium;
let browser;
test.before(async () => {
  chromium = await launchBrowser();
  browser = chromium.browser;
});
test.after(async () => { if (chromium) await chromium.close(); });

test('behind nginx: a first visit costs at most 700 KB on the wire, installs as an app, and a second one plays offline', async () => {
  const nginx = await startNginx();
  // The browser's own profile (fresh for this run): an incognito one cannot install apps.
  const context = browser.defaultBrowserContext();
  try {
    // The shipped config's headers.
    const { wasm } = programNames();
    const expect = [[`/${wasm}`, 'application/wasm', 'public, max-age=31536000, immutable'],
      ['/', 'text/html; charset=utf-8', 'no-cache'], ['/data/demo.s3m', 'application/octet-stream', 'no-cache'],
      ['/manifest.webmanifest', 'application/manifest+json; charset=utf-8', 'no-cache'],
      ['/icons/icon-32.png', 'image/png', 'no-cache'], ['/data/title1.dat', 'application/octet-stream', 'no-cache']];
    for (const [name, type, cache] of expect) {
      for (const [accept, encoding] of [['br, gzip', nginx.brotli ? 'br' : 'gzip'], ['gzip', 'gzip'], ['', undefined]]) {
        const r = await get(nginx.url, name, accept ? { 'Accept-Encoding': accept } : {});
        assert.equal(r.status, 200, name);
        assert.equal(r.headers['content-type'], type, name);
        assert.equal(r.headers['cache-control'], cache, name);
        assert.equal(r.headers['content-encoding'], encoding, `${name} for "${accept}"`);
        assert.equal(r.headers.vary, 'Accept-Encoding', name);
        assertSecurityHeaders(r.headers, `${name} for "${accept}"`);
      }
    }
    // Workers that could not read a file would have said so.
    assert.doesNotMatch(fs.readFileSync(path.join(nginx.dir, 'error.log'), 'utf8'), /Permission denied/);
    fs.writeFileSync(path.join(nginx.dir, 'access.log'), ''); // the visit's bytes only
    const page = await context.newPage();
    const errors = await watchErrors(page);
    await page.setViewport({ width: 800, height: 686 });
    // Every response's bytes on the wire, as Chromium's network log has
    // them, for the page and for the service worker it starts.
    const wire = new Map();
    const session = await page.createCDPSession();
    const urls = new Map();
    const listen = (s, who) => {
      s.on('Network.responseReceived', (e) => urls.set(`${who}${e.requestId}`, e.response));
      s.on('Network.loadingFinished', (e) => {
        const response = urls.get(`${who}${e.requestId}`);
        if (response && !response.fromServiceWorker) wire.set(`${who}${e.requestId}`, { url: response.url, bytes: e.encodedDataLength, headers: response.headers });
      });
      return s.send('Network.enable');
    };
    await listen(session, 'page ');
    context.on('targetcreated', async (target) => {
      if (target.type() === 'service_worker') await listen(await target.createCDPSession(), 'worker ');
    });
    const loadStart = Date.now();
    await page.goto(`${nginx.url}?test`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.zebraniumTest.state === 'ready', { timeout: 60000 });
    const readyMs = Date.now() - loadStart;
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
      navigator.serviceWorker.getRegistration().then((r) => r && r.active && r.active.state === 'activated'), { timeout: 30000 });
    await sleep(1000); // the worker's last copies

    const { errors: installErrors } = await session.send('Page.getInstallabilityErrors')
      .then((r) => ({ errors: r.installabilityErrors }));
    assert.deepEqual(installErrors, [], 'the browser can install the page as an app');

    const total = [...wire.values()].reduce((n, r) => n + r.bytes, 0);
    const reader = [...wire.values()].filter((r) => isReader(r.url)).reduce((n, r) => n + r.bytes, 0);
    const byUrl = [...wire.values()].sort((a, b) => b.bytes - a.bytes);
    console.log(`measure: first visit behind nginx: ${total} bytes on the wire in ${wire.size} responses ` +
      `(brotli module ${nginx.brotli ? 'on' : 'absent'}), ${total - reader} to play and ${reader} for the ` +
      `version reader kept offline; load to "click or press a key" ${readyMs} ms`);
    for (const r of byUrl.slice(0, 8)) console.log(`measure:   ${r.bytes} ${r.url.replace(nginx.url, '/')} ${r.headers['content-encoding'] || r.headers['Content-Encoding'] || ''}`);
    assert.ok(reader > 0, 'the version reader is kept from the first visit on');
    assert.ok(total - reader <= FIRST_VISIT_LIMIT, `${total - reader} bytes on the wire to play`);
    assert.ok(reader <= READER_LIMIT, `${reader} bytes on the wire for the version reader`);
    const wasmResponse = byUrl.find((r) => r.url.endsWith('.wasm'));
    assert.equal(wasmResponse.headers['content-encoding'] || wasmResponse.headers['Content-Encoding'], nginx.brotli ? 'br' : 'gzip');
    // nginx's own count of what it sent agrees.
    const logged = fs.readFileSync(path.join(nginx.dir, 'access.log'), 'utf8').trim().split('\n')
      .reduce((n, line) => n + Number(line.split(' ').pop()), 0);
    console.log(`measure: nginx sent ${logged} bytes`);
    assert.ok(logged <= FIRST_VISIT_LIMIT + READER_LIMIT, `nginx sent ${logged} bytes`);

    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    assert.deepEqual(errors, [], 'the installed page obeys the policy');
    await page.close();

    // The network gone: the server stopped and the page offline.
    nginx.child.kill();
    await new Promise((resolve) => nginx.child.once('exit', resolve));
    const offline = await context.newPage();
    const offlineErrors = await watchErrors(offline);
    const failed = [];
    offline.on('requestfailed', (r) => failed.push(`${r.url()}: ${r.failure()?.errorText}`));
    offline.on('console', (m) => { if (m.type() === 'error') failed.push(m.text()); });
    await offline.setViewport({ width: 800, height: 686 });
    const offlineSession = await offline.createCDPSession();
    await offlineSession.send('Network.enable');
    await offlineSession.send('Network.emulateNetworkConditions',
      { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await offline.goto(`${nginx.url}?test`, { waitUntil: 'load' });
    await offline.waitForFunction(() => window.zebraniumTest.state === 'ready', { timeout: 60000 });
    await offline.keyboard.press('Enter');
    await offline.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    await offline.keyboard.press('PageDown');
    await sleep(250);
    await offline.keyboard.press('Enter'); // "No sound"
    // Into the scene: the kept run's first scene tick, wait for wait.
    const golden = fs.readFileSync(GOLDEN, 'latin1').trim().split('\n').map((l) => l.slice(l.indexOf(' ') + 1));
    const sceneLine = golden.findIndex((l) => l.startsWith('delay 60 ')) + 1;
    await offline.waitForFunction((n) => Module._webWaits() >= n, { timeout: 120000, polling: 200 }, sceneLine + 20);
    const trace = (await offline.evaluate(() => Module.UTF8ToString(Module._webTrace()))).trim().split('\n');
    for (let i = 0; i < sceneLine + 20; ++i) assert.equal(trace[i], golden[i], `wait ${i + 1}`);
    assert.equal(await offline.evaluate(() => Module._webVideoMode()), 0x13);
    // A version opens offline: the reader came with the rest.
    await drop(offline, [['keys.zip', zipOf([{ name: 'keys.dat', data: fs.readFileSync(path.join(SITE, 'data', 'keys.dat')) }])]]);
    await offline.waitForFunction(() => zebraniumTest.runs === 2 && zebraniumTest.firstFrameAt > 0, { timeout: 20000 });
    assert.deepEqual(await offline.evaluate(() => [zebraniumTest.version, zebraniumTest.versionRefused]), [['keys.dat'], null]);
    assert.deepEqual(failed, [], 'no request fails offline');
    assert.deepEqual(offlineErrors, []);
    await offline.close();
  } finally {
    if (nginx.child.exitCode === null) nginx.child.kill();
    fs.rmSync(nginx.dir, { recursive: true, force: true });
  }
});

// The next build of a site: make-site.js over the program and page the
// site was made from (the program as the site holds it, already
// optimised), the page's index.html edited; only index.html differs.
function nextBuild(site, work) {
  const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const names = JSON.parse(/<script id="site" type="application\/json">([^<]*)<\/script>/.exec(html)[1]);
  const program = path.join(work, 'program');
  fs.mkdirSync(program);
  fs.copyFileSync(path.join(site, names.program), path.join(program, 'zebranium.js'));
  fs.copyFileSync(path.join(site, names.wasm), path.join(program, 'zebranium.wasm'));
  fs.copyFileSync(path.join(site, names.version.program), path.join(program, 'zebranium-version.js'));
  fs.copyFileSync(path.join(site, names.version.wasm), path.join(program, 'zebranium-version.wasm'));
  const page = path.join(work, 'page');
  fs.cpSync(PAGE_SOURCE, page, { recursive: true });
  const index = fs.readFileSync(path.join(page, 'index.html'), 'utf8');
  const edited = index.replace('<h1>ZeBRaNiUM</h1>', '<h1>ZeBRaNiUM</h1><span id="next-build">the next build</span>');
  assert.notEqual(edited, index);
  fs.writeFileSync(path.join(page, 'index.html'), edited);
  const fonts = Object.entries(names.fonts).flatMap(([at, file]) => ['--font', `${at}.gz=${path.join(site, `${file}.copyright`)}`]);
  execFileSync(process.execPath, [MAKE_SITE, '--program', program, '--page', page,
    '--facts', path.join(WEB_GENERATED, 'generated', 'facts.js'), '--data', path.join(WEB_BUILD, 'data'),
    '--out', site, '--tar', path.join(work, 'next.tar.gz'), '--icons', path.join(WEB_GENERATED, 'icons'),
    '--wasm-opt', '', ...fonts], { stdio: 'inherit' });
}

const workerOf = (site) => {
  const text = fs.readFileSync(path.join(site, 'service-worker.js'), 'utf8');
  return { version: JSON.parse(/^const VERSION = (.*);$/m.exec(text)[1]), files: JSON.parse(/^const FILES = (.*);$/m.exec(text)[1]) };
};

test('a new build reaches an open page: "A new version is ready — reload", one tap into it', async () => {
  const work = tempFolder('zebranium-update-');
  const served = path.join(work, 'site');
  fs.cpSync(SITE, served, { recursive: true });
  const server = await startServer(served);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const errors = await watchErrors(page);
    await page.setViewport({ width: 800, height: 686 });
    await page.goto(`${server.url}?test&nosound`, { waitUntil: 'load' });
    await page.waitForFunction(() => zebraniumTest.state === 'ready', { timeout: 60000 });
    // The first visit's worker takes the page at once.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    const offer = () => page.$eval('#update', (e) => (e.hidden ? null : e.textContent));
    assert.equal(await offer(), null, 'nothing new yet');

    const before = workerOf(served);
    nextBuild(served, work);
    const after = workerOf(served);
    assert.deepEqual(after.files, before.files, 'the same files under the same names');
    assert.notEqual(after.version, before.version, 'index.html alone makes a new worker');

    // The page comes back into view: it looks, and offers what it found;
    // the show goes on meanwhile.
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await page.waitForFunction(() => !document.getElementById('update').hidden, { timeout: 30000 });
    assert.equal(await offer(), 'A new version is ready — reload');
    assert.deepEqual(await page.evaluate(() => [zebraniumTest.state, document.getElementById('next-build')]),
      ['running', null], 'the show plays on in the old page');
    await Promise.all([page.waitForNavigation({ waitUntil: 'load', timeout: 30000 }), page.click('#update')]);
    await page.waitForFunction(() => window.zebraniumTest?.state === 'ready', { timeout: 60000 });
    assert.equal(await page.$eval('#next-build', (e) => e.textContent), 'the next build');
    assert.deepEqual(await page.evaluate(() => caches.keys()), [`zebranium-${after.version}`], 'the old copy is gone');
    assert.equal(await offer(), null);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    server.child.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
