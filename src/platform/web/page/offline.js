// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The site kept for offline use by its service worker, and a new version of
// it offered as it arrives: the browser fetches the worker again on every
// visit, the page asks for it whenever it comes back into view and once an
// hour, and a new build's worker waits until the visitor takes it up with
// one tap ("A new version is ready — reload"), so that a running show is
// never cut short.
import { $ } from './session.js';

const UPDATE_EVERY_MS = 60 * 60 * 1000;
const offer = /** @type {HTMLButtonElement} */ ($('update'));

let asked = false; // the visitor took up the offer: reload once the new worker leads

/** @param {ServiceWorker | null} waiting the new version's worker, or null when it already leads */
function offerUpdate(waiting) {
  offer.hidden = false;
  offer.onclick = () => {
    asked = true;
    if (waiting) waiting.postMessage('take-over');
    else location.reload();
  };
}

/** @param {ServiceWorkerRegistration} registration */
function watch(registration) {
  // A worker waiting behind one that leads is a new version of the site.
  if (registration.waiting && navigator.serviceWorker.controller) offerUpdate(registration.waiting);
  registration.addEventListener('updatefound', () => {
    const installing = registration.installing;
    if (!installing) return;
    installing.addEventListener('statechange', () => {
      if (installing.state === 'installed' && navigator.serviceWorker.controller) offerUpdate(installing);
    });
  });
  const update = () => registration.update().catch(() => {}); // offline: next time
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') update(); });
  window.addEventListener('online', update);
  setInterval(update, UPDATE_EVERY_MS);
}

// Registered once the page has its files, so that the worker's copies come
// from the browser's cache, not the network again.
export function keepForOffline() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  let led = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (asked) location.reload();
    else if (led) offerUpdate(null); // another page took the new version up
    led = true;
  });
  navigator.serviceWorker.register('service-worker.js').then(watch, (e) => {
    console.warn(`offline use: ${e}`);
  });
}
