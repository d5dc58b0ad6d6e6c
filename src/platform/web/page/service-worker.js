// SPDX-License-Identifier: GPL-2.0-or-later
// Keeps the whole site for offline use: one cache per build (make-site.js
// writes VERSION and FILES), answered from it first, the network only for
// what it lacks. A new build's worker installs beside the old one and takes
// over once no page of the old one is open, so a page never mixes the two.
'use strict';
const VERSION = 'unbuilt';
const FILES = [];
const CACHE = `zebranium-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith('zebranium-') && name !== CACHE)
    .map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
