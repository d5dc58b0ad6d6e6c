// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the show: loads the program and its files with a progress
// bar, waits for a click, a tap or a key (which lets the browser start
// sound), then runs the program, draws its screen on the canvas as the window
// does, hands it the keyboard, the on-screen keys and the viewer's controls,
// and plays its sound through Web Audio. Every key and control goes to the
// program, which decides what it does (as in the window) and tells the page
// what to show. "Play again" and a version of one's own start a fresh
// program from the bytes already here.
'use strict';

(() => {
  // The program's names and the files' sizes, written by make-site.js.
  const SITE = {"program":"zebranium.js","wasm":"zebranium.wasm","version":{"program":"zebranium-version.js","wasm":"zebranium-version.wasm"},"sizes":{}};
  const DATA_FILES = ['title1.dat', 'title2.dat', 'title3.dat', 'title4.dat', 'title5.dat',
    'title6.dat', 'title7.dat', 'level01.bi2', 'keys.dat', 'demo.s3m'];
  const FONT_DIR = '/usr/share/consolefonts';
  // Uncompressed: the server compresses them on the way.
  const FONT_FILES = ['default8x16.psf', 'Uni2-VGA8.psf'];

  const params = new URLSearchParams(location.search);
  const testing = params.has('test');
  const $ = (id) => document.getElementById(id);
  const frame = $('frame');
  const canvas = $('screen');
  const cover = $('cover');
  const message = $('message');
  const progress = $('progress');
  const status = $('status');
  const pad = $('pad');
  const controls = {
    pause: $('pause'), fast: $('fast'), volume: $('volume'), mute: $('mute'),
    screenshot: $('screenshot'), fullscreen: $('fullscreen'), padToggle: $('pad-toggle'),
    again: $('again'), versionOpen: $('version-open'), versionFiles: $('version-files'),
    versionFolder: $('version-folder'), versionFolderOpen: $('version-folder-open'),
    helpOpen: $('help-open'), help: $('help'), helpClose: $('help-close'),
  };

  // What the page's tests read (tests/web/).
  const test = {
    state: 'loading', // loading, ready, running, ended
    status: null,
    runs: 0, // programs started
    stdout: [],
    stderr: [],
    startedAt: 0,
    firstFrameAt: 0,
    frames: 0, // pictures drawn
    keysWanted: false,
    version: null, // the names of the files a version laid over the show's own
    audioPeaks: [], // every 100 ms: [waits so far, largest |sample| of the last 2048 played, ms]
  };
  window.zebraniumTest = test;

  // The program now running; every run has a fresh one (window.Module too,
  // for the tests), made from the one compiled module.
  let Module = null;
  let compiled = null;
  let siteFiles = null; // the show's own files, by their path on the site
  let version = null; // a version's own files by name, laid over the show's

  // ---- files ----------------------------------------------------------------

  // Fetches every file at once, the bar showing the bytes that have come (as
  // the program reads them: the server may send them compressed). A file the
  // server lacks is left out: the program then finds it missing.
  async function fetchAll(urls) {
    const got = new Map();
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
      } catch (e) {
        return;
      }
      if (!response.ok) return;
      const bytes = await readBody(response, Infinity, (count) => {
        received.set(url, count);
        update();
      });
      got.set(url, bytes);
    }));
    progress.value = 1;
    return got;
  }

  // A response's bytes as they come; null once they pass limit.
  async function readBody(response, limit, onProgress) {
    const reader = response.body.getReader();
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

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`${src} could not be loaded`));
      document.body.appendChild(script);
    });
  }

  // ---- drawing --------------------------------------------------------------

  const screenContext = canvas.getContext('2d', { alpha: false });
  let imageData = null;
  let drawn = false;
  let frameAsked = false;

  // As the window: the largest 4:3 rectangle, black around it, the picture in
  // it drawn by the window's own scaler (whole-factor copies, then a small
  // filtered reduction), pixel for pixel at the device's resolution. The
  // picture is put straight from the program's memory.
  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(frame.clientWidth * ratio));
    const height = Math.max(1, Math.round(frame.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      screenContext.fillStyle = '#000';
      screenContext.fillRect(0, 0, width, height);
    }
    if (!drawn || !Module) return;
    const at = Module._webLayout(width, height) >> 2;
    const [x, y, w, h] = Module.HEAP32.subarray(at, at + 4);
    if (w <= 0 || h <= 0) return;
    const pixels = Module._webRender(w, h);
    if (!imageData || imageData.data.buffer !== Module.HEAPU8.buffer ||
        imageData.data.byteOffset !== pixels || imageData.width !== w || imageData.height !== h) {
      imageData = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, pixels, w * h * 4), w, h);
    }
    screenContext.putImageData(imageData, x, y);
  }

  function present() {
    frameAsked = false;
    if (Module._webChanged()) {
      drawn = true;
      draw();
      ++test.frames;
      if (!test.firstFrameAt) test.firstFrameAt = performance.now();
    }
  }

  // Asks for a frame only when the picture has changed, as the window
  // presents: looked at whenever the program gives the browser a turn (the
  // picture changes only while it runs), so a still picture costs no frames.
  function pictureMayHaveChanged() {
    if (frameAsked || test.state !== 'running' || !Module._webChanged()) return;
    frameAsked = true;
    requestAnimationFrame(present);
  }

  // The frame changes size with the window, the lines beside the picture
  // and fullscreen; only then is the picture drawn again.
  new ResizeObserver(() => draw()).observe(frame);
  document.addEventListener('fullscreenchange', () => canvas.focus());

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (frame.requestFullscreen) frame.requestFullscreen().catch(() => {});
  }

  // ---- waits ----------------------------------------------------------------

  // A turn of the event loop without the clamping of nested timers.
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => { const resolve = turns.shift(); if (resolve) resolve(); };
  function turn(resolve) {
    turns.push(resolve);
    channel.port2.postMessage(0);
  }

  function sleep(program, ms) {
    return new Promise((resolve) => {
      if (program !== Module) {
        turn(resolve); // a program being left behind hurries to its end
        return;
      }
      pictureMayHaveChanged();
      if (ms >= 1) setTimeout(resolve, ms);
      else turn(resolve);
    });
  }

  let inputWaiter = null;
  function waitInput(program, ms) {
    return new Promise((resolve) => {
      if (program !== Module) {
        turn(resolve);
        return;
      }
      pictureMayHaveChanged();
      const timer = setTimeout(() => { inputWaiter = null; resolve(); }, ms);
      inputWaiter = () => { clearTimeout(timer); inputWaiter = null; resolve(); };
    });
  }

  // ---- sound ----------------------------------------------------------------

  const AUDIO_CHUNK_FRAMES = 1024;
  const AUDIO_LEAD_SECONDS = 0.2;
  let context = null;
  let analyser = null;
  let gain = null;

  // The viewer's controls as the program reports them, for the tests.
  const viewer = { volume: 0, gain: 100, paused: false, muted: false, shots: [] };
  test.viewer = viewer;
  function applySound() {
    viewer.gain = Module._webViewerGain();
    viewer.volume = Module._webViewerVolume();
    viewer.muted = Module._webViewerMuted() !== 0;
    if (gain) gain.gain.value = viewer.gain / 100;
    const paused = Module._webViewerPaused() !== 0;
    if (paused !== viewer.paused && context && audio.running) {
      (paused ? context.suspend() : context.resume()).catch(() => {});
    }
    viewer.paused = paused;
  }

  // Opened by the starting click, tap or key, as browsers require; one for
  // every run of the page.
  function openAudioContext() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (context || !Context || params.has('nosound')) return;
    try {
      context = new Context();
      analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      analyser.connect(context.destination);
      gain = context.createGain();
      gain.connect(analyser);
      gain.gain.value = viewer.gain / 100;
      // Allowed now, it sleeps until the music plays: a running context
      // renders silence all the time.
      context.suspend().catch(() => {});
    } catch (e) {
      context = null;
    }
    if (testing) watchAudio();
  }

  // The music service's own stream, at the card's rate and channel count, in
  // buffers queued a little ahead of the audio clock.
  const audio = {
    rate: 0,
    channels: 0,
    running: false,
    next: 0,
    queued: new Set(),
    timer: 0,
    available: () => context !== null,
    open(rate, channels) {
      if (!context) return false;
      this.rate = rate;
      this.channels = channels;
      return true;
    },
    start() {
      this.running = true;
      if (!viewer.paused) context.resume().catch(() => {});
      this.next = context.currentTime + 0.05;
      if (!this.timer) this.timer = setInterval(() => this.pump(), 20);
      this.pump();
    },
    stop() {
      this.running = false;
      for (const node of this.queued) {
        try { node.stop(); } catch (e) { /* already ended */ }
      }
      this.queued.clear();
      clearInterval(this.timer);
      this.timer = 0;
      if (context) context.suspend().catch(() => {});
    },
    // The show's clock changed pace: what was queued at the old pace goes,
    // and the music is taken again from where the show is.
    resync() {
      if (!this.running || !context) return;
      for (const node of this.queued) {
        try { node.stop(); } catch (e) { /* already ended */ }
      }
      this.queued.clear();
      this.next = context.currentTime + 0.02;
      this.pump();
    },
    close() {
      this.stop();
    },
    pump() {
      if (!this.running || !context) return;
      if (this.next < context.currentTime) this.next = context.currentTime + 0.02;
      while (this.running && this.next < context.currentTime + AUDIO_LEAD_SECONDS) {
        const ahead = (this.next - context.currentTime) * 1000;
        const at = Module._webPullAudio(AUDIO_CHUNK_FRAMES, ahead) >> 1;
        const samples = Module.HEAP16.subarray(at, at + AUDIO_CHUNK_FRAMES * this.channels);
        const buffer = context.createBuffer(this.channels, AUDIO_CHUNK_FRAMES, this.rate);
        for (let c = 0; c < this.channels; ++c) {
          const out = buffer.getChannelData(c);
          for (let i = 0; i < AUDIO_CHUNK_FRAMES; ++i) out[i] = samples[i * this.channels + c] / 32768;
        }
        const node = context.createBufferSource();
        node.buffer = buffer;
        node.connect(gain);
        node.onended = () => this.queued.delete(node);
        node.start(this.next);
        this.queued.add(node);
        this.next += AUDIO_CHUNK_FRAMES / this.rate;
      }
    },
  };

  // The sound as one program sees it: a program being left behind has none.
  function audioFor(program) {
    const mine = () => program === Module;
    return {
      available: () => mine() && audio.available(),
      open: (rate, channels) => mine() && audio.open(rate, channels),
      start: () => { if (mine()) audio.start(); },
      stop: () => { if (mine()) audio.stop(); },
      close: () => { if (mine()) audio.close(); },
      get rate() { return mine() ? audio.rate : 0; },
      get channels() { return mine() ? audio.channels : 0; },
    };
  }

  // What reaches the speakers, sampled for the tests.
  function watchAudio() {
    if (!analyser) return;
    const samples = new Float32Array(analyser.fftSize);
    setInterval(() => {
      if (!Module) return;
      analyser.getFloatTimeDomainData(samples);
      let peak = 0;
      for (const s of samples) peak = Math.max(peak, Math.abs(s));
      test.audioPeaks.push([Module._webWaits(), peak, performance.now()]);
    }, 100);
  }

  // ---- what the program asks of the page --------------------------------------

  // The program decides which keys are the viewer's and what every key and
  // control does, as in the window; the page carries it out and shows the
  // text it is given.
  const VIEWER_SOUND = 1;
  const VIEWER_STATUS = 2;
  const VIEWER_SCREENSHOT = 4;
  const VIEWER_FULLSCREEN = 8;
  const VIEWER_CLOCK = 16;
  const VIEWER_LOOK = 32;
  const PAGE_KEY_BROWSERS = 256;
  const VOLUME_OFF = -48; // the volume step below the lowest: silence
  const CONTROL = { pause: 3, fast: 4, screenshot: 5, fullscreen: 6 };

  let said = ''; // the page's or the program's last word: a reason on standard error, the end
  function showStatus() {
    const text = Module && test.state === 'running' ? Module.UTF8ToString(Module._webViewerStatus()) : '';
    status.textContent = text || said;
  }

  // Says something under the picture until the program has something to say.
  function say(text) {
    said = text;
    showStatus();
  }

  // A passing notice (the volume, a screenshot's name) ends when the
  // program says, with no timer between.
  let tickTimer = 0;
  function scheduleTick() {
    clearTimeout(tickTimer);
    tickTimer = 0;
    if (test.state !== 'running') return;
    const ms = Module._webViewerNextTickMs();
    if (ms < 0) return;
    tickTimer = setTimeout(() => {
      tickTimer = 0;
      if (test.state !== 'running') return;
      if (Module._webViewerTick() & VIEWER_STATUS) showStatus();
      scheduleTick();
    }, ms + 1);
  }

  // Offers a file of the program's file system as a download.
  function download(path) {
    const bytes = Module.FS.readFile(path);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = path.slice(path.lastIndexOf('/') + 1);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // ---- PNG files ------------------------------------------------------------

  const CRC_TABLE = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });

  function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function concat(parts) {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  function pngChunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }

  // A zlib stream: the browser's deflate, or stored blocks where it has none.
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

  // 8-bit samples: palette indices (channels 1, with palette) or RGB (3).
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

  // The host's PNG writer (web_png_files.cpp): the file at once, empty; its
  // bytes, then the download, when the browser has compressed them.
  test.pngsPending = 0;
  function writePng(program, path, width, height, channels, pixels, palette) {
    try {
      program.FS.writeFile(path, new Uint8Array(0));
    } catch (e) {
      return false;
    }
    ++test.pngsPending;
    encodePng(width, height, channels, pixels, palette).then((png) => {
      program.FS.writeFile(path, png);
      if (program === Module) download(path);
    }).catch((e) => {
      console.warn(`${path}: ${e}`);
    }).finally(() => {
      --test.pngsPending;
    });
    return true;
  }

  function screenshot() {
    const at = Module._webLayout(canvas.width, canvas.height) >> 2;
    const [, , w, h] = Module.HEAP32.subarray(at, at + 4);
    let raw = Module.UTF8ToString(Module._webScreenshot(w, h));
    if (!raw) return;
    if (!raw.startsWith('/')) raw = `${Module.FS.cwd()}/${raw}`;
    const shown = raw.replace(/\.png$/, '-shown.png');
    viewer.shots.push(raw, shown); // offered as downloads once written
  }

  function follow(asked) {
    if (asked & VIEWER_CLOCK) audio.resync();
    if (asked & VIEWER_FULLSCREEN) toggleFullscreen();
    if (asked & VIEWER_SCREENSHOT) screenshot();
    if (asked & VIEWER_SOUND) applySound();
    if (asked & VIEWER_LOOK) draw();
    if (asked & (VIEWER_STATUS | VIEWER_SCREENSHOT)) {
      showStatus();
      scheduleTick();
    }
    if (asked & (VIEWER_SOUND | VIEWER_STATUS | VIEWER_CLOCK)) showControls();
    // A pause may have ended.
    if (inputWaiter) inputWaiter();
    return asked;
  }

  // ---- keys -----------------------------------------------------------------

  // Whether the focus is on one of the page's own controls (not the picture).
  function onControl() {
    const active = document.activeElement;
    return !!active && active !== canvas && active !== document.body &&
      active !== document.documentElement;
  }

  // A key event of the keyboard or of an on-screen key, to the program.
  function sendKey(code, pressed, event) {
    Module.stringToUTF8(code, Module._webKeyCode(), 32);
    const has = (state) => (event && event.getModifierState ? event.getModifierState(state) : false);
    return follow(Module._webKey(pressed ? 1 : 0, event && event.repeat ? 1 : 0,
      event && event.shiftKey ? 1 : 0, has('CapsLock') ? 1 : 0, has('NumLock') ? 1 : 0,
      event && event.altKey ? 1 : 0, event && (event.ctrlKey || event.metaKey) ? 1 : 0,
      event && onControl() ? 1 : 0));
  }

  function onKey(event) {
    if (test.state === 'ready') {
      if (onControl()) return;
      if (event.type === 'keydown') start();
      event.preventDefault();
      return;
    }
    if (test.state !== 'running') return;
    const asked = sendKey(event.code, event.type === 'keydown', event);
    if (!(asked & PAGE_KEY_BROWSERS)) event.preventDefault();
  }
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);
  cover.addEventListener('click', () => { if (test.state === 'ready') start(); });
  canvas.addEventListener('click', () => { if (test.state === 'ready') start(); });

  // Leaving the page ends the program as closing the window does.
  window.addEventListener('pagehide', () => { if (Module && test.state === 'running') Module._webClose(); });

  // ---- on-screen keys ---------------------------------------------------------

  // While the text screen waits for keys (the program says when), the setup
  // dialog's keys are on the screen: by themselves on a touch screen, behind
  // the Keys button otherwise. Each sends the key's make code when pressed
  // and its break code when let go, as the keyboard does.
  const touchScreen = matchMedia('(any-pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  let padChosen = touchScreen;

  function showPad() {
    pad.hidden = !(padChosen && test.keysWanted && test.state === 'running');
    controls.padToggle.setAttribute('aria-pressed', String(padChosen));
  }
  controls.padToggle.addEventListener('click', (event) => {
    padChosen = !padChosen;
    showPad();
    if (event.detail > 0) canvas.focus();
  });

  // A control worked with a pointer (mouse, pen, finger) while held: pressed
  // on the way down, let go on the way up, wherever the pointer went.
  function holdable(button, press, release) {
    let held = null;
    button.addEventListener('pointerdown', (event) => {
      if (button.disabled || held !== null || event.button > 0) return;
      event.preventDefault(); // the picture keeps the keyboard
      held = event.pointerId;
      try { button.setPointerCapture(held); } catch (e) { /* a synthetic pointer */ }
      press();
    });
    const up = (event) => {
      if (held === null || event.pointerId !== held) return;
      held = null;
      release();
    };
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
    // Enter or Space on a focused control: a press and a release.
    button.addEventListener('click', (event) => {
      if (event.detail !== 0 || button.disabled) return;
      press();
      release();
    });
  }

  for (const key of pad.querySelectorAll('button')) {
    const code = key.dataset.code;
    holdable(key, () => { if (test.state === 'running') sendKey(code, true); },
      () => { if (test.state === 'running') sendKey(code, false); });
  }

  function keysWanted(program, wanted) {
    if (program !== Module) return;
    test.keysWanted = wanted !== 0;
    showPad();
  }

  // ---- the viewer's controls ----------------------------------------------------

  // The buttons drive the same controls as the viewer's keys.
  function control(which, pressed) {
    if (test.state === 'running') follow(Module._webViewerControl(which, pressed ? 1 : 0));
  }
  function click(button, action) {
    button.addEventListener('click', (event) => {
      action();
      if (event.detail > 0 && test.state === 'running') canvas.focus();
    });
  }
  click(controls.pause, () => { control(CONTROL.pause, true); control(CONTROL.pause, false); });
  click(controls.screenshot, () => {
    control(CONTROL.screenshot, true);
    control(CONTROL.screenshot, false);
  });
  click(controls.fullscreen, () => {
    if (test.state === 'running') {
      control(CONTROL.fullscreen, true);
      control(CONTROL.fullscreen, false);
    } else {
      toggleFullscreen(); // before the program or after it: the page's own
    }
  });
  click(controls.mute, () => { if (test.state === 'running') follow(Module._webViewerToggleMute()); });
  controls.volume.addEventListener('input', () => {
    if (test.state === 'running') follow(Module._webViewerSetVolume(Number(controls.volume.value)));
  });
  let fastHeld = false;
  holdable(controls.fast, () => {
    fastHeld = true;
    control(CONTROL.fast, true);
    showControls();
  }, () => {
    fastHeld = false;
    control(CONTROL.fast, false);
    showControls();
  });
  // Space or Enter held on the focused button holds it too.
  controls.fast.addEventListener('keydown', (event) => {
    if ((event.code === 'Space' || event.code === 'Enter') && !event.repeat && !fastHeld) {
      event.preventDefault();
      fastHeld = true;
      control(CONTROL.fast, true);
      showControls();
    }
  });
  controls.fast.addEventListener('keyup', (event) => {
    if ((event.code === 'Space' || event.code === 'Enter') && fastHeld) {
      event.preventDefault();
      fastHeld = false;
      control(CONTROL.fast, false);
      showControls();
    }
  });
  click(controls.again, () => { playAgain(); });

  // The controls show the states the program reports.
  function showControls() {
    const running = test.state === 'running';
    for (const name of ['pause', 'fast', 'volume', 'mute', 'screenshot']) controls[name].disabled = !running;
    controls.again.hidden = test.state !== 'ended';
    if (!running) return;
    const paused = Module._webViewerPaused() !== 0;
    controls.pause.textContent = paused ? 'Play' : 'Pause';
    controls.fast.setAttribute('aria-pressed', String(fastHeld));
    controls.volume.value = String(Module._webViewerVolume());
    const db = Module._webViewerVolume();
    controls.volume.setAttribute('aria-valuetext', db <= VOLUME_OFF ? 'off' : `${db} dB`);
    controls.mute.setAttribute('aria-pressed', String(Module._webViewerMuted() !== 0));
  }

  // ---- help -----------------------------------------------------------------

  // Every key, the show's and the viewer's, as the program lists them (the
  // window's title names the viewer's from the same list).
  function fillHelp() {
    const table = $('help-keys');
    if (table.rows.length || !Module) return;
    const groups = { show: "The show's keys", viewer: "The viewer's keys (the show never sees them)" };
    const lines = Module.UTF8ToString(Module._webKeyHelp()).trim().split('\n').map((l) => l.split('\t'));
    for (const [group, heading] of Object.entries(groups)) {
      const row = table.insertRow();
      const th = document.createElement('th');
      th.colSpan = 2;
      th.textContent = heading;
      th.className = 'group';
      row.appendChild(th);
      for (const [kind, keys, what] of lines) {
        if (kind !== group) continue;
        const line = table.insertRow();
        line.dataset.group = kind;
        const name = document.createElement('th');
        name.scope = 'row';
        name.textContent = keys;
        line.appendChild(name);
        line.insertCell().textContent = what;
      }
    }
  }
  controls.helpOpen.addEventListener('click', () => {
    fillHelp();
    controls.help.showModal();
  });
  controls.helpClose.addEventListener('click', () => controls.help.close());
  controls.help.addEventListener('close', () => { if (test.state === 'running') canvas.focus(); });

  // ---- versions of one's own ------------------------------------------------------

  // The version reader (the program's own zip reader, a module of its own)
  // is loaded only when a version is opened.
  let versionReader = null;
  function loadVersionReader() {
    if (!versionReader) {
      versionReader = (async () => {
        const response = await fetch(SITE.version.wasm);
        if (!response.ok) throw new Error('the version reader could not be loaded');
        const wasmBinary = new Uint8Array(await response.arrayBuffer());
        await loadScript(SITE.version.program);
        return createZebraniumVersion({ wasmBinary });
      })();
      versionReader.catch(() => { versionReader = null; });
    }
    return versionReader;
  }

  // The files of a version zip by name, or the reader's refusal.
  async function readVersionZip(bytes) {
    const reader = await loadVersionReader();
    const data = reader._malloc(Math.max(1, bytes.length));
    reader.HEAPU8.set(bytes, data);
    const count = reader._webReadVersion(data, bytes.length);
    reader._free(data);
    if (count < 0) return { error: reader.UTF8ToString(reader._webVersionError()) };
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

  // Says why a version is not played, under the picture.
  function refuse(name, reason) {
    say(`${name}: ${reason}`);
    test.versionRefused = `${name}: ${reason}`;
  }

  // A version given as a zip (its bytes) or as files (a folder's): played
  // from the start, its files over the show's own.
  async function openVersion(given) {
    let files;
    if (given.zip) {
      let read;
      try {
        read = await readVersionZip(given.zip);
      } catch (e) {
        refuse(given.name, String(e.message || e));
        return;
      }
      if (read.error) {
        refuse(given.name, read.error);
        return;
      }
      files = read.files;
    } else {
      files = new Map(given.files.filter(([name]) => DATA_FILES.includes(name)));
      if (!files.size) {
        refuse(given.name, `holds none of the show's files (${DATA_FILES.join(', ')})`);
        return;
      }
    }
    version = files;
    test.version = [...files.keys()];
    test.versionRefused = null;
    say(`${given.name}: its own ${[...files.keys()].join(', ')}; the rest is the show's`);
    // Browsers give sound only to a page the user has just touched: a version
    // from a link or a drop waits on the cover for the starting tap or key.
    if (test.state === 'ready') {
      if (navigator.userActivation ? navigator.userActivation.isActive : true) start();
    } else if (test.state === 'running' || test.state === 'ended') {
      playAgain();
    }
  }

  // What the user gave: one .zip, or the files of a folder (its top only).
  async function openGiven(list) {
    const zips = list.filter((f) => /\.zip$/i.test(f.name));
    if (zips.length === 1 && list.length === 1) {
      const file = zips[0];
      // Not read into memory at all when it is past the limit.
      let limit;
      try {
        limit = (await loadVersionReader())._webVersionZipLimit();
      } catch (e) {
        refuse(file.name, String(e.message || e));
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
    const files = await Promise.all(list.map(async (f) => [f.name, new Uint8Array(await f.arrayBuffer())]));
    openVersion({ name: list.length ? folderOf(list[0]) : 'version', files });
  }
  const folderOf = (file) => (file.webkitRelativePath ? file.webkitRelativePath.split('/')[0] : 'files');

  // The top of a dropped folder: its files, not those in folders below it.
  function folderFiles(entry) {
    return new Promise((resolve) => {
      const reader = entry.createReader();
      const found = [];
      const next = () => reader.readEntries((entries) => {
        if (!entries.length) {
          Promise.all(found.map((e) => new Promise((done) => e.file(done, () => done(null)))))
            .then((list) => resolve(list.filter(Boolean)));
          return;
        }
        for (const e of entries) if (e.isFile) found.push(e);
        next();
      }, () => resolve([]));
      next();
    });
  }

  controls.versionOpen.addEventListener('click', () => controls.versionFiles.click());
  controls.versionFolderOpen.addEventListener('click', () => controls.versionFolder.click());
  controls.versionFiles.addEventListener('change', () => {
    const list = [...controls.versionFiles.files];
    controls.versionFiles.value = '';
    if (list.length) openGiven(list);
  });
  controls.versionFolder.addEventListener('change', () => {
    const list = [...controls.versionFolder.files].filter((f) => f.webkitRelativePath.split('/').length === 2);
    controls.versionFolder.value = '';
    controls.help.close();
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
      const list = await folderFiles(entries[0]);
      openVersion({ name: entries[0].name, files: await Promise.all(list.map(async (f) => [f.name, new Uint8Array(await f.arrayBuffer())])) });
      return;
    }
    const list = [...event.dataTransfer.files];
    if (list.length) openGiven(list);
  });

  // ?version=NAME.zip: a zip beside the page, a version shared as a link.
  async function fetchVersion(name) {
    if (!/^[A-Za-z0-9._-]+\.zip$/.test(name) || name.startsWith('.')) {
      refuse(name, 'a version is named NAME.zip and stands beside the page');
      return;
    }
    let response;
    try {
      response = await fetch(name);
    } catch (e) {
      refuse(name, 'could not be fetched');
      return;
    }
    if (!response.ok) {
      refuse(name, `not found beside the page (${response.status})`);
      return;
    }
    const reader = await loadVersionReader();
    const limit = reader._webVersionZipLimit();
    const bytes = await readBody(response, limit);
    if (!bytes) {
      refuse(name, `too big; ${await versionLimits()}`);
      return;
    }
    await openVersion({ name, zip: bytes });
  }

  // ---- start ----------------------------------------------------------------

  // A fresh program, its runtime ready; its callbacks reach the page only
  // while it is the one running.
  function newProgram() {
    return new Promise((resolve, reject) => {
      const program = {
        noInitialRun: true,
        // The environment is read as the runtime starts, before main.
        preRun: [() => {
          if (params.has('pace')) program.ENV.ZEBRANIUM_PACE = params.get('pace');
          if (testing) program.ENV.ZEBRANIUM_WEB_TEST = '1';
        }],
        print: (text) => {
          if (program !== Module) return;
          test.stdout.push(text);
          console.log(text);
        },
        // The host's standard error (the reason after a "Failed") under the canvas.
        printErr: (text) => {
          if (program !== Module) return;
          test.stderr.push(text);
          console.warn(text);
          if (text.trim()) say(text);
        },
        instantiateWasm(imports, receive) {
          compiled.then((module) => WebAssembly.instantiate(module, imports)
            .then((instance) => receive(instance, module))).catch(reject);
          return {};
        },
        onRuntimeInitialized: () => resolve(program),
        zebraniumSleep: (ms) => sleep(program, ms),
        zebraniumWaitInput: (ms) => waitInput(program, ms),
        zebraniumEnded: (code) => ended(program, code),
        zebraniumKeysWanted: (wanted) => keysWanted(program, wanted),
        zebraniumWritePng: (...args) => program === Module && writePng(program, ...args),
        // The program's end: exit() leaves the runtime as it stands, so the
        // last screen stays on the canvas.
        onExit: (code) => { if (program === Module && test.state !== 'ended') ended(program, code); },
      };
      program.zebraniumAudio = audioFor(program);
      createZebranium(program).catch(reject);
    });
  }

  function start() {
    openAudioContext();
    run();
  }

  // Runs the current program: the show's files, a version's over them.
  function run() {
    test.state = 'running';
    ++test.runs;
    test.startedAt = performance.now();
    cover.hidden = true;
    canvas.focus();
    const FS = Module.FS;
    FS.mkdirTree('/data');
    for (const name of DATA_FILES) {
      const bytes = version && version.has(name) ? version.get(name) : siteFiles.get('data/' + name);
      if (bytes) FS.writeFile('/data/' + name, bytes);
    }
    FS.mkdirTree(FONT_DIR);
    for (const name of FONT_FILES) {
      const bytes = siteFiles.get('fonts/' + name);
      if (bytes) FS.writeFile(FONT_DIR + '/' + name, bytes);
    }
    FS.chdir('/data');
    showControls();
    showPad();
    try {
      Module.callMain([]);
    } catch (e) {
      if (e !== 'unwind' && !(e && e.name === 'ExitStatus')) throw e;
    }
  }

  function ended(program, code) {
    if (program !== Module) return;
    clearTimeout(tickTimer);
    tickTimer = 0;
    // The last screen, which no turn of the browser's came after.
    if (!frameAsked && Module._webChanged()) {
      frameAsked = true;
      requestAnimationFrame(present);
    }
    test.state = 'ended';
    test.status = code;
    test.keysWanted = false;
    if (!test.stderr.some((l) => l.trim())) said = 'The show has ended.';
    showStatus();
    showControls();
    showPad();
  }

  // The program once more from its start, in this page: a fresh instance of
  // the module compiled at the first visit, the files already here.
  let starting = false;
  async function playAgain() {
    if (starting) return;
    starting = true;
    const old = Module;
    const wasRunning = test.state === 'running';
    test.state = 'loading';
    showControls();
    if (wasRunning) old._webClose(); // it hurries to its end, unseen
    audio.close();
    test.againAt = performance.now();
    try {
      Module = await newProgram();
    } finally {
      starting = false;
    }
    window.Module = Module;
    Object.assign(test, { status: null, stdout: [], stderr: [], firstFrameAt: 0, frames: 0, keysWanted: false });
    drawn = false;
    frameAsked = false;
    imageData = null;
    inputWaiter = null;
    if (!version) said = '';
    Object.assign(viewer, { volume: 0, gain: 100, paused: false, muted: false, shots: [] });
    if (gain) gain.gain.value = 1;
    run();
  }

  async function load() {
    const urls = [SITE.wasm, ...DATA_FILES.map((n) => 'data/' + n),
      ...FONT_FILES.map((n) => 'fonts/' + n)];
    siteFiles = await fetchAll(urls);
    const wasm = siteFiles.get(SITE.wasm);
    if (!wasm) {
      message.textContent = 'The program could not be loaded.';
      return;
    }
    compiled = WebAssembly.compile(wasm);
    siteFiles.delete(SITE.wasm);
    try {
      await loadScript(SITE.program);
      Module = await newProgram();
    } catch (e) {
      message.textContent = 'The program could not be loaded.';
      console.warn(e);
      return;
    }
    window.Module = Module;
    test.state = 'ready';
    progress.hidden = true;
    message.textContent = touchScreen ? 'Tap to start' : 'Click or press a key to start';
    test.readyAt = performance.now();
    draw();
    keepForOffline();
    if (params.has('version')) fetchVersion(params.get('version'));
  }

  // After the first visit the whole site plays without the network: the
  // service worker keeps it. Registered once the page has its files, so that
  // the worker's copies come from the browser's cache, not the network again.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('service-worker.js').catch((e) => {
      console.warn(`offline use: ${e}`);
    });
  }

  showControls();
  draw();
  load();
})();
