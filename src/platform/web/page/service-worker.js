// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// Keeps the whole site for offline use: one cache per build (make-site.js
// writes VERSION, a hash of every file it serves, FILES and LATER),
// answered from it first, the network only for what it lacks; what LATER
// names (the larger icons, which the browser fetches when it installs the
// app) is kept once fetched. A new build's worker installs beside the old
// one and waits: the page offers it, and it takes over when the visitor
// takes up the offer (or once no page of the old one is open), so a page
// never mixes the two.
'use strict';
const VERSION = 'unbuilt';
/** @type {string[]} */
const FILES = [];
/** @type {string[]} */
const LATER = [];
const CACHE = `zebranium-${VERSION}`;
const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));

worker.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

// The first worker takes the page that installed it at once, so that it
// plays offline without a reload; a later one comes in only when asked.
worker.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith('zebranium-') && name !== CACHE)
    .map((name) => caches.delete(name)))).then(() => worker.clients.claim()));
});

worker.addEventListener('message', (event) => {
  if (event.data === 'take-over') worker.skipWaiting();
});

/** @param {string} url */
const keptLater = (url) => LATER.some((name) => new URL(name, worker.registration.scope).href === url);

worker.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(event.request, { ignoreSearch: true })
    .then((kept) => kept || fetch(event.request).then((response) => {
      if (response.ok && keptLater(event.request.url)) cache.put(event.request, response.clone());
      return response;
    }))));
});
