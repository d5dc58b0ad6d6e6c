// SPDX-License-Identifier: GPL-2.0-or-later
// The native runner's shareable videos played in headless Chromium: the
// ripple with its music as .webm (VP9, Opus) and as .mp4 (H.264, AAC), each
// of its size and length, picture and sound decoded, no error.
//   ZEBRANIUM_CHROMIUM   the browser (default: chromium on PATH)
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { NATIVE_RUNNER, SB16_KEYS, tempFolder } = require('./support');
const { launchBrowser } = require('./page-support');

const DATA = path.join(path.dirname(path.dirname(NATIVE_RUNNER)), 'data');

let chromium;
let browser;
let folder;

test.before(async () => {
  folder = tempFolder('zebranium-capture-');
  chromium = await launchBrowser(['--autoplay-policy=no-user-gesture-required', '--allow-file-access-from-files']);
  browser = chromium.browser;
});

test.after(async () => {
  if (chromium) await chromium.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

// The ripple with its music, from 24.5 s to 28.6 s of the run.
function renderRipple(name) {
  const file = path.join(folder, name);
  const run = spawnSync(NATIVE_RUNNER, ['--data', DATA, '--keys', SB16_KEYS, '--from', '24.5',
    '--to', '28.6', '--video', file, '--video-size', '640x480'], { encoding: 'latin1' });
  assert.equal(run.status, 3, run.stderr);
  return file;
}

// Loads the file in a <video>, plays a second of it, and tells what the
// browser saw.
async function play(file) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const html = path.join(folder, `${path.basename(file)}.html`);
  fs.writeFileSync(html, `<!doctype html><video id="v" muted src="${path.basename(file)}"></video>`);
  await page.goto(`file://${html}`, { waitUntil: 'load' });
  const seen = await page.evaluate(() => new Promise((resolve) => {
    const v = document.getElementById('v');
    const report = (what) => resolve({
      what,
      error: v.error ? `${v.error.code} ${v.error.message}` : null,
      width: v.videoWidth,
      height: v.videoHeight,
      duration: v.duration,
      time: v.currentTime,
      frames: v.getVideoPlaybackQuality().totalVideoFrames,
      videoBytes: v.webkitVideoDecodedByteCount,
      audioBytes: v.webkitAudioDecodedByteCount,
    });
    const start = () => {
      v.play().catch((e) => report(`play: ${e.message}`));
      setTimeout(() => report('played'), 1500);
    };
    v.addEventListener('error', () => report('error'));
    if (v.readyState >= 1) start();
    else v.addEventListener('loadedmetadata', start);
    setTimeout(() => report('timeout'), 20000);
  }));
  await page.close();
  assert.deepEqual(errors, []);
  return seen;
}

// Scanout frames 1715 (24.5 s) to 2001, the last to begin before 28.6 s.
const LENGTH = 287 / 70;

async function playsThePart(name) {
  const seen = await play(renderRipple(name));
  assert.equal(seen.what, 'played', JSON.stringify(seen));
  assert.equal(seen.error, null);
  assert.equal(seen.width, 640);
  assert.equal(seen.height, 480);
  assert.ok(Math.abs(seen.duration - LENGTH) < 0.01, `duration ${seen.duration}`);
  assert.ok(seen.time > 0.5, `played to ${seen.time} s`);
  assert.ok(seen.frames > 10, `${seen.frames} frames decoded`);
  assert.ok(seen.videoBytes > 0 && seen.audioBytes > 0, JSON.stringify(seen));
}

test('Chromium plays the .webm of a part of the show', () => playsThePart('ripple.webm'));
test('Chromium plays the .mp4 of a part of the show', () => playsThePart('ripple.mp4'));
