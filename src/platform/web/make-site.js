// SPDX-License-Identifier: GPL-2.0-or-later
// Lays out build-web/site/ from the linked program, the page, the data and the
// fonts, ready for any static web server:
//   - the program (zebranium.js and .wasm), the version reader
//     (zebranium-version.js and .wasm, when the build has one: the page loads
//     it only when a version is opened) and the page's modules (main.js and
//     what it imports, facts.js among them, the build's names and numbers
//     from the program's headers) under names that carry a hash of their
//     bytes, so that a cache can keep them for good and a page can never meet
//     an older program; index.html, the service worker and the data keep
//     their names (served for revalidation), index.html told the site's
//     names and sizes;
//   - the two console fonts uncompressed (the server compresses them), with
//     their licence notices beside them;
//   - the web app manifest with the program's icons (zebranium-assetgen's)
//     and the service worker that keeps the whole site for offline use;
//   - beside every file, NAME.br and NAME.gz for servers that send files
//     precompressed;
//   - and build-web/zebranium-web-VERSION.tar.gz of the whole folder.
// The new site is written beside the old one and swapped in at the end, so a
// failed run leaves the old site.
//   node make-site.js --program DIR --page DIR --facts FILE --data DIR --out SITE
//                     --tar FILE --icons DIR [--wasm-opt FLAGS] [--font FILE=LICENCE...]
'use strict';
const { execFile, execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { promisify } = require('util');
const zlib = require('zlib');

const execFileAsync = promisify(execFile);

// The program's icons (zebranium-assetgen --icons) the page names: the
// page's own (32 px beside the address, 192 px for a home screen) kept for
// offline use from the start, the larger ones the browser's to fetch when it
// installs the app, kept once it has; and the maskable one (--maskable-icon).
const ICON_SIZES = [32, 128, 192, 256, 512];
const ICONS_KEPT_AT_ONCE = [32, 192];

function parseArguments(argv) {
  const options = { fonts: [], wasmOpt: '' };
  for (let i = 0; i < argv.length; ++i) {
    const value = argv[i + 1];
    switch (argv[i]) {
      case '--program': options.program = value; break;
      case '--page': options.page = value; break;
      case '--facts': options.facts = value; break;
      case '--data': options.data = value; break;
      case '--out': options.out = value; break;
      case '--tar': options.tar = value; break;
      case '--icons': options.icons = value; break;
      case '--wasm-opt': options.wasmOpt = value; break;
      case '--font': options.fonts.push(value.split('=')); break;
      default: throw new Error(`unknown argument ${argv[i]}`);
    }
    ++i;
  }
  for (const key of ['program', 'page', 'facts', 'data', 'out', 'tar', 'icons']) {
    if (!options[key]) throw new Error(`--${key} is missing`);
  }
  return options;
}

// A program's wasm, optimised once more by binaryen's wasm-opt when asked.
function optimised(file, flags, scratch) {
  if (!flags) return fs.readFileSync(file);
  const out = path.join(scratch, 'optimised.wasm');
  execFileSync('wasm-opt', [...flags.split(' '), file, '-o', out], { stdio: 'inherit' });
  const bytes = fs.readFileSync(out);
  fs.rmSync(out);
  return bytes;
}

const hashOf = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const hashed = (name, bytes) => name.replace(/(\.[a-z]+)$/, `.${hashOf(bytes).slice(0, 12)}$1`);

// The build's facts (facts.js, written by CMake from the program's headers):
// an export a line, each value JSON.
function readFacts(file) {
  const facts = {};
  for (const [, name, value] of fs.readFileSync(file, 'utf8').matchAll(/^export const (\w+) = (.*);$/gm)) {
    facts[name] = JSON.parse(value);
  }
  if (!Array.isArray(facts.SHOW_FILES)) throw new Error(`${file} names no SHOW_FILES`);
  return facts;
}

// The page's modules from main.js on, each under a name with a hash of its
// bytes, its imports (`import ... from './NAME.js'` at the start of a line)
// naming theirs: a module's hash covers those it imports, so a change
// anywhere renames every module above it. Returns [name, hashed name, text]
// from the leaves up; facts.js comes from the build, not the page's folder.
const IMPORT = /^((?:import|export)\b[^'";]*?\bfrom\s*)'\.\/([a-z-]+\.js)'/gm;
function pageModules(pageDir, factsFile) {
  const sourceOf = (name) => fs.readFileSync(name === 'facts.js' ? factsFile : path.join(pageDir, name), 'utf8');
  const done = new Map(); // name -> hashed name
  const out = [];
  const visiting = new Set();
  const visit = (name) => {
    if (done.has(name)) return done.get(name);
    if (visiting.has(name)) throw new Error(`${name} imports itself, through ${[...visiting].join(', ')}`);
    visiting.add(name);
    const source = sourceOf(name);
    const text = source.replace(IMPORT, (_, lead, dependency) => `${lead}'./${visit(dependency)}'`);
    visiting.delete(name);
    const hashedName = hashed(name, Buffer.from(text));
    done.set(name, hashedName);
    out.push([name, hashedName, text]);
    return hashedName;
  };
  visit('main.js');
  return out;
}

// ---- the site -------------------------------------------------------------------

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const facts = readFacts(options.facts);
  const DATA_FILES = facts.SHOW_FILES;
  const out = path.resolve(options.out);
  const fresh = `${out}.new`;
  fs.rmSync(fresh, { recursive: true, force: true });
  fs.mkdirSync(path.join(fresh, 'data'), { recursive: true });
  fs.mkdirSync(path.join(fresh, 'fonts'));
  fs.mkdirSync(path.join(fresh, 'icons'));
  const write = (name, bytes) => fs.writeFileSync(path.join(fresh, name), bytes);

  const wasm = optimised(path.join(options.program, 'zebranium.wasm'), options.wasmOpt, fresh);
  const glue = fs.readFileSync(path.join(options.program, 'zebranium.js'));
  const wasmName = hashed('zebranium.wasm', Buffer.concat([wasm, glue]));
  const glueName = hashed('zebranium.js', Buffer.concat([wasm, glue]));
  write(wasmName, wasm);
  write(glueName, glue);

  // The version reader, the same way, when the build has one.
  let version = null;
  if (fs.existsSync(path.join(options.program, 'zebranium-version.wasm'))) {
    const readerWasm = optimised(path.join(options.program, 'zebranium-version.wasm'), options.wasmOpt, fresh);
    const readerGlue = fs.readFileSync(path.join(options.program, 'zebranium-version.js'));
    const both = Buffer.concat([readerWasm, readerGlue]);
    version = { program: hashed('zebranium-version.js', both), wasm: hashed('zebranium-version.wasm', both) };
    write(version.wasm, readerWasm);
    write(version.program, readerGlue);
  }

  for (const name of DATA_FILES) {
    fs.copyFileSync(path.join(options.data, name), path.join(fresh, 'data', name));
  }
  const sizes = {};
  const fonts = {}; // the site's font files by the path the program reads them at
  for (const [file, licence] of options.fonts) {
    const name = path.basename(file).replace(/\.gz$/, '');
    const bytes = zlib.gunzipSync(fs.readFileSync(file));
    write(`fonts/${name}`, bytes);
    fs.copyFileSync(licence, path.join(fresh, 'fonts', `${name}.copyright`));
    sizes[`fonts/${name}`] = bytes.length;
    fonts[file.replace(/\.gz$/, '')] = `fonts/${name}`;
  }
  if (fs.existsSync('/usr/share/common-licenses/GPL-2')) {
    fs.copyFileSync('/usr/share/common-licenses/GPL-2', path.join(fresh, 'fonts', 'GPL-2'));
  }
  sizes[wasmName] = wasm.length;
  for (const name of DATA_FILES) sizes[`data/${name}`] = fs.statSync(path.join(fresh, 'data', name)).size;

  const icons = ICON_SIZES.map((size) => {
    const name = `icons/icon-${size}.png`;
    const own = path.join(options.icons, `${size}x${size}`, 'apps', 'zebranium.png');
    fs.copyFileSync(own, path.join(fresh, name));
    return { src: name, sizes: `${size}x${size}`, type: 'image/png' };
  });
  const maskable = path.join(options.icons, 'maskable.png');
  const maskableSize = fs.readFileSync(maskable).readUInt32BE(16);
  fs.copyFileSync(maskable, path.join(fresh, 'icons', 'icon-maskable.png'));
  icons.push({ src: 'icons/icon-maskable.png', sizes: `${maskableSize}x${maskableSize}`, type: 'image/png',
    purpose: 'maskable' });
  const manifest = JSON.parse(fs.readFileSync(path.join(options.page, 'manifest.webmanifest'), 'utf8'));
  manifest.icons = icons;
  write('manifest.webmanifest', `${JSON.stringify(manifest, null, 2)}\n`);

  // The page's modules, and index.html told the site's names and sizes
  // (the bar counts bytes as they arrive, decompressed), loading main.js and
  // fetching the rest of the modules at once.
  const modules = pageModules(options.page, options.facts);
  for (const [, name, text] of modules) write(name, text);
  const mainModule = modules[modules.length - 1][1];
  const site = { program: glueName, wasm: wasmName, version, fonts, sizes };
  const css = fs.readFileSync(path.join(options.page, 'page.css'));
  const cssName = hashed('page.css', css);
  write(cssName, css);
  let html = fs.readFileSync(path.join(options.page, 'index.html'), 'utf8');
  if (!html.includes('<link rel="stylesheet" href="page.css">')) throw new Error('index.html does not load page.css');
  html = html.replace('<link rel="stylesheet" href="page.css">', `<link rel="stylesheet" href="${cssName}">`);
  const siteBlock = /(<script id="site" type="application\/json">)[^<]*(<\/script>)/;
  if (!siteBlock.test(html)) throw new Error('index.html has no site block');
  if (!html.includes('<script type="module" src="main.js"></script>')) throw new Error('index.html does not load main.js');
  const preloads = modules.slice(0, -1).map(([, name]) => `<link rel="modulepreload" href="${name}">`).join('\n');
  html = html.replace(siteBlock, (_, open, close) => `${open}${JSON.stringify(site).replace(/</g, '\\u003c')}${close}`)
    .replace('<script type="module" src="main.js"></script>', `${preloads}\n<script type="module" src="${mainModule}"></script>`);
  write('index.html', html);

  // The service worker keeps exactly this site: what the page needs (the
  // version reader too, so that a version opens offline) from its install
  // on, the larger icons once the browser has fetched them. Its version is a
  // hash of every file it serves, index.html and its own script included,
  // so that any change to the site is a new worker, which the page offers.
  const iconsAtOnce = icons.filter((i) => ICONS_KEPT_AT_ONCE.includes(Number(i.sizes.split('x')[0])) && !i.purpose);
  const kept = ['./', 'index.html', cssName, ...modules.map(([, name]) => name), glueName, wasmName,
    ...(version ? [version.program, version.wasm] : []), 'manifest.webmanifest', ...iconsAtOnce.map((i) => i.src),
    ...DATA_FILES.map((n) => `data/${n}`), ...Object.keys(sizes).filter((n) => n.startsWith('fonts/'))];
  const later = icons.map((i) => i.src).filter((n) => !kept.includes(n));
  const workerSource = fs.readFileSync(path.join(options.page, 'service-worker.js'), 'utf8');
  const served = [...kept.filter((n) => n !== './'), ...later].sort();
  const siteHash = crypto.createHash('sha256').update(workerSource);
  for (const name of served) siteHash.update(name).update(fs.readFileSync(path.join(fresh, name)));
  const siteVersion = siteHash.digest('hex').slice(0, 12);
  const worker = workerSource
    .replace(/^const VERSION = .*$/m, `const VERSION = ${JSON.stringify(siteVersion)};`)
    .replace(/^const FILES = .*$/m, `const FILES = ${JSON.stringify(kept)};`)
    .replace(/^const LATER = .*$/m, `const LATER = ${JSON.stringify(later)};`);
  write('service-worker.js', worker);

  // Precompressed beside every file.
  const files = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(path.join(fresh, dir), { withFileTypes: true })) {
      const name = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(name);
      else files.push(name);
    }
  };
  walk('');
  const jobs = [];
  for (const name of files) {
    const file = path.join(fresh, name);
    jobs.push(['brotli', ['-q', '11', '-f', '-o', `${file}.br`, file]]);
    jobs.push(hasZopfli() ? ['zopfli', ['--i15', file]] : ['sh', ['-c', 'gzip -9 -n -c "$1" > "$1.gz"', 'sh', file]]);
  }
  await runAll(jobs);

  // Readable by any web server's workers, whatever the umask and the modes
  // of what was copied: files 0644, folders 0755.
  const modes = (dir) => {
    fs.chmodSync(path.join(fresh, dir), 0o755);
    for (const entry of fs.readdirSync(path.join(fresh, dir), { withFileTypes: true })) {
      const name = path.join(dir, entry.name);
      if (entry.isDirectory()) modes(name);
      else fs.chmodSync(path.join(fresh, name), 0o644);
    }
  };
  modes('');

  // Swapped in: the old site goes only once the new one is whole.
  const old = `${out}.old`;
  fs.rmSync(old, { recursive: true, force: true });
  if (fs.existsSync(out)) fs.renameSync(out, old);
  fs.renameSync(fresh, out);
  fs.rmSync(old, { recursive: true, force: true });

  // The release: the site as one archive, the same bytes for the same site.
  const tar = path.resolve(options.tar);
  const partial = `${tar}.partial`;
  const folder = path.basename(tar).replace(/\.tar\.gz$/, '');
  const archive = execFileSync('tar', ['--sort=name', '--mtime=@0', '--owner=0', '--group=0', '--mode=u=rwX,go=rX',
    '--numeric-owner', `--transform=s,^${path.basename(out)},${folder},`, '-C', path.dirname(out), '-cf', '-',
    path.basename(out)], { maxBuffer: 1 << 28 });
  fs.writeFileSync(partial, execFileSync('gzip', ['-9', '-n', '-c'], { input: archive, maxBuffer: 1 << 28 }));
  fs.renameSync(partial, tar);
}

// The compressors side by side, one a core (the largest files first, so
// that the wasm does not come last).
function runAll(jobs) {
  const sized = jobs.map((job) => [fs.statSync(job[1][job[1].length - 1]).size, job]).sort((a, b) => b[0] - a[0]);
  const queue = sized.map(([, job]) => job);
  const worker = async () => {
    for (let job = queue.shift(); job; job = queue.shift()) await execFileAsync(job[0], job[1]);
  };
  return Promise.all(Array.from({ length: Math.max(1, Math.min(os.availableParallelism(), 8)) }, worker));
}

let zopfli;
function hasZopfli() {
  if (zopfli === undefined) {
    try {
      execFileSync('sh', ['-c', 'command -v zopfli'], { stdio: 'ignore' });
      zopfli = true;
    } catch (e) {
      zopfli = false;
    }
  }
  return zopfli;
}

main().catch((e) => {
  console.error(`make-site.js: ${e.message}`);
  process.exit(1);
});
