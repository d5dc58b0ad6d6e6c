// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The music service's own stream through Web Audio, at the card's rate and
// channel count, in buffers queued a little ahead of the audio clock, at the
// level and pause the program reports for its viewer.
import { current, params, program } from './session.js';

/** @typedef {import('./program.js').Program} Program */

const AUDIO_CHUNK_FRAMES = 1024;
const AUDIO_LEAD_SECONDS = 0.2;
// A context that has not begun to play this long after the music started
// never will (a browser with no sound device keeps it waiting).
const AUDIO_START_GRACE_MS = 3000;

export const NO_SOUND = 'No sound: the browser gives this page no sound output';
/** @type {(text: string) => void} */
let tell = () => {};
/**
 * Where the page says that sound cannot start.
 * @param {(text: string) => void} say
 */
export function tellNoSoundWith(say) {
  tell = say;
}
// ?nosound is the visitor's own choice of a silent page, not a failure.
const noSound = () => { if (!params.has('nosound')) tell(NO_SOUND); };

export const sound = {
  /** @type {AudioContext | null} */
  context: null,
  /** @type {GainNode | null} */
  gain: null, // everything played goes through it
};

// The viewer's sound and pause as the program reports them.
export const viewer = { volume: 0, gain: 100, paused: false, muted: false };

export function applySound() {
  const p = program();
  viewer.gain = p._webViewerGain();
  viewer.volume = p._webViewerVolume();
  viewer.muted = p._webViewerMuted() !== 0;
  if (sound.gain) sound.gain.gain.value = viewer.gain / 100;
  const paused = p._webViewerPaused() !== 0;
  if (paused !== viewer.paused && sound.context && audio.running) {
    (paused ? sound.context.suspend() : sound.context.resume()).catch(() => {});
  }
  viewer.paused = paused;
}

// A fresh program's viewer plays at full volume.
export function resetSound() {
  Object.assign(viewer, { volume: 0, gain: 100, paused: false, muted: false });
  if (sound.gain) sound.gain.gain.value = 1;
}

// Opened by the starting click, tap or key, as browsers require; one for
// every run of the page.
export function openAudioContext() {
  const Context = window.AudioContext ||
    /** @type {typeof AudioContext | undefined} */ (/** @type {any} */ (window).webkitAudioContext);
  if (sound.context || !Context || params.has('nosound')) return;
  try {
    const context = new Context();
    const gain = context.createGain();
    gain.connect(context.destination);
    gain.gain.value = viewer.gain / 100;
    // Allowed now, it sleeps until the music plays: a running context
    // renders silence all the time.
    context.suspend().catch(() => {});
    Object.assign(sound, { context, gain });
  } catch {
    Object.assign(sound, { context: null, gain: null });
  }
}

/** @param {Set<AudioBufferSourceNode>} nodes */
function stopAll(nodes) {
  for (const node of nodes) {
    try {
      node.stop();
    } catch {
      // already ended
    }
  }
  nodes.clear();
}

export const audio = {
  rate: 0,
  channels: 0,
  running: false,
  next: 0,
  /** @type {Set<AudioBufferSourceNode>} */
  queued: new Set(),
  timer: 0,
  startCheck: 0,
  available: () => sound.context !== null,
  /**
   * @param {number} rate
   * @param {number} channels
   */
  open(rate, channels) {
    if (!sound.context) return false;
    this.rate = rate;
    this.channels = channels;
    return true;
  },
  start() {
    const context = sound.context;
    if (!context) return;
    this.running = true;
    if (!viewer.paused) context.resume().catch(noSound);
    clearTimeout(this.startCheck);
    this.startCheck = window.setTimeout(() => {
      if (this.running && !viewer.paused && context.state !== 'running') noSound();
    }, AUDIO_START_GRACE_MS);
    this.next = context.currentTime + 0.05;
    if (!this.timer) this.timer = window.setInterval(() => this.pump(), 20);
    this.pump();
  },
  stop() {
    this.running = false;
    clearTimeout(this.startCheck);
    stopAll(this.queued);
    clearInterval(this.timer);
    this.timer = 0;
    if (sound.context) sound.context.suspend().catch(() => {});
  },
  // The show's clock changed pace: what was queued at the old pace goes,
  // and the music is taken again from where the show is.
  resync() {
    if (!this.running || !sound.context) return;
    stopAll(this.queued);
    this.next = sound.context.currentTime + 0.02;
    this.pump();
  },
  close() {
    this.stop();
  },
  pump() {
    const { context, gain } = sound;
    if (!this.running || !context || !gain) return;
    const p = program();
    if (this.next < context.currentTime) this.next = context.currentTime + 0.02;
    while (this.running && this.next < context.currentTime + AUDIO_LEAD_SECONDS) {
      const ahead = (this.next - context.currentTime) * 1000;
      const at = p._webPullAudio(AUDIO_CHUNK_FRAMES, ahead) >> 1;
      const samples = p.HEAP16.subarray(at, at + AUDIO_CHUNK_FRAMES * this.channels);
      const buffer = context.createBuffer(this.channels, AUDIO_CHUNK_FRAMES, this.rate);
      for (let c = 0; c < this.channels; ++c) {
        const out = buffer.getChannelData(c);
        for (let i = 0; i < AUDIO_CHUNK_FRAMES; ++i) out[i] = samples[i * this.channels + c] / 32768;
      }
      const node = context.createBufferSource();
      node.buffer = buffer;
      node.connect(gain);
      node.onended = () => this.queued.delete(node);
      node.start(this.next);
      this.queued.add(node);
      this.next += AUDIO_CHUNK_FRAMES / this.rate;
    }
  },
};

/**
 * The sound as one program sees it: a program being left behind has none.
 * @param {Program} owner
 */
export function audioFor(owner) {
  const mine = () => current(owner);
  return {
    available: () => {
      if (!mine()) return false;
      if (!audio.available()) noSound();
      return audio.available();
    },
    /**
     * @param {number} rate
     * @param {number} channels
     */
    open: (rate, channels) => mine() && audio.open(rate, channels),
    start: () => { if (mine()) audio.start(); },
    stop: () => { if (mine()) audio.stop(); },
    close: () => { if (mine()) audio.close(); },
    get rate() { return mine() ? audio.rate : 0; },
    get channels() { return mine() ? audio.channels : 0; },
  };
}
