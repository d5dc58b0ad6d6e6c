// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The text screen for screen readers: while it shows (start-up, the setup
// dialog, the credits, a failure), its lines are mirrored into a live
// region, without the boxes and shades drawn around them, and the
// highlighted line (the one line drawn on a background of its own, as the
// dialog's choice is) into another, so that it is announced as it moves.

/** @typedef {import('./program.js').Program} Program */

const VIDEO_MODE_TEXT = 3;
const COLUMNS = 80;
const ROWS = 25;
// The highlight is a run of at least this many cells.
const HIGHLIGHT_MIN_CELLS = 8;

// Code page 437 as text: its letters and signs, the arrows the key lines
// use; the box drawing, shades and faces read as spaces.
const LOW = { 0x18: '↑', 0x19: '↓', 0x1a: '→', 0x1b: '←' };
const HIGH_80 = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»';
const HIGH_E0 = 'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²';

/** @param {number} code */
function charOf(code) {
  if (code >= 0x20 && code < 0x7f) return String.fromCharCode(code);
  if (code >= 0x80 && code < 0x80 + HIGH_80.length) return HIGH_80[code - 0x80];
  if (code >= 0xe0 && code < 0xe0 + HIGH_E0.length) return HIGH_E0[code - 0xe0];
  return /** @type {Record<number, string>} */ (LOW)[code] || ' ';
}

/** @param {string} text */
const tidy = (text) => text.replace(/\s+/g, ' ').trim();

/**
 * The screen's lines as text, and the highlighted one ('' if none).
 * @param {Uint8Array} cells 80x25 character and attribute pairs
 */
export function readTextScreen(cells) {
  const lines = [];
  // Each background's rows, and its longest run in each.
  /** @type {Map<number, Map<number, [number, number]>>} */
  const runs = new Map();
  for (let r = 0; r < ROWS; ++r) {
    let text = '';
    let runStart = 0;
    for (let c = 0; c <= COLUMNS; ++c) {
      const at = (r * COLUMNS + c) * 2;
      const background = c < COLUMNS ? cells[at + 1] >> 4 : -1;
      if (c < COLUMNS) text += charOf(cells[at]);
      if (c === COLUMNS || (c > 0 && background !== cells[at - 1] >> 4)) {
        const before = cells[at - 1] >> 4;
        const byRow = runs.get(before) || new Map();
        const longest = byRow.get(r);
        if (!longest || c - runStart > longest[1] - longest[0]) byRow.set(r, [runStart, c]);
        runs.set(before, byRow);
        runStart = c;
      }
    }
    lines.push(text);
  }
  let highlight = '';
  for (const byRow of runs.values()) {
    if (byRow.size !== 1) continue;
    const [[row, [from, to]]] = [...byRow];
    if (to - from >= HIGHLIGHT_MIN_CELLS && to - from < COLUMNS) highlight = tidy(lines[row].slice(from, to));
  }
  return { lines: lines.map(tidy).filter(Boolean), highlight };
}

const region = /** @type {HTMLElement} */ (document.getElementById('screen-text'));
const choice = /** @type {HTMLElement} */ (document.getElementById('screen-choice'));
let shownText = '';
let shownChoice = '';

/** @param {string} text @param {string} highlighted */
function show(text, highlighted) {
  if (text !== shownText) region.textContent = shownText = text;
  if (highlighted !== shownChoice) choice.textContent = shownChoice = highlighted;
}

/**
 * The regions follow the screen, once it has been drawn.
 * @param {Program} program
 */
export function mirrorTextScreen(program) {
  if (program._webVideoMode() !== VIDEO_MODE_TEXT) {
    show('', '');
    return;
  }
  const at = program._webTextMemory();
  const { lines, highlight } = readTextScreen(program.HEAPU8.subarray(at, at + COLUMNS * ROWS * 2));
  show(lines.join('\n'), highlight);
}

export function forgetTextScreen() {
  show('', '');
}
