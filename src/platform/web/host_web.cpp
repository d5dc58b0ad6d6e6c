// SPDX-License-Identifier: GPL-2.0-or-later
// The web host's waits, keys, sound and picture (host_web.h); what it asks of
// the page goes through page_calls.h.
#include "platform/web/host_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/viewer/held_screen.h"
#include "platform/viewer/host_startup.h"
#include "platform/viewer/screenshot.h"
#include "platform/viewer/sound_pull.h"
#include "platform/viewer/trace_line.h"
#include "platform/web/page_calls.h"
#include "platform/web/web_host.h"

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

std::unique_ptr<WebHost> web;

} // namespace

WebHost::WebHost(bool tracing) : tracing_(tracing) {
  viewer_.clock.realAt = realNs();
  timeline_ = PeriodTimeline(nowNs());
}

// The show's clock: the browser's, paused or fast as in the window.
uint64_t WebHost::nowNs() {
  return viewer_.clock.now(realNs());
}

void WebHost::payDebt(uint64_t ns) {
  if (machineInputClosed())
    return;
  holdWhilePaused();
  const uint64_t now = nowNs();
  const uint64_t until = timeline_.pay(now, ns);
  if (until)
    sleepUntil(until);
  else
    yieldIfDue(now);
  jumps_.liveStep(ns);
}

void WebHost::wait(bool sleep, int32_t amount, uint64_t ns) {
  setKeysWanted(false);
  ++waits_;
  jumps_.waitBegins();
  if (tracing_)
    record(sleep, amount);
  sleepUntil(timeline_.wait(nowNs(), ns));
  jumps_.liveStep(ns);
}

void WebHost::poll() {
  tapHold_.portRead();
  yieldIfDue(nowNs());
  holdWhilePaused();
}

bool WebHost::waitForKey() {
  setKeysWanted(biosVideoMode() == VIDEO_MODE_TEXT);
  const uint64_t fromNs = jumps_.nowNs();
  const uint64_t since = nowNs();
  for (;;) {
    tapHold_.releaseIfDue(realNs());
    if (!viewer_.clock.paused)
      jumps_.liveKeyWait(fromNs, nowNs() - since);
    if (machineKeyWaiting() && !viewer_.clock.paused)
      return true;
    if (machineInputClosed())
      return false;
    pageWaitInput(tapHold_.holding() ? 10.0 : 1000.0);
  }
}

bool WebHost::audioAvailable() {
  return pageAudioAvailable();
}

bool WebHost::audioOpen(int rate, int channels, AudioPull pull, void* user) {
  audioClose();
  if (rate <= 0 || channels < 1 || channels > 2 || !pageAudioOpen(rate, channels))
    return false;
  pull_ = pull;
  user_ = user;
  channels_ = channels;
  rate_ = rate;
  return true;
}

void WebHost::audioStart() {
  if (!pull_)
    return;
  running_ = true;
  pacer_.start(nowNs(), rate_);
  pageAudioStart();
}

// The page pulls only while running; what it had queued ahead is cut off.
void WebHost::audioStop() {
  if (!pull_)
    return;
  running_ = false;
  pageAudioStop();
}

void WebHost::audioClose() {
  if (!pull_)
    return;
  running_ = false;
  pull_ = nullptr;
  pageAudioClose();
}

void WebHost::finish(int status) {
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
  pageEnded(status);
  pageHalt();
}

unsigned WebHost::key(const char* code, bool pressed, bool repeat, KeyLocks locks, bool alt,
                      bool shortcut, bool onControl) {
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

unsigned WebHost::control(ViewerControl control, bool pressed) {
  return machineInputClosed() ? 0 : viewerControl(viewer_, control, pressed, false, realNs());
}

unsigned WebHost::setVolume(int db) {
  return viewerSetVolume(viewer_, db, realNs());
}

unsigned WebHost::toggleMute() {
  return viewerToggleMute(viewer_, realNs());
}

void WebHost::keepSound(int db, bool muted) {
  viewerRestoreSound(viewer_, db, muted);
}

void WebHost::keepLook(PictureLook look) {
  viewerSetLook(viewer_, look);
}

unsigned WebHost::tick() {
  return viewerTick(viewer_, realNs());
}

double WebHost::msToNextTick() const {
  const uint64_t at = viewerNextTickNs(viewer_);
  if (at == UINT64_MAX)
    return -1.0;
  const uint64_t now = realNs();
  return at > now ? static_cast<double>(at - now) / static_cast<double>(NS_PER_MS) : 0.0;
}

const std::string& WebHost::screenshot(int width, int height) {
  std::string error;
  lastScreenshot_ = writeScreenshot("", width, height, error, viewer_.look);
  viewerScreenshotTaken(viewer_, lastScreenshot_, error, realNs());
  return lastScreenshot_;
}

const int16_t* WebHost::pullAudio(int frames, double aheadMs) {
  const auto channels = static_cast<size_t>(channels_);
  audioBuffer_.assign(static_cast<size_t>(std::max(frames, 0)) * channels, 0);
  if (!running_ || !pull_ || frames <= 0)
    return audioBuffer_.data();
  const uint64_t rate = viewer_.clock.rate;
  const auto ahead = static_cast<uint64_t>(std::max(0.0, aheadMs) * 1e6);
  const uint64_t wanted = pacer_.take(frames, nowNs() + ahead * rate, rate);
  pullSound({pull_, user_, channels_}, wanted, rate == 1, audioBuffer_.data(), frames, scratch_);
  return audioBuffer_.data();
}

// The screen as the VGA scans it out, enlarged to width x height (the 4:3
// rectangle) by the window's scaler. The scaler blends red and blue alike,
// so with the two swapped in the palette it writes the canvas's byte order
// itself.
const uint8_t* WebHost::render(int width, int height) {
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
  change_.shown();
  return reinterpret_cast<const uint8_t*>(rgba_.data());
}

bool WebHost::changed() {
  return change_.differs();
}

uint64_t WebHost::realNs() {
  return static_cast<uint64_t>(emscripten_get_now() * 1e6);
}

// The page shows its keys for the text screen while the program waits for
// a key there, and not once it waits for time, leaves the text mode or
// ends; only changes are told.
void WebHost::setKeysWanted(bool wanted) {
  if (wanted == keysWanted_)
    return;
  keysWanted_ = wanted;
  pageKeysWanted(wanted);
}

// A busy program stops too while paused: its polls and paid debts wait.
void WebHost::holdWhilePaused() {
  while (viewer_.clock.paused && !machineInputClosed())
    pageWaitInput(1000.0);
}

void WebHost::record(bool sleep, int32_t amount) {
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
void WebHost::sleepUntil(uint64_t deadline) {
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
      pageWaitInput(1000.0);
    else if (viewer_.clock.rate > 1 && left < TIMER_CLAMP_NS)
      pageSleep(0.0); // fast forward: turns of the event loop, not clamped timers
    else
      pageSleep(static_cast<double>(left) / static_cast<double>(NS_PER_MS));
  }
}

void WebHost::yieldIfDue(uint64_t now) {
  if (now < lastYieldNs_ + YIELD_INTERVAL_NS)
    return;
  pageSleep(0.0);
  const uint64_t after = nowNs();
  timeline_.hostSpent(after - now);
  lastYieldNs_ = after;
  tapHold_.releaseIfDue(realNs());
}

WebHost* webHost() {
  return web.get();
}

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
