// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The show's parts along a line under the picture, where the show is moving
// along it; a tap or a click on a point or on a part's name jumps there. The
// parts and the show's length come from a survey: a program that plays the
// show to its end unseen, at the machine's pace, as the page opens (and for
// each version). Moments count from the end of the sound setup, as the
// window's --at does, so a link's moment is the same for every visitor.
import { $, running, session } from './session.js';

const box = $('timeline');
const track = $('timeline-track');
const done = $('timeline-done');
const names = $('timeline-parts');

export const timeline = {
  /** @type {{ name: string, ms: number }[]} */
  parts: [],
  endMs: 0, // the show's end after its sound setup
};

/** @type {(seconds: number, part: number) => void} */
let jumpTo = () => {};

/** @param {number} ms */
const share = (ms) => `${Math.min(100, Math.max(0, (100 * ms) / timeline.endMs))}%`;

/**
 * What a survey found: the parts' starts and the end, in ms after the setup.
 * @param {{ name: string, ms: number }[]} parts
 * @param {number} endMs
 */
export function setParts(parts, endMs) {
  if (!(endMs > 0) || parts.some((p) => !(p.ms >= 0))) return;
  timeline.parts = parts;
  timeline.endMs = endMs;
  names.textContent = '';
  shownPart = -1;
  for (const mark of track.querySelectorAll('.mark')) mark.remove();
  parts.forEach((part, index) => {
    // A mark on the line where it starts; its name in the row below, in
    // order (a part of a second and one of a minute both get room).
    const mark = document.createElement('div');
    mark.className = 'mark';
    mark.style.left = share(part.ms);
    mark.title = part.name;
    track.appendChild(mark);
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = part.name;
    button.title = `${part.name}, ${(part.ms / 1000).toFixed(1)} s after the sound setup`;
    button.dataset.part = String(index);
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      if (running()) jumpTo(0, index);
    });
    names.appendChild(button);
  });
  box.hidden = false;
}

// Where the show is, as the program says, a few times a second: the line
// moves a little at a time and is written only when it has moved, so that a
// still picture costs no frames (a frame each vsync for the line alone was
// most of the page's cost).
const FOLLOW_MS = 200;
let shownWidth = '';
let shownPart = -1;
function follow() {
  const p = session.program;
  if (box.hidden || !p || !running()) return;
  const ms = p._webShowMs();
  const width = ms < 0 ? '0%' : `${Math.min(100, Math.max(0, (100 * ms) / timeline.endMs)).toFixed(1)}%`;
  if (width !== shownWidth) {
    done.style.width = width;
    shownWidth = width;
  }
  const part = p._webPart();
  if (part === shownPart) return;
  shownPart = part;
  for (const button of names.querySelectorAll('button')) {
    if (Number(/** @type {HTMLElement} */ (button).dataset.part) === part) button.setAttribute('aria-current', 'true');
    else button.removeAttribute('aria-current');
  }
}

/**
 * A point of the line to its moment; jumpTo makes the jump (main.js).
 * @param {{ jumpTo: (seconds: number, part: number) => void }} page
 */
export function installTimeline(page) {
  jumpTo = page.jumpTo;
  track.addEventListener('click', (event) => {
    if (!running() || !timeline.endMs) return;
    const r = track.getBoundingClientRect();
    const at = Math.min(1, Math.max(0, (event.clientX - r.left) / r.width));
    jumpTo((at * timeline.endMs) / 1000, -1);
  });
  window.setInterval(follow, FOLLOW_MS);
}
