// SPDX-License-Identifier: GPL-2.0-or-later
// The headless runner compiled to WebAssembly, run by node, against the
// native runner and the kept whole-run trace: the same trace byte for byte,
// the same console output and exit status, for the same options.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { DATA, GOLDEN, GOLDEN_ARGS, SB16_KEYS, runRunner, nearPlaneDataSet } = require('./support');

// The first differing line, for a readable failure.
function firstDifference(a, b) {
  const x = a.split('\n');
  const y = b.split('\n');
  for (let i = 0; i < Math.max(x.length, y.length); ++i) {
    if (x[i] !== y[i]) return `line ${i + 1}: native "${x[i]}", web "${y[i]}"`;
  }
  return 'none';
}

function assertSameRun(args) {
  const native = runRunner('native', args);
  const web = runRunner('web', args);
  assert.equal(web.status, native.status, `exit status; web stderr: ${web.stderr}`);
  assert.equal(web.stdout, native.stdout, 'standard output');
  assert.ok(native.trace !== null, 'the native run wrote a trace');
  assert.ok(web.trace === native.trace, `trace differs at ${firstDifference(native.trace, web.trace || '')}`);
  return { native, web };
}

test('the whole run of our own content gives the kept trace, byte for byte', () => {
  const args = ['--data', DATA, ...GOLDEN_ARGS, '--trace', '@trace'];
  const { web } = assertSameRun(args);
  assert.equal(web.status, 0);
  assert.ok(web.trace === fs.readFileSync(GOLDEN, 'latin1'), 'the web runner matches the kept trace');
});

test('a scene crossing the near plane gives the native trace, byte for byte', () => {
  const data = nearPlaneDataSet();
  try {
    const { web } = assertSameRun(['--data', data, '--keys', 'pgdn@0.2,enter@0.4', '--trace', '@trace']);
    // The scene stage ran to its end: its 60 ms ticks are all there.
    const ticks = web.trace.split('\n').filter((l) => / delay 60 /.test(l)).length;
    assert.ok(ticks > 1000, `${ticks} scene ticks`);
    // And it drew: the scene's frames are not all one screen.
    const screens = new Set(web.trace.split('\n').filter((l) => / delay 60 /.test(l))
      .map((l) => l.split(' ')[4]));
    assert.ok(screens.size > 100, `${screens.size} different scene screens`);
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
});

// The options the two runners share, each in a case that shows it working.
const CASES = [
  ['the Sound Blaster 16 at period pace', ['--data', DATA, '--keys', SB16_KEYS, '--pace', 'period',
    '--trace', '@trace']],
  ['native pace, stopped by --until', ['--data', DATA, '--keys', SB16_KEYS, '--pace', 'native',
    '--until', '12.5', '--trace', '@trace']],
  ['Escape in the title pictures', ['--data', DATA, '--keys', 'pgup@0.5,enter@1,esc@4',
    '--trace', '@trace']],
  ['the setup dialog cancelled', ['--data', DATA, '--keys', 'esc@0.5', '--trace', '@trace']],
];
for (const [name, args] of CASES) {
  test(`same as the native runner: ${name}`, () => {
    const { web } = assertSameRun(args);
    if (args.includes('--until')) assert.equal(web.status, 3);
    if (args.includes('esc@0.5')) assert.equal(web.status, 255);
  });
}

test('a missing data folder is reported as the native runner reports it', () => {
  const args = ['--data', path.join(DATA, 'no-such-folder'), '--trace', '@trace'];
  const native = runRunner('native', args);
  const web = runRunner('web', args);
  assert.equal(native.status, 2);
  assert.equal(web.status, native.status);
  assert.equal(web.stderr, native.stderr);
});

test('the web runner, having no video encoder, refuses --video before the run', () => {
  const dir = require('./support').tempFolder('zebranium-video-');
  try {
    const web = runRunner('web', ['--data', DATA, '--video', path.join(dir, 'show.mkv')]);
    assert.equal(web.status, 2);
    assert.match(web.stderr, /--video: .*show\.mkv: this build of the runner has no video encoder/);
    assert.equal(web.stdout, '', 'the program never started');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
