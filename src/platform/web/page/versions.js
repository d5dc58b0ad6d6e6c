// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// Versions of one's own: a zip (dropped, chosen or named in the address) or
// the files of a folder, played from the start with its files over the
// show's own. Zips are read by the show's own reader, compiled as a small
// module of its own that is loaded only when a version is opened; what it
// refuses is said under the picture with its reason.
import { closeHelp, say } from './controls.js';
import { SHOW_FILES } from './facts.js';
import { SITE, loadScript, readBody } from './load.js';
import { $, params, session } from './session.js';

/** @typedef {import('./program.js').Bytes} Bytes */
/** @typedef {import('./program.js').VersionReader} VersionReader */

export const versions = {
  /** @type {Map<string, Bytes> | null} */
  files: null, // a version's own files by name, laid over the show's
  /** @type {string | null} */
  refusal: null, // the last refusal, "NAME: reason"
  refusals: 0,
};

/** @type {{ start: () => void, playAgain: () => void }} */
let page = { start: () => {}, playAgain: () => {} };

/** @type {Promise<VersionReader> | null} */
let versionReader = null;
/** @returns {Promise<VersionReader>} */
function loadVersionReader() {
  if (!versionReader) {
    versionReader = (async () => {
      const names = SITE.version;
      if (!names) throw new Error('this site has no version reader');
      const response = await fetch(names.wasm);
      if (!response.ok) throw new Error('the version reader could not be loaded');
      const wasmBinary = new Uint8Array(await response.arrayBuffer());
      await loadScript(names.program);
      return /** @type {any} */ (window).createZebraniumVersion({ wasmBinary });
    })();
    versionReader.catch(() => { versionReader = null; });
  }
  return versionReader;
}

/**
 * The files of a version zip by name, or the reader's refusal.
 * @param {Bytes} bytes
 * @returns {Promise<{ files?: Map<string, Bytes>, error?: string }>}
 */
async function readVersionZip(bytes) {
  const reader = await loadVersionReader();
  const data = reader._malloc(Math.max(1, bytes.length));
  reader.HEAPU8.set(bytes, data);
  const count = reader._webReadVersion(data, bytes.length);
  reader._free(data);
  if (count < 0) return { error: reader.UTF8ToString(reader._webVersionError()) };
  /** @type {Map<string, Bytes>} */
  const files = new Map();
  for (let i = 0; i < count; ++i) {
    const at = reader._webVersionFileData(i);
    files.set(reader.UTF8ToString(reader._webVersionFileName(i)),
      reader.HEAPU8.slice(at, at + reader._webVersionFileSize(i)));
  }
  reader._webVersionClear();
  return { files };
}

async function versionLimits() {
  const reader = await loadVersionReader();
  return reader.UTF8ToString(reader._webVersionLimits());
}

/** @param {unknown} e */
const reasonOf = (e) => String(e instanceof Error ? e.message : e);

/**
 * Says why a version is not played, under the picture.
 * @param {string} name
 * @param {string} reason
 */
function refuse(name, reason) {
  versions.refusal = `${name}: ${reason}`;
  ++versions.refusals;
  say(versions.refusal);
}

/**
 * A version given as a zip (its bytes) or as files (a folder's): played
 * from the start, its files over the show's own.
 * @param {{ name: string, zip?: Bytes, files?: [string, Bytes][] }} given
 */
async function openVersion(given) {
  let files;
  if (given.zip) {
    let read;
    try {
      read = await readVersionZip(given.zip);
    } catch (e) {
      refuse(given.name, reasonOf(e));
      return;
    }
    if (read.error || !read.files) {
      refuse(given.name, read.error || 'not read');
      return;
    }
    files = read.files;
  } else {
    files = new Map((given.files || []).filter(([name]) => SHOW_FILES.includes(name)));
    if (!files.size) {
      refuse(given.name, `holds none of the show's files (${SHOW_FILES.join(', ')})`);
      return;
    }
  }
  versions.files = files;
  versions.refusal = null;
  say(`${given.name}: its own ${[...files.keys()].join(', ')}; the rest is the show's`);
  // Browsers give sound only to a page the user has just touched: a version
  // from a link or a drop waits on the cover for the starting tap or key.
  if (session.state === 'ready') {
    if (navigator.userActivation ? navigator.userActivation.isActive : true) page.start();
  } else if (session.state === 'running' || session.state === 'ended') {
    page.playAgain();
  }
}

/** @param {File[]} list */
const filesOf = (list) => Promise.all(list.map(async (f) =>
  /** @type {[string, Bytes]} */ ([f.name, new Uint8Array(await f.arrayBuffer())])));

/** @param {File} file */
const folderOf = (file) => (file.webkitRelativePath ? file.webkitRelativePath.split('/')[0] : 'files');

/**
 * What the user gave: one .zip, or the files of a folder (its top only).
 * @param {File[]} list
 */
async function openGiven(list) {
  const zips = list.filter((f) => /\.zip$/i.test(f.name));
  if (zips.length === 1 && list.length === 1) {
    const file = zips[0];
    // Not read into memory at all when it is past the limit.
    let limit;
    try {
      limit = (await loadVersionReader())._webVersionZipLimit();
    } catch (e) {
      refuse(file.name, reasonOf(e));
      return;
    }
    if (file.size > limit) {
      refuse(file.name, `too big (${file.size} bytes); ${await versionLimits()}`);
      return;
    }
    openVersion({ name: file.name, zip: new Uint8Array(await file.arrayBuffer()) });
    return;
  }
  if (zips.length) {
    refuse(zips[0].name, 'give one .zip alone, or the files of a version');
    return;
  }
  openVersion({ name: list.length ? folderOf(list[0]) : 'version', files: await filesOf(list) });
}

/**
 * The top of a dropped folder: its files, not those in folders below it.
 * @param {FileSystemDirectoryEntry} entry
 * @returns {Promise<File[]>}
 */
function folderFiles(entry) {
  return new Promise((resolve) => {
    const reader = entry.createReader();
    /** @type {FileSystemFileEntry[]} */
    const found = [];
    const next = () => reader.readEntries((entries) => {
      if (!entries.length) {
        Promise.all(found.map((e) => new Promise((done) => e.file(done, () => done(null)))))
          .then((list) => resolve(/** @type {File[]} */ (list.filter(Boolean))));
        return;
      }
      for (const e of entries) if (e.isFile) found.push(/** @type {FileSystemFileEntry} */ (e));
      next();
    }, () => resolve([]));
    next();
  });
}

/**
 * ?version=NAME.zip: a zip beside the page, a version shared as a link.
 * @param {string} name
 */
async function fetchVersion(name) {
  if (!/^[A-Za-z0-9._-]+\.zip$/.test(name) || name.startsWith('.')) {
    refuse(name, 'a version is named NAME.zip and stands beside the page');
    return;
  }
  let response;
  try {
    response = await fetch(name);
  } catch {
    refuse(name, 'could not be fetched');
    return;
  }
  if (!response.ok) {
    refuse(name, `not found beside the page (${response.status})`);
    return;
  }
  let limit;
  try {
    limit = (await loadVersionReader())._webVersionZipLimit();
  } catch (e) {
    refuse(name, reasonOf(e));
    return;
  }
  const bytes = await readBody(response, limit);
  if (!bytes) {
    refuse(name, `too big; ${await versionLimits()}`);
    return;
  }
  await openVersion({ name, zip: bytes });
}

// A version named in the address, once the page is ready to play it.
export function openLinkedVersion() {
  const name = params.get('version');
  if (name !== null) fetchVersion(name);
}

/**
 * The chooser, the folder chooser and drops onto the page.
 * @param {{ start: () => void, playAgain: () => void }} given
 */
export function installVersions(given) {
  page = given;
  const chooser = /** @type {HTMLInputElement} */ ($('version-files'));
  const folderChooser = /** @type {HTMLInputElement} */ ($('version-folder'));
  $('version-open').addEventListener('click', () => chooser.click());
  $('version-folder-open').addEventListener('click', () => folderChooser.click());
  chooser.addEventListener('change', () => {
    const list = [...(chooser.files || [])];
    chooser.value = '';
    if (list.length) openGiven(list);
  });
  folderChooser.addEventListener('change', () => {
    const list = [...(folderChooser.files || [])].filter((f) => f.webkitRelativePath.split('/').length === 2);
    folderChooser.value = '';
    closeHelp();
    openGiven(list);
  });

  const hint = $('drop-hint');
  document.addEventListener('dragover', (event) => {
    if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files')) return;
    event.preventDefault();
    hint.hidden = false;
  });
  document.addEventListener('dragleave', (event) => { if (!event.relatedTarget) hint.hidden = true; });
  document.addEventListener('drop', async (event) => {
    if (!event.dataTransfer) return;
    event.preventDefault();
    hint.hidden = true;
    const items = [...(event.dataTransfer.items || [])];
    const entries = items.map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
    if (entries.length === 1 && entries[0] && entries[0].isDirectory) {
      const folder = /** @type {FileSystemDirectoryEntry} */ (entries[0]);
      openVersion({ name: folder.name, files: await filesOf(await folderFiles(folder)) });
      return;
    }
    const list = [...event.dataTransfer.files];
    if (list.length) openGiven(list);
  });
}
