// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The page around the show: loads the program and its files with a progress
// bar, waits for a click, a tap or a key (which lets the browser start
// sound), then runs the program, draws its screen on the canvas as the window
// does, hands it the keyboard, the on-screen keys and the viewer's controls,
// and plays its sound through Web Audio. "Play again" and a version of one's
// own start a fresh program from the bytes already here, and so does a jump
// back: the fresh program is handed the keys the one left behind saw and
// plays unseen to the jump's moment. A link's #t=SECONDS or #part=NAME
// (&sound=none) starts at that moment once the visitor taps.
import { applySound, audio, audioFor, openAudioContext, resetSound, tellNoSoundWith } from './audio.js';
import {
  forgetRun, follow, installControls, releaseFast, restoreKept, say, showControls, showStatus, statusChanged,
  stopTicks,
} from './controls.js';
import { CONTROL, SHOW_FILES, VIEWER_STATUS } from './facts.js';
import { installFullscreen } from './fullscreen.js';
import { installInput, setKeysWanted, showPad, touchScreen } from './input.js';
import { SITE, fetchAll, loadScript } from './load.js';
import { keepForOffline } from './offline.js';
import { writePng } from './png.js';
import { draw, focusPicture, forgetPicture, pictureAfterJump, presentLast } from './screen.js';
import { $, current, params, program, running, session } from './session.js';
import { installTestHooks } from './test-hooks.js';
import { installTimeline, setParts } from './timeline.js';
import { forgetWaits, sleep, waitInput } from './turns.js';
import { installVersions, openLinkedVersion, versions } from './versions.js';

/** @typedef {import('./program.js').Bytes} Bytes */
/** @typedef {import('./program.js').Program} Program */

const cover = $('cover');
const message = $('message');
const progress = /** @type {HTMLProgressElement} */ ($('progress'));
// ?test: the program keeps its wait trace and the screens the tests ask for.
const testing = params.has('test');

/** @type {Promise<WebAssembly.Module> | null} */
let compiled = null;
/** @type {Map<string, Bytes>} */
let siteFiles = new Map(); // the show's own files, by their path on the site

/**
 * A fresh program, its runtime ready; its callbacks reach the page only
 * while it is the one running.
 * @returns {Promise<Program>}
 */
function newProgram() {
  return new Promise((resolve, reject) => {
    /** @type {Program} */
    const p = /** @type {any} */ ({
      noInitialRun: true,
      // The environment is read as the runtime starts, before main.
      preRun: [() => {
        const pace = params.get('pace');
        if (pace !== null) p.ENV.ZEBRANIUM_PACE = pace;
        if (testing) p.ENV.ZEBRANIUM_WEB_TEST = '1';
      }],
      print: (/** @type {string} */ text) => {
        if (!current(p)) return;
        session.stdout.push(text);
        console.log(text);
      },
      // The host's standard error (the reason after a "Failed") under the canvas.
      printErr: (/** @type {string} */ text) => {
        if (!current(p)) return;
        session.stderr.push(text);
        console.warn(text);
        if (text.trim()) say(text);
      },
      instantiateWasm(/** @type {WebAssembly.Imports} */ imports,
        /** @type {(instance: WebAssembly.Instance, module: WebAssembly.Module) => void} */ receive) {
        if (!compiled) throw new Error('no program compiled');
        compiled.then((module) => WebAssembly.instantiate(module, imports)
          .then((instance) => receive(instance, module))).catch(reject);
        return {};
      },
      onRuntimeInitialized: () => resolve(p),
      zebraniumSleep: (/** @type {number} */ ms) => sleep(p, ms),
      zebraniumWaitInput: (/** @type {number} */ ms) => waitInput(p, ms),
      zebraniumEnded: (/** @type {number} */ code) => ended(p, code),
      zebraniumKeysWanted: (/** @type {number} */ wanted) => { if (current(p)) setKeysWanted(wanted !== 0); },
      zebraniumStatusChanged: () => { if (current(p) && running()) statusChanged(); },
      zebraniumWritePng: (/** @type {string} */ path, /** @type {number} */ width, /** @type {number} */ height,
        /** @type {number} */ channels, /** @type {Bytes} */ pixels, /** @type {Bytes | null} */ palette) =>
        current(p) && writePng(p, path, width, height, channels, pixels, palette),
      // The program's end: exit() leaves the runtime as it stands, so the
      // last screen stays on the canvas.
      onExit: (/** @type {number} */ code) => { if (current(p) && session.state !== 'ended') ended(p, code); },
    });
    p.zebraniumAudio = audioFor(p);
    /** @type {any} */ (window).createZebranium(p).catch(reject);
  });
}

// A link's moment: #t=SECONDS or #part=NAME, the sound choice Autodetect
// unless it says &sound=none.
const link = new URLSearchParams(location.hash.slice(1));

/**
 * Text for the program before its main (webStartText).
 * @param {Program} p
 * @param {string} text
 */
function handTo(p, text) {
  const bytes = new TextEncoder().encode(text).length;
  p.stringToUTF8(text, p._webStartText(bytes), bytes + 1);
}

function start() {
  openAudioContext();
  const p = program();
  const seconds = Number(link.get('t'));
  const part = link.get('part');
  if (part !== null || (link.has('t') && Number.isFinite(seconds) && seconds >= 0)) {
    const sound = link.get('sound') === 'none' ? 0 : 1;
    handTo(p, part ?? '');
    p._webStartAt(sound, part !== null ? -1 : seconds);
    performance.mark('zebranium-jump');
    pictureAfterJump();
  }
  run();
}

/**
 * The show's files, a version's over them, and the fonts, into a program.
 * @param {Program} p
 */
function installFiles(p) {
  const FS = p.FS;
  FS.mkdirTree('/data');
  for (const name of SHOW_FILES) {
    const bytes = versions.files?.get(name) || siteFiles.get(`data/${name}`);
    if (bytes) FS.writeFile(`/data/${name}`, bytes);
  }
  for (const [path, file] of Object.entries(SITE.fonts)) {
    const bytes = siteFiles.get(file);
    if (!bytes) continue;
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes);
  }
  FS.chdir('/data');
}

/** @param {Program} p */
function callMain(p) {
  try {
    p.callMain([]);
  } catch (e) {
    if (e !== 'unwind' && !(e && /** @type {any} */ (e).name === 'ExitStatus')) throw e;
  }
}

// Runs the current program: the show's files, a version's over them.
function run() {
  const p = program();
  session.state = 'running';
  ++session.runs;
  performance.mark('zebranium-run');
  cover.hidden = true;
  focusPicture();
  installFiles(p);
  showStatus();
  showControls();
  showPad();
  if (surveyed !== versions.files) survey();
  callMain(p);
  // The host is up once the program first gives the browser a turn.
  if (current(p) && session.state === 'running') restoreKept();
}

// The parts' starts and the show's length, from a program that plays the
// show to its end unseen ("No sound": a sound choice moves no part), beside
// the one the visitor sees; it gives the browser a turn now and then.
/** @type {Map<string, Bytes> | null | undefined} */
let surveyed;
async function survey() {
  surveyed = versions.files;
  const p = await newProgram();
  p.zebraniumEnded = () => {
    const parts = [];
    for (let k = 0; k < p._webPartCount(); ++k) {
      parts.push({ name: p.UTF8ToString(p._webPartName(k)), ms: p._webPartStartMs(k) });
    }
    setParts(parts, p._webEndMs());
  };
  installFiles(p);
  p._webStartSurvey();
  callMain(p);
}

/**
 * @param {Program} p
 * @param {number} code
 */
function ended(p, code) {
  if (!current(p)) return;
  stopTicks();
  presentLast();
  session.state = 'ended';
  session.status = code;
  setKeysWanted(false);
  releaseFast();
  if (!session.stderr.some((l) => l.trim())) say('The show has ended.');
  else showStatus();
  showControls();
  showPad();
  // ?loop: after the credits, held a while, the show again with the same
  // sound choice.
  if (params.has('loop') && code === 0 && p._webPart() === p._webPartCount() - 1) {
    window.setTimeout(() => {
      if (current(p) && session.state === 'ended' && p._webAgain()) jumpBack();
    }, LOOP_HOLD_MS);
  }
}

const LOOP_HOLD_MS = 5000;

// A fresh instance of the module in the old one's place, the page's record
// of the old run let go; one start at a time.
let starting = false;
async function freshProgram() {
  let fresh;
  try {
    fresh = await newProgram();
  } finally {
    starting = false;
  }
  session.program = fresh;
  Object.assign(session, { status: null, stdout: [], stderr: [] });
  setKeysWanted(false);
  forgetPicture();
  forgetWaits();
  forgetRun(versions.files !== null);
  resetSound();
  return fresh;
}

// A jump back (F5, the timeline, F5 after the end, ?loop): a fresh program,
// handed what the one left behind saw, plays unseen to the jump's moment;
// the volume, the pause and a held F10 carry over (its release reaches the
// fresh one), also where the browser keeps no storage.
async function jumpBack() {
  if (starting) return;
  starting = true;
  const old = program();
  const text = old.UTF8ToString(old._webHandOver());
  const wasRunning = session.state === 'running';
  const paused = wasRunning && old._webViewerPaused() !== 0;
  const fast = wasRunning && old._webViewerFast() !== 0;
  const volume = old._webViewerVolume();
  const muted = old._webViewerMuted();
  performance.mark('zebranium-jump');
  pictureAfterJump();
  if (wasRunning) old._webClose();
  audio.close();
  const fresh = await freshProgram();
  handTo(fresh, text);
  fresh._webStartHandedOver();
  run();
  if (wasRunning && current(fresh) && running()) {
    fresh._webViewerKeep(volume, muted);
    applySound();
    showControls();
  }
  if (paused && current(fresh) && running()) follow(fresh._webViewerControl(CONTROL.Pause, 1));
  if (fast && current(fresh) && running()) follow(fresh._webViewerControl(CONTROL.Fast, 1));
}

/**
 * The timeline's jump: back through a fresh program, on in this one.
 * @param {number} seconds
 * @param {number} part
 */
function jumpTo(seconds, part) {
  const p = program();
  performance.mark('zebranium-jump');
  pictureAfterJump();
  const how = p._webJumpTo(seconds, part);
  if (how === 1) jumpBack();
  else follow(how < 0 ? VIEWER_STATUS : 0);
}

// The program once more from its start, in this page: a fresh instance of
// the module compiled at the first visit, the files already here.
async function playAgain() {
  if (starting) return;
  starting = true;
  const old = program();
  const wasRunning = session.state === 'running';
  session.state = 'loading';
  showControls();
  if (wasRunning) old._webClose(); // it hurries to its end, unseen
  audio.close();
  performance.mark('zebranium-again');
  await freshProgram();
  run();
}

// "Copy link to this moment": the page's address with the moment after the
// sound setup, and the sound choice when there was none.
function momentLink() {
  const p = program();
  const ms = p._webShowMs();
  const url = new URL(location.href);
  const moment = new URLSearchParams();
  moment.set('t', (Math.max(0, ms) / 1000).toFixed(1));
  if (!p._webSounding()) moment.set('sound', 'none');
  url.hash = moment.toString();
  return url.href;
}

// The keys the show saw, as zebranium-render's --keys @FILE reads them.
function keysFile() {
  const p = program();
  return new Blob([p.UTF8ToString(p._webKeysList())], { type: 'text/plain' });
}

async function load() {
  message.textContent = 'Loading…';
  const urls = [SITE.wasm, ...SHOW_FILES.map((n) => `data/${n}`), ...Object.values(SITE.fonts)];
  siteFiles = await fetchAll(urls, progress);
  const wasm = siteFiles.get(SITE.wasm);
  if (!wasm) {
    message.textContent = 'The program could not be loaded.';
    return;
  }
  compiled = WebAssembly.compile(wasm);
  siteFiles.delete(SITE.wasm);
  try {
    await loadScript(SITE.program);
    session.program = await newProgram();
  } catch (e) {
    message.textContent = 'The program could not be loaded.';
    console.warn(e);
    return;
  }
  session.state = 'ready';
  survey();
  progress.hidden = true;
  message.textContent = touchScreen ? 'Tap to start' : 'Click or press a key to start';
  performance.mark('zebranium-ready');
  draw();
  keepForOffline();
  openLinkedVersion();
}

installInput({ start, follow });
installControls({ playAgain, jumpBack, momentLink, keysFile });
installTimeline({ jumpTo });
tellNoSoundWith(say);
installFullscreen();
installVersions({ start, playAgain });
if (testing) installTestHooks();
showControls();
draw();
load();
