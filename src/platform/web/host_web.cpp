// The web host: the machine's screen on the page's canvas, waits that hand
// control back to the browser (Asyncify) and keep the period pace against the
// browser's clock, the page's keyboard, and Web Audio. The page script
// (page/zebranium-page.js) provides the Module.zebranium* functions used here
// and calls the web* functions exported at the end.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/live/live_layout.h"
#include "platform/live/live_picture.h"
#include "platform/live/live_screenshot.h"
#include "platform/live/live_timeline.h"
#include "platform/live/viewer_clock.h"
#include "platform/pc/console_font.h"
#include "platform/pc/machine.h"
#include "platform/web/web_host.h"
#include "platform/web/web_keys.h"

extern char** environ;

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
// As the window does: a key released before the program read port 0x60 even
// once keeps its make code there until the next read, or this long at most.
constexpr uint64_t TAP_HOLD_NS = 100 * NS_PER_MS;

struct PageKey {
  PcKey key;
  bool pressed;
};

class WebHost final : public HostBackend {
public:
  explicit WebHost(bool tracing) : tracing_(tracing) {
    clock_.realAt = realNs();
    timeline_ = LiveTimeline(nowNs());
  }

  // The show's clock: the browser's, paused or fast as in the window.
  uint64_t nowNs() override { return clock_.now(realNs()); }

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
    ++waits_;
    if (tracing_)
      record(sleep, amount);
    sleepUntil(timeline_.wait(nowNs(), ns));
  }

  void poll() override {
    if (!held_.empty() && readsSincePress_ > 0)
      releaseHeld();
    ++readsSincePress_;
    yieldIfDue(nowNs());
    holdWhilePaused();
  }

  bool waitForKey() override {
    for (;;) {
      releaseHeldIfDue();
      if (machineKeyWaiting())
        return true;
      if (machineInputClosed())
        return false;
      webJsWaitInput(held_.empty() ? 1000.0 : 10.0);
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
    return true;
  }

  void audioStart() override {
    if (!pull_)
      return;
    running_ = true;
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
    // The canvas goes on showing the last screen, as the monitor did; the
    // program stops here rather than in exit(), which would unwind it.
    std::fflush(stdout);
    std::fflush(stderr);
    webJsEnded(status);
    webJsHalt();
  }

  // From the page.
  void key(const char* code, bool pressed, KeyLocks locks) {
    PcKey k;
    if (machineInputClosed() || !webKeyFor(code, locks, k))
      return;
    if (!held_.empty()) {
      held_.push_back({k, pressed});
      return;
    }
    if (!pressed && readsSincePress_ == 0 && machineKeyboardLatch() == k.scanCode) {
      held_.push_back({k, pressed});
      heldSinceNs_ = nowNs();
      return;
    }
    // A held key repeats as the typematic does: more make codes, no break.
    deliver({k, pressed});
  }

  const int16_t* pullAudio(int frames) {
    audioBuffer_.assign(static_cast<size_t>(frames * channels_), 0);
    if (running_ && pull_ && frames > 0)
      pull_(user_, audioBuffer_.data(), frames);
    return audioBuffer_.data();
  }

  // The picture as the window draws it: the screen as the VGA scans it out,
  // enlarged to width x height (the 4:3 rectangle) by the window's scaler;
  // RGBA for the canvas. The scaler blends red and blue alike, so with the
  // two swapped in the palette it writes the canvas's byte order itself.
  const uint8_t* render(int width, int height) {
    if (width <= 0 || height <= 0)
      return nullptr;
    takeLivePicture(picture_);
    for (int i = 0; i < picture_.colourCount; ++i) {
      const uint32_t c = picture_.colours[i];
      picture_.colours[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    rgba_.resize(pixels);
    scaler_.draw(picture_, rgba_.data(), width, width, height);
    for (uint32_t& p : rgba_)
      p |= 0xFF000000u;
    presentedChange_ = machineChangeCount();
    snapshotScreenState(presentedState_);
    return reinterpret_cast<const uint8_t*>(rgba_.data());
  }

  // The viewer's keys: F9 or Pause toggles the pause, F10 held runs the show
  // eight times as fast.
  bool togglePause() {
    clock_.togglePause(realNs());
    return clock_.paused;
  }
  void setFast(bool fast) { clock_.setFast(fast, realNs()); }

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

  // A busy program stops too while paused: its polls and paid debts wait.
  void holdWhilePaused() {
    while (clock_.paused && !machineInputClosed())
      webJsWaitInput(1000.0);
  }

  void record(bool sleep, int32_t amount) {
    const bool graphics = biosVideoMode() == VIDEO_MODE_GRAPHICS;
    const uint64_t screen = graphics ? fnv1a64(machineVideoMemory(), VGA_BYTES)
                                     : fnv1a64(machineTextMemory(), MACHINE_TEXT_BYTES);
    char line[96];
    std::snprintf(line, sizeof line, "%s %d %s %016llx %016llx\n", sleep ? "sleep" : "delay",
                  amount, graphics ? "13" : "03", static_cast<unsigned long long>(screen),
                  static_cast<unsigned long long>(fnv1a64(machineDac(), MACHINE_DAC_BYTES)));
    trace_ += line;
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
      releaseHeldIfDue();
      if (machineInputClosed())
        return;
      const uint64_t now = nowNs();
      if (now >= deadline)
        timeline_.hostSpent(now - deadline);
      if (clock_.rate != 0 && (deadline - std::min(now, deadline)) / clock_.rate < TIMER_GRAIN_NS) {
        lastYieldNs_ = now;
        return;
      }
      const uint64_t left = clock_.rate ? (deadline - now) / clock_.rate : 0;
      if (clock_.rate == 0)
        webJsWaitInput(1000.0);
      else if (clock_.rate > 1 && left < TIMER_CLAMP_NS)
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
    releaseHeldIfDue();
  }

  void deliver(const PageKey& k) {
    keyEvent(k.key.scanCode, k.key.ascii, k.pressed);
    if (k.pressed)
      readsSincePress_ = 0;
  }

  void releaseHeldIfDue() {
    if (!held_.empty() && nowNs() >= heldSinceNs_ + TAP_HOLD_NS)
      releaseHeld();
  }

  // The held release, then the events that came after it, in order (a later
  // quick release is held again).
  void releaseHeld() {
    std::deque<PageKey> events;
    events.swap(held_);
    deliver(events.front());
    events.pop_front();
    while (!events.empty()) {
      const PageKey k = events.front();
      events.pop_front();
      if (!held_.empty()) {
        held_.push_back(k);
      } else if (!k.pressed && readsSincePress_ == 0 && machineKeyboardLatch() == k.key.scanCode) {
        held_.push_back(k);
        heldSinceNs_ = nowNs();
      } else {
        deliver(k);
      }
    }
  }

  LiveTimeline timeline_;
  ViewerClock clock_;
  bool tracing_;
  bool finished_ = false;
  uint64_t lastYieldNs_ = 0;
  uint64_t presentedChange_ = ~0ULL;
  LivePicture picture_;
  LiveScaler scaler_;
  std::vector<uint32_t> rgba_;
  std::vector<uint8_t> state_;
  std::vector<uint8_t> presentedState_;
  std::deque<PageKey> held_;
  uint64_t heldSinceNs_ = 0;
  uint64_t readsSincePress_ = 1;
  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  int channels_ = 2;
  bool running_ = false;
  std::vector<int16_t> audioBuffer_;
  uint32_t waits_ = 0;
  std::string trace_;
  std::vector<uint32_t> captureAt_;
  std::vector<uint8_t> captures_;
};

std::unique_ptr<WebHost> web;
int layout_[4] = {};

} // namespace

bool startWebHost(Pace pace, bool tracing) {
  std::string error;
  if (!loadPlainConsoleFonts(error)) {
    std::fprintf(stderr, "zebranium: %s\n", error.c_str());
    return false;
  }
  web = std::make_unique<WebHost>(tracing);
  std::vector<std::string> environment;
  for (char** e = environ; e && *e; ++e)
    environment.emplace_back(*e);
  installHost(web.get(), pace, environment);
  return true;
}

// ---- what the page calls -----------------------------------------------------

extern "C" {

EMSCRIPTEN_KEEPALIVE void webKey(const char* code, int pressed, int shift, int caps, int num) {
  if (!web)
    return;
  KeyLocks locks;
  locks.shift = shift != 0;
  locks.capsLock = caps != 0;
  locks.numLock = num != 0;
  web->key(code, pressed != 0, locks);
}

// The page is being left: as closing the window, Escape held and every wait
// returning at once.
EMSCRIPTEN_KEEPALIVE void webClose() {
  if (web)
    closeInput();
}

// The viewer's keys, which the program never sees.
EMSCRIPTEN_KEEPALIVE int webTogglePause() {
  return web && web->togglePause() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void webSetFast(int fast) {
  if (web)
    web->setFast(fast != 0);
}
// F12: zebranium-NNN.png (the raw picture in its palette) and
// zebranium-NNN-shown.png (width x height, as shown) in the current folder;
// the raw one's path, or "" (the reason on standard error).
EMSCRIPTEN_KEEPALIVE const char* webScreenshot(int width, int height) {
  static std::string path;
  std::string error;
  path = web ? writeLiveScreenshot(width, height, error) : std::string();
  if (path.empty() && !error.empty())
    std::fprintf(stderr, "zebranium: screenshot: %s\n", error.c_str());
  return path.c_str();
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
  const LiveRect r = letterboxRect(width, height);
  layout_[0] = r.x;
  layout_[1] = r.y;
  layout_[2] = r.w;
  layout_[3] = r.h;
  return layout_;
}

// frames of interleaved int16 from the music service (silence while stopped).
EMSCRIPTEN_KEEPALIVE const int16_t* webPullAudio(int frames) {
  return web ? web->pullAudio(frames) : nullptr;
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
