// SPDX-License-Identifier: GPL-2.0-or-later
// The page in the three engines, side by side, with the same assertions:
// the whole show by the keys, every wait as the native runner's and at its
// pace; the dialog by taps on the on-screen keys; a version dropped on the
// page; a second visit with the server gone. Prints each engine's times to
// the dialog and to the credits.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { DATA, SITE, SB16_KEYS, runRunner } = require('./support');
const { serve, untimed } = require('./page-support');
const { zipOf } = require('./zip-writer');
const { ENGINES, sleep } = require('./engines');

const VIEWPORT = { width: 800, height: 686 };
const PHONE = { width: 390, height: 844 };

let native = null;
function nativeRun() {
  if (!native) {
    const run = runRunner('native', ['--data', DATA, '--keys', SB16_KEYS, '--trace', '@trace']);
    assert.equal(run.status, 0, run.stderr);
    native = { lines: run.trace.trim().split('\n'), expected: untimed(run.trace) };
  }
  return native;
}

const trace = (tab) => tab.evaluate(() => Module.UTF8ToString(Module._webTrace())).then((t) => t.trim().split('\n'));

async function wholeShow(engine, browser, url) {
  const { lines, expected } = nativeRun();
  const lineOf = (pattern, nth) => {
    let seen = 0;
    for (let i = 0; i < expected.length; ++i) if (pattern.test(expected[i]) && ++seen === nth) return i + 1;
    throw new Error(`no ${nth}th ${pattern}`);
  };
  const title = lineOf(/^delay 20 /, 1);
  const scene = lineOf(/^delay 60 /, 300);
  const openedAt = Date.now();
  const tab = await browser.tab(`${url}?test`, VIEWPORT);
  try {
    await tab.waitFor(() => window.zebraniumTest?.state === 'ready', null, 60000);
    const startedAt = Date.now();
    await tab.press('Enter');
    await tab.waitFor(() => zebraniumTest.firstFrameAt > 0, null, 10000);
    const dialogAt = Date.now();
    // The found card is chosen; the start-up screen comes before the dialog.
    await tab.waitFor(() => document.getElementById('screen-choice').textContent === 'Sound Blaster 16', null, 10000);
    for (let i = 0; i < 6; ++i) {
      await tab.press('Enter');
      await sleep(300);
    }
    // The pace: from the first title picture to the 300th scene tick.
    const reach = async (n) => {
      await tab.waitFor((want) => Module._webWaits() >= want, n, 120000);
      return Date.now();
    };
    const titleAt = await reach(title);
    const sceneAt = await reach(scene);
    await tab.waitFor(() => zebraniumTest.state === 'ended', null, 240000);
    const creditsAt = Date.now();
    const end = await tab.evaluate(() => [zebraniumTest.status, Module._webVideoMode()]);
    assert.deepEqual(end, [0, 3], 'the credits, status 0');
    const got = await trace(tab);
    assert.equal(got.length, expected.length, 'as many waits as the native run');
    for (let i = 0; i < expected.length; ++i) assert.equal(got[i], expected[i], `wait ${i + 1}`);
    const virtual = (Number(lines[scene - 1].split(' ')[0]) - Number(lines[title - 1].split(' ')[0])) / 1000;
    const real = (sceneAt - titleAt) / 1000;
    assert.ok(Math.abs(real - virtual) < 0.03 * virtual + 0.3, `${engine}: ${real} s for ${virtual} s`);
    assert.deepEqual(await tab.errors(), []);
    console.log(`measure: ${engine}: opening to the dialog ${dialogAt - openedAt} ms (the starting key to it ` +
      `${dialogAt - startedAt} ms), to the credits ${((creditsAt - startedAt) / 1000).toFixed(1)} s; ` +
      `title to scene tick 300 ${real.toFixed(2)} s for ${virtual.toFixed(2)} s`);
  } finally {
    await tab.close();
  }
}

async function phoneTaps(browser, url) {
  const tab = await browser.tab(`${url}?test&nosound`, PHONE);
  try {
    await tab.waitFor(() => window.zebraniumTest?.state === 'ready', null, 60000);
    await tab.tap('#cover');
    await tab.waitFor(() => zebraniumTest.keysWanted && zebraniumTest.firstFrameAt > 0, null, 10000);
    if (await tab.evaluate(() => document.getElementById('pad').hidden)) await tab.tap('#pad-toggle');
    const choice = () => tab.evaluate(() => document.getElementById('screen-choice').textContent);
    assert.equal(await choice(), 'No sound');
    await tab.tap('#pad [data-code=ArrowUp]');
    await tab.waitFor(() => document.getElementById('screen-choice').textContent === 'Internal Speaker', null, 5000);
    await tab.tap('#pad [data-code=PageDown]');
    await tab.tap('#pad [data-code=Enter]'); // "No sound"
    await tab.waitFor(() => Module._webVideoMode() === 0x13 && document.getElementById('pad').hidden, null, 30000);
    assert.deepEqual(await tab.errors(), []);
  } finally {
    await tab.close();
  }
}

async function versionDropped(browser, url) {
  const tab = await browser.tab(`${url}?test&nosound`, VIEWPORT);
  try {
    await tab.waitFor(() => window.zebraniumTest?.state === 'ready', null, 60000);
    await tab.press('Enter');
    await tab.waitFor(() => zebraniumTest.firstFrameAt > 0, null, 10000);
    const zip = zipOf([{ name: 'keys.dat', data: fs.readFileSync(path.join(SITE, 'data', 'keys.dat')) }]);
    await tab.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], 'keys.zip'));
      document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, zip.toString('base64'));
    await tab.waitFor(() => zebraniumTest.runs === 2 && zebraniumTest.firstFrameAt > 0, null, 20000);
    assert.deepEqual(await tab.evaluate(() => zebraniumTest.version), ['keys.dat']);
    assert.deepEqual(await tab.errors(), []);
  } finally {
    await tab.close();
  }
}

async function offline(browser, site) {
  const server = await serve(site);
  const tab = await browser.tab(`${server.url}?test&nosound`, VIEWPORT);
  try {
    await tab.waitFor(() => window.zebraniumTest?.state === 'ready', null, 60000);
    await tab.waitFor(() => navigator.serviceWorker.controller !== null, null, 30000);
    server.child.kill();
    await sleep(200);
    await tab.goto(`${server.url}?test&nosound`);
    await tab.waitFor(() => window.zebraniumTest?.state === 'ready', null, 60000);
    await tab.press('Enter');
    await tab.waitFor(() => zebraniumTest.firstFrameAt > 0, null, 10000);
    await tab.waitFor(() => document.getElementById('screen-text').textContent.includes('Select sound device'), null, 10000);
    assert.deepEqual(await tab.errors(), []);
  } finally {
    await tab.close();
    server.child.kill();
  }
}

// Each engine on its own, all at once.
test('the page in every engine', { concurrency: true }, async (t) => {
  const server = await serve(SITE);
  try {
    await Promise.all(ENGINES.map((engine) => t.test(engine.name, async (e) => {
      const browser = await engine.open();
      try {
        await e.test('the whole show by the keys, every wait as the native run and at its pace',
          () => wholeShow(engine.name, browser, server.url));
        await e.test('the dialog by taps on the on-screen keys', () => phoneTaps(browser, server.url));
        await e.test('a version dropped on the page plays', () => versionDropped(browser, server.url));
        await e.test('a second visit plays with the server gone', () => offline(browser, SITE));
      } finally {
        await browser.close();
      }
    })));
  } finally {
    server.child.kill();
  }
});
