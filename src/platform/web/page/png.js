// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The host's PNG writer (web_png_files.cpp): F12's screenshots made by the
// browser, so the program carries no PNG library and no zlib. The file
// exists at once, empty; its bytes, then the download, follow when the
// browser has compressed them.
import { current } from './session.js';

/** @typedef {import('./program.js').Bytes} Bytes */
/** @typedef {import('./program.js').Program} Program */

export const pngs = { pending: 0 }; // files whose bytes are still on their way

const CRC_TABLE = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

/** @param {Bytes} bytes */
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** @param {Bytes[]} parts */
function concat(parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/**
 * @param {string} type
 * @param {Bytes} data
 */
function pngChunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

/**
 * A zlib stream: the browser's deflate, or stored blocks where it has none.
 * @param {Bytes} bytes
 */
async function zlibStream(bytes) {
  if (typeof CompressionStream === 'function') {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  const parts = [Uint8Array.of(0x78, 0x01)];
  let a = 1;
  let b = 0;
  for (let at = 0; at < bytes.length || at === 0; at += 65535) {
    const block = bytes.subarray(at, at + 65535);
    const n = block.length;
    const last = at + 65535 >= bytes.length ? 1 : 0;
    parts.push(Uint8Array.of(last, n & 0xff, n >> 8, ~n & 0xff, (~n >> 8) & 0xff), block);
    for (const x of block) {
      a = (a + x) % 65521;
      b = (b + a) % 65521;
    }
  }
  const adler = new Uint8Array(4);
  new DataView(adler.buffer).setUint32(0, ((b << 16) | a) >>> 0);
  parts.push(adler);
  return concat(parts);
}

/**
 * 8-bit samples: palette indices (channels 1, with palette) or RGB (3).
 * @param {number} width
 * @param {number} height
 * @param {number} channels
 * @param {Bytes} pixels
 * @param {Bytes | null} palette
 */
async function encodePng(width, height, channels, pixels, palette) {
  const rowBytes = width * channels;
  const rows = new Uint8Array((rowBytes + 1) * height); // filter 0 before each row
  for (let y = 0; y < height; ++y) {
    rows.set(pixels.subarray(y * rowBytes, (y + 1) * rowBytes), y * (rowBytes + 1) + 1);
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 8;
  header[9] = channels === 1 ? 3 : 2;
  const parts = [Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a),
    pngChunk('IHDR', header)];
  if (palette) parts.push(pngChunk('PLTE', palette));
  parts.push(pngChunk('IDAT', await zlibStream(rows)), pngChunk('IEND', new Uint8Array(0)));
  return concat(parts);
}

/**
 * Offers a file of the program's file system as a download.
 * @param {Program} program
 * @param {string} path
 */
function download(program, path) {
  const bytes = program.FS.readFile(path);
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
  link.download = path.slice(path.lastIndexOf('/') + 1);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

/**
 * @param {Program} program
 * @param {string} path
 * @param {number} width
 * @param {number} height
 * @param {number} channels
 * @param {Bytes} pixels
 * @param {Bytes | null} palette
 */
export function writePng(program, path, width, height, channels, pixels, palette) {
  try {
    program.FS.writeFile(path, new Uint8Array(0));
  } catch {
    return false;
  }
  ++pngs.pending;
  encodePng(width, height, channels, pixels, palette).then((png) => {
    program.FS.writeFile(path, png);
    if (current(program)) download(program, path);
  }).catch((e) => {
    console.warn(`${path}: ${e}`);
  }).finally(() => {
    --pngs.pending;
  });
  return true;
}
