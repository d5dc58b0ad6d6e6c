// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The viewer's controls under the picture, the status line and the "?"
// panel. The program decides what every key and control does, as in the
// window, and tells the page what to carry out and what to show; the
// buttons drive the same controls as the viewer's keys.
import { applySound, audio } from './audio.js';
import {
  CONTROL, VIEWER_CLOCK, VIEWER_FULLSCREEN, VIEWER_JUMP_BACK, VIEWER_JUMP_ON, VIEWER_LOOK, VIEWER_SCREENSHOT,
  VIEWER_SOUND, VIEWER_STATUS,
} from './facts.js';
import { holdable } from './input.js';
import { installMedia, showMedia } from './media.js';
import { toggleFullscreen } from './fullscreen.js';
import { draw, focusPicture, pictureAfterJump, pictureMayHaveChanged } from './screen.js';
import { $, program, running, session } from './session.js';
import { inputCame } from './turns.js';

const status = $('status');
const canvas = /** @type {HTMLCanvasElement} */ ($('screen'));
const buttons = {
  pause: /** @type {HTMLButtonElement} */ ($('pause')),
  fast: /** @type {HTMLButtonElement} */ ($('fast')),
  volume: /** @type {HTMLInputElement} */ ($('volume')),
  mute: /** @type {HTMLButtonElement} */ ($('mute')),
  screenshot: /** @type {HTMLButtonElement} */ ($('screenshot')),
  fullscreen: /** @type {HTMLButtonElement} */ ($('fullscreen')),
  again: /** @type {HTMLButtonElement} */ ($('again')),
  link: /** @type {HTMLButtonElement} */ ($('link-copy')),
  keys: /** @type {HTMLButtonElement} */ ($('keys-save')),
  helpOpen: /** @type {HTMLButtonElement} */ ($('help-open')),
  help: /** @type {HTMLDialogElement} */ ($('help')),
  helpClose: /** @type {HTMLButtonElement} */ ($('help-close')),
};

/** @type {string[]} */
export const shots = []; // this run's screenshots, raw and shown, offered as downloads once written
/** @type {string[]} */
export const links = []; // the links to a moment made on this page

// ---- the status line ------------------------------------------------------------

let said = ''; // the page's or the program's last word: a reason on standard error, the end

export function showStatus() {
  const p = session.program;
  const text = p && running() ? p.UTF8ToString(p._webViewerStatus()) : '';
  status.textContent = text || said;
}

/**
 * Says something under the picture until the program has something to say.
 * @param {string} text
 */
export function say(text) {
  said = text;
  showStatus();
}

// A passing notice (the volume, a screenshot's name) ends when the
// program says, with no timer between.
let tickTimer = 0;
function scheduleTick() {
  clearTimeout(tickTimer);
  tickTimer = 0;
  if (!running()) return;
  const ms = program()._webViewerNextTickMs();
  if (ms < 0) return;
  tickTimer = window.setTimeout(() => {
    tickTimer = 0;
    if (!running()) return;
    if (program()._webViewerTick() & VIEWER_STATUS) {
      showStatus();
      pictureMayHaveChanged();
    }
    scheduleTick();
  }, ms + 1);
}

// A notice the program gave of itself (a part begins): under the picture,
// over it and gone when the viewer says, as one from a key.
export function statusChanged() {
  showStatus();
  scheduleTick();
  pictureMayHaveChanged();
}

export function stopTicks() {
  clearTimeout(tickTimer);
  tickTimer = 0;
}

// ---- what the page remembers -----------------------------------------------------

// The volume, mute and look a visitor chose, for the next run and the next
// visit (nothing when the browser keeps no storage for the page).
const KEPT_VOLUME = 'zebranium.volume';
const KEPT_MUTE = 'zebranium.muted';
const KEPT_LOOK = 'zebranium.look';

function rememberLook() {
  try {
    localStorage.setItem(KEPT_LOOK, String(program()._webViewerLook()));
  } catch {
    // no storage: the next run starts in the smooth look
  }
}

function rememberSound() {
  const p = program();
  try {
    localStorage.setItem(KEPT_VOLUME, String(p._webViewerVolume()));
    localStorage.setItem(KEPT_MUTE, p._webViewerMuted() ? '1' : '0');
  } catch {
    // no storage: the next run starts at full volume
  }
}

// A new run takes the volume, mute and look the visitor chose last, quietly.
export function restoreKept() {
  let volume = null;
  let muted = false;
  let look = null;
  try {
    volume = localStorage.getItem(KEPT_VOLUME);
    muted = localStorage.getItem(KEPT_MUTE) === '1';
    look = localStorage.getItem(KEPT_LOOK);
  } catch {
    return;
  }
  if (look !== null && Number.isInteger(Number(look))) program()._webViewerKeepLook(Number(look));
  if (volume === null && !muted) return;
  // Decibels below full; a level kept before them (per cent) comes back full.
  const db = volume === null ? 0 : Number(volume);
  program()._webViewerKeep(Number.isFinite(db) ? db : 0, muted ? 1 : 0);
  applySound();
  showControls();
}

/**
 * A fresh run: what was said stays only for a version being played.
 * @param {boolean} keepSaid
 */
export function forgetRun(keepSaid) {
  if (!keepSaid) said = '';
  shots.length = 0;
}

// ---- what the program asks ------------------------------------------------------

function screenshot() {
  const p = program();
  const at = p._webLayout(canvas.width, canvas.height) >> 2;
  const [, , w, h] = p.HEAP32.subarray(at, at + 4);
  let raw = p.UTF8ToString(p._webScreenshot(w, h));
  if (!raw) return;
  if (!raw.startsWith('/')) raw = `${p.FS.cwd()}/${raw}`;
  shots.push(raw, raw.replace(/\.png$/, '-shown.png'));
}

/** @type {() => void} */
let jumpBack = () => {};

/**
 * Carries out what a key or a control asked (VIEWER_* flags).
 * @param {number} asked
 */
export function follow(asked) {
  if (asked & VIEWER_JUMP_BACK) {
    jumpBack(); // a fresh program, which shows its own controls
    return asked;
  }
  if (asked & VIEWER_JUMP_ON) {
    performance.mark('zebranium-jump');
    pictureAfterJump();
  }
  if (asked & VIEWER_CLOCK) audio.resync();
  if (asked & VIEWER_FULLSCREEN) toggleFullscreen();
  if (asked & VIEWER_SCREENSHOT) screenshot();
  if (asked & VIEWER_SOUND) {
    applySound();
    rememberSound();
  }
  if (asked & VIEWER_LOOK) {
    rememberLook();
    draw();
  }
  if (asked & (VIEWER_STATUS | VIEWER_SCREENSHOT)) {
    showStatus();
    scheduleTick();
    pictureMayHaveChanged(); // the notice over the picture, while paused too
  }
  if (asked & (VIEWER_SOUND | VIEWER_STATUS | VIEWER_CLOCK)) showControls();
  inputCame(); // a pause may have ended
  return asked;
}

// ---- the buttons ----------------------------------------------------------------

/**
 * @param {number} which
 * @param {boolean} pressed
 */
function control(which, pressed) {
  if (running()) follow(program()._webViewerControl(which, pressed ? 1 : 0));
}

/** @param {number} which */
function tapControl(which) {
  control(which, true);
  control(which, false);
}

/**
 * @param {HTMLElement} button
 * @param {() => void} action
 */
function click(button, action) {
  button.addEventListener('click', (event) => {
    action();
    if (event.detail > 0 && running()) focusPicture();
  });
}

let fastHeld = false;
/** @param {boolean} held */
function holdFast(held) {
  fastHeld = held;
  control(CONTROL.Fast, held);
  showControls();
}

// The run has ended: a held Fast is let go with it.
export function releaseFast() {
  fastHeld = false;
}

// The controls show the states the program reports.
export function showControls() {
  const on = running();
  for (const name of /** @type {const} */ (['pause', 'fast', 'volume', 'mute', 'screenshot', 'link', 'keys'])) {
    buttons[name].disabled = !on;
  }
  buttons.again.hidden = session.state !== 'ended';
  buttons.fast.setAttribute('aria-pressed', String(fastHeld));
  if (!on) {
    showMedia(false, false);
    return;
  }
  const p = program();
  const paused = p._webViewerPaused() !== 0;
  showMedia(true, paused);
  buttons.pause.textContent = paused ? 'Play' : 'Pause';
  // The slider's lowest step is silence.
  const db = p._webViewerVolume();
  buttons.volume.value = String(db);
  buttons.volume.setAttribute('aria-valuetext', db <= Number(buttons.volume.min) ? 'off' : `${db} dB`);
  buttons.mute.setAttribute('aria-pressed', String(p._webViewerMuted() !== 0));
}

// ---- help -----------------------------------------------------------------------

// Every key, the show's and the viewer's, as the program lists them (the
// window's title names the viewer's from the same list).
function fillHelp() {
  const table = /** @type {HTMLTableElement} */ ($('help-keys'));
  const p = session.program;
  if (table.rows.length || !p) return;
  const groups = { show: "The show's keys", viewer: "The viewer's keys (the show never sees them)" };
  const lines = p.UTF8ToString(p._webKeyHelp()).trim().split('\n').map((l) => l.split('\t'));
  for (const [group, heading] of Object.entries(groups)) {
    const row = table.insertRow();
    const th = document.createElement('th');
    th.colSpan = 2;
    th.textContent = heading;
    th.className = 'group';
    row.appendChild(th);
    for (const [kind, keys, what] of lines) {
      if (kind !== group) continue;
      const line = table.insertRow();
      line.dataset.group = kind;
      const name = document.createElement('th');
      name.scope = 'row';
      name.textContent = keys;
      line.appendChild(name);
      line.insertCell().textContent = what;
    }
  }
}

export function closeHelp() {
  buttons.help.close();
}

/**
 * Offers a file of the page's to download.
 * @param {Blob} blob
 * @param {string} name
 */
function download(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

/**
 * The buttons' work; playAgain starts a fresh program, jumpBack one handed
 * what this one saw; momentLink and keysFile are this moment's address and
 * the keys the show saw.
 * @param {{ playAgain: () => void, jumpBack: () => void, momentLink: () => string,
 *   keysFile: () => Blob }} page
 */
export function installControls({ playAgain, jumpBack: back, momentLink, keysFile }) {
  jumpBack = back;
  click(buttons.link, () => {
    if (!running()) return;
    const href = momentLink();
    links.push(href);
    navigator.clipboard?.writeText(href).then(() => say(`Copied: ${href}`), () => say(href));
    say(href);
  });
  click(buttons.keys, () => { if (running()) download(keysFile(), 'zebranium.keys'); });
  click(buttons.pause, () => tapControl(CONTROL.Pause));
  installMedia({ paused: () => running() && program()._webViewerPaused() !== 0,
    togglePause: () => tapControl(CONTROL.Pause) });
  click(buttons.screenshot, () => tapControl(CONTROL.Screenshot));
  click(buttons.fullscreen, () => {
    if (running()) tapControl(CONTROL.Fullscreen);
    else toggleFullscreen(); // before the program or after it: the page's own
  });
  click(buttons.mute, () => { if (running()) follow(program()._webViewerToggleMute()); });
  buttons.volume.addEventListener('input', () => {
    if (running()) follow(program()._webViewerSetVolume(Number(buttons.volume.value)));
  });
  holdable(buttons.fast, () => holdFast(true), () => holdFast(false));
  // Space or Enter held on the focused button holds it too.
  buttons.fast.addEventListener('keydown', (event) => {
    if ((event.code === 'Space' || event.code === 'Enter') && !event.repeat && !fastHeld) {
      event.preventDefault();
      holdFast(true);
    }
  });
  buttons.fast.addEventListener('keyup', (event) => {
    if ((event.code === 'Space' || event.code === 'Enter') && fastHeld) {
      event.preventDefault();
      holdFast(false);
    }
  });
  click(buttons.again, () => playAgain());
  const more = $('more-toggle');
  more.addEventListener('click', () => {
    const open = $('controls').classList.toggle('open');
    more.setAttribute('aria-expanded', String(open));
    more.textContent = open ? 'Less' : 'More';
  });

  buttons.helpOpen.addEventListener('click', () => {
    fillHelp();
    buttons.help.showModal();
  });
  buttons.helpClose.addEventListener('click', () => buttons.help.close());
  buttons.help.addEventListener('close', () => { if (running()) focusPicture(); });
}
