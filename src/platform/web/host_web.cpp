// SPDX-License-Identifier: GPL-2.0-or-later
// The web host: the machine's screen on the page's canvas, waits that hand
// control back to the browser (Asyncify) and keep the period pace against the
// browser's clock, the page's keyboard, and Web Audio. The page script
// (page/zebranium-page.js) provides the Module.zebranium* functions used here
// and calls the web* functions exported at the end.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/viewer/held_screen.h"
#include "platform/viewer/host_startup.h"
#include "platform/viewer/key_help.h"
#include "platform/viewer/period_timeline.h"
#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"
#include "platform/viewer/screenshot.h"
#include "platform/viewer/sound_pacer.h"
#include "platform/viewer/tap_hold.h"
#include "platform/viewer/trace_line.h"
#include "platform/viewer/viewer_keys.h"
#include "platform/web/web_host.h"
#include "platform/web/web_keys.h"

// clang-format off
// Gives control to the browser for about ms (0: one turn of its event loop).
EM_ASYNC_JS(void, webJsSleep, (double ms), { await Module.zebraniumSleep(ms); });
// Gives control to the browser until a key event arrives or ms pass.
EM_ASYNC_JS(void, webJsWaitInput, (double ms), { await Module.zebraniumWaitInput(ms); });
EM_JS(int, webJsAudioAvailable, (), { return Module.zebraniumAudio.available() ? 1 : 0; });
EM_JS(int, webJsAudioOpen, (int rate, int channels), {
  return Module.zebraniumAudio.open(rate, channels) ? 1 : 0;
});
EM_JS(void, webJsAudioStart, (), { Module.zebraniumAudio.start(); });
EM_JS(void, webJsAudioStop, (), { Module.zebraniumAudio.stop(); });
EM_JS(void, webJsAudioClose, (), { Module.zebraniumAudio.close(); });
EM_JS(void, webJsEnded, (int status), { Module.zebraniumEnded(status); });
// The text screen waits for keys (1) or no longer (0).
EM_JS(void, webJsKeysWanted, (int wanted), { Module.zebraniumKeysWanted(wanted); });
// Never returns: the program stays where it ended, its memory (the last
// screen) kept for the page to draw.
EM_ASYNC_JS(void, webJsHalt, (), { await new Promise(() => {}); });
// clang-format on

namespace {

constexpr uint64_t NS_PER_MS = 1000000ULL;
// The browser gets a turn at least this often while the program computes
// without waiting, so that frames are drawn and keys arrive.
constexpr uint64_t YIELD_INTERVAL_NS = 16 * NS_PER_MS;
// A wait less than this (of the browser's time) from its end is over: its timers are not
// finer, and returning early costs the period clock nothing (the next wait
// starts where this one ended).
constexpr uint64_t TIMER_GRAIN_NS = NS_PER_MS;
// Timers set from timers fire no sooner than this.
constexpr uint64_t TIMER_CLAMP_NS = 4 * NS_PER_MS;
// What the page does with a key besides what the viewer asks: leave it to the
// browser (a shortcut with Ctrl or the logo key).
constexpr unsigned PAGE_KEY_BROWSERS = 256u;

class WebHost final : public HostBackend {
public:
  explicit WebHost(bool tracing) : tracing_(tracing) {
    viewer_.clock.realAt = realNs();
    timeline_ = PeriodTimeline(nowNs());
  }

  // The show's clock: the browser's, paused or fast as in the window.
  uint64_t nowNs() override { return viewer_.clock.now(realNs()); }

  void payDebt(uint64_t ns) override {
    if (machineInputClosed())
      return;
    holdWhilePaused();
    const uint64_t now = nowNs();
    const uint64_t until = timeline_.pay(now, ns);
    if (until)
      sleepUntil(until);
    else
      yieldIfDue(now);
  }

  void wait(bool sleep, int32_t amount, uint64_t ns) override {
    setKeysWanted(false);
    ++waits_;
    if (tracing_)
      record(sleep, amount);
    sleepUntil(timeline_.wait(nowNs(), ns));
  }

  void poll() override {
    tapHold_.portRead();
    yieldIfDue(nowNs());
    holdWhilePaused();
  }

  bool waitForKey() override {
    setKeysWanted(biosVideoMode() == VIDEO_MODE_TEXT);
    for (;;) {
      tapHold_.releaseIfDue(realNs());
      if (machineKeyWaiting() && !viewer_.clock.paused)
        return true;
      if (machineInputClosed())
        return false;
      webJsWaitInput(tapHold_.holding() ? 10.0 : 1000.0);
    }
  }

  bool audioAvailable() override { return webJsAudioAvailable() != 0; }

  bool audioOpen(int rate, int channels, AudioPull pull, void* user) override {
    audioClose();
    if (rate <= 0 || channels < 1 || channels > 2 || !webJsAudioOpen(rate, channels))
      return false;
    pull_ = pull;
    user_ = user;
    channels_ = channels;
    rate_ = rate;
    return true;
  }

  void audioStart() override {
    if (!pull_)
      return;
    running_ = true;
    pacer_.start(nowNs(), rate_);
    webJsAudioStart();
  }

  // The page pulls only while running; what it had queued ahead is cut off.
  void audioStop() override {
    if (!pull_)
      return;
    running_ = false;
    webJsAudioStop();
  }

  void audioClose() override {
    if (!pull_)
      return;
    running_ = false;
    pull_ = nullptr;
    webJsAudioClose();
  }

  void finish(int status) override {
    if (finished_)
      return;
    finished_ = true;
    setKeysWanted(false);
    // The canvas goes on showing the last screen, as the monitor did, with
    // any reason the program gave below its own lines; the program stops
    // here rather than in exit(), which would unwind it.
    if (!machineInputClosed())
      showReasonsOnHeldScreen();
    std::fflush(stdout);
    std::fflush(stderr);
    webJsEnded(status);
    webJsHalt();
  }

  // A key of the page: to the machine, or the viewer's; what the page must
  // do for it (VIEWER_* flags, PAGE_KEY_BROWSERS).
  unsigned key(const char* code, bool pressed, bool repeat, KeyLocks locks, bool alt, bool shortcut,
               bool onControl) {
    if (machineInputClosed())
      return PAGE_KEY_BROWSERS;
    const uint16_t hid = webKeyUsage(code);
    const PageKeyRoute page = routePageKey(pageRouter_, hid, pressed, alt, onControl);
    if (page == PageKeyRoute::Browser)
      return PAGE_KEY_BROWSERS;
    const unsigned browsers = shortcut || page == PageKeyRoute::Both ? PAGE_KEY_BROWSERS : 0;
    ViewerControl control = ViewerControl::None;
    switch (routeKey(router_, hid, pressed, alt, viewer_.clock.paused, control)) {
    case KeyRoute::Viewer:
      return viewerControl(viewer_, control, pressed, repeat, realNs());
    case KeyRoute::Dropped:
      return browsers;
    case KeyRoute::Machine:
      break;
    }
    PcKey k;
    if (webKeyFor(code, locks, k))
      tapHold_.key(k.scanCode, k.ascii, pressed, realNs());
    return browsers;
  }

  // The page's own controls (its buttons and slider) work as the keys do.
  unsigned control(ViewerControl control, bool pressed) {
    return machineInputClosed() ? 0 : viewerControl(viewer_, control, pressed, false, realNs());
  }
  unsigned setVolume(int db) { return viewerSetVolume(viewer_, db, realNs()); }
  unsigned toggleMute() { return viewerToggleMute(viewer_, realNs()); }
  unsigned tick() { return viewerTick(viewer_, realNs()); }
  // Milliseconds until the status text changes by itself; -1 when it does not.
  double msToNextTick() const {
    const uint64_t at = viewerNextTickNs(viewer_);
    if (at == UINT64_MAX)
      return -1.0;
    const uint64_t now = realNs();
    return at > now ? static_cast<double>(at - now) / static_cast<double>(NS_PER_MS) : 0.0;
  }
  bool keysWanted() const { return keysWanted_; }

  // F12: the pair of PNG files in the current folder; the raw one's path or "".
  const std::string& screenshot(int width, int height, unsigned& asked) {
    std::string error;
    lastScreenshot_ = writeScreenshot("", width, height, error, viewer_.look);
    asked = viewerScreenshotTaken(viewer_, lastScreenshot_, error, realNs());
    return lastScreenshot_;
  }

  const ViewerState& viewer() const { return viewer_; }

  // frames to be played aheadMs of the browser's clock from now: what keeps
  // the music on the show's time, the last of it at the normal pace,
  // silence while the show runs fast.
  const int16_t* pullAudio(int frames, double aheadMs) {
    const auto channels = static_cast<size_t>(channels_);
    audioBuffer_.assign(static_cast<size_t>(frames) * channels, 0);
    if (!running_ || !pull_ || frames <= 0)
      return audioBuffer_.data();
    const uint64_t rate = viewer_.clock.rate;
    const auto ahead = static_cast<uint64_t>(std::max(0.0, aheadMs) * 1e6);
    const uint64_t wanted = pacer_.take(frames, nowNs() + ahead * rate, rate);
    scratch_.assign(static_cast<size_t>(wanted) * channels, 0);
    if (wanted)
      pull_(user_, scratch_.data(), static_cast<int>(wanted));
    if (rate == 1) {
      const auto keep =
          static_cast<size_t>(std::min<uint64_t>(wanted, static_cast<uint64_t>(frames)));
      std::copy(scratch_.end() - static_cast<long>(keep * channels), scratch_.end(),
                audioBuffer_.end() - static_cast<long>(keep * channels));
    }
    return audioBuffer_.data();
  }

  // The picture as the window draws it: the screen as the VGA scans it out,
  // enlarged to width x height (the 4:3 rectangle) by the window's scaler;
  // RGBA for the canvas. The scaler blends red and blue alike, so with the
  // two swapped in the palette it writes the canvas's byte order itself.
  const uint8_t* render(int width, int height) {
    if (width <= 0 || height <= 0)
      return nullptr;
    takeScreenPicture(picture_);
    for (int i = 0; i < picture_.colourCount; ++i) {
      const uint32_t c = picture_.colours[i];
      picture_.colours[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    rgba_.resize(pixels);
    scaler_.setLook(viewer_.look);
    scaler_.draw(picture_, rgba_.data(), width, width, height);
    for (uint32_t& p : rgba_)
      p |= 0xFF000000u;
    presentedChange_ = machineChangeCount();
    snapshotScreenState(presentedState_);
    return reinterpret_cast<const uint8_t*>(rgba_.data());
  }

  // As in the window: a change that leaves the picture as it was is none.
  bool changed() {
    if (machineChangeCount() == presentedChange_)
      return false;
    presentedChange_ = machineChangeCount();
    snapshotScreenState(state_);
    if (state_ == presentedState_)
      return false;
    presentedChange_ = ~0ULL; // until it is drawn
    return true;
  }

  const std::string& trace() const { return trace_; }
  uint32_t waits() const { return waits_; }

  // Keeps the screen and the DAC as they stand at the start of wait number
  // n (counted from 1).
  void captureAt(uint32_t n) { captureAt_.push_back(n); }
  const std::vector<uint8_t>& captures() const { return captures_; }

private:
  static uint64_t realNs() { return static_cast<uint64_t>(emscripten_get_now() * 1e6); }

  // The page shows its keys for the text screen while the program waits for
  // a key there, and not once it waits for time, leaves the text mode or
  // ends; only changes are told.
  void setKeysWanted(bool wanted) {
    if (wanted == keysWanted_)
      return;
    keysWanted_ = wanted;
    webJsKeysWanted(wanted ? 1 : 0);
  }

  // A busy program stops too while paused: its polls and paid debts wait.
  void holdWhilePaused() {
    while (viewer_.clock.paused && !machineInputClosed())
      webJsWaitInput(1000.0);
  }

  void record(bool sleep, int32_t amount) {
    trace_ += traceFields(sleep, amount);
    trace_ += '\n';
    const bool graphics = biosVideoMode() == VIDEO_MODE_GRAPHICS;
    if (std::find(captureAt_.begin(), captureAt_.end(), waits_) != captureAt_.end()) {
      captures_.push_back(graphics ? 1 : 0);
      captures_.insert(captures_.end(), machineVideoMemory(), machineVideoMemory() + VGA_BYTES);
      captures_.insert(captures_.end(), machineDac(), machineDac() + MACHINE_DAC_BYTES);
    }
  }

  // Gives the browser the time until the clock reaches deadline; a timer that
  // fires late costs the program nothing (the next wait starts on time).
  void sleepUntil(uint64_t deadline) {
    for (;;) {
      tapHold_.releaseIfDue(realNs());
      if (machineInputClosed())
        return;
      const uint64_t now = nowNs();
      if (now >= deadline)
        timeline_.hostSpent(now - deadline);
      if (viewer_.clock.rate != 0 &&
          (deadline - std::min(now, deadline)) / viewer_.clock.rate < TIMER_GRAIN_NS) {
        lastYieldNs_ = now;
        return;
      }
      const uint64_t left = viewer_.clock.rate ? (deadline - now) / viewer_.clock.rate : 0;
      if (viewer_.clock.rate == 0)
        webJsWaitInput(1000.0);
      else if (viewer_.clock.rate > 1 && left < TIMER_CLAMP_NS)
        webJsSleep(0.0); // fast forward: turns of the event loop, not clamped timers
      else
        webJsSleep(static_cast<double>(left) / static_cast<double>(NS_PER_MS));
    }
  }

  void yieldIfDue(uint64_t now) {
    if (now < lastYieldNs_ + YIELD_INTERVAL_NS)
      return;
    webJsSleep(0.0);
    const uint64_t after = nowNs();
    timeline_.hostSpent(after - now);
    lastYieldNs_ = after;
    tapHold_.releaseIfDue(realNs());
  }

  PeriodTimeline timeline_;
  ViewerState viewer_;
  KeyRouter router_;
  PageKeyRouter pageRouter_;
  bool keysWanted_ = false;
  TapHold tapHold_;
  std::string lastScreenshot_;
  bool tracing_;
  bool finished_ = false;
  uint64_t lastYieldNs_ = 0;
  uint64_t presentedChange_ = ~0ULL;
  ScreenPicture picture_;
  PictureScaler scaler_;
  std::vector<uint32_t> rgba_;
  std::vector<uint8_t> state_;
  std::vector<uint8_t> presentedState_;
  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  int channels_ = 2;
  bool running_ = false;
  std::vector<int16_t> audioBuffer_;
  std::vector<int16_t> scratch_;
  SoundPacer pacer_;
  int rate_ = 44100;
  uint32_t waits_ = 0;
  std::string trace_;
  std::vector<uint32_t> captureAt_;
  std::vector<uint8_t> captures_;
};

std::unique_ptr<WebHost> web;
int layout_[4] = {};

} // namespace

bool startWebHost(bool tracing) {
  HostSettings settings;
  std::string error;
  if (!prepareHost("zebranium", settings, error, loadPlainConsoleFonts)) {
    std::fprintf(stderr, "zebranium: %s\n", error.c_str());
    return false;
  }
  web = std::make_unique<WebHost>(tracing);
  installHost(web.get(), settings.pace, settings.environment);
  return true;
}

// ---- what the page calls -----------------------------------------------------

extern "C" {

// The KeyboardEvent.code of the next webKey, written here by the page.
EMSCRIPTEN_KEEPALIVE char* webKeyCode() {
  static char code[32];
  return code;
}

// A key event of the page; what the page must do (see webViewer*).
EMSCRIPTEN_KEEPALIVE unsigned webKey(int pressed, int repeat, int shift, int caps, int num, int alt,
                                     int shortcut, int onControl) {
  if (!web)
    return PAGE_KEY_BROWSERS;
  KeyLocks locks;
  locks.shift = shift != 0;
  locks.capsLock = caps != 0;
  locks.numLock = num != 0;
  char* code = webKeyCode();
  code[31] = 0;
  return web->key(code, pressed != 0, repeat != 0, locks, alt != 0, shortcut != 0, onControl != 0);
}

// The page is being left: as closing the window, Escape held and every wait
// returning at once.
EMSCRIPTEN_KEEPALIVE void webClose() {
  if (web)
    closeInput();
}

// The viewer's controls from the page's buttons: the ViewerControl values.
EMSCRIPTEN_KEEPALIVE unsigned webViewerControl(int control, int pressed) {
  if (!web || control <= 0 || control > static_cast<int>(ViewerControl::Fullscreen))
    return 0;
  return web->control(static_cast<ViewerControl>(control), pressed != 0);
}
// The volume slider: decibels, 0 down to VOLUME_OFF (silence) in steps.
EMSCRIPTEN_KEEPALIVE unsigned webViewerSetVolume(int db) {
  return web ? web->setVolume(db) : 0;
}
EMSCRIPTEN_KEEPALIVE unsigned webViewerToggleMute() {
  return web ? web->toggleMute() : 0;
}
// A passing notice ends: VIEWER_STATUS when the text changed.
EMSCRIPTEN_KEEPALIVE unsigned webViewerTick() {
  return web ? web->tick() : 0;
}
EMSCRIPTEN_KEEPALIVE const char* webViewerStatus() {
  static std::string status;
  status = web ? viewerStatus(web->viewer()) : std::string();
  return status.c_str();
}
// The level to play at (per cent of the amplitude), the volume in
// decibels, and whether the show is paused.
EMSCRIPTEN_KEEPALIVE double webViewerGain() {
  return web ? viewerGain(web->viewer()) * 100.0 : 100.0;
}
EMSCRIPTEN_KEEPALIVE int webViewerVolume() {
  return web ? web->viewer().volumeDb : 0;
}
EMSCRIPTEN_KEEPALIVE int webViewerPaused() {
  return web && web->viewer().clock.paused ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int webViewerMuted() {
  return web && web->viewer().muted ? 1 : 0;
}
// When to ask webViewerTick next, in ms from now; -1: not until a control.
EMSCRIPTEN_KEEPALIVE double webViewerNextTickMs() {
  return web ? web->msToNextTick() : -1.0;
}
// Whether the text screen waits for keys now (told as it changes through
// Module.zebraniumKeysWanted).
EMSCRIPTEN_KEEPALIVE int webKeysWanted() {
  return web && web->keysWanted() ? 1 : 0;
}
// Every key of the show and the viewer, a line each: "show" or "viewer",
// the keys and what they do, separated by tabs.
EMSCRIPTEN_KEEPALIVE const char* webKeyHelp() {
  static std::string lines;
  lines.clear();
  for (const KeyHelp& key : keyHelp()) {
    lines += key.viewer ? "viewer\t" : "show\t";
    lines += key.keys;
    lines += '\t';
    lines += key.what;
    lines += '\n';
  }
  return lines.c_str();
}
// F12: zebranium-NNN.png (the raw picture in its palette) and
// zebranium-NNN-shown.png (width x height, as shown) in the current folder;
// the raw one's path, or "" (the status says why).
EMSCRIPTEN_KEEPALIVE const char* webScreenshot(int width, int height) {
  if (!web)
    return "";
  unsigned asked = 0;
  return web->screenshot(width, height, asked).c_str();
}
EMSCRIPTEN_KEEPALIVE int webKeyboardLatch() {
  return machineKeyboardLatch();
}

EMSCRIPTEN_KEEPALIVE int webChanged() {
  return web && web->changed() ? 1 : 0;
}

// The picture at width x height, RGBA, as the window draws it.
EMSCRIPTEN_KEEPALIVE const uint8_t* webRender(int width, int height) {
  return web ? web->render(width, height) : nullptr;
}

// Where the picture goes in an output of width x height device pixels, as in
// the window: x, y, w, h of the 4:3 rectangle.
EMSCRIPTEN_KEEPALIVE const int* webLayout(int width, int height) {
  const PictureRect r = letterboxRect(width, height);
  layout_[0] = r.x;
  layout_[1] = r.y;
  layout_[2] = r.w;
  layout_[3] = r.h;
  return layout_;
}

// frames of interleaved int16 from the music service (silence while stopped).
EMSCRIPTEN_KEEPALIVE const int16_t* webPullAudio(int frames, double aheadMs) {
  return web ? web->pullAudio(frames, aheadMs) : nullptr;
}

// For the page's tests: the wait trace (KIND N MODE SCREEN DAC per line, as the
// headless runner writes it less the time), the number of waits so far, the
// machine's memory as it stands, and the screens kept at chosen waits.
EMSCRIPTEN_KEEPALIVE const char* webTrace() {
  return web ? web->trace().c_str() : "";
}
EMSCRIPTEN_KEEPALIVE uint32_t webWaits() {
  return web ? web->waits() : 0;
}
EMSCRIPTEN_KEEPALIVE int webVideoMode() {
  return biosVideoMode();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* webVideoMemory() {
  return machineVideoMemory();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* webTextMemory() {
  return machineTextMemory();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* webDac() {
  return machineDac();
}
EMSCRIPTEN_KEEPALIVE void webCaptureAt(uint32_t wait) {
  if (web)
    web->captureAt(wait);
}
// Each capture: mode flag (1 for 13h), 64000 bytes of screen, 768 of DAC.
EMSCRIPTEN_KEEPALIVE const uint8_t* webCaptures() {
  return web ? web->captures().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE uint32_t webCaptureBytes() {
  return web ? static_cast<uint32_t>(web->captures().size()) : 0;
}
}
