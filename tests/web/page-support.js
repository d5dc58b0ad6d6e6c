// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's tests share: headless Chromium, the site on the local
// server, and what they read of the page and of the program in it.
//   ZEBRANIUM_CHROMIUM   the browser (default: chromium on PATH)
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { ROOT, tempFolder } = require('./support');

const VIEWPORT = { width: 800, height: 686 }; // the canvas area is 800x600
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function findChromium() {
  if (process.env.ZEBRANIUM_CHROMIUM) return process.env.ZEBRANIUM_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (e) { /* next */ }
  }
  throw new Error('no chromium on PATH (set ZEBRANIUM_CHROMIUM)');
}

// The site server on 127.0.0.1, any free port; resolves to its address.
function serve(folder) {
  const child = spawn(process.execPath, [path.join(ROOT, 'scripts', 'web-serve.js'), folder, '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', (line) => resolve({ child, url: String(line).trim() }));
    child.once('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
}

// Headless Chromium without a GPU, in a fresh profile; more switches if given.
async function launchBrowser(more = []) {
  const userData = tempFolder('zebranium-chromium-');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${userData}`, ...more];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
    ignoreDefaultArgs: ['--enable-automation'] });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(userData, { recursive: true, force: true });
    },
  };
}

// What goes wrong in a page: uncaught errors, and every breach of the
// servers' security policy (the page must obey it whole).
async function watchErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (message) => {
    if (message.type() === 'error' && /security policy|Content Security Policy/i.test(message.text())) {
      errors.push(message.text());
    }
  });
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (e) =>
      console.error(`security policy violation: ${e.violatedDirective} ${e.blockedURI}`));
  });
  return errors;
}

// The site in a new page, ready to start. device: one of puppeteer's
// KnownDevices, else the desktop viewport; before: what to do to the page
// before it loads.
async function openPage(browser, site, query = '?test', device = null, before = null) {
  const server = await serve(site);
  const page = await browser.newPage();
  const errors = await watchErrors(page);
  // The media actions the page gives the system, for the tests to call.
  await page.evaluateOnNewDocument(() => {
    const actions = {};
    window.zebraniumMediaActions = actions;
    const session = navigator.mediaSession;
    if (!session) return;
    const set = session.setActionHandler.bind(session);
    session.setActionHandler = (action, handler) => {
      actions[action] = handler;
      set(action, handler);
    };
  });
  if (before) await before(page);
  if (device) await page.emulate(device);
  else await page.setViewport(VIEWPORT);
  const loadStart = Date.now();
  await page.goto(server.url + query, { waitUntil: 'load' });
  await page.waitForFunction(() => window.zebraniumTest.state === 'ready', { timeout: 60000 });
  return { page, server, errors, readyMs: Date.now() - loadStart };
}

async function closePage({ page, server }) {
  await page.close();
  server.child.kill();
}

// Presses keys one after another, each a quick tap, with a pause between.
async function press(page, keys, pauseMs = 250) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await sleep(pauseMs);
  }
}

const state = (page) => page.evaluate(() => ({
  state: zebraniumTest.state, status: zebraniumTest.status, waits: Module._webWaits(),
  mode: Module._webVideoMode(), stdout: zebraniumTest.stdout,
}));

// The text screen's 80x25 characters, row by row.
const textRows = (page) => page.evaluate(() => {
  const at = Module._webTextMemory();
  const cells = Module.HEAPU8.subarray(at, at + 4000);
  const rows = [];
  for (let r = 0; r < 25; ++r) {
    let row = '';
    for (let c = 0; c < 80; ++c) row += String.fromCharCode(cells[(r * 80 + c) * 2]);
    rows.push(row);
  }
  return rows;
});

// How much of the canvas's 4:3 picture is, pixel for pixel, what the window's
// own scaler draws of the machine's screen as it stands.
const canvasMatchesScreen = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const at = Module._webLayout(canvas.width, canvas.height) >> 2;
  const [x, y, w, h] = Module.HEAP32.subarray(at, at + 4);
  const shown = canvas.getContext('2d').getImageData(x, y, w, h).data;
  const image = Module._webRender(w, h);
  const want = Module.HEAPU8.subarray(image, image + w * h * 4);
  let same = 0;
  let lit = 0;
  for (let i = 0; i < w * h * 4; i += 4) {
    if (shown[i] === want[i] && shown[i + 1] === want[i + 1] && shown[i + 2] === want[i + 2]) ++same;
    if (want[i] + want[i + 1] + want[i + 2] > 0) ++lit;
  }
  return { share: same / (w * h), lit, ratio: w / h };
});

// Drops files onto the page as a file manager does: [name, bytes] each, or
// [name, size] for a file of that many zero bytes made in the page.
async function drop(page, files) {
  await page.evaluate((given) => {
    const transfer = new DataTransfer();
    for (const [name, data] of given) {
      const bytes = typeof data === 'number' ? new Uint8Array(data)
        : Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], name));
    }
    document.getElementById('screen').dispatchEvent(new DragEvent('drop',
      { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map(([name, data]) => [name, typeof data === 'number' ? data : Buffer.from(data).toString('base64')]));
}

// The page's wait trace so far, a line a wait (the native trace less its time).
const pageTrace = async (page) => (await page.evaluate(() => Module.UTF8ToString(Module._webTrace())))
  .trim().split('\n').filter(Boolean);

// The native runner's trace lines without their time.
const untimed = (trace) => trace.trim().split('\n').map((l) => l.slice(l.indexOf(' ') + 1));

module.exports = {
  VIEWPORT, sleep, serve, launchBrowser, watchErrors, openPage, closePage, press, state, textRows,
  canvasMatchesScreen, pageTrace, untimed, drop,
};
