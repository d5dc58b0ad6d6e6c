// SPDX-License-Identifier: GPL-2.0-or-later
// The three browser engines the page is held to, one table: Chromium and
// Firefox ESR through puppeteer-core (DevTools and WebDriver BiDi), WebKitGTK
// (the engine of every iPhone browser) through its own WebKitWebDriver over
// W3C WebDriver, in a private Xvfb display. Each gives the tests the same
// few moves: open a page, run a function in it, wait for one to hold, press
// keys, tap a control.
//   ZEBRANIUM_FIREFOX      the Firefox binary (default: firefox-esr on PATH)
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const puppeteer = require('puppeteer-core');
const { launchBrowser, watchErrors } = require('./page-support');
const { tempFolder, freePort } = require('./support');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const which = (name) => {
  try {
    return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
  } catch {
    return null;
  }
};

// ---- puppeteer's engines ----------------------------------------------------------

function puppeteerTab(page, errors) {
  return {
    errors: async () => errors,
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    waitFor: (fn, arg, timeout) => page.waitForFunction(fn, { timeout, polling: 100 }, arg),
    press: (key) => page.keyboard.press(key),
    down: (key) => page.keyboard.down(key),
    up: (key) => page.keyboard.up(key),
    tap: (selector) => page.click(selector),
    goto: (url) => page.goto(url, { waitUntil: 'load' }),
    close: () => page.close(),
  };
}

async function openChromium() {
  const chromium = await launchBrowser();
  return {
    async tab(url, viewport) {
      const page = await chromium.browser.newPage();
      const errors = await watchErrors(page);
      await page.setViewport(viewport);
      await page.goto(url, { waitUntil: 'load' });
      return puppeteerTab(page, errors);
    },
    close: () => chromium.close(),
  };
}

async function openFirefox() {
  const profile = tempFolder('zebranium-firefox-');
  const browser = await puppeteer.launch({
    browser: 'firefox', protocol: 'webDriverBiDi', headless: true,
    executablePath: process.env.ZEBRANIUM_FIREFOX || which('firefox-esr') || 'firefox',
    userDataDir: profile,
    // Sound may start from the starting key, as a visitor's click allows.
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 },
  });
  return {
    async tab(url, viewport) {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.setViewport(viewport);
      await page.goto(url, { waitUntil: 'load' });
      return puppeteerTab(page, errors);
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---- WebKitGTK over W3C WebDriver ----------------------------------------------

const WEBDRIVER_KEYS = {
  Enter: '\uE007', Escape: '\uE00C', Space: ' ', PageUp: '\uE00E', PageDown: '\uE00F',
  ArrowUp: '\uE013', ArrowDown: '\uE015', F9: '\uE039', F10: '\uE03A',
};
const MINIBROWSER = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser']
  .find((f) => fs.existsSync(f));

function webdriver(port, method, pathname, body) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? null : Buffer.from(JSON.stringify(body));
    const request = http.request({ host: '127.0.0.1', port, method, path: pathname,
      headers: data ? { 'Content-Type': 'application/json', 'Content-Length': data.length } : {} }, (response) => {
      const parts = [];
      response.on('data', (d) => parts.push(d));
      response.on('end', () => {
        const answer = JSON.parse(Buffer.concat(parts).toString('utf8') || '{}');
        if (answer.value && answer.value.error) reject(new Error(`${pathname}: ${answer.value.message}`));
        else resolve(answer.value);
      });
    });
    request.on('error', reject);
    request.end(data);
  });
}

// A display of its own (Xvfb's -displayfd), for the browser's window.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    child.stdio[3].once('data', (d) => resolve({ child, display: `:${String(d).trim()}` }));
    child.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
}

async function openWebKit() {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', env: { ...process.env, DISPLAY: xvfb.display } });
  for (let i = 0; i < 100; ++i) {
    try {
      await webdriver(port, 'GET', '/status');
      break;
    } catch {
      await sleep(100);
    }
  }
  const stop = () => {
    driver.kill();
    xvfb.child.kill();
  };
  return {
    // One browser window a session: a tab is a session of its own.
    async tab(url, viewport) {
      const session = await webdriver(port, 'POST', '/session', { capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } } });
      const id = session.sessionId;
      const call = (method, pathname, body) => webdriver(port, method, `/session/${id}${pathname}`, body);
      await call('POST', '/window/rect', { width: viewport.width, height: viewport.height + 40 });
      const evaluate = (fn, ...args) => call('POST', '/execute/sync',
        { script: `return (${fn}).apply(null, arguments);`, args });
      const keys = (actions) => call('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions }] });
      const goto = async (where) => {
        await call('POST', '/url', { url: where });
        await evaluate(() => {
          window.addEventListener('error', (e) => { (window.zebraniumErrors ||= []).push(e.message); });
        });
      };
      await goto(url);
      return {
        // Errors thrown in the page, kept where the tests can read them.
        errors: () => evaluate(() => window.zebraniumErrors || []),
        evaluate,
        async waitFor(fn, arg, timeout) {
          const until = Date.now() + timeout;
          for (;;) {
            if (await evaluate(fn, arg).catch(() => false)) return;
            if (Date.now() > until) throw new Error(`waited ${timeout} ms for ${fn}`);
            await sleep(100);
          }
        },
        press: (key) => keys([{ type: 'keyDown', value: WEBDRIVER_KEYS[key] }, { type: 'keyUp', value: WEBDRIVER_KEYS[key] }]),
        down: (key) => keys([{ type: 'keyDown', value: WEBDRIVER_KEYS[key] }]),
        up: (key) => keys([{ type: 'keyUp', value: WEBDRIVER_KEYS[key] }]),
        async tap(selector) {
          const element = await call('POST', '/element', { using: 'css selector', value: selector });
          await call('POST', `/element/${Object.values(element)[0]}/click`, {});
        },
        goto,
        close: () => call('DELETE', ''),
      };
    },
    async close() {
      stop();
    },
  };
}

// The table: every engine gets the same tests.
const ENGINES = [
  { name: 'Chromium', open: openChromium },
  { name: 'Firefox ESR', open: openFirefox },
  { name: 'WebKitGTK', open: openWebKit },
];

module.exports = { ENGINES, sleep };
