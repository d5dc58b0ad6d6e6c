// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// What the page's tests (tests/web/) read, installed only for a page opened
// with ?test: window.zebraniumTest, every field read live from the modules
// that keep it, the moments from the page's performance marks, and what
// reaches the speakers sampled from a tap on the sound.
import { sound, viewer } from './audio.js';
import { links, shots } from './controls.js';
import { keys } from './input.js';
import { media } from './media.js';
import { pngs } from './png.js';
import { picture } from './screen.js';
import { session } from './session.js';
import { timeline } from './timeline.js';
import { versions } from './versions.js';

/**
 * The last mark of that name, in ms since the navigation; 0 if none.
 * @param {string} name
 */
function lastMark(name) {
  const marks = performance.getEntriesByName(name, 'mark');
  return marks.length ? marks[marks.length - 1].startTime : 0;
}

// Every 100 ms: [waits so far, largest |sample| of the last 2048 played, ms].
/** @type {[number, number, number][]} */
const audioPeaks = [];
/** @type {AnalyserNode | null} */
let analyser = null;
function sampleSound() {
  const { context, gain } = sound;
  if (!context || !gain || !session.program) return;
  if (!analyser) {
    analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    gain.disconnect();
    gain.connect(analyser);
    analyser.connect(context.destination);
  }
  const samples = new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(samples);
  let peak = 0;
  for (const s of samples) peak = Math.max(peak, Math.abs(s));
  audioPeaks.push([session.program._webWaits(), peak, performance.now()]);
}

export function installTestHooks() {
  let refusalsSeen = 0;
  const hooks = {
    get state() { return session.state; },
    get status() { return session.status; },
    get runs() { return session.runs; },
    get stdout() { return session.stdout; },
    get stderr() { return session.stderr; },
    get readyAt() { return lastMark('zebranium-ready'); },
    get startedAt() { return lastMark('zebranium-run'); },
    get againAt() { return lastMark('zebranium-again'); },
    get firstFrameAt() {
      const at = lastMark('zebranium-first-picture');
      return at >= lastMark('zebranium-run') ? at : 0;
    },
    get frames() { return picture.frames; },
    get keysWanted() { return keys.wanted; },
    get version() { return versions.files ? [...versions.files.keys()] : null; },
    // The last refusal not yet seen; the tests set it to null once seen.
    get versionRefused() { return versions.refusals > refusalsSeen ? versions.refusal : null; },
    set versionRefused(_) { refusalsSeen = versions.refusals; },
    get viewer() { return { ...viewer, shots: [...shots] }; },
    get pngsPending() { return pngs.pending; },
    // The last jump: from its key to its first picture shown live, in ms (0
    // while none has been shown); the parts the survey found; the links
    // made to a moment.
    get jumpMs() {
      const asked = lastMark('zebranium-jump');
      const shown = lastMark('zebranium-jumped');
      return asked && shown >= asked ? shown - asked : 0;
    },
    get timeline() { return { parts: [...timeline.parts], endMs: timeline.endMs }; },
    get links() { return [...links]; },
    get awake() { return media.awake; },
    get mediaState() { return media.state; },
    audioPeaks,
  };
  Object.defineProperty(window, 'zebraniumTest', { value: hooks });
  Object.defineProperty(window, 'Module', { get: () => session.program });
  setInterval(sampleSound, 100);
}
