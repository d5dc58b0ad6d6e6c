// The page around the show: loads the program and its files with a progress
// bar, waits for a click or a key (which lets the browser start sound), then
// runs the program, draws its screen on the canvas as the window does, hands
// it the keyboard and plays its sound through Web Audio.
'use strict';

(() => {
  // The program's names and the files' sizes, written by make-site.js.
  const SITE = {"program":"zebranium.js","wasm":"zebranium.wasm","sizes":{}};
  const DATA_FILES = ['title1.dat', 'title2.dat', 'title3.dat', 'title4.dat', 'title5.dat',
    'title6.dat', 'title7.dat', 'level01.bi2', 'keys.dat', 'demo.s3m'];
  const FONT_DIR = '/usr/share/consolefonts';
  // Uncompressed: the server compresses them on the way.
  const FONT_FILES = ['default8x16.psf', 'Uni2-VGA8.psf'];

  const params = new URLSearchParams(location.search);
  const testing = params.has('test');
  const frame = document.getElementById('frame');
  const canvas = document.getElementById('screen');
  const cover = document.getElementById('cover');
  const message = document.getElementById('message');
  const progress = document.getElementById('progress');
  const status = document.getElementById('status');

  // What the page's tests read (tests/web/).
  const test = {
    state: 'loading', // loading, ready, running, ended
    status: null,
    stdout: [],
    stderr: [],
    startedAt: 0,
    firstFrameAt: 0,
    frames: 0, // pictures drawn
    audioPeaks: [], // every 100 ms: [waits so far, largest |sample| of the last 2048 played, ms]
  };
  window.zebraniumTest = test;

  const Module = {
    noInitialRun: true,
    // The environment is read as the runtime starts, before main.
    preRun: [() => {
      if (params.has('pace')) Module.ENV.ZEBRANIUM_PACE = params.get('pace');
      if (testing) Module.ENV.ZEBRANIUM_WEB_TEST = '1';
    }],
    print: (text) => { test.stdout.push(text); console.log(text); },
    // The host's standard error (the reason after a "Failed") under the canvas.
    printErr: (text) => {
      test.stderr.push(text);
      console.warn(text);
      if (text.trim()) {
        said = text;
        showStatus();
      }
    },
  };
  window.Module = Module;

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
      const reader = response.body.getReader();
      const parts = [];
      let count = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        count += value.length;
        received.set(url, count);
        update();
      }
      const bytes = new Uint8Array(count);
      let at = 0;
      for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
      }
      got.set(url, bytes);
    }));
    progress.value = 1;
    return got;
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
    if (!drawn || !Module._webLayout) return;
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

  window.addEventListener('resize', draw);
  document.addEventListener('fullscreenchange', () => { draw(); canvas.focus(); });

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (frame.requestFullscreen) frame.requestFullscreen().catch(() => {});
  }
  document.getElementById('fullscreen').addEventListener('click', () => {
    toggleFullscreen();
    canvas.focus();
  });

  // ---- waits ----------------------------------------------------------------

  // A turn of the event loop without the clamping of nested timers.
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => { const resolve = turns.shift(); if (resolve) resolve(); };
  Module.zebraniumSleep = (ms) => new Promise((resolve) => {
    pictureMayHaveChanged();
    if (ms >= 1) {
      setTimeout(resolve, ms);
    } else {
      turns.push(resolve);
      channel.port2.postMessage(0);
    }
  });

  let inputWaiter = null;
  Module.zebraniumWaitInput = (ms) => new Promise((resolve) => {
    pictureMayHaveChanged();
    const timer = setTimeout(() => { inputWaiter = null; resolve(); }, ms);
    inputWaiter = () => { clearTimeout(timer); inputWaiter = null; resolve(); };
  });

  // ---- sound ----------------------------------------------------------------

  const AUDIO_CHUNK_FRAMES = 1024;
  const AUDIO_LEAD_SECONDS = 0.2;
  let context = null;
  let analyser = null;
  let gain = null;

  // The viewer's controls as the program reports them, for the tests.
  const viewer = { volume: 100, gain: 100, paused: false, shots: [] };
  test.viewer = viewer;
  function applySound() {
    viewer.gain = Module._webViewerGain();
    viewer.volume = Module._webViewerVolume();
    if (gain) gain.gain.value = viewer.gain / 100;
    const paused = Module._webViewerPaused() !== 0;
    if (paused !== viewer.paused && context) {
      (paused ? context.suspend() : context.resume()).catch(() => {});
    }
    viewer.paused = paused;
  }

  // Opened by the starting click or key, as browsers require.
  function openAudioContext() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || params.has('nosound')) return;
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
  Module.zebraniumAudio = audio;

  // What reaches the speakers, sampled for the tests.
  function watchAudio() {
    if (!analyser) return;
    const samples = new Float32Array(analyser.fftSize);
    setInterval(() => {
      analyser.getFloatTimeDomainData(samples);
      let peak = 0;
      for (const s of samples) peak = Math.max(peak, Math.abs(s));
      test.audioPeaks.push([Module._webWaits(), peak, performance.now()]);
    }, 100);
  }

  // ---- keys ---------------------------------------------------------------

  // What a key asks of the page: the program decides which keys are the
  // viewer's and what they do, as in the window; the page carries it out and
  // shows the text it is given.
  const VIEWER_SOUND = 1;
  const VIEWER_STATUS = 2;
  const VIEWER_SCREENSHOT = 4;
  const VIEWER_FULLSCREEN = 8;
  const PAGE_KEY_BROWSERS = 256;

  let said = ''; // the program's own last word: a reason on standard error, the end
  function showStatus() {
    const text = Module._webViewerStatus ? Module.UTF8ToString(Module._webViewerStatus()) : '';
    status.textContent = text || said;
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
  Module.zebraniumWritePng = (path, width, height, channels, pixels, palette) => {
    try {
      Module.FS.writeFile(path, new Uint8Array(0));
    } catch (e) {
      return false;
    }
    ++test.pngsPending;
    encodePng(width, height, channels, pixels, palette).then((png) => {
      Module.FS.writeFile(path, png);
      download(path);
    }).catch((e) => {
      console.warn(`${path}: ${e}`);
    }).finally(() => {
      --test.pngsPending;
    });
    return true;
  };

  function screenshot() {
    const at = Module._webLayout(canvas.width, canvas.height) >> 2;
    const [, , w, h] = Module.HEAP32.subarray(at, at + 4);
    let raw = Module.UTF8ToString(Module._webScreenshot(w, h));
    if (!raw) return;
    if (!raw.startsWith('/')) raw = `${Module.FS.cwd()}/${raw}`;
    const shown = raw.replace(/\.png$/, '-shown.png');
    viewer.shots.push(raw, shown); // offered as downloads once written
  }

  const VIEWER_CLOCK = 16;

  function follow(asked) {
    if (asked & VIEWER_CLOCK) audio.resync();
    if (asked & VIEWER_FULLSCREEN) toggleFullscreen();
    if (asked & VIEWER_SCREENSHOT) screenshot();
    if (asked & VIEWER_SOUND) applySound();
    if (asked & (VIEWER_STATUS | VIEWER_SCREENSHOT)) showStatus();
    // A pause may have ended.
    if (inputWaiter) inputWaiter();
  }

  function onKey(event) {
    if (test.state === 'ready') {
      if (event.type === 'keydown') start();
      event.preventDefault();
      return;
    }
    if (test.state !== 'running') return;
    Module.stringToUTF8(event.code, Module._webKeyCode(), 32);
    const asked = Module._webKey(event.type === 'keydown' ? 1 : 0, event.repeat ? 1 : 0,
      event.shiftKey ? 1 : 0, event.getModifierState('CapsLock') ? 1 : 0,
      event.getModifierState('NumLock') ? 1 : 0, event.altKey ? 1 : 0,
      event.ctrlKey || event.metaKey ? 1 : 0);
    if (!(asked & PAGE_KEY_BROWSERS)) event.preventDefault();
    follow(asked);
  }
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);
  cover.addEventListener('click', () => { if (test.state === 'ready') start(); });
  canvas.addEventListener('click', () => { if (test.state === 'ready') start(); });

  // Leaving the page ends the program as closing the window does.
  window.addEventListener('pagehide', () => { if (Module._webClose) Module._webClose(); });

  // ---- start ----------------------------------------------------------------

  let files = null;

  function start() {
    test.state = 'running';
    cover.hidden = true;
    canvas.focus();
    openAudioContext();
    if (testing) watchAudio();
    // A passing notice (the volume, a screenshot's name) ends on time.
    statusTimer = setInterval(() => {
      if (Module._webViewerTick() & VIEWER_STATUS) showStatus();
    }, 250);
    const FS = Module.FS;
    FS.mkdirTree('/data');
    for (const name of DATA_FILES) {
      const bytes = files.get('data/' + name);
      if (bytes) FS.writeFile('/data/' + name, bytes);
    }
    FS.mkdirTree(FONT_DIR);
    for (const name of FONT_FILES) {
      const bytes = files.get('fonts/' + name);
      if (bytes) FS.writeFile(FONT_DIR + '/' + name, bytes);
    }
    FS.chdir('/data');
    test.startedAt = performance.now();
    try {
      Module.callMain([]);
    } catch (e) {
      if (e !== 'unwind' && !(e && e.name === 'ExitStatus')) throw e;
    }
  }

  let statusTimer = 0;
  Module.zebraniumEnded = (code) => {
    clearInterval(statusTimer);
    // The last screen, which no turn of the browser's came after.
    if (!frameAsked && Module._webChanged()) {
      frameAsked = true;
      requestAnimationFrame(present);
    }
    test.state = 'ended';
    test.status = code;
    if (!test.stderr.some((l) => l.trim())) said = 'The show has ended.';
    showStatus();
  };

  // The program's end: exit() leaves the runtime as it stands, so the last
  // screen stays on the canvas.
  Module.onExit = (code) => {
    if (test.state !== 'ended') Module.zebraniumEnded(code);
  };

  async function load() {
    const urls = [SITE.wasm, ...DATA_FILES.map((n) => 'data/' + n),
      ...FONT_FILES.map((n) => 'fonts/' + n)];
    files = await fetchAll(urls);
    const wasm = files.get(SITE.wasm);
    if (!wasm) {
      message.textContent = 'The program could not be loaded.';
      return;
    }
    Module.wasmBinary = wasm;
    Module.onRuntimeInitialized = () => {
      test.state = 'ready';
      progress.hidden = true;
      message.textContent = 'Click or press a key to start';
      test.readyAt = performance.now();
      draw();
    };
    const script = document.createElement('script');
    script.src = SITE.program;
    document.body.appendChild(script);
    keepForOffline();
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

  draw();
  load();
})();
