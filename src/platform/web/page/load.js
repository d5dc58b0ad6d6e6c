// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The page's files: what make-site.js wrote into index.html about the site
// (the program's names, which carry a hash of their bytes, and the files'
// sizes), every file fetched at once under one progress bar, a response
// read with a limit, and a script added to the page.

/** @typedef {import('./program.js').Bytes} Bytes */
/**
 * @typedef {object} Site
 * @property {string} program the program's script
 * @property {string} wasm the program's WebAssembly
 * @property {{ program: string, wasm: string } | null} version the version reader, when the build has one
 * @property {Object<string, string>} fonts the site's font files by the path the program reads them at
 * @property {Object<string, number>} sizes the files' sizes, uncompressed
 */

/** @returns {Site} */
function readSite() {
  const block = document.getElementById('site');
  if (!block || !block.textContent) throw new Error('index.html says nothing of the site');
  return JSON.parse(block.textContent);
}

export const SITE = readSite();

/**
 * Fetches every file at once, the bar showing the bytes that have come (as
 * the program reads them: the server may send them compressed). A file the
 * server lacks is left out: the program then finds it missing.
 * @param {string[]} urls
 * @param {HTMLProgressElement} progress
 * @returns {Promise<Map<string, Bytes>>}
 */
export async function fetchAll(urls, progress) {
  /** @type {Map<string, Bytes>} */
  const got = new Map();
  /** @type {Map<string, number>} */
  const received = new Map();
  const total = urls.reduce((n, url) => n + (SITE.sizes[url] || 0), 0);
  const update = () => {
    let done = 0;
    for (const count of received.values()) done += count;
    if (total > 0) progress.value = Math.min(1, done / total);
  };
  await Promise.all(urls.map(async (url) => {
    let response;
    try {
      response = await fetch(url);
    } catch {
      return;
    }
    if (!response.ok) return;
    const bytes = await readBody(response, Infinity, (count) => {
      received.set(url, count);
      update();
    });
    if (bytes) got.set(url, bytes);
  }));
  progress.value = 1;
  return got;
}

/**
 * A response's bytes as they come; null once they pass limit.
 * @param {Response} response
 * @param {number} limit
 * @param {(count: number) => void} [onProgress]
 * @returns {Promise<Bytes | null>}
 */
export async function readBody(response, limit, onProgress) {
  if (!response.body) return new Uint8Array(await response.arrayBuffer());
  const reader = response.body.getReader();
  /** @type {Bytes[]} */
  const parts = [];
  let count = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    count += value.length;
    if (count > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    parts.push(value);
    if (onProgress) onProgress(count);
  }
  const bytes = new Uint8Array(count);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

/**
 * A classic script (the program's glue) added to the page.
 * @param {string} src
 * @returns {Promise<void>}
 */
export function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => resolve();
    script.onerror = () => reject(new Error(`${src} could not be loaded`));
    document.body.appendChild(script);
  });
}
