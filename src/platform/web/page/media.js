// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The page as a media page: the system's media controls (the lock screen,
// media keys, headphones) name the show and pause and play it through the
// viewer's own pause, and the screen stays awake while the show plays
// (a phone would dim and lock in its long stretches without a touch).

const mediaSession = 'mediaSession' in navigator ? navigator.mediaSession : null;

/** @type {{ paused: () => boolean, togglePause: () => void }} */
let show = { paused: () => false, togglePause: () => {} };

/** @type {WakeLockSentinel | null} */
let lock = null;
let awakeWanted = false;
let asking = false;

function askToStayAwake() {
  if (!awakeWanted || lock || asking || document.visibilityState !== 'visible' || !('wakeLock' in navigator)) return;
  asking = true;
  navigator.wakeLock.request('screen').then((sentinel) => {
    asking = false;
    if (!awakeWanted) {
      sentinel.release().catch(() => {});
      return;
    }
    lock = sentinel;
    // The browser lets go by itself when the page is hidden.
    sentinel.addEventListener('release', () => {
      if (lock === sentinel) lock = null;
    });
  }, () => {
    asking = false; // refused (a saving mode, no permission): the screen may dim
  });
}

/**
 * The screen stays awake while wanted.
 * @param {boolean} wanted
 */
function stayAwake(wanted) {
  awakeWanted = wanted;
  if (wanted) askToStayAwake();
  else if (lock) {
    lock.release().catch(() => {});
    lock = null;
  }
}

export const media = {
  get awake() { return lock !== null && !lock.released; },
  /** @type {MediaSessionPlaybackState} */
  state: 'none',
};

/**
 * What the show is doing now: not running, playing or paused.
 * @param {boolean} running
 * @param {boolean} paused
 */
export function showMedia(running, paused) {
  media.state = !running ? 'none' : paused ? 'paused' : 'playing';
  if (mediaSession) mediaSession.playbackState = media.state;
  stayAwake(media.state === 'playing');
}

/**
 * The system's controls drive the viewer's pause.
 * @param {{ paused: () => boolean, togglePause: () => void }} given
 */
export function installMedia(given) {
  show = given;
  document.addEventListener('visibilitychange', askToStayAwake);
  if (!mediaSession) return;
  try {
    mediaSession.metadata = new MediaMetadata({
      title: 'ZeBRaNiUM',
      artist: 'a mid-1990s PC demo',
      artwork: [{ src: 'icons/icon-192.png', sizes: '192x192', type: 'image/png' }],
    });
  } catch {
    // no metadata where the browser has no MediaMetadata
  }
  /** @type {[MediaSessionAction, (paused: boolean) => boolean][]} */
  const actions = [['play', (paused) => paused], ['pause', (paused) => !paused]];
  for (const [action, applies] of actions) {
    try {
      mediaSession.setActionHandler(action, () => { if (media.state !== 'none' && applies(show.paused())) show.togglePause(); });
    } catch {
      // an action this browser does not know
    }
  }
}
