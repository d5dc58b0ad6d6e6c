// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// Keeps the whole site for offline use: one cache per build (make-site.js
// writes VERSION, FILES and LATER), answered from it first, the network only
// for what it lacks; what LATER names (the version reader, which a first
// visit does not fetch) is kept once a page has fetched it. A new build's
// worker installs beside the old one and takes over once no page of the old
// one is open, so a page never mixes the two.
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

worker.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith('zebranium-') && name !== CACHE)
    .map((name) => caches.delete(name)))));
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
