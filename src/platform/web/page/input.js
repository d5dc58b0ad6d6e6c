// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// Keys to the program: the keyboard's, and the on-screen keys the setup
// dialog needs on a touch screen. Every key goes to the program, which says
// whether it was the viewer's and what the page must do for it.
import { PAGE_KEY_BROWSERS } from './facts.js';
import { $, program, running, session } from './session.js';

const canvas = $('screen');
const pad = $('pad');
const padToggle = $('pad-toggle');

export const touchScreen = matchMedia('(any-pointer: coarse)').matches || navigator.maxTouchPoints > 0;

// Whether the focus is on one of the page's own controls (not the picture).
function onControl() {
  const active = document.activeElement;
  return !!active && active !== canvas && active !== document.body &&
    active !== document.documentElement;
}

/** @type {(asked: number) => number} */
let follow = (asked) => asked;

/**
 * A key event of the keyboard or of an on-screen key, to the program; what
 * it asked of the page.
 * @param {string} code
 * @param {boolean} pressed
 * @param {KeyboardEvent} [event]
 */
function sendKey(code, pressed, event) {
  const p = program();
  p.stringToUTF8(code, p._webKeyCode(), 32);
  /** @param {string} state */
  const has = (state) => (event && event.getModifierState ? event.getModifierState(state) : false);
  return follow(p._webKey(pressed ? 1 : 0, event && event.repeat ? 1 : 0,
    event && event.shiftKey ? 1 : 0, has('CapsLock') ? 1 : 0, has('NumLock') ? 1 : 0,
    event && event.altKey ? 1 : 0, event && (event.ctrlKey || event.metaKey) ? 1 : 0,
    event && onControl() ? 1 : 0));
}

/**
 * A control worked with a pointer (mouse, pen, finger) while held: pressed
 * on the way down, let go on the way up, wherever the pointer went.
 * @param {HTMLButtonElement} button
 * @param {() => void} press
 * @param {() => void} release
 */
export function holdable(button, press, release) {
  /** @type {number | null} */
  let held = null;
  button.addEventListener('pointerdown', (event) => {
    if (button.disabled || held !== null || event.button > 0) return;
    event.preventDefault(); // the picture keeps the keyboard
    held = event.pointerId;
    try {
      button.setPointerCapture(held);
    } catch {
      // a synthetic pointer
    }
    press();
  });
  /** @param {PointerEvent} event */
  const up = (event) => {
    if (held === null || event.pointerId !== held) return;
    held = null;
    release();
  };
  button.addEventListener('pointerup', up);
  button.addEventListener('pointercancel', up);
  button.addEventListener('lostpointercapture', up);
  // Enter or Space on a focused control: a press and a release.
  button.addEventListener('click', (event) => {
    if (event.detail !== 0 || button.disabled) return;
    press();
    release();
  });
}

// ---- on-screen keys -------------------------------------------------------------

// While the text screen waits for keys (the program says when), the setup
// dialog's keys are on the screen: by themselves on a touch screen, behind
// the Keys button otherwise. Each sends the key's make code when pressed
// and its break code when let go, as the keyboard does.
export const keys = { wanted: false }; // the text screen waits for keys
let padChosen = touchScreen;

export function showPad() {
  pad.hidden = !(padChosen && keys.wanted && running());
  padToggle.setAttribute('aria-pressed', String(padChosen));
}

// Between two screens of the dialog the program waits for time a moment:
// the keys stay that long, so that the page below them does not move up
// under a finger on its way to the next tap.
const PAD_STAYS_MS = 500;
let padTimer = 0;

/** @param {boolean} wanted */
export function setKeysWanted(wanted) {
  clearTimeout(padTimer);
  padTimer = 0;
  if (!wanted && keys.wanted && running()) {
    padTimer = window.setTimeout(() => {
      padTimer = 0;
      keys.wanted = false;
      showPad();
    }, PAD_STAYS_MS);
    return;
  }
  keys.wanted = wanted;
  showPad();
}

/**
 * The keyboard and the on-screen keys; start runs the program from the cover,
 * follow carries out what a key asked (controls.js).
 * @param {{ start: () => void, follow: (asked: number) => number }} page
 */
export function installInput(page) {
  follow = page.follow;
  /** @param {KeyboardEvent} event */
  const onKey = (event) => {
    if (session.state === 'ready') {
      if (onControl()) return;
      if (event.type === 'keydown') page.start();
      event.preventDefault();
      return;
    }
    // After the end a key goes to the program too: F5 there plays the show again.
    if (!running() && session.state !== 'ended') return;
    const asked = sendKey(event.code, event.type === 'keydown', event);
    if (!(asked & PAGE_KEY_BROWSERS)) event.preventDefault();
  };
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);
  const startFromCover = () => { if (session.state === 'ready') page.start(); };
  $('cover').addEventListener('click', startFromCover);
  canvas.addEventListener('click', startFromCover);

  // Leaving the page ends the program as closing the window does.
  window.addEventListener('pagehide', () => {
    if (session.program && running()) session.program._webClose();
  });

  padToggle.addEventListener('click', (event) => {
    padChosen = !padChosen;
    showPad();
    if (event.detail > 0) canvas.focus();
  });
  for (const key of pad.querySelectorAll('button')) {
    const code = key.dataset.code || '';
    holdable(key, () => { if (running()) sendKey(code, true); },
      () => { if (running()) sendKey(code, false); });
  }
}
