// SPDX-License-Identifier: GPL-2.0-or-later
// Versions of one's own in the page: a dropped zip plays its own files over
// the show's (every wait as the native runner's on the same folder), a link
// plays a zip beside the site, loose files chosen play too, and every
// hostile zip is refused with its reason under the picture, nothing played.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { DATA, SITE, SB16_KEYS, NATIVE_RUNNER, tempFolder, runRunner, nearPlaneDataSet } =
  require('./support');
const { launchBrowser, openPage, closePage, press, pageTrace, untimed, sleep, drop } = require('./page-support');
const { zipOf } = require('./zip-writer');

const PACK = path.join(path.dirname(NATIVE_RUNNER), 'zebranium-pack');
const MiB = 1 << 20;

let chromium;
let work; // the near-plane version as a folder and as a zip, and a site beside them
let folder;
let zip;
let site;
test.before(async () => {
  chromium = await launchBrowser();
  work = tempFolder('zebranium-versions-');
  folder = nearPlaneDataSet();
  zip = path.join(work, 'near.zip');
  execFileSync(PACK, [folder, zip], { env: { ...process.env, ZEBRANIUM_DATA: DATA } });
  site = path.join(work, 'site');
  fs.cpSync(SITE, site, { recursive: true });
  fs.copyFileSync(zip, path.join(site, 'near.zip'));
  fs.writeFileSync(path.join(site, 'big.zip'), zipOf([{ name: 'level01.bi2', deflate: false,
    data: Buffer.alloc(17 * MiB, 7) }]));
});
test.after(async () => {
  if (chromium) await chromium.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

const refusal = (page) => page.evaluate(() => [zebraniumTest.versionRefused,
  document.getElementById('status').textContent, zebraniumTest.state]);

async function waitForRefusal(page) {
  await page.waitForFunction(() => zebraniumTest.versionRefused, { timeout: 20000 });
  const [refused, status, state] = await refusal(page);
  assert.equal(status, refused, 'the reason is under the picture');
  assert.equal(state, 'ready', 'nothing was played');
  await page.evaluate(() => { zebraniumTest.versionRefused = null; });
  return refused;
}

test('a dropped zip plays its own scene: every wait as the native runner\'s on the same folder', async () => {
  const native = runRunner('native', ['--data', folder, '--keys', SB16_KEYS, '--trace', '@trace']);
  assert.equal(native.status, 0, native.stderr);
  const expected = untimed(native.trace);
  // Its own scene: the flight's frames are not the show's.
  const own = untimed(runRunner('native', ['--data', DATA, '--keys', SB16_KEYS, '--trace', '@trace']).trace);
  const sceneOf = (lines) => lines.filter((l) => l.startsWith('delay 60 ')).join('\n');
  assert.notEqual(sceneOf(expected), sceneOf(own));

  const opened = await openPage(chromium.browser, site);
  const { page } = opened;
  try {
    await drop(page, [['near.zip', fs.readFileSync(zip)]]);
    await page.waitForFunction(() => zebraniumTest.version, { timeout: 20000 });
    assert.deepEqual(await page.evaluate(() => zebraniumTest.version), ['level01.bi2']);
    // The drop, made by the test, counts as the user's touch: it starts.
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    await press(page, ['Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter'], 300);
    // Fast forward held for the rest: the waits are the same, sooner.
    await page.keyboard.down('F10');
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 240000, polling: 200 });
    await page.keyboard.up('F10');
    assert.equal(await page.evaluate(() => zebraniumTest.status), 0);
    const trace = await pageTrace(page);
    assert.equal(trace.length, expected.length, 'as many waits as the native run');
    for (let i = 0; i < expected.length; ++i) assert.equal(trace[i], expected[i], `wait ${i + 1}`);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('a link plays the zip beside the site, and loose files chosen play over the show\'s', async () => {
  const opened = await openPage(chromium.browser, site, '?test&version=near.zip');
  const { page } = opened;
  try {
    await page.waitForFunction(() => zebraniumTest.version, { timeout: 20000 });
    assert.deepEqual(await page.evaluate(() => zebraniumTest.version), ['level01.bi2']);
    // Without the user's touch it would wait on the cover for the starting
    // key; the test's own calls count as touches.
    if ((await page.evaluate(() => zebraniumTest.state)) === 'ready') {
      assert.match(await page.$eval('#status', (e) => e.textContent), /^near\.zip: its own level01\.bi2/);
      await page.keyboard.press('Space');
    }
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0 && zebraniumTest.state === 'running',
      { timeout: 10000 });
    // Chosen with the button while it runs: the program starts afresh with them.
    const runs = await page.evaluate(() => zebraniumTest.runs);
    const chooser = await page.$('#version-files');
    await chooser.uploadFile(path.join(folder, 'level01.bi2'), path.join(folder, 'keys.dat'));
    await page.waitForFunction((n) => zebraniumTest.runs > n && zebraniumTest.firstFrameAt > 0,
      { timeout: 20000 }, runs);
    assert.deepEqual((await page.evaluate(() => zebraniumTest.version)).sort(), ['keys.dat', 'level01.bi2']);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

// Each hostile zip and its reason, the zip's name first.
const HOSTILE = [
  ['not a zip', 'notes.zip', Buffer.from('These are not the files you are looking for.\n'.repeat(40)),
    /^notes\.zip: not a zip file/],
  ['too big', 'huge.zip', 17 * MiB, /^huge\.zip: too big \(17825792 bytes\); a version zip may be at most 16 MiB/],
  ['a path leaving its folder', 'escape.zip', zipOf([{ name: '../level01.bi2', data: Buffer.alloc(100) }]),
    /^escape\.zip: entry '\.\.\/level01\.bi2' leaves its folder/],
  ['an absolute path', 'root.zip', zipOf([{ name: '/level01.bi2', data: Buffer.alloc(100) }]),
    /^root\.zip: entry '\/level01\.bi2' is an absolute path/],
  ['a file past the limit, said', 'large.zip', zipOf([{ name: 'level01.bi2', data: Buffer.alloc(17 * MiB) }]),
    /^large\.zip: entry 'level01\.bi2' expands to 17825792 bytes; a file of a version may be at most 16 MiB/],
  ['a file expanding past what it says', 'bomb.zip',
    zipOf([{ name: 'level01.bi2', data: Buffer.alloc(8 * MiB), size: 1000 }]),
    /^bomb\.zip: entry 'level01\.bi2' expands past the 1000 bytes it declares; refused as a zip bomb/],
  ['a symbolic link', 'link.zip', zipOf([{ name: 'level01.bi2', data: Buffer.from('/etc/passwd'), deflate: false,
    mode: 0o120777 }]), /^link\.zip: entry 'level01\.bi2' is a symbolic link/],
  ['none of the show\'s files', 'other.zip', zipOf([{ name: 'readme.txt', data: Buffer.from('hello') }]),
    /^other\.zip: entry 'readme\.txt' is none of the show's files/],
];

test('every hostile zip is refused with its reason under the picture', async () => {
  const opened = await openPage(chromium.browser, site);
  const { page } = opened;
  try {
    for (const [what, name, data, reason] of HOSTILE) {
      await drop(page, [[name, data]]);
      assert.match(await waitForRefusal(page), reason, what);
    }
    // Shared as links: one too big to fetch whole, one not beside the site,
    // one whose name would leave it.
    for (const [query, reason] of [
      ['big.zip', /^big\.zip: too big; a version zip may be at most 16 MiB/],
      ['gone.zip', /^gone\.zip: not found beside the page \(404\)/],
      ['..%2Fsecret.zip', /^\.\.\/secret\.zip: a version is named NAME\.zip and stands beside the page/],
    ]) {
      await page.goto(`${opened.server.url}?test&version=${query}`, { waitUntil: 'load' });
      await page.waitForFunction(() => window.zebraniumTest && zebraniumTest.state === 'ready', { timeout: 60000 });
      assert.match(await waitForRefusal(page), reason, query);
    }
    // Still the show's own, after all that.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    assert.equal(await page.evaluate(() => zebraniumTest.version), null);
    await sleep(200);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});
