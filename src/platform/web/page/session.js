// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The page's one run at a time: the program now running and where it is.
// Every run has a fresh program, made from the one compiled module; the
// callbacks of a program being left behind find it is no longer the current
// one and do nothing.

/** @typedef {import('./program.js').Program} Program */

/**
 * @typedef {'loading' | 'ready' | 'running' | 'ended'} State
 */

export const session = {
  /** @type {Program | null} */
  program: null,
  /** @type {State} */
  state: 'loading',
  runs: 0, // programs started
  /** @type {number | null} */
  status: null, // the exit status of the run that ended
  /** @type {string[]} */
  stdout: [], // the run's lines
  /** @type {string[]} */
  stderr: [],
};

export const running = () => session.state === 'running';

/** @param {Program} p */
export const current = (p) => p === session.program;

// The current program, where only a running page calls.
export function program() {
  if (!session.program) throw new Error('no program');
  return session.program;
}

export const $ = (/** @type {string} */ id) => {
  const element = document.getElementById(id);
  if (!element) throw new Error(`the page has no #${id}`);
  return element;
};

export const params = new URLSearchParams(location.search);
