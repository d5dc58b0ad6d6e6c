// SPDX-License-Identifier: GPL-2.0-or-later
// Lays out build-web/site/ from the linked program, the page, the data and the
// fonts, ready for any static web server:
//   - the program (zebranium.js and .wasm) and the page's script under names
//     that carry a hash of their bytes, so that a cache can keep them for good
//     and a page can never meet an older program; index.html, the service
//     worker and the data keep their names (served for revalidation);
//   - the two console fonts uncompressed (the server compresses them), with
//     their licence notices beside them;
//   - the web app manifest with the program's icons (zebranium-assetgen's)
//     and the service worker that keeps the whole site for offline use;
//   - beside every file, NAME.br and NAME.gz for servers that send files
//     precompressed;
//   - and build-web/zebranium-web-VERSION.tar.gz of the whole folder.
// The new site is written beside the old one and swapped in at the end, so a
// failed run leaves the old site.
//   node make-site.js --program DIR --page DIR --data DIR --out SITE --tar FILE
//                     --icons DIR [--wasm-opt FLAGS] [--font FILE=LICENCE...]
'use strict';
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const DATA_FILES = ['title1.dat', 'title2.dat', 'title3.dat', 'title4.dat', 'title5.dat',
  'title6.dat', 'title7.dat', 'level01.bi2', 'keys.dat', 'demo.s3m'];
// The program's icons (zebranium-assetgen --icons) the page names.
const ICON_SIZES = [32, 128, 256];

function parseArguments(argv) {
  const options = { fonts: [], wasmOpt: '' };
  for (let i = 0; i < argv.length; ++i) {
    const value = argv[i + 1];
    switch (argv[i]) {
      case '--program': options.program = value; break;
      case '--page': options.page = value; break;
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
  for (const key of ['program', 'page', 'data', 'out', 'tar', 'icons']) {
    if (!options[key]) throw new Error(`--${key} is missing`);
  }
  return options;
}

const hashOf = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const hashed = (name, bytes) => name.replace(/(\.[a-z]+)$/, `.${hashOf(bytes).slice(0, 12)}$1`);

// ---- the site -------------------------------------------------------------------

function main() {
  const options = parseArguments(process.argv.slice(2));
  const out = path.resolve(options.out);
  const fresh = `${out}.new`;
  fs.rmSync(fresh, { recursive: true, force: true });
  fs.mkdirSync(path.join(fresh, 'data'), { recursive: true });
  fs.mkdirSync(path.join(fresh, 'fonts'));
  fs.mkdirSync(path.join(fresh, 'icons'));
  const write = (name, bytes) => fs.writeFileSync(path.join(fresh, name), bytes);

  // The program, optimised once more by binaryen's wasm-opt when asked.
  let wasm = fs.readFileSync(path.join(options.program, 'zebranium.wasm'));
  if (options.wasmOpt) {
    const optimised = path.join(fresh, 'optimised.wasm');
    execFileSync('wasm-opt', [...options.wasmOpt.split(' '),
      path.join(options.program, 'zebranium.wasm'), '-o', optimised], { stdio: 'inherit' });
    wasm = fs.readFileSync(optimised);
    fs.rmSync(optimised);
  }
  const glue = fs.readFileSync(path.join(options.program, 'zebranium.js'));
  const wasmName = hashed('zebranium.wasm', Buffer.concat([wasm, glue]));
  const glueName = hashed('zebranium.js', Buffer.concat([wasm, glue]));
  write(wasmName, wasm);
  write(glueName, glue);

  for (const name of DATA_FILES) {
    fs.copyFileSync(path.join(options.data, name), path.join(fresh, 'data', name));
  }
  const sizes = {};
  for (const [file, licence] of options.fonts) {
    const name = path.basename(file).replace(/\.gz$/, '');
    const bytes = zlib.gunzipSync(fs.readFileSync(file));
    write(`fonts/${name}`, bytes);
    fs.copyFileSync(licence, path.join(fresh, 'fonts', `${name}.copyright`));
    sizes[`fonts/${name}`] = bytes.length;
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
  const manifest = JSON.parse(fs.readFileSync(path.join(options.page, 'manifest.webmanifest'), 'utf8'));
  manifest.icons = icons;
  write('manifest.webmanifest', `${JSON.stringify(manifest, null, 2)}\n`);

  // The page's script learns the program's names and the files' sizes (the
  // bar counts bytes as they arrive, decompressed).
  const site = { program: glueName, wasm: wasmName, sizes };
  const pageSource = fs.readFileSync(path.join(options.page, 'zebranium-page.js'), 'utf8');
  const siteLine = /^ {2}const SITE = .*$/m;
  if (!siteLine.test(pageSource)) throw new Error('zebranium-page.js has no SITE line');
  const pageScript = pageSource.replace(siteLine, `  const SITE = ${JSON.stringify(site)};`);
  const pageName = hashed('zebranium-page.js', Buffer.from(pageScript));
  write(pageName, pageScript);
  const html = fs.readFileSync(path.join(options.page, 'index.html'), 'utf8');
  if (!html.includes('src="zebranium-page.js"')) throw new Error('index.html does not load zebranium-page.js');
  write('index.html', html.replace('src="zebranium-page.js"', `src="${pageName}"`));

  // The service worker keeps exactly this site: its version is a hash of all
  // of it, so a new build replaces the whole set.
  // (The larger icons are the browser's to fetch when it installs the app.)
  const kept = ['./', 'index.html', pageName, glueName, wasmName, 'manifest.webmanifest',
    icons[0].src, ...DATA_FILES.map((n) => `data/${n}`),
    ...Object.keys(sizes).filter((n) => n.startsWith('fonts/'))];
  const everything = kept.filter((n) => n !== './').map((n) => fs.readFileSync(path.join(fresh, n)));
  const version = hashOf(Buffer.concat(everything)).slice(0, 12);
  const worker = fs.readFileSync(path.join(options.page, 'service-worker.js'), 'utf8')
    .replace(/^const VERSION = .*$/m, `const VERSION = ${JSON.stringify(version)};`)
    .replace(/^const FILES = .*$/m, `const FILES = ${JSON.stringify(kept)};`);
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
  for (const name of files) {
    const file = path.join(fresh, name);
    execFileSync('brotli', ['-q', '11', '-f', '-o', `${file}.br`, file]);
    if (hasZopfli()) execFileSync('zopfli', ['--i15', file]);
    else fs.writeFileSync(`${file}.gz`, execFileSync('gzip', ['-9', '-n', '-c', file]));
  }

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
  const archive = execFileSync('tar', ['--sort=name', '--mtime=@0', '--owner=0', '--group=0',
    '--numeric-owner', `--transform=s,^${path.basename(out)},${folder},`, '-C', path.dirname(out), '-cf', '-',
    path.basename(out)], { maxBuffer: 1 << 28 });
  fs.writeFileSync(partial, execFileSync('gzip', ['-9', '-n', '-c'], { input: archive, maxBuffer: 1 << 28 }));
  fs.renameSync(partial, tar);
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

main();
