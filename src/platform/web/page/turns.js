// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The program's waits: it gives the browser a turn (Asyncify) for a time,
// or until a key arrives, and the picture is looked at on every one.
import { pictureMayHaveChanged } from './screen.js';
import { current } from './session.js';

/** @typedef {import('./program.js').Program} Program */

// A turn of the event loop without the clamping of nested timers.
const channel = new MessageChannel();
/** @type {(() => void)[]} */
const turns = [];
channel.port1.onmessage = () => {
  const resolve = turns.shift();
  if (resolve) resolve();
};
/** @param {() => void} resolve */
function turn(resolve) {
  turns.push(resolve);
  channel.port2.postMessage(0);
}

/**
 * @param {Program} program
 * @param {number} ms
 * @returns {Promise<void>}
 */
export function sleep(program, ms) {
  return new Promise((resolve) => {
    if (!current(program)) {
      turn(resolve); // a program being left behind hurries to its end
      return;
    }
    pictureMayHaveChanged();
    if (ms >= 1) setTimeout(resolve, ms);
    else turn(resolve);
  });
}

/** @type {(() => void) | null} */
let inputWaiter = null;

/**
 * @param {Program} program
 * @param {number} ms
 * @returns {Promise<void>}
 */
export function waitInput(program, ms) {
  return new Promise((resolve) => {
    if (!current(program)) {
      turn(resolve);
      return;
    }
    pictureMayHaveChanged();
    const timer = setTimeout(() => {
      inputWaiter = null;
      resolve();
    }, ms);
    inputWaiter = () => {
      clearTimeout(timer);
      inputWaiter = null;
      resolve();
    };
  });
}

// Something the program waits for may have come (a key, the end of a pause).
export function inputCame() {
  if (inputWaiter) inputWaiter();
}

// A fresh program waits for nothing yet.
export function forgetWaits() {
  inputWaiter = null;
}
