// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The page around the show: loads the program and its files with a progress
// bar, waits for a click, a tap or a key (which lets the browser start
// sound), then runs the program, draws its screen on the canvas as the window
// does, hands it the keyboard, the on-screen keys and the viewer's controls,
// and plays its sound through Web Audio. "Play again" and a version of one's
// own start a fresh program from the bytes already here.
import { audio, audioFor, openAudioContext, resetSound, tellNoSoundWith } from './audio.js';
import {
  forgetRun, follow, installControls, releaseFast, restoreKept, say, showControls, showStatus, stopTicks,
} from './controls.js';
import { SHOW_FILES } from './facts.js';
import { installFullscreen } from './fullscreen.js';
import { installInput, setKeysWanted, showPad, touchScreen } from './input.js';
import { SITE, fetchAll, loadScript } from './load.js';
import { keepForOffline } from './offline.js';
import { writePng } from './png.js';
import { draw, focusPicture, forgetPicture, presentLast } from './screen.js';
import { $, current, params, program, session } from './session.js';
import { installTestHooks } from './test-hooks.js';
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

function start() {
  openAudioContext();
  run();
}

// Runs the current program: the show's files, a version's over them.
function run() {
  const p = program();
  session.state = 'running';
  ++session.runs;
  performance.mark('zebranium-run');
  cover.hidden = true;
  focusPicture();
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
  showStatus();
  showControls();
  showPad();
  try {
    p.callMain([]);
  } catch (e) {
    if (e !== 'unwind' && !(e && /** @type {any} */ (e).name === 'ExitStatus')) throw e;
  }
  // The host is up once the program first gives the browser a turn.
  if (current(p) && session.state === 'running') restoreKept();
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
}

// The program once more from its start, in this page: a fresh instance of
// the module compiled at the first visit, the files already here.
let starting = false;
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
  run();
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
  progress.hidden = true;
  message.textContent = touchScreen ? 'Tap to start' : 'Click or press a key to start';
  performance.mark('zebranium-ready');
  draw();
  keepForOffline();
  openLinkedVersion();
}

installInput({ start, follow });
installControls({ playAgain });
tellNoSoundWith(say);
installFullscreen();
installVersions({ start, playAgain });
if (testing) installTestHooks();
showControls();
draw();
load();
