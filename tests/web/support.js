// SPDX-License-Identifier: GPL-2.0-or-later
// What the web tests share: where the builds are, running the two runners,
// the kept trace, and a data set whose scene crosses the near plane.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '../..');
const NATIVE_BUILD = process.env.ZEBRANIUM_NATIVE_BUILD || path.join(ROOT, 'build');
const WEB_BUILD = process.env.ZEBRANIUM_WEB_BUILD || path.join(ROOT, 'build-web');
const NATIVE_RUNNER = path.join(NATIVE_BUILD, 'bin', 'zebranium-render');
const WEB_RUNNER = path.join(WEB_BUILD, 'zebranium-render.js');
const DATA = path.join(WEB_BUILD, 'data');
const SITE = path.join(WEB_BUILD, 'site');
const GOLDEN = path.join(ROOT, 'tests', 'shell', 'golden', 'whole_run.trace');
// The kept run's arguments beside --data and --trace, one a line.
const GOLDEN_ARGS = fs.readFileSync(path.join(ROOT, 'tests', 'shell', 'golden', 'whole_run.args'), 'utf8')
  .split('\n').filter((line) => line !== '');

// The setup dialog's found Sound Blaster 16, chosen with Enter six times.
const SB16_KEYS = 'enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3';

function tempFolder(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Runs a runner (native or the WebAssembly one under node) with args; the
// trace, if asked for with a '@trace' argument, is written to a fresh file.
function runRunner(kind, args) {
  const dir = tempFolder('zebranium-web-');
  const trace = path.join(dir, 'trace');
  const full = args.map((a) => (a === '@trace' ? trace : a));
  const command = kind === 'native' ? NATIVE_RUNNER : process.execPath;
  const commandArgs = kind === 'native' ? full : ['--no-experimental-fetch', WEB_RUNNER, ...full];
  const result = spawnSync(command, commandArgs, { encoding: 'latin1', maxBuffer: 1 << 26 });
  const out = {
    status: result.status,
    stdout: result.stdout,
    stderr: result.stderr,
    trace: fs.existsSync(trace) ? fs.readFileSync(trace, 'latin1') : null,
  };
  fs.rmSync(dir, { recursive: true, force: true });
  return out;
}

// The scene file format: int16 vertex count, float32 x, y, z each, int16 face
// count, int16 corners each; little-endian.
function encodeScene(vertices, faces) {
  const bytes = Buffer.alloc(4 + 12 * vertices.length + 6 * faces.length);
  let at = 0;
  bytes.writeInt16LE(vertices.length, at); at += 2;
  for (const [x, y, z] of vertices) {
    bytes.writeFloatLE(x, at); bytes.writeFloatLE(y, at + 4); bytes.writeFloatLE(z, at + 8);
    at += 12;
  }
  bytes.writeInt16LE(faces.length, at); at += 2;
  for (const [a, b, c] of faces) {
    bytes.writeInt16LE(a, at); bytes.writeInt16LE(b, at + 2); bytes.writeInt16LE(c, at + 4);
    at += 6;
  }
  return bytes;
}

// The show's data with a scene of long floor, ceiling and wall strips that
// run from far behind the viewer to far ahead, so that every frame of the
// flight draws faces cut by the near plane. Both windings of every strip
// are there, so that whichever way the viewer turns, some are drawn.
function nearPlaneDataSet() {
  const dir = tempFolder('zebranium-near-');
  for (const name of fs.readdirSync(DATA)) fs.copyFileSync(path.join(DATA, name), path.join(dir, name));
  const vertices = [];
  const faces = [];
  const quad = (a, b, c, d) => {
    const n = vertices.length;
    vertices.push(a, b, c, d);
    faces.push([n, n + 1, n + 2], [n, n + 2, n + 3], [n + 2, n + 1, n], [n + 3, n + 2, n]);
  };
  for (let k = -3; k <= 3; ++k) {
    const x = k * 30;
    quad([x - 12, 6, -400], [x + 12, 6, -400], [x + 12, 6, 400], [x - 12, 6, 400]); // floor
    quad([x - 12, -6, -400], [x + 12, -6, -400], [x + 12, -6, 400], [x - 12, -6, 400]); // ceiling
    quad([x + 15, -6, -400], [x + 15, 6, -400], [x + 15, 6, 400], [x + 15, -6, 400]); // wall
  }
  fs.writeFileSync(path.join(dir, 'level01.bi2'), encodeScene(vertices, faces));
  return dir;
}

// A port nobody listens on now, for a server of a test's own.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

module.exports = {
  ROOT, NATIVE_RUNNER, WEB_RUNNER, DATA, SITE, GOLDEN, GOLDEN_ARGS, SB16_KEYS,
  tempFolder, freePort, runRunner, nearPlaneDataSet,
};
