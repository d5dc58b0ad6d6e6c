// SPDX-License-Identifier: GPL-2.0-or-later
// What the page costs over the whole show: serves SITE, opens it in headless
// Chromium without a GPU, starts the show, answers the setup dialog with
// Enter six times (the Sound Blaster 16 it finds) and waits for the end.
// From /proc: utime + stime of every process of the browser (the browser
// itself, what it has reaped, and every live descendant) over the show,
// divided by the show's wall time, is the share of a core on average.
//   node scripts/web-cost.js [SITE] [--url URL] [--query ?pace=native...]
// Needs puppeteer-core (tests/web/node_modules) and chromium.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const ROOT = path.resolve(__dirname, '..');
const { launchBrowser, serve } = require(path.join(ROOT, 'tests', 'web', 'page-support'));

const args = process.argv.slice(2);
let url = '';
let query = '';
let site = path.join(ROOT, 'build-web', 'site');
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--url') url = args[++i];
  else if (args[i] === '--query') query = args[++i];
  else site = path.resolve(args[i]);
}

const TICK = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// pid -> [parent, own ticks, reaped children's ticks, name]
function processTable() {
  const table = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'latin1');
    } catch (e) {
      continue; // gone
    }
    const close = stat.lastIndexOf(')');
    const command = stat.slice(stat.indexOf('(') + 1, close);
    const f = stat.slice(close + 2).split(' '); // f[0] is field 3, the state
    table.set(Number(name), [Number(f[1]), Number(f[11]) + Number(f[12]),
      Number(f[13]) + Number(f[14]), command]);
  }
  return table;
}

// The browser's ticks so far: its own and its reaped children's, and every
// live descendant's own (their reaped children count with them).
function browserTicks(root) {
  const table = processTable();
  const children = new Map();
  for (const [pid, [parent]] of table) {
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  const byName = {};
  let total = 0;
  const walk = (pid, depth) => {
    const entry = table.get(pid);
    if (!entry) return;
    const ticks = entry[1] + entry[2];
    total += ticks;
    byName[pid] = [entry[3], ticks];
    for (const child of children.get(pid) || []) walk(child, depth + 1);
  };
  walk(root, 0);
  return { total, byName };
}

// Every thread's ticks of a process, by the thread's name.
function threadTicks(pid) {
  const out = {};
  let tasks = [];
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch (e) {
    return out;
  }
  for (const task of tasks) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'latin1');
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const f = stat.slice(close + 2).split(' ');
      out[name] = (out[name] || 0) + Number(f[11]) + Number(f[12]);
    } catch (e) { /* gone */ }
  }
  return out;
}

function allThreads(root) {
  const out = {};
  for (const pid of Object.keys(browserTicks(root).byName)) {
    const kind = kindOf(pid);
    for (const [name, ticks] of Object.entries(threadTicks(pid))) {
      out[`${kind} ${name}`] = (out[`${kind} ${name}`] || 0) + ticks;
    }
  }
  return out;
}

// Chromium's processes name their kind in their command line.
function kindOf(pid) {
  try {
    // Chromium rewrites its command lines as one string.
    const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
    const type = /--type=(\S+)/.exec(command);
    if (!type) return 'browser';
    const sub = /--utility-sub-type=(\S+)/.exec(command);
    return type[1] + (sub ? `:${sub[1]}` : '');
  } catch (e) {
    return 'gone';
  }
}

async function main() {
  const server = url ? null : await serve(site);
  const address = url || server.url;
  const chromium = await launchBrowser();
  const { browser } = chromium;
  try {
    const root = browser.process().pid;
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 686 });
    const loadStart = Date.now();
    await page.goto(address + query, { waitUntil: 'load' });
    await page.waitForFunction(() => window.zebraniumTest.state === 'ready', { timeout: 60000 });
    const readyMs = Date.now() - loadStart;
    await sleep(500);

    const before = browserTicks(root);
    const threadsBefore = allThreads(root);
    const startedAt = Date.now();
    await page.keyboard.press('Space');
    await page.waitForFunction(() => zebraniumTest.firstFrameAt > 0, { timeout: 10000 });
    const dialogMs = await page.evaluate(() => zebraniumTest.firstFrameAt - zebraniumTest.startedAt);
    for (let i = 0; i < 6; ++i) {
      await sleep(300);
      await page.keyboard.press('Enter');
    }
    await page.waitForFunction(() => zebraniumTest.state === 'ended',
      { timeout: 300000, polling: 500 });
    const seconds = (Date.now() - startedAt) / 1000;
    const after = browserTicks(root);
    const threadsAfter = allThreads(root);
    const frames = await page.evaluate(() => zebraniumTest.frames);

    const used = (after.total - before.total) / TICK;
    console.log(`load to "click or press a key": ${readyMs} ms; the starting key to the dialog: ` +
      `${Math.round(dialogMs)} ms`);
    console.log(`show: ${seconds.toFixed(1)} s wall, ${used.toFixed(2)} s of CPU over all ` +
      `of Chromium's processes: ${(used / seconds).toFixed(3)} of a core`);
    console.log(`pictures drawn: ${frames}`);
    const kinds = {};
    for (const [pid, [, ticks]] of Object.entries(after.byName)) {
      const was = before.byName[pid] ? before.byName[pid][1] : 0;
      const kind = kindOf(pid);
      kinds[kind] = (kinds[kind] || 0) + (ticks - was) / TICK;
    }
    for (const [kind, s] of Object.entries(kinds).sort((a, b) => b[1] - a[1])) {
      if (s > 0) console.log(`  ${kind}: ${s.toFixed(2)} s (${((100 * s) / seconds).toFixed(1)} %)`);
    }
    console.log('busiest threads:');
    const threads = Object.entries(threadsAfter).map(([k, t]) => [k, (t - (threadsBefore[k] || 0)) / TICK]);
    for (const [k, t] of threads.sort((a, b) => b[1] - a[1]).slice(0, 12)) {
      if (t > 0) console.log(`  ${k}: ${t.toFixed(2)} s (${((100 * t) / seconds).toFixed(1)} %)`);
    }
  } finally {
    await chromium.close();
    if (server) server.child.kill();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
