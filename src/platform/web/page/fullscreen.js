// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// Fullscreen: the picture alone on the screen, as the window shows it, with
// the status line, the dialog's keys and the viewer's controls laid over its
// foot, fading once the pointer, a
// finger and the keys have left them alone a while. Where the browser has
// no fullscreen for an element (an iPhone's), the picture fills the
// viewport instead.
import { $ } from './session.js';

const CONTROLS_SHOWN_MS = 2500;

const frame = $('frame');
const canvas = $('screen');
const controls = $('deck');
const home = /** @type {Node} */ (controls.parentNode);
const homeNext = controls.nextSibling;

/** @typedef {HTMLElement & { webkitRequestFullscreen?: () => Promise<void> | void }} Prefixed */
/** @typedef {Document & { webkitFullscreenElement?: Element | null, webkitExitFullscreen?: () => void }} PrefixedDocument */
const doc = /** @type {PrefixedDocument} */ (document);

const fullscreenElement = () => document.fullscreenElement || doc.webkitFullscreenElement || null;
const canFullscreen = () => {
  const element = /** @type {Prefixed} */ (frame);
  return typeof element.requestFullscreen === 'function' || typeof element.webkitRequestFullscreen === 'function';
};

// Whether the picture is alone on the screen, either way.
export const alone = () => fullscreenElement() === frame || frame.classList.contains('filled');

let fadeTimer = 0;
// The controls come up and stay while used; they fade a while after.
function wake() {
  if (!alone()) return;
  controls.classList.remove('faded');
  clearTimeout(fadeTimer);
  fadeTimer = window.setTimeout(() => {
    if (alone() && !controls.contains(document.activeElement)) controls.classList.add('faded');
  }, CONTROLS_SHOWN_MS);
}

// The controls over the picture while it is alone, under it otherwise.
function placeControls() {
  if (alone()) {
    if (controls.parentNode !== frame) frame.appendChild(controls);
    controls.classList.add('over');
    wake();
  } else {
    clearTimeout(fadeTimer);
    controls.classList.remove('over', 'faded');
    if (controls.parentNode !== home) home.insertBefore(controls, homeNext);
  }
  canvas.focus();
}

export function toggleFullscreen() {
  if (fullscreenElement()) {
    if (document.exitFullscreen) document.exitFullscreen().catch(() => {});
    else if (doc.webkitExitFullscreen) doc.webkitExitFullscreen();
    return;
  }
  if (!canFullscreen()) {
    frame.classList.toggle('filled');
    document.documentElement.classList.toggle('filled', frame.classList.contains('filled'));
    placeControls();
    return;
  }
  const element = /** @type {Prefixed} */ (frame);
  if (element.requestFullscreen) element.requestFullscreen().catch(() => {});
  else if (element.webkitRequestFullscreen) element.webkitRequestFullscreen();
}

export function installFullscreen() {
  document.addEventListener('fullscreenchange', placeControls);
  document.addEventListener('webkitfullscreenchange', placeControls);
  for (const type of ['pointermove', 'pointerdown', 'keydown']) {
    frame.addEventListener(type, wake, { passive: true });
  }
  controls.addEventListener('focusin', wake);
}
