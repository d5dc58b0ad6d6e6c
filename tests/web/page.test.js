// SPDX-License-Identifier: GPL-2.0-or-later
// The page in a real browser: headless Chromium loads it from the local
// server, the keys go through the setup dialog, and what the page shows and
// plays is held to the native headless runner's run of the same choices.
//   ZEBRANIUM_WEB_SHOTS  a folder for screenshots of the page at five moments
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { DATA, SITE, SB16_KEYS, tempFolder, runRunner } = require('./support');

const shots = process.env.ZEBRANIUM_WEB_SHOTS || '';
const { launchBrowser, openPage: open, closePage, press, state, textRows, canvasMatchesScreen, sleep } =
  require('./page-support');

let chromium;

test.before(async () => {
  chromium = await launchBrowser();
  if (shots) fs.mkdirSync(shots, { recursive: true });
});

test.after(async () => {
  if (chromium) await chromium.close();
});

const openPage = (site, query) => open(chromium.browser, site, query);

async function shot(page, name) {
  if (shots) await page.screenshot({ path: path.join(shots, name) });
}

// A PNG of 8-bit samples with no interlace and filter 0 on every row (what
// the page writes): its header, palette and pixels.
function decodePng(bytes) {
  assert.deepEqual(Array.from(bytes.subarray(0, 8)), [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let at = 8;
  const out = { palette: null };
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    assert.equal(bytes.readUInt32BE(at + 8 + length), crc32(bytes.subarray(at + 4, at + 8 + length)), `${type} CRC`);
    if (type === 'IHDR') {
      out.width = body.readUInt32BE(0);
      out.height = body.readUInt32BE(4);
      out.colourType = body[9];
      assert.equal(body[8], 8, 'bit depth');
    } else if (type === 'PLTE') {
      out.palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = out.colourType === 2 ? 3 : 1;
  const rows = zlib.inflateSync(Buffer.concat(data));
  const rowBytes = out.width * channels;
  out.pixels = new Uint8Array(rowBytes * out.height);
  for (let y = 0; y < out.height; ++y) {
    assert.equal(rows[y * (rowBytes + 1)], 0, `filter of row ${y}`);
    out.pixels.set(rows.subarray(y * (rowBytes + 1) + 1, (y + 1) * (rowBytes + 1)), y * rowBytes);
  }
  return out;
}

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}

function fnv1a64(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const b of bytes) hash = BigInt.asUintN(64, (hash ^ BigInt(b)) * 0x100000001b3n);
  return hash.toString(16).padStart(16, '0');
}

test('the whole show in the page waits, draws and plays as the native runner', async () => {
  const native = runRunner('native', ['--data', DATA, '--keys', SB16_KEYS, '--trace', '@trace']);
  assert.equal(native.status, 0, native.stderr);
  const nativeLines = native.trace.trim().split('\n');
  const expected = nativeLines.map((l) => l.slice(l.indexOf(' ') + 1));
  const lineOf = (pattern, nth) => {
    let seen = 0;
    for (let i = 0; i < expected.length; ++i) {
      if (pattern.test(expected[i]) && ++seen === nth) return i + 1;
    }
    throw new Error(`no ${nth}th ${pattern}`);
  };
  // Three moments: the first title picture fully faded in, a frame in the
  // middle of the ripple, a frame of the fly-through.
  const moments = {
    title: lineOf(/^delay 20 /, 1),
    ripple: lineOf(/^delay 1 /, 65),
    scene: lineOf(/^delay 60 /, 300),
  };
  const rippleFirst = lineOf(/^delay 1 /, 1);
  const rippleLast = lineOf(/^sleep 1 /, 1);

  const opened = await openPage(SITE);
  const { page } = opened;
  try {
    console.log(`measure: page load to "click or press a key" ${opened.readyMs} ms`);
    await shot(page, '1-start.png');
    const metricsBefore = await page.metrics();
    const startedAt = Date.now();
    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    const [readyAt, dialogAt] = await page.evaluate(() => [zebraniumTest.readyAt,
      zebraniumTest.firstFrameAt - zebraniumTest.startedAt]);
    console.log(`measure: navigation start to "click or press a key" ${Math.round(readyAt)} ms, ` +
      `the starting key to the dialog on the canvas ${Math.round(dialogAt)} ms`);
    // The program is in its dialog, no wait yet: the moments to keep.
    await page.evaluate((m) => { for (const n of Object.values(m)) Module._webCaptureAt(n); }, moments);

    // The dialog is on the canvas.
    await page.waitForFunction(() => Module._webChanged() === 0, { timeout: 5000 });
    const rows = await textRows(page);
    assert.ok(rows.some((r) => r.includes('Select sound device')), rows.join('\n'));
    const dialog = await canvasMatchesScreen(page);
    assert.ok(dialog.share === 1 && dialog.lit > 1000, JSON.stringify(dialog));
    assert.ok(Math.abs(dialog.ratio - 4 / 3) < 0.01, `the picture is 4:3 (${dialog.ratio})`);
    await shot(page, '2-dialog.png');

    await press(page, ['Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter'], 300);
    const until = async (line) => page.waitForFunction((n) => Module._webWaits() >= n,
      { timeout: 120000, polling: 50 }, line);
    await until(moments.title + 2);
    await shot(page, '3-title.png');
    await until(moments.ripple + 2);
    await shot(page, '4-ripple.png');
    await until(moments.scene + 2);
    await shot(page, '5-scene.png');
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 240000, polling: 200 });
    const showSeconds = (Date.now() - startedAt) / 1000;
    const metricsAfter = await page.metrics();
    await shot(page, '6-credits.png');

    const end = await state(page);
    assert.equal(end.status, 0);
    assert.equal(end.mode, 3, 'the credits are up in text mode');
    assert.ok(end.stdout.includes('               Never fear the penguins...'), end.stdout.join('\n'));
    const credits = await canvasMatchesScreen(page);
    assert.ok(credits.share === 1, `the last screen stays on the canvas: ${JSON.stringify(credits)}`);

    // Every wait, with the screen and the DAC at its start, as the native run.
    const trace = (await page.evaluate(() => Module.UTF8ToString(Module._webTrace()))).trim().split('\n');
    assert.equal(trace.length, expected.length, 'as many waits as the native run');
    for (let i = 0; i < expected.length; ++i) assert.equal(trace[i], expected[i], `wait ${i + 1}`);

    // The three moments, screen and DAC bytes, against the native run's.
    const captured = Buffer.from(await page.evaluate(() => {
      const at = Module._webCaptures();
      const bytes = Module.HEAPU8.subarray(at, at + Module._webCaptureBytes());
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
      return btoa(text);
    }), 'base64');
    const SIZE = 1 + 64000 + 768;
    assert.equal(captured.length, 3 * SIZE);
    Object.entries(moments).sort((a, b) => a[1] - b[1]).forEach(([name, line], k) => {
      const block = captured.subarray(k * SIZE, (k + 1) * SIZE);
      const fields = nativeLines[line - 1].split(' ');
      assert.equal(block[0], 1, `${name}: mode 13h`);
      assert.equal(fnv1a64(block.subarray(1, 64001)), fields[4], `${name}: screen of wait ${line}`);
      assert.equal(fnv1a64(block.subarray(64001)), fields[5], `${name}: DAC of wait ${line}`);
    });

    // Sound: the card's own format (the Sound Blaster 16 found: 44100 Hz
    // stereo), silence before the ripple, the music during it.
    const format = await page.evaluate(() => [Module.zebraniumAudio.rate, Module.zebraniumAudio.channels]);
    assert.deepEqual(format, [44100, 2]);
    const peaks = await page.evaluate(() => zebraniumTest.audioPeaks);
    const before = peaks.filter(([w]) => w > 50 && w < rippleFirst - 5);
    const during = peaks.filter(([w]) => w > rippleFirst + 20 && w < rippleLast - 5);
    assert.ok(before.length > 10 && during.length > 5, `${before.length} and ${during.length} samples`);
    assert.equal(Math.max(...before.map(([, p]) => p)), 0, 'silence before the ripple');
    const loud = during.filter(([, p]) => p > 0.01).length;
    assert.ok(loud >= during.length * 0.8, `sound during the ripple in ${loud} of ${during.length}`);

    // The period pace: from the first title picture to the 300th scene tick
    // the page takes the time the native run's virtual clock gives.
    const reached = (line) => peaks.find(([w]) => w >= line)[2];
    const pageSeconds = (reached(moments.scene) - reached(moments.title)) / 1000;
    const virtualSeconds = (Number(nativeLines[moments.scene - 1].split(' ')[0]) -
      Number(nativeLines[moments.title - 1].split(' ')[0])) / 1000;
    console.log(`measure: title to scene tick 300: page ${pageSeconds.toFixed(2)} s, ` +
      `native virtual ${virtualSeconds.toFixed(2)} s`);
    assert.ok(Math.abs(pageSeconds - virtualSeconds) < 0.03 * virtualSeconds + 0.2,
      `the page keeps the period pace: ${pageSeconds} s for ${virtualSeconds} s`);

    const cpu = metricsAfter.TaskDuration - metricsBefore.TaskDuration;
    const script = metricsAfter.ScriptDuration - metricsBefore.ScriptDuration;
    console.log(`measure: the show took ${showSeconds.toFixed(1)} s; main thread busy ${cpu.toFixed(1)} s ` +
      `(${((100 * cpu) / showSeconds).toFixed(0)} %), of which script ${script.toFixed(1)} s`);
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('Escape ends the show with the farewell on the canvas', async () => {
  const opened = await openPage(SITE);
  const { page } = opened;
  try {
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    // Alt+Enter is the page's: fullscreen on and off, and the dialog never
    // sees the Enter.
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'frame', { timeout: 5000 });
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    assert.ok((await textRows(page)).some((r) => r.includes('Select sound device')));
    await press(page, ['PageDown', 'Enter']); // "No sound"
    await page.waitForFunction(() => Module._webWaits() > 200, { timeout: 30000, polling: 50 });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 10000 });
    await sleep(200);
    const end = await state(page);
    assert.equal(end.status, 0);
    assert.equal(end.mode, 0x13, 'the farewell is written into the graphics mode');
    assert.ok(end.stdout.includes('               Never fear the penguins...'), end.stdout.join('\n'));
    const shown = await canvasMatchesScreen(page);
    assert.ok(shown.share === 1 && shown.lit > 0, JSON.stringify(shown));
    await shot(page, '7-escape.png');
    // The picture follows the page's size, 4:3 inside whatever it is given.
    await page.setViewport({ width: 1000, height: 486 });
    await sleep(300);
    const resized = await canvasMatchesScreen(page);
    assert.ok(resized.share === 1 && Math.abs(resized.ratio - 4 / 3) < 0.01, JSON.stringify(resized));
    const box = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const at = Module._webLayout(canvas.width, canvas.height) >> 2;
      return [canvas.width, canvas.height, ...Module.HEAP32.subarray(at, at + 4)];
    });
    // As wide as the page, the picture the frame's whole height, centred.
    const [width, height, x, y, w, h] = box;
    assert.equal(width, 1000);
    assert.ok(height > 300 && height < 486, `${height}`);
    assert.deepEqual([x, y, w, h], [Math.floor((width - Math.round((height * 4) / 3)) / 2), 0,
      Math.round((height * 4) / 3), height], 'letterboxed, centred');
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('a file the server lacks reaches the program as a missing file', async () => {
  const site = tempFolder('zebranium-site-');
  for (const name of fs.readdirSync(SITE)) {
    if (name !== 'data') fs.symlinkSync(path.join(SITE, name), path.join(site, name));
  }
  fs.mkdirSync(path.join(site, 'data'));
  for (const name of fs.readdirSync(path.join(SITE, 'data'))) {
    if (!name.startsWith('demo.s3m')) fs.copyFileSync(path.join(SITE, 'data', name), path.join(site, 'data', name));
  }
  const opened = await openPage(site);
  const { page } = opened;
  try {
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    await press(page, ['PageDown', 'Enter']);
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 10000 });
    const end = await state(page);
    assert.equal(end.status, 255);
    const rows = await textRows(page);
    assert.equal(rows[0].trimEnd(), 'Failed');
    // The reason, on the host's standard error, under the canvas.
    const reason = await page.$eval('#status', (e) => e.textContent);
    assert.equal(reason, 'demo.s3m: No such file or directory');
    const shown = await canvasMatchesScreen(page);
    assert.ok(shown.share === 1 && shown.lit > 0, JSON.stringify(shown));
  } finally {
    await closePage(opened);
    fs.rmSync(site, { recursive: true, force: true });
  }
});

test('without Web Audio the dialog works and "No sound" plays the show; the viewer keys; leaving ends it', async () => {
  const opened = await openPage(SITE, '?test&nosound');
  const { page } = opened;
  try {
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    await press(page, ['PageDown', 'Enter']);
    // The part that begins said under the picture and over it, as in the window.
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Title pictures' &&
      Module._webPart() === 1, { timeout: 10000, polling: 20 });
    await page.waitForFunction(() => Module._webWaits() > 120, { timeout: 30000, polling: 50 });
    const now = await state(page);
    assert.equal(now.state, 'running');
    assert.equal(now.mode, 0x13);

    // The viewer's keys, as in the window; the program never sees them.
    const waits = () => page.evaluate(() => Module._webWaits());
    const latch = () => page.evaluate(() => Module._webKeyboardLatch());
    const latchBefore = await latch();
    await page.keyboard.press('F9');
    await sleep(200);
    const pausedAt = await waits();
    const framesAt = await page.evaluate(() => zebraniumTest.frames);
    await sleep(1000);
    assert.ok((await waits()) - pausedAt <= 1, 'F9 pauses the show');
    assert.equal(await page.evaluate(() => zebraniumTest.frames), framesAt, 'a still picture is not drawn again');
    await page.keyboard.press('Pause');
    await sleep(1000);
    const normal = (await waits()) - pausedAt;
    assert.ok(normal > 10, `Pause goes on: ${normal} waits in a second`);
    await page.keyboard.down('F10');
    const fastFrom = await waits();
    await sleep(1000);
    const fast = (await waits()) - fastFrom;
    await page.keyboard.up('F10');
    console.log(`measure: waits in a second of the title pictures: ${normal}, with F10 held ${fast}`);
    assert.ok(fast > 3 * normal, `F10 held: ${fast} waits in a second, against ${normal}`);
    await press(page, ['F7', 'F7', 'F7', 'F8'], 50);
    const viewer = await page.evaluate(() => zebraniumTest.viewer);
    assert.equal(viewer.volume, -6);
    // F12 while paused, so that the screen stays as it was shot.
    await page.keyboard.press('F9');
    await sleep(200);
    await page.keyboard.press('F12');
    await page.waitForFunction(() => zebraniumTest.pngsPending === 0 &&
      zebraniumTest.viewer.shots.length === 2, { timeout: 5000 });
    const taken = await page.evaluate(() => zebraniumTest.viewer.shots.map((p) =>
      [p, Array.from(Module.FS.readFile(p))]));
    assert.deepEqual(taken.map(([p]) => p), ['/data/zebranium-001.png', '/data/zebranium-001-shown.png'],
      JSON.stringify([opened.errors, await page.evaluate(() => zebraniumTest.stderr)]));
    for (const [, bytes] of taken) assert.deepEqual(bytes.slice(0, 8), [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const title = await page.$eval('#status', (e) => e.textContent);
    assert.equal(title, 'screenshot zebranium-001.png');
    // The notice over the picture as the window has it (a bar in the bottom
    // left corner), then gone from the canvas too.
    const withNotice = await canvasMatchesScreen(page);
    assert.ok(withNotice.share === 1, JSON.stringify(withNotice));
    const bar = await page.evaluate(async () => {
      const canvas = document.getElementById('screen');
      const at = Module._webLayout(canvas.width, canvas.height) >> 2;
      const [, , w, h] = Module.HEAP32.subarray(at, at + 4);
      const render = () => {
        const image = Module._webRender(w, h);
        return Module.HEAPU8.slice(image, image + w * h * 4);
      };
      const noticed = render();
      const status = document.getElementById('status');
      for (let t = 0; t < 50 && status.textContent !== 'paused (F9 or Pause goes on)'; ++t) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const plain = render();
      let left = w;
      let top = h;
      let changed = 0;
      for (let y = 0; y < h; ++y) {
        for (let x = 0; x < w; ++x) {
          const i = (y * w + x) * 4;
          if (noticed[i] === plain[i] && noticed[i + 1] === plain[i + 1] && noticed[i + 2] === plain[i + 2]) continue;
          ++changed;
          left = Math.min(left, x);
          top = Math.min(top, y);
        }
      }
      return { w, h, left, top, changed, status: status.textContent };
    });
    assert.equal(bar.status, 'paused (F9 or Pause goes on)');
    assert.ok(bar.changed > 0 && bar.left < bar.w / 10 && bar.top > bar.h / 2,
      JSON.stringify(bar));
    assert.equal((await canvasMatchesScreen(page)).share, 1, 'the canvas without the notice');
    // The browser made them: the raw one the screen's own bytes in the DAC's
    // colours, the shown one the window's picture at the canvas's size, with
    // no notice over it.
    const screen = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const at = Module._webLayout(canvas.width, canvas.height) >> 2;
      const [, , w, h] = Module.HEAP32.subarray(at, at + 4);
      const image = Module._webRender(w, h);
      return { w, h, video: Array.from(Module.HEAPU8.subarray(Module._webVideoMemory(), Module._webVideoMemory() + 64000)),
        dac: Array.from(Module.HEAPU8.subarray(Module._webDac(), Module._webDac() + 768)),
        shown: Array.from(Module.HEAPU8.subarray(image, image + w * h * 4)) };
    });
    const raw = decodePng(Buffer.from(taken[0][1]));
    assert.deepEqual([raw.width, raw.height, raw.colourType], [320, 200, 3]);
    assert.deepEqual(Array.from(raw.palette), screen.dac.map((c) => ((c & 63) << 2) | ((c & 63) >> 4)));
    assert.ok(Buffer.from(raw.pixels).equals(Buffer.from(screen.video)), 'the raw screenshot is the screen');
    const shown = decodePng(Buffer.from(taken[1][1]));
    assert.deepEqual([shown.width, shown.height, shown.colourType], [screen.w, screen.h, 2]);
    const rgb = screen.shown.filter((_, i) => i % 4 !== 3);
    assert.ok(Buffer.from(shown.pixels).equals(Buffer.from(rgb)), 'the shown screenshot is the picture');
    assert.equal(await latch(), latchBefore, 'no viewer key reached port 0x60');
    // Where the browser has no deflate of its own: stored blocks, the same pictures.
    await page.evaluate(() => { window.CompressionStream = undefined; });
    await page.keyboard.press('F12');
    await page.waitForFunction(() => zebraniumTest.pngsPending === 0 &&
      zebraniumTest.viewer.shots.length === 4, { timeout: 5000 });
    const stored = await page.evaluate(() => zebraniumTest.viewer.shots.slice(2).map((p) =>
      Array.from(Module.FS.readFile(p))));
    assert.ok(stored[1].length > screen.w * screen.h * 3, 'not compressed');
    assert.ok(Buffer.from(decodePng(Buffer.from(stored[0])).pixels).equals(Buffer.from(raw.pixels)));
    assert.ok(Buffer.from(decodePng(Buffer.from(stored[1])).pixels).equals(Buffer.from(shown.pixels)));
    await page.keyboard.press('F9'); // on again

    // Leaving the page ends the program as closing the window does: Escape
    // held, the farewell, status 0.
    await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
    await page.waitForFunction(() => zebraniumTest.state === 'ended', { timeout: 5000 });
    const end = await state(page);
    assert.equal(end.status, 0);
    assert.ok(end.stdout.includes('               Never fear the penguins...'));
    assert.deepEqual(opened.errors, []);
  } finally {
    await closePage(opened);
  }
});

test('what the browser downloads', () => {
  let total = 0;
  let brotli = 0;
  const parts = {};
  const add = (group, file) => {
    const raw = fs.statSync(file).size;
    const br = fs.statSync(`${file}.br`).size;
    parts[group] = parts[group] || [0, 0];
    parts[group][0] += raw;
    parts[group][1] += br;
    total += raw;
    brotli += br;
  };
  const plain = (dir) => fs.readdirSync(path.join(SITE, dir)).filter((f) => !/\.(br|gz)$/.test(f));
  const top = plain('');
  const reader = (n) => n.startsWith('zebranium-version.');
  add('wasm', path.join(SITE, top.find((f) => /^zebranium\.[0-9a-f]+\.wasm$/.test(f))));
  for (const f of top.filter((n) => /\.(js|html|webmanifest)$/.test(n) && !reader(n))) add('js+html', path.join(SITE, f));
  for (const f of plain('data')) add('data', path.join(SITE, 'data', f));
  for (const f of plain('fonts').filter((n) => n.endsWith('.psf'))) add('fonts', path.join(SITE, 'fonts', f));
  for (const [group, [raw, br]] of Object.entries(parts)) {
    console.log(`measure: ${group} ${raw} bytes, ${br} as brotli`);
  }
  console.log(`measure: total ${total} bytes, ${brotli} as brotli`);
  // The version reader comes only when a version is opened.
  const later = top.filter(reader);
  assert.equal(later.length, 2, top.join(' '));
  for (const f of later) {
    console.log(`measure: version reader ${f}: ${fs.statSync(path.join(SITE, f)).size} bytes, ` +
      `${fs.statSync(path.join(SITE, `${f}.br`)).size} as brotli`);
  }
  assert.equal(plain('data').length, 10);
});
