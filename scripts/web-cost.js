// SPDX-License-Identifier: GPL-2.0-or-later
// What the page costs over the whole show: serves SITE, opens it in headless
// Chromium without a GPU, starts the show, answers the setup dialog with
// Enter six times (the Sound Blaster 16 it finds) and waits for the end.
// From /proc: utime + stime of every process of the browser (the browser
// itself, what it has reaped, and every live descendant) over the show,
// divided by the show's wall time, is the share of a core on average. The
// page is the visitor's (no ?test): what is waited for is read from its
// performance marks and its "Play again" button, and the pictures drawn are
// counted on the canvas's context.
// --trace FROM:SECONDS records Chromium's trace for SECONDS from FROM
// seconds after the start and names where the renderer's main thread, its
// compositor and the display compositor spend their time (tracing costs
// CPU too, so the share of a core is then not the page's alone).
// --runs N plays the show N times, each in a fresh browser, and ends with
// the median share of a core (one run varies with what else the machine does).
//   node scripts/web-cost.js [SITE] [--url URL] [--query ?pace=native...] [--trace 60:10] [--runs 5]
// Needs puppeteer-core (tests/web/node_modules) and chromium.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..');
const { launchBrowser, serve } = require(path.join(ROOT, 'tests', 'web', 'page-support'));

const args = process.argv.slice(2);
let url = '';
let query = '';
let site = path.join(ROOT, 'build-web', 'site');
let traceWindow = null; // [from, seconds]
let runs = 1;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--url') url = args[++i];
  else if (args[i] === '--query') query = args[++i];
  else if (args[i] === '--trace') {
    traceWindow = String(args[++i]).split(':').map(Number);
    if (traceWindow.length !== 2 || !traceWindow.every((n) => n >= 0)) {
      console.error('--trace wants FROM:SECONDS, as 60:10');
      process.exit(2);
    }
  } else if (args[i] === '--runs') {
    runs = Number(args[++i]);
    if (!Number.isInteger(runs) || runs < 1) {
      console.error('--runs wants a whole number of runs, 1 or more');
      process.exit(2);
    }
  } else site = path.resolve(args[i]);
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

// A trace's time on the threads named, by event: each event's own time,
// less the events nested in it, in ms.
function traceSummary(file, threads) {
  const events = JSON.parse(fs.readFileSync(file, 'utf8'));
  const list = Array.isArray(events) ? events : events.traceEvents;
  const names = new Map();
  for (const e of list) {
    if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
  }
  const own = new Map(); // thread -> event -> µs
  const stacks = new Map();
  const complete = list.filter((e) => e.ph === 'X' && e.dur > 0 && threads.includes(names.get(`${e.pid}:${e.tid}`)))
    .sort((a, b) => a.pid - b.pid || a.tid - b.tid || a.ts - b.ts || b.dur - a.dur);
  for (const e of complete) {
    const key = `${e.pid}:${e.tid}`;
    const thread = names.get(key);
    if (!own.has(thread)) own.set(thread, new Map());
    if (!stacks.has(key)) stacks.set(key, []);
    const times = own.get(thread);
    const stack = stacks.get(key);
    while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= e.ts) stack.pop();
    if (stack.length) {
      const parent = stack[stack.length - 1].name;
      times.set(parent, (times.get(parent) || 0) - e.dur);
    }
    times.set(e.name, (times.get(e.name) || 0) + e.dur);
    stack.push(e);
  }
  return own;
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

// One whole show in a fresh browser: its share of a core.
async function measure(address) {
  const chromium = await launchBrowser();
  const { browser } = chromium;
  try {
    const root = browser.process().pid;
    const page = await browser.newPage();
    // The main thread's time in the program's picture and sound calls and
    // in handing a picture to the canvas, timed around each call.
    await page.evaluateOnNewDocument(() => {
      const spent = { pictures: 0, putImageData: 0, _webRender: 0, _webChanged: 0, _webPullAudio: 0 };
      window.zebraniumSpent = spent;
      const timed = (name, f) => function timedCall(...given) {
        const from = performance.now();
        try {
          return f.apply(this, given);
        } finally {
          spent[name] += performance.now() - from;
        }
      };
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function counted(...given) {
        ++spent.pictures;
        return timed('putImageData', put).apply(this, given);
      };
      let factory;
      Object.defineProperty(window, 'createZebranium', {
        configurable: true,
        get: () => factory,
        set: (made) => {
          factory = (program) => {
            const ready = program.onRuntimeInitialized;
            program.onRuntimeInitialized = () => {
              // The runtime puts each export in place at its first call.
              for (const name of ['_webRender', '_webChanged', '_webPullAudio']) {
                let inner = program[name];
                const call = timed(name, (...given) => inner(...given));
                Object.defineProperty(program, name, {
                  configurable: true, get: () => call, set: (f) => { inner = f; } });
              }
              if (ready) ready();
            };
            return made(program);
          };
        },
      });
    });
    await page.setViewport({ width: 800, height: 686 });
    const mark = (name) => page.evaluate((n) => {
      const marks = performance.getEntriesByName(n, 'mark');
      return marks.length ? marks[marks.length - 1].startTime : 0;
    }, name);
    const loadStart = Date.now();
    await page.goto(address + query, { waitUntil: 'load' });
    await page.waitForFunction(() => performance.getEntriesByName('zebranium-ready', 'mark').length > 0,
      { timeout: 60000 });
    const readyMs = Date.now() - loadStart;
    await sleep(500);

    const before = browserTicks(root);
    const threadsBefore = allThreads(root);
    const startedAt = Date.now();
    await page.keyboard.press('Space');
    await page.waitForFunction(() => performance.getEntriesByName('zebranium-first-picture', 'mark').length > 0,
      { timeout: 10000 });
    const dialogMs = (await mark('zebranium-first-picture')) - (await mark('zebranium-run'));
    for (let i = 0; i < 6; ++i) {
      await sleep(300);
      await page.keyboard.press('Enter');
    }
    let traceFile = null;
    if (traceWindow) {
      const [from, length] = traceWindow;
      await sleep(Math.max(0, startedAt + from * 1000 - Date.now()));
      traceFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zebranium-trace-')), 'trace.json');
      await page.tracing.start({ path: traceFile,
        categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'cc', 'viz', 'toplevel'] });
      await sleep(length * 1000);
      await page.tracing.stop();
    }
    await page.waitForFunction(() => !document.getElementById('again').hidden,
      { timeout: 300000, polling: 500 });
    const seconds = (Date.now() - startedAt) / 1000;
    const after = browserTicks(root);
    const threadsAfter = allThreads(root);
    const spent = await page.evaluate(() => window.zebraniumSpent);
    const frames = spent.pictures;

    const used = (after.total - before.total) / TICK;
    console.log(`load to "click or press a key": ${readyMs} ms; the starting key to the dialog: ` +
      `${Math.round(dialogMs)} ms`);
    console.log(`show: ${seconds.toFixed(1)} s wall, ${used.toFixed(2)} s of CPU over all ` +
      `of Chromium's processes: ${(used / seconds).toFixed(3)} of a core`);
    console.log(`pictures drawn: ${frames}`);
    console.log('the main thread in the page\'s calls:');
    for (const name of ['_webChanged', '_webRender', 'putImageData', '_webPullAudio']) {
      const s = spent[name] / 1000;
      console.log(`  ${name}: ${s.toFixed(2)} s (${((100 * s) / seconds).toFixed(1)} %, ` +
        `${(spent[name] / Math.max(1, frames)).toFixed(2)} ms a picture)`);
    }
    const kinds = {};
    for (const [pid, [, ticks]] of Object.entries(after.byName)) {
      const was = before.byName[pid] ? before.byName[pid][1] : 0;
      const kind = kindOf(pid);
      kinds[kind] = (kinds[kind] || 0) + (ticks - was) / TICK;
    }
    for (const [kind, s] of Object.entries(kinds).sort((a, b) => b[1] - a[1])) {
      if (s > 0) console.log(`  ${kind}: ${s.toFixed(2)} s (${((100 * s) / seconds).toFixed(1)} %)`);
    }
    if (traceFile) {
      const [from, length] = traceWindow;
      console.log(`traced from ${from} s for ${length} s, each event's own time:`);
      const threads = ['CrRendererMain', 'Compositor', 'VizCompositorThread'];
      const summary = traceSummary(traceFile, threads);
      for (const thread of threads) {
        const times = summary.get(thread) || new Map();
        const total = [...times.values()].reduce((a, b) => a + b, 0) / 1000;
        console.log(`  ${thread}: ${total.toFixed(0)} ms (${((100 * total) / (length * 1000)).toFixed(1)} %)`);
        for (const [name, us] of [...times].sort((a, b) => b[1] - a[1]).slice(0, 8)) {
          console.log(`    ${name}: ${(us / 1000).toFixed(1)} ms`);
        }
      }
      fs.rmSync(path.dirname(traceFile), { recursive: true, force: true });
    }
    console.log('busiest threads:');
    const threads = Object.entries(threadsAfter).map(([k, t]) => [k, (t - (threadsBefore[k] || 0)) / TICK]);
    for (const [k, t] of threads.sort((a, b) => b[1] - a[1]).slice(0, 12)) {
      if (t > 0) console.log(`  ${k}: ${t.toFixed(2)} s (${((100 * t) / seconds).toFixed(1)} %)`);
    }
    return used / seconds;
  } finally {
    await chromium.close();
  }
}

async function main() {
  const server = url ? null : await serve(site);
  try {
    const shares = [];
    for (let run = 1; run <= runs; ++run) {
      if (runs > 1) console.log(`run ${run} of ${runs}:`);
      shares.push(await measure(url || server.url));
    }
    if (runs > 1) {
      const sorted = [...shares].sort((a, b) => a - b);
      const middle = sorted.length >> 1;
      const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
      console.log(`share of a core over ${runs} shows: ${shares.map((x) => x.toFixed(3)).join(', ')}; ` +
        `median ${median.toFixed(3)}`);
    }
  } finally {
    if (server) server.child.kill();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
