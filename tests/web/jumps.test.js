// SPDX-License-Identifier: GPL-2.0-or-later
// Jumps in the page, in headless Chromium: the timeline's parts from the
// survey, a jump on and a jump back whose traces from the jump on are the
// native runner's for the keys the page kept (and downloads), a #t= link
// that starts at its moment, ?loop's second round, a jump in the dialog
// refused, pause, volume and F10 across jumps, and what each jump to a
// part's start takes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { DATA, SITE, tempFolder, runRunner } = require('./support');
const { launchBrowser, openPage: open, closePage, press, pageTrace, sleep } = require('./page-support');

let chromium;

test.before(async () => {
  chromium = await launchBrowser();
});

test.after(async () => {
  if (chromium) await chromium.close();
});

const openPage = (query) => open(chromium.browser, SITE, query);

const PARTS = ['Start-up', 'Title pictures', 'Sprite sequence', 'Fly-through', 'Closing picture', 'Credits'];

const where = (page) => page.evaluate(() => ({
  part: Module._webPart(), ms: Module._webShowMs(), live: Module._webLive() === 1,
  runs: zebraniumTest.runs, jumpMs: zebraniumTest.jumpMs, status: document.getElementById('status').textContent,
}));

// Until the program plays part live, ms into it at least.
async function until(page, part, ms = 0) {
  await page.waitForFunction((p, m) => Module._webLive() === 1 && Module._webPart() === p &&
    Module._webShowMs() >= Module._webPartStartMs(p) + m, { timeout: 30000 }, part, ms);
}

// The runner's trace for the keys the page kept: its lines with their times
// after the sound setup (the first wait's).
function runnerFor(keys) {
  const dir = tempFolder('zebranium-jumps-');
  const file = path.join(dir, 'keys');
  fs.writeFileSync(file, keys);
  const run = runRunner('native', ['--data', DATA, '--keys', `@${file}`, '--trace', '@trace']);
  fs.rmSync(dir, { recursive: true, force: true });
  assert.equal(run.status, 0, run.stderr);
  const lines = run.trace.trim().split('\n').map((l) => {
    const space = l.indexOf(' ');
    return { ms: Number(l.slice(0, space)), line: l.slice(space + 1) };
  });
  const setup = lines[0].ms;
  return lines.map(({ ms, line }) => ({ ms: ms - setup, line }));
}

// The page's lines are the runner's from its first line at or after fromMs
// (the runner's times are whole ms: one line either side of it is taken).
function sameFrom(pageLines, runner, fromMs, what) {
  let at = runner.findIndex((l) => l.ms >= Math.floor(fromMs) - 1);
  assert.ok(at >= 0, `${what}: the runner has no line from ${fromMs} ms`);
  if (runner[at].line !== pageLines[0] && runner[at + 1]?.line === pageLines[0]) ++at;
  assert.ok(pageLines.length > 0, `${what}: no line`);
  for (let i = 0; i < pageLines.length; ++i) {
    assert.equal(pageLines[i], runner[at + i]?.line, `${what}: line ${i} from ${fromMs} ms`);
  }
}

// What the "Keys file" control downloads, as the browser saved it.
async function savedKeys(page) {
  const dir = tempFolder('zebranium-keys-file-');
  try {
    const cdp = await chromium.browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
    await page.click('#keys-save');
    const file = path.join(dir, 'zebranium.keys');
    for (let waited = 0; !fs.existsSync(file); waited += 50) {
      assert.ok(waited < 10000, 'no keys file was downloaded');
      await sleep(50);
    }
    return fs.readFileSync(file, 'utf8');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('the timeline names the six parts, the survey having played the show to its end', async () => {
  const opened = await openPage('?test');
  const { page } = opened;
  try {
    await page.waitForFunction(() => zebraniumTest.timeline.endMs > 0, { timeout: 60000 });
    const { parts, endMs } = await page.evaluate(() => zebraniumTest.timeline);
    assert.deepEqual(parts.map((p) => p.name), PARTS);
    assert.equal(parts[0].ms, 0);
    for (let k = 1; k < parts.length; ++k) assert.ok(parts[k].ms > parts[k - 1].ms, JSON.stringify(parts));
    assert.ok(endMs >= parts[5].ms && endMs > 100000, `${endMs}`);
    const names = await page.$$eval('#timeline-parts button', (b) => b.map((e) => e.textContent));
    assert.deepEqual(names, PARTS);
    assert.equal(await page.$eval('#timeline', (e) => e.hidden), false);
    // In the dialog nothing is recorded yet: a jump is refused, and said.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.keysWanted, { timeout: 10000 });
    await press(page, ['F5']);
    assert.match((await where(page)).status, /no jump during the sound setup/);
    await press(page, ['PageDown', 'Enter']);
    await until(page, 1, 300);
    // The line fills as the show goes, the part playing marked (looked at
    // a few times a second).
    await page.waitForFunction(() => document.querySelector('#timeline-parts button[aria-current="true"]')
      ?.textContent === 'Title pictures' && parseFloat(document.getElementById('timeline-done').style.width) > 0,
    { timeout: 2000 });
    const filled = await page.$eval('#timeline-done', (e) => parseFloat(e.style.width));
    assert.ok(filled > 0 && filled < 50, `${filled}%`);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test(`a jump on and a jump back give, from each jump on, the runner's lines for the kept keys`, async () => {
  const opened = await openPage('?test');
  const { page } = opened;
  try {
    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.keysWanted, { timeout: 10000 });
    await press(page, ['PageDown', 'Enter']);
    await until(page, 1, 500);
    const beforeOn = await pageTrace(page);
    await press(page, ['F6'], 0);
    await until(page, 2, 800);
    const onMs = (await where(page)).jumpMs;
    const spritesAt = await page.evaluate(() => Module._webPartStartMs(2));
    const firstRun = await pageTrace(page);
    const runs = (await where(page)).runs;
    await press(page, ['F5'], 0);
    await page.waitForFunction((r) => zebraniumTest.runs > r && Module._webLive() === 1, {}, runs);
    await until(page, 2, 600);
    const back = await where(page);
    assert.ok(back.jumpMs > 0, JSON.stringify(back));
    const afterBack = await pageTrace(page);
    const keys = await page.evaluate(() => Module.UTF8ToString(Module._webKeysList()));
    assert.match(keys, /^pgdn@/m);
    assert.match(keys, /^# at .* a jump back to the start of Sprite sequence/m);
    // The "Keys file" control downloads that list as it stands.
    assert.equal(await savedKeys(page), keys);
    const runner = runnerFor(keys);
    // Before the jump on: from the start; after it: from the sprite sequence's start.
    sameFrom(beforeOn, runner, 0, 'before the jump on');
    let jumped = beforeOn.length;
    while (jumped < firstRun.length && firstRun[jumped] === runner[jumped].line) ++jumped;
    sameFrom(firstRun.slice(jumped), runner, spritesAt, 'after the jump on');
    // The fresh program after the jump back: from the sprite sequence's start.
    sameFrom(afterBack, runner, spritesAt, 'after the jump back');
    console.log(`measure: page jump on to Sprite sequence ${Math.round(onMs)} ms, back to its start ` +
      `${Math.round(back.jumpMs)} ms`);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('a #t= link starts the visitor at its moment, after the dialog, once they tap', async () => {
  const opened = await openPage('?test#t=40&sound=none');
  const { page } = opened;
  try {
    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.jumpMs > 0, { timeout: 30000 });
    const at = await where(page);
    assert.ok(at.live && at.part === 3 && at.ms >= 40000 && at.ms < 41000, JSON.stringify(at));
    await sleep(500);
    const lines = await pageTrace(page);
    const keys = await page.evaluate(() => Module.UTF8ToString(Module._webKeysList()));
    assert.match(keys, /^pgdn@/m);
    sameFrom(lines, runnerFor(keys), 40000, 'from the link\'s moment');
    // The page makes such a link of where the show is.
    await page.click('#link-copy');
    const [link] = await page.evaluate(() => zebraniumTest.links);
    const made = new URL(link);
    const moment = new URLSearchParams(made.hash.slice(1));
    assert.ok(Number(moment.get('t')) >= 40, link);
    assert.equal(moment.get('sound'), 'none');
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('?loop plays the show again after the credits, without the dialog', async () => {
  const opened = await openPage('?test&loop#part=credits');
  const { page } = opened;
  try {
    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 30000 });
    assert.equal((await where(page)).part, 5);
    await page.waitForFunction(() => zebraniumTest.runs === 2 && zebraniumTest.state === 'running' &&
      Module._webLive() === 1 && Module._webWaits() > 0, { timeout: 15000 });
    const again = await where(page);
    assert.ok(again.part === 0 && again.ms < 500, JSON.stringify(again));
    assert.equal(await page.evaluate(() => zebraniumTest.keysWanted), false);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('pause, the volume and F10 held carry across a jump on and a jump back', async () => {
  // Where the browser keeps no storage, so that nothing kept brings them back.
  const noStorage = (page) => page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });
  });
  const opened = await open(chromium.browser, SITE, '?test', null, noStorage);
  const { page } = opened;
  const viewer = () => page.evaluate(() => ({
    paused: Module._webViewerPaused() !== 0, volume: Module._webViewerVolume(), gain: Module._webViewerGain(),
  }));
  try {
    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.keysWanted, { timeout: 10000 });
    await press(page, ['PageUp', 'Enter']);
    await until(page, 1, 300);
    await press(page, ['F7', 'F7', 'F9']);
    const quieter = await viewer();
    assert.ok(quieter.paused && quieter.volume < 0, JSON.stringify(quieter));
    // On while paused: there, still paused, as quiet.
    await page.click('#timeline-parts button[data-part="2"]');
    await page.waitForFunction(() => Module._webPart() === 2 && Module._webLive() === 1, { timeout: 30000 });
    assert.deepEqual(await viewer(), quieter);
    await press(page, ['F9']);
    await until(page, 2, 400);
    // Back with F10 held: the fresh program runs fast, as quiet once let go.
    const runs = (await where(page)).runs;
    await page.keyboard.down('F10');
    await press(page, ['F5'], 0);
    await page.waitForFunction((r) => zebraniumTest.runs > r && Module._webLive() === 1 &&
      zebraniumTest.jumpMs > 0, { timeout: 30000 }, runs);
    await sleep(300);
    const fast = await viewer();
    await page.keyboard.up('F10');
    await sleep(300);
    const after = await viewer();
    assert.equal(fast.gain, 0, JSON.stringify(fast));
    assert.deepEqual(after, { ...quieter, paused: false });
    // Back while paused: the fresh program is paused too.
    await press(page, ['F9']);
    const again = (await where(page)).runs;
    await press(page, ['F5'], 0);
    await page.waitForFunction((r) => zebraniumTest.runs > r && Module._webLive() === 1 &&
      zebraniumTest.jumpMs > 0, { timeout: 30000 }, again);
    assert.deepEqual(await viewer(), quieter);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

for (const [sound, keys] of [['Autodetect', ['PageUp', 'Enter']], ['No sound', ['PageDown', 'Enter']]]) {
test(`what a jump to each part's start takes in the page (${sound})`, async () => {
  const opened = await openPage('?test');
  const { page } = opened;
  try {
    await page.waitForFunction(() => zebraniumTest.timeline.endMs > 0, { timeout: 60000 });
    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.keysWanted, { timeout: 10000 });
    await press(page, keys);
    await until(page, 0, 100);
    const times = [];
    // On from the start to each part's start, then back to it from within it.
    for (let part = 1; part <= 4; ++part) {
      await page.click(`#timeline-parts button[data-part="0"]`);
      await until(page, 0, 50);
      await page.click(`#timeline-parts button[data-part="${part}"]`);
      await until(page, part, 0);
      const on = (await where(page)).jumpMs;
      await until(page, part, 200);
      const runs = (await where(page)).runs;
      await press(page, ['F5'], 0);
      await page.waitForFunction((r) => zebraniumTest.runs > r && Module._webLive() === 1 &&
        zebraniumTest.jumpMs > 0, { timeout: 30000 }, runs);
      const back = await where(page);
      assert.equal(back.part, part);
      times.push(`${PARTS[part]} on ${Math.round(on)} ms, back ${Math.round(back.jumpMs)} ms`);
    }
    console.log(`measure: page jumps to each part's start (${sound}): ${times.join('; ')}`);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});
}
