// SPDX-License-Identifier: GPL-2.0-or-later
// The page for every viewer: a phone gets through the setup dialog with taps
// on the on-screen keys, the "?" panel lists every key, the buttons and the
// slider under the picture drive the same states and texts as the viewer's
// keys, and "Play again" starts the program afresh in the page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { KnownDevices } = require('puppeteer-core');
const { DATA, SITE, SB16_KEYS, runRunner } = require('./support');
const { launchBrowser, openPage, closePage, press, state, textRows, canvasMatchesScreen, pageTrace,
  untimed, sleep } = require('./page-support');

let chromium;
// The status at a run's start: nothing, or for a moment the part that begins.
const STARTING = /^(|Start-up)$/;
test.before(async () => { chromium = await launchBrowser(); });
test.after(async () => { if (chromium) await chromium.close(); });

// The native runner's whole run through the Sound Blaster 16.
let nativeRun = null;
function nativeTrace() {
  if (!nativeRun) {
    const run = runRunner('native', ['--data', DATA, '--keys', SB16_KEYS, '--trace', '@trace']);
    assert.equal(run.status, 0, run.stderr);
    nativeRun = untimed(run.trace);
  }
  return nativeRun;
}

const shown = (page, selector) => page.$eval(selector, (e) => !e.hidden && e.getClientRects().length > 0);
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);

// Every visible control's box, and whether it lies inside the viewport and
// off the picture.
const layout = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const frame = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const at = Module._webLayout(canvas.width, canvas.height) >> 2;
  const [x, y, w, h] = Module.HEAP32.subarray(at, at + 4);
  const picture = { left: frame.left + x / ratio, top: frame.top + y / ratio,
    right: frame.left + (x + w) / ratio, bottom: frame.top + (y + h) / ratio };
  const boxes = [...document.querySelectorAll('#controls > *, #pad button, #help-open')]
    .filter((e) => !e.hidden && e.getClientRects().length > 0 && getComputedStyle(e).display !== 'none')
    .map((e) => {
      const r = e.getBoundingClientRect();
      const inside = r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
      const overPicture = r.left < picture.right && r.right > picture.left && r.top < picture.bottom &&
        r.bottom > picture.top;
      return { id: e.id || e.dataset.code || e.tagName, inside, overPicture, height: r.height, width: r.width };
    });
  return { picture, boxes, width: innerWidth, height: innerHeight };
});

// The text screen, characters and colours.
const screenCells = (page) => page.evaluate(() => {
  const at = Module._webTextMemory();
  return Array.from(Module.HEAPU8.subarray(at, at + 4000)).join(',');
});

async function tap(page, selector, pauseMs = 300) {
  await page.tap(selector);
  await sleep(pauseMs);
}

test('an emulated phone gets from the cover through the dialog into the ripple by taps only', async () => {
  const expected = nativeTrace();
  const rippleFirst = expected.findIndex((l) => l.startsWith('delay 1 ')) + 1;
  const opened = await openPage(chromium.browser, SITE, '?test', KnownDevices['iPhone 13']);
  const { page } = opened;
  try {
    assert.equal(await text(page, '#message'), 'Tap to start');
    assert.equal(await shown(page, '#pad'), false, 'no keys before the dialog');
    await tap(page, '#cover');
    await page.waitForFunction(() => zebraniumTest.keysWanted && zebraniumTest.firstFrameAt > 0,
      { timeout: 10000 });
    // On a touch screen the dialog's keys come by themselves.
    assert.equal(await shown(page, '#pad'), true);
    const labels = await page.$$eval('#pad button', (b) => b.map((e) => [e.getAttribute('aria-label'), e.dataset.code]));
    assert.deepEqual(labels, [['Up', 'ArrowUp'], ['Down', 'ArrowDown'], ['Page Up', 'PageUp'],
      ['Page Down', 'PageDown'], ['Enter', 'Enter'], ['Escape', 'Escape']]);
    assert.ok((await textRows(page)).some((r) => r.includes('Select sound device')));
    const portrait = await layout(page);
    for (const box of portrait.boxes) {
      assert.ok(box.inside && !box.overPicture, `portrait: ${JSON.stringify(box)}`);
      assert.ok(box.height >= 36, `portrait: ${box.id} is big enough for a finger (${box.height})`);
    }
    assert.ok(portrait.picture.right - portrait.picture.left >= 0.95 * portrait.width, JSON.stringify(portrait));
    // The "?" panel fits the phone's width: nothing in it is cut off at the side.
    await tap(page, '#help-open');
    const panel = await page.$eval('#help', (e) => {
      const r = e.getBoundingClientRect();
      return { open: e.open, left: r.left, right: r.right, width: innerWidth,
        overflow: e.scrollWidth - e.clientWidth };
    });
    assert.ok(panel.open && panel.left >= 0 && panel.right <= panel.width && panel.overflow <= 0,
      JSON.stringify(panel));
    await tap(page, '#help-close');
    // The found Sound Blaster 16: Enter six times. Down and Up first, which
    // come back to it: the highlight follows the taps as it follows the keys.
    const before = await screenCells(page);
    await tap(page, '#pad [data-code=ArrowDown]');
    assert.notEqual(await screenCells(page), before, 'Down moves the highlight');
    await tap(page, '#pad [data-code=ArrowUp]');
    assert.equal(await screenCells(page), before, 'Up brings it back');
    for (let i = 0; i < 6; ++i) await tap(page, '#pad [data-code=Enter]');
    // The keys go once the text screen no longer waits for them.
    await page.waitForFunction(() => !zebraniumTest.keysWanted && document.getElementById('pad').hidden,
      { timeout: 20000, polling: 100 });
    await page.waitForFunction((n) => Module._webWaits() >= n, { timeout: 120000, polling: 100 }, rippleFirst + 10);
    const trace = await pageTrace(page);
    for (let i = 0; i < rippleFirst + 10; ++i) assert.equal(trace[i], expected[i], `wait ${i + 1}`);
    // The ripple changes every frame: paused (a tap too), the canvas catches up.
    await tap(page, '#pause');
    await page.waitForFunction(() => Module._webChanged() === 0, { timeout: 5000 });
    const picture = await canvasMatchesScreen(page);
    assert.ok(picture.share === 1 && picture.lit > 0, JSON.stringify(picture));
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('an emulated phone on its side: keys and controls beside the picture, "No sound" by taps', async () => {
  const opened = await openPage(chromium.browser, SITE, '?test', KnownDevices['iPhone 13 landscape']);
  const { page } = opened;
  try {
    await tap(page, '#cover');
    await page.waitForFunction(() => zebraniumTest.keysWanted, { timeout: 10000 });
    const side = await layout(page);
    // The least-used controls wait behind "More" here.
    assert.ok(side.boxes.length >= 10, JSON.stringify(side.boxes));
    assert.ok(side.boxes.some((b) => b.id === 'more-toggle'), JSON.stringify(side.boxes));
    for (const box of side.boxes) assert.ok(box.inside && !box.overPicture, `landscape: ${JSON.stringify(box)}`);
    // The picture fills the height it is given.
    assert.ok(side.picture.bottom - side.picture.top >= 0.95 * side.height, JSON.stringify(side));
    await tap(page, '#pad [data-code=PageDown]');
    await tap(page, '#pad [data-code=Enter]'); // "No sound"
    await page.waitForFunction(() => Module._webVideoMode() === 0x13 && Module._webWaits() > 60,
      { timeout: 30000, polling: 100 });
    assert.equal(await shown(page, '#pad'), false);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('the "?" panel lists every key of the show and of the viewer, and closes without ending the show', async () => {
  const opened = await openPage(chromium.browser, SITE, '?test&nosound');
  const { page } = opened;
  try {
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    // Tab leaves the picture for the page's controls, the keyboard's way to
    // them, both ways.
    const focused = () => page.evaluate(() => document.activeElement.id);
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'pause');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'screen');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focused(), 'help-open');
    assert.ok((await textRows(page)).some((r) => r.includes('Select sound device')));
    await page.keyboard.press('Enter'); // the button's, not the dialog's
    await page.waitForFunction(() => document.getElementById('help').open, { timeout: 5000 });
    const rows = await page.$$eval('#help-keys tr', (trs) => trs.map((tr) =>
      [tr.dataset.group || 'heading', ...[...tr.cells].map((c) => c.textContent)]));
    const listed = await page.evaluate(() => Module.UTF8ToString(Module._webKeyHelp()).trim().split('\n')
      .map((l) => l.split('\t')));
    assert.deepEqual(rows.filter(([g]) => g !== 'heading'), listed, 'the program\'s own list, in its order');
    const keys = (group) => rows.filter(([g]) => g === group).map(([, k]) => k);
    assert.deepEqual(keys('show'), ['Up/Down', 'Page Up/Page Down', 'Enter', 'Escape']);
    // The keys the window's title names, each in the viewer's rows.
    for (const key of ['F7/F8', 'F9', 'F10', 'F12', 'Alt+Enter']) {
      assert.ok(keys('viewer').some((k) => k.includes(key)), `${key} in ${keys('viewer')}`);
    }
    for (const [, k, what] of rows.filter(([g]) => g !== 'heading')) assert.ok(what.length > 8, k);
    // Escape closes the panel; the dialog behind it never sees that Escape.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('help').open, { timeout: 5000 });
    await sleep(300);
    assert.equal((await state(page)).state, 'running');
    assert.ok((await textRows(page)).some((r) => r.includes('Select sound device')));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the picture has the keys again');
    await press(page, ['PageDown', 'Enter']);
    await page.waitForFunction(() => Module._webVideoMode() === 0x13, { timeout: 20000 });
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('the buttons and the slider drive the same states and texts as the viewer\'s keys', async () => {
  const opened = await openPage(chromium.browser, SITE, '?test&nosound');
  const { page } = opened;
  const status = () => text(page, '#status');
  const waits = () => page.evaluate(() => Module._webWaits());
  try {
    // Before the start the show's controls wait for it.
    assert.equal(await page.$eval('#pause', (b) => b.disabled), true);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    // The Keys button shows the dialog's keys where they are not shown by
    // themselves, and hides them again.
    assert.equal(await shown(page, '#pad'), false);
    await page.click('#pad-toggle');
    assert.equal(await shown(page, '#pad'), true);
    await page.click('#pad [data-code=PageDown]');
    await page.click('#pad [data-code=Enter]'); // "No sound", by mouse
    await page.waitForFunction(() => Module._webVideoMode() === 0x13 && Module._webWaits() > 100,
      { timeout: 30000, polling: 50 });
    assert.equal(await shown(page, '#pad'), false);

    // Pause: the button and F9 are one state, with the window's text.
    await page.click('#pause');
    assert.equal(await status(), 'paused (F9 or Pause goes on)');
    assert.equal(await text(page, '#pause'), 'Play');
    const pausedAt = await waits();
    await sleep(700);
    assert.ok((await waits()) - pausedAt <= 1, 'the button pauses the show');
    await page.keyboard.press('F9');
    assert.equal(await status(), '');
    assert.equal(await text(page, '#pause'), 'Pause');

    // The slider and F7/F8 are one volume, in steps of 3 dB.
    await page.$eval('#volume', (e) => { e.value = '-12'; e.dispatchEvent(new Event('input')); });
    assert.equal(await status(), 'volume -12 dB');
    await page.keyboard.press('F8');
    assert.equal(await status(), 'volume -9 dB');
    assert.equal(await page.$eval('#volume', (e) => e.value), '-9');
    assert.equal(await page.$eval('#volume', (e) => e.getAttribute('aria-valuetext')), '-9 dB');
    const level = await page.evaluate(() => zebraniumTest.viewer.gain);
    assert.ok(Math.abs(20 * Math.log10(level / 100) + 9) < 1e-6, `-9 dB is ${level} % of full`);
    await page.click('#mute');
    assert.equal(await status(), 'muted');
    assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'true');
    assert.deepEqual(await page.evaluate(() => [zebraniumTest.viewer.gain, zebraniumTest.viewer.volume]), [0, -9]);
    await page.click('#mute');
    assert.equal(await status(), 'volume -9 dB');
    // M is the same switch as the button.
    await page.keyboard.press('KeyM');
    assert.equal(await status(), 'muted');
    await page.keyboard.press('KeyM');
    assert.equal(await status(), 'volume -9 dB');
    assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'false');
    // The notice passes by itself, as the window's title does.
    await page.waitForFunction(() => document.getElementById('status').textContent === '', { timeout: 4000 });

    // Fast forward while the button is held.
    const box = await (await page.$('#fast')).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const normalFrom = await waits();
    await sleep(1000);
    const normal = (await waits()) - normalFrom;
    await page.mouse.down();
    assert.equal(await page.$eval('#fast', (b) => b.getAttribute('aria-pressed')), 'true');
    const fastFrom = await waits();
    await sleep(1000);
    const fast = (await waits()) - fastFrom;
    await page.mouse.up();
    assert.equal(await page.$eval('#fast', (b) => b.getAttribute('aria-pressed')), 'false');
    assert.ok(fast > 3 * normal, `held: ${fast} waits in a second against ${normal}`);
    const afterFrom = await waits();
    await sleep(1000);
    const after = (await waits()) - afterFrom;
    assert.ok(after < 2 * normal + 5, `let go: ${after} waits in a second`);

    // Screenshot and fullscreen, as F12 and Alt+Enter.
    await page.click('#pause');
    await page.click('#screenshot');
    await page.waitForFunction(() => zebraniumTest.pngsPending === 0 && zebraniumTest.viewer.shots.length === 2,
      { timeout: 5000 });
    assert.equal(await status(), 'screenshot zebranium-001.png');
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'frame', { timeout: 5000 });
    // Fullscreen shows the picture alone, as the window does: Alt+Enter leaves it.
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });

    // From the keyboard: Tab to a button, Enter works it; the machine never
    // sees that Enter. Keys reach the machine as the show's time moves, so
    // Alt's release comes through once the show goes on.
    await page.keyboard.press('F9');
    await page.waitForFunction(() => Module._webKeyboardLatch() === 0xB8, { timeout: 5000 });
    await page.focus('#pause');
    await page.keyboard.press('Enter');
    assert.equal(await text(page, '#pause'), 'Play', 'Enter on the button pauses');
    await page.keyboard.press('Enter');
    assert.equal(await text(page, '#pause'), 'Pause', 'and goes on');
    await sleep(300);
    assert.equal(await page.evaluate(() => Module._webKeyboardLatch()), 0xB8, 'no key reached port 0x60');
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('"Play again" starts the program afresh in the page and plays into the dialog', async () => {
  const expected = nativeTrace();
  const opened = await openPage(chromium.browser, SITE, '?test');
  const { page } = opened;
  try {
    assert.equal(await shown(page, '#again'), false);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    await page.keyboard.press('Escape'); // cancels the dialog: "Failed"
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 10000 });
    assert.equal((await state(page)).status, 255);
    assert.equal((await textRows(page))[0].trimEnd(), 'Failed');
    assert.equal(await shown(page, '#again'), true);
    assert.equal(await shown(page, '#pad'), false);
    const first = await page.evaluateHandle(() => window.Module);

    // Again in the page: a fresh program, from its first wait.
    const cost = [];
    for (let run = 2; run <= 4; ++run) {
      await page.click('#again');
      await page.waitForFunction((n) => zebraniumTest.runs === n && zebraniumTest.firstFrameAt > 0,
        { timeout: 10000 }, run);
      cost.push(await page.evaluate(() => zebraniumTest.firstFrameAt - zebraniumTest.againAt));
      await page.waitForFunction(() => Module._webChanged() === 0, { timeout: 5000 });
      assert.ok((await textRows(page)).some((r) => r.includes('Select sound device')), `run ${run}`);
      assert.equal(await shown(page, '#again'), false);
      assert.equal((await state(page)).waits, 0);
      if (run < 4) {
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 10000 });
      }
    }
    assert.equal(await page.evaluate((old) => old === window.Module, first), false, 'a new program');
    await press(page, ['Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter'], 300);
    const title = expected.findIndex((l) => l.startsWith('delay 20 ')) + 1;
    await page.waitForFunction((n) => Module._webWaits() >= n, { timeout: 60000, polling: 100 }, title + 5);
    const trace = await pageTrace(page);
    for (let i = 0; i < title + 5; ++i) assert.equal(trace[i], expected[i], `wait ${i + 1}`);
    // Paused, the canvas holds the picture as the window draws it.
    await page.keyboard.press('F9');
    await sleep(300);
    const picture = await canvasMatchesScreen(page);
    assert.ok(picture.share === 1 && picture.lit > 0, JSON.stringify(picture));

    // What a reload to the same dialog costs, from the browser's caches.
    const reloads = [];
    for (let i = 0; i < 3; ++i) {
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => zebraniumTest.state === 'ready', { timeout: 60000 });
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
      // From the navigation's start, less the wait for the starting key.
      reloads.push(await page.evaluate(() => Math.round(zebraniumTest.readyAt +
        zebraniumTest.firstFrameAt - zebraniumTest.startedAt)));
    }
    const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    console.log(`measure: "Play again" to the dialog on the canvas ${median(cost).toFixed(0)} ms ` +
      `(${cost.map((c) => c.toFixed(0)).join(', ')}); a reload to the dialog ${median(reloads)} ms ` +
      `(${reloads.join(', ')})`);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('the page remembers the volume, mute and look for the next run and the next visit', async () => {
  const opened = await openPage(chromium.browser, SITE, '?test&nosound');
  const { page } = opened;
  const program = () => page.evaluate(() => [Module._webViewerVolume(), Module._webViewerMuted(),
    document.getElementById('volume').value, document.getElementById('mute').getAttribute('aria-pressed')]);
  try {
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    await page.$eval('#volume', (e) => { e.value = '-12'; e.dispatchEvent(new Event('input')); });
    await page.click('#mute');
    assert.deepEqual(await program(), [-12, 1, '-12', 'true']);
    // A new run in the page.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 10000 });
    await page.click('#again');
    await page.waitForFunction(() => zebraniumTest.runs === 2 && zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    assert.deepEqual(await program(), [-12, 1, '-12', 'true'], 'the next run');
    assert.equal(await page.evaluate(() => zebraniumTest.viewer.gain), 0, 'muted, it plays nothing');
    // Taken quietly: no notice of a volume nobody just changed (the part
    // that begins is said, as in the window).
    assert.match(await text(page, '#status'), STARTING);
    // The next visit.
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => zebraniumTest.state === 'ready', { timeout: 60000 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    assert.deepEqual(await program(), [-12, 1, '-12', 'true'], 'the next visit');
    await page.click('#mute');
    await page.keyboard.press('F8');
    await page.keyboard.press('F11'); // smooth to crt
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => zebraniumTest.state === 'ready', { timeout: 60000 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    assert.deepEqual(await program(), [-9, 0, '-9', 'false'], 'the last choice is the one kept');
    assert.equal(await page.evaluate(() => Module._webViewerLook()), 2, 'the look kept: crt');
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('the end lets go of a held Fast, and a new run says nothing of the old end', async () => {
  const opened = await openPage(chromium.browser, SITE, '?test&nosound');
  const { page } = opened;
  try {
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    await press(page, ['PageDown', 'Enter']); // "No sound"
    await page.waitForFunction(() => Module._webVideoMode() === 0x13 && Module._webWaits() > 60,
      { timeout: 30000, polling: 50 });
    // Fast held with the mouse while Escape ends the show.
    const box = await (await page.$('#fast')).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    assert.equal(await page.$eval('#fast', (b) => b.getAttribute('aria-pressed')), 'true');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 10000 });
    assert.equal(await page.$eval('#fast', (b) => b.getAttribute('aria-pressed')), 'false', 'let go with the end');
    await page.mouse.up();
    assert.equal(await text(page, '#status'), 'The show has ended.');
    await page.click('#again');
    await page.waitForFunction(() => zebraniumTest.runs === 2 && zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    // The start-up screen may come before the dialog.
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('Select sound device'),
      { timeout: 10000 });
    assert.ok((await textRows(page)).some((r) => r.includes('Select sound device')));
    assert.match(await text(page, '#status'), STARTING, 'the new dialog is no ended show');
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

// Each screen, and whether a finger works it.
const SCREENS = [
  ['a small phone on its side', 568, 320, true],
  ['a phone on its side', 640, 360, true],
  ['a phone upright', 390, 844, true],
  ['a tablet upright', 768, 1024, true],
  ['the tests\' desktop', 800, 686, false],
  ['a laptop', 1280, 800, false],
];

test('every control fits inside the screen and off the picture, big enough for a finger where one works it', async () => {
  const opened = await openPage(chromium.browser, SITE, '?test&nosound');
  const { page } = opened;
  try {
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    const check = async (what, touch) => {
      const seen = await layout(page);
      for (const box of seen.boxes) {
        assert.ok(box.inside && !box.overPicture, `${what}: ${JSON.stringify(box)}`);
        if (touch) assert.ok(box.height >= 36 && box.width >= 36, `${what}: ${JSON.stringify(box)}`);
      }
      return seen;
    };
    for (const [what, width, height, touch] of SCREENS) {
      await page.emulate({ viewport: { width, height, isMobile: touch, hasTouch: touch, deviceScaleFactor: 1 },
        userAgent: await page.browser().userAgent() });
      await sleep(300);
      const seen = await check(what, touch);
      const ids = seen.boxes.map((b) => b.id);
      assert.ok(ids.includes('pause') && ids.includes('volume-box'), `${what}: ${ids}`);
      // Where "More" stands, what it holds comes up beside the rest once it
      // is open, every control still inside the screen.
      if (ids.includes('more-toggle')) {
        await page.click('#more-toggle');
        await sleep(200);
        const open = await check(`${what}, More open`, touch);
        const inMore = open.boxes.map((b) => b.id);
        for (const id of ['screenshot', 'fullscreen', 'pad-toggle', 'version-open']) {
          assert.ok(inMore.includes(id), `${what}, More open: ${inMore}`);
        }
        assert.equal(await page.evaluate(() => document.documentElement.scrollHeight <= innerHeight), true,
          `${what}, More open: no scrolling needed`);
        await page.click('#more-toggle');
      } else {
        assert.ok(ids.includes('screenshot') && ids.includes('version-open'), `${what}: ${ids}`);
      }
    }
    // The status line wraps a long reason whole rather than cutting it.
    await page.emulate({ viewport: { width: 800, height: 686 }, userAgent: await page.browser().userAgent() });
    const reason = `notes.zip: ${'a reason of many words '.repeat(8)}`;
    const wrapped = await page.evaluate((long) => {
      const status = document.getElementById('status');
      status.textContent = long;
      return { all: status.scrollWidth <= status.clientWidth, lines: Math.round(status.clientHeight / 22) };
    }, reason);
    assert.ok(wrapped.all && wrapped.lines >= 2, JSON.stringify(wrapped));
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('the text screen is read out: its lines in a live region, the highlighted line of the dialog as it moves', async () => {
  const opened = await openPage(chromium.browser, SITE, '?test&nosound');
  const { page } = opened;
  const heard = () => page.evaluate(() => [document.getElementById('screen-text').textContent.split('\n'),
    document.getElementById('screen-choice').textContent]);
  try {
    assert.match(await page.$eval('noscript', (e) => e.textContent), /needs JavaScript/);
    assert.deepEqual(await page.evaluate(() => ['screen-text', 'screen-choice'].map((id) =>
      document.getElementById(id).getAttribute('aria-live'))), ['polite', 'assertive']);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0 &&
      document.getElementById('screen-choice').textContent !== '', { timeout: 10000 });
    // The dialog's lines, boxes and shades left out, the key line's arrows read as arrows.
    const [lines, highlighted] = await heard();
    assert.deepEqual(lines, ['Sound Setup', 'Select sound device', 'Autodetect best device', 'AMD InterWave',
      'Gravis UltraSound', 'Sound Blaster 1.0 or clone', 'Sound Blaster 1.5', 'Sound Blaster 2.0', 'Sound Blaster Pro',
      'Sound Blaster 16', 'Internal Speaker', 'No sound', '↑↓ Move PgUp/PgDn First/Last Enter Choose Esc Cancel']);
    // Each line is one of the text screen's rows, as the program wrote it.
    const rows = (await textRows(page)).map((r) => r.replace(/[^\x20-\x7e]/g, ' ').replace(/\s+/g, ' ').trim());
    for (const line of lines.slice(0, -1)) assert.ok(rows.includes(line), line);
    assert.equal(highlighted, 'No sound', 'with no sound output found, "No sound" is chosen');
    for (const [key, then] of [['ArrowUp', 'Internal Speaker'], ['ArrowUp', 'Sound Blaster 16'], ['PageDown', 'No sound'],
      ['PageUp', 'Autodetect best device']]) {
      await page.keyboard.press(key);
      await page.waitForFunction((want) => document.getElementById('screen-choice').textContent === want,
        { timeout: 5000 }, then);
    }
    // A failure is read out too; the pictures are not text.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 10000 });
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.startsWith('Failed'),
      { timeout: 5000 });
    assert.equal((await heard())[1], '');
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('a media page: the media controls of the system pause and play the show, the screen kept awake while it plays', async () => {
  const opened = await openPage(chromium.browser, SITE, '?test&nosound');
  const { page } = opened;
  const media = () => page.evaluate(() => [zebraniumTest.mediaState, zebraniumTest.awake]);
  try {
    const cdp = await chromium.browser.target().createCDPSession();
    await cdp.send('Browser.grantPermissions', { origin: new URL(page.url()).origin, permissions: ['wakeLockScreen'] });
    assert.equal(await page.evaluate(() => navigator.mediaSession.metadata?.title), 'ZeBRaNiUM');
    assert.deepEqual(await media(), ['none', false]);
    await page.keyboard.press('Enter');
    await press(page, ['PageDown', 'Enter']); // "No sound"
    await page.waitForFunction(() => zebraniumTest.mediaState === 'playing' && zebraniumTest.awake, { timeout: 10000 });
    assert.equal(await page.evaluate(() => navigator.mediaSession.playbackState), 'playing');
    // The lock screen's and the media keys' pause and play, as Chromium
    // hands them to the page.
    await page.evaluate(() => window.zebraniumMediaActions.pause());
    assert.equal(await text(page, '#status'), 'paused (F9 or Pause goes on)');
    await page.waitForFunction(() => !zebraniumTest.awake, { timeout: 5000 });
    assert.deepEqual(await media(), ['paused', false]);
    await page.evaluate(() => window.zebraniumMediaActions.pause()); // already paused: nothing
    assert.equal(await text(page, '#pause'), 'Play');
    await page.evaluate(() => window.zebraniumMediaActions.play());
    await page.waitForFunction(() => zebraniumTest.mediaState === 'playing' && zebraniumTest.awake, { timeout: 5000 });
    assert.equal(await text(page, '#pause'), 'Pause');
    await page.evaluate(() => window.dispatchEvent(new Event('pagehide'))); // leaving ends it
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 10000 });
    assert.deepEqual(await media(), ['none', false]);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('fullscreen lays the controls over the picture, fading when left alone; without it the picture fills the page', async () => {
  const where = (page) => page.evaluate(() => {
    const controls = document.getElementById('controls');
    const deck = document.getElementById('deck');
    const frame = document.getElementById('frame').getBoundingClientRect();
    return { over: controls.closest('#frame') !== null, faded: deck.classList.contains('faded'),
      frame: [frame.left, frame.top, frame.width, frame.height], viewport: [0, 0, innerWidth, innerHeight] };
  });
  const desktop = await openPage(chromium.browser, SITE, '?test&nosound');
  try {
    const { page } = desktop;
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    await page.click('#fullscreen');
    // The controls move once the browser tells the change, after it has made it.
    await page.waitForFunction(() => document.fullscreenElement?.id === 'frame' &&
      document.getElementById('deck').closest('#frame') !== null, { timeout: 5000 });
    assert.deepEqual(await where(page).then((w) => [w.over, w.faded]), [true, false]);
    await page.waitForFunction(() => document.getElementById('deck').classList.contains('faded'), { timeout: 6000 });
    await page.mouse.move(100, 100);
    await page.mouse.move(120, 110);
    assert.equal((await where(page)).faded, false, 'a move brings them back');
    await page.click('#fullscreen'); // over the picture, as under it
    await page.waitForFunction(() => document.fullscreenElement === null &&
      document.getElementById('deck').closest('#frame') === null, { timeout: 5000 });
    assert.deepEqual(await where(page).then((w) => [w.over, w.faded]), [false, false]);
    assert.deepEqual(desktop.errors, []);
  } finally {
    await closePage(desktop);
  }
  // An iPhone's browser: no fullscreen for an element.
  const opened = await openPage(chromium.browser, SITE, '?test&nosound', KnownDevices['iPhone 13'], (page) =>
    page.evaluateOnNewDocument(() => {
      delete Element.prototype.requestFullscreen;
      delete Element.prototype.webkitRequestFullscreen;
    }));
  try {
    const { page } = opened;
    await tap(page, '#cover');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    await tap(page, '#fullscreen');
    const filled = await where(page);
    assert.ok(filled.over, JSON.stringify(filled));
    assert.deepEqual(filled.frame, filled.viewport, 'the picture fills the viewport');
    const picture = await canvasMatchesScreen(page);
    assert.ok(picture.share === 1 && Math.abs(picture.ratio - 4 / 3) < 0.01, JSON.stringify(picture));
    await tap(page, '#fullscreen');
    const back = await where(page);
    assert.ok(!back.over && back.frame[3] < back.viewport[3], JSON.stringify(back));
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('a one-line notice when sound cannot start', async () => {
  const expected = nativeTrace();
  const rippleFirst = expected.findIndex((l) => l.startsWith('delay 1 ')) + 1;
  const NOTICE = 'No sound: the browser gives this page no sound output';
  // A browser without Web Audio: said as the program looks for its sound.
  const without = await openPage(chromium.browser, SITE, '?test', null, (page) =>
    page.evaluateOnNewDocument(() => { window.AudioContext = undefined; window.webkitAudioContext = undefined; }));
  try {
    await without.page.keyboard.press('Enter');
    await without.page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    // Under the picture once the part's name over it has passed.
    await without.page.waitForFunction((want) => document.getElementById('status').textContent === want,
      { timeout: 5000 }, NOTICE);
    assert.deepEqual(without.errors, []);
  } finally {
    await closePage(without);
  }
  // A sound context that never begins to play (no sound device): said once
  // the music should have been heard.
  const silent = await openPage(chromium.browser, SITE, '?test', null, (page) =>
    page.evaluateOnNewDocument(() => { AudioContext.prototype.resume = () => new Promise(() => {}); }));
  const { page } = silent;
  try {
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    assert.match(await text(page, '#status'), STARTING);
    await press(page, ['Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter'], 300);
    // The titles held fast, to the ripple and its music.
    await page.keyboard.down('F10');
    await page.waitForFunction((n) => Module._webWaits() >= n, { timeout: 60000, polling: 50 }, rippleFirst - 10);
    await page.keyboard.up('F10');
    await page.waitForFunction((n) => Module._webWaits() >= n, { timeout: 30000, polling: 50 }, rippleFirst + 5);
    await page.waitForFunction((want) => document.getElementById('status').textContent === want,
      { timeout: 10000 }, NOTICE);
    assert.deepEqual(silent.errors, []);
  } finally {
    await closePage(silent);
  }
});
