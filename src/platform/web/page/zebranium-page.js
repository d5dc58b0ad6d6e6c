// The page around the show: loads the program and its files with a progress
// bar, waits for a click or a key (which lets the browser start sound), then
// runs the program, draws its screen on the canvas as the window does, hands
// it the keyboard and plays its sound through Web Audio.
'use strict';

(() => {
  const DATA_FILES = ['title1.dat', 'title2.dat', 'title3.dat', 'title4.dat', 'title5.dat',
    'title6.dat', 'title7.dat', 'level01.bi2', 'keys.dat', 'demo.s3m'];
  const FONT_DIR = '/usr/share/consolefonts';
  const FONT_FILES = ['default8x16.psf.gz', 'Uni2-VGA8.psf.gz'];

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

  // Fetches every file at once, the bar showing the bytes that have come of
  // those whose size is known. A file the server lacks is left out: the
  // program then finds it missing.
  async function fetchAll(urls) {
    const got = new Map();
    const sizes = new Map();
    const received = new Map();
    const update = () => {
      let total = 0;
      let done = 0;
      for (const [url, size] of sizes) {
        total += size;
        done += received.get(url) || 0;
      }
      if (total > 0) progress.value = done / total;
    };
    await Promise.all(urls.map(async (url) => {
      let response;
      try {
        response = await fetch(url);
      } catch (e) {
        return;
      }
      if (!response.ok) return;
      const length = Number(response.headers.get('Content-Length')) || 0;
      sizes.set(url, length);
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

  const screenContext = canvas.getContext('2d');
  let imageData = null;
  let drawn = false;

  // As the window: the largest 4:3 rectangle, black around it, the picture in
  // it drawn by the window's own scaler (whole-factor copies, then a small
  // filtered reduction), pixel for pixel at the device's resolution.
  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(frame.clientWidth * ratio));
    const height = Math.max(1, Math.round(frame.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      imageData = null;
    }
    screenContext.fillStyle = '#000';
    screenContext.fillRect(0, 0, width, height);
    if (!drawn || !Module._webLayout) return;
    const at = Module._webLayout(width, height) >> 2;
    const [x, y, w, h] = Module.HEAP32.subarray(at, at + 4);
    if (w <= 0 || h <= 0) return;
    const pixels = Module._webRender(w, h);
    if (!imageData || imageData.width !== w || imageData.height !== h) {
      imageData = screenContext.createImageData(w, h);
    }
    imageData.data.set(Module.HEAPU8.subarray(pixels, pixels + w * h * 4));
    screenContext.putImageData(imageData, x, y);
  }

  function present() {
    if (test.state === 'running' && (Module._webViewerTick() & VIEWER_STATUS)) showStatus();
    if (Module._webChanged && Module._webChanged()) {
      drawn = true;
      draw();
      if (!test.firstFrameAt) test.firstFrameAt = performance.now();
    }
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
    if (ms >= 1) {
      setTimeout(resolve, ms);
    } else {
      turns.push(resolve);
      channel.port2.postMessage(0);
    }
  });

  let inputWaiter = null;
  Module.zebraniumWaitInput = (ms) => new Promise((resolve) => {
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
      context.resume().catch(() => {});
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
      if (!this.timer) this.timer = setInterval(() => this.pump(), 20);
      return true;
    },
    start() {
      this.running = true;
      this.next = context.currentTime + 0.05;
      this.pump();
    },
    stop() {
      this.running = false;
      for (const node of this.queued) {
        try { node.stop(); } catch (e) { /* already ended */ }
      }
      this.queued.clear();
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
      clearInterval(this.timer);
      this.timer = 0;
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

  function screenshot() {
    const at = Module._webLayout(canvas.width, canvas.height) >> 2;
    const [, , w, h] = Module.HEAP32.subarray(at, at + 4);
    let raw = Module.UTF8ToString(Module._webScreenshot(w, h));
    if (!raw) return;
    if (!raw.startsWith('/')) raw = `${Module.FS.cwd()}/${raw}`;
    const shown = raw.replace(/\.png$/, '-shown.png');
    viewer.shots.push(raw, shown);
    download(raw);
    download(shown);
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
    watchAudio();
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
    requestAnimationFrame(present);
    try {
      Module.callMain([]);
    } catch (e) {
      if (e !== 'unwind' && !(e && e.name === 'ExitStatus')) throw e;
    }
  }

  Module.zebraniumEnded = (code) => {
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
    const urls = ['zebranium.wasm', ...DATA_FILES.map((n) => 'data/' + n),
      ...FONT_FILES.map((n) => 'fonts/' + n)];
    files = await fetchAll(urls);
    const wasm = files.get('zebranium.wasm');
    if (!wasm) {
      message.textContent = 'zebranium.wasm could not be loaded.';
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
    script.src = 'zebranium.js';
    document.body.appendChild(script);
  }

  draw();
  load();
})();
