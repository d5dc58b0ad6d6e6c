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
#include "platform/viewer/input_log.h"
#include "platform/viewer/notice_bar.h"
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

WebStart& webStartPlan() {
  static WebStart plan;
  return plan;
}

WebHost::WebHost(bool tracing, std::vector<std::string> parts)
    : jumps_(std::move(parts)), tracing_(tracing) {
  viewer_.clock.realAt = realNs();
  timeline_ = PeriodTimeline(nowNs());
}

void WebHost::begin(const WebStart& plan) {
  bool replaying = false;
  if (!plan.handOver.empty()) {
    replaying = jumps_.takeOver(plan.handOver);
    if (!replaying)
      std::fprintf(stderr, "zebranium: the jump's keys could not be read; the show starts anew\n");
  } else if (plan.answerSetup || plan.survey) {
    JumpTarget target = plan.survey ? JumpTarget{} : plan.target;
    if (!plan.survey && !plan.partName.empty()) {
      target = JumpTarget{};
      target.part = jumps_.partNamed(plan.partName);
      if (target.part <= 0)
        target.afterSetupNs = 0; // the start, or a part the show has not
    }
    jumps_.answerSetup(plan.survey ? false : plan.sound, target);
    replaying = true;
  }
  survey_ = plan.survey;
  if (replaying)
    machineSetConsoleQuiet(true);
}

// The show's clock: the browser's, paused or fast as in the window; the
// machine's own while a jump replays.
uint64_t WebHost::nowNs() {
  return jumps_.live() ? viewer_.clock.now(realNs()) : jumps_.nowNs();
}

void WebHost::payDebt(uint64_t ns) {
  step(ns, false, false, 0);
}

void WebHost::wait(bool sleep, int32_t amount, uint64_t ns) {
  step(ns, true, sleep, amount);
}

// One step of the show's time, a paid debt or a wait of ns: replayed unseen
// or lived, as in the window.
void WebHost::step(uint64_t ns, bool isWait, bool sleep, int32_t amount) {
  if (isWait)
    jumps_.waitBegins();
  uint64_t left = ns;
  if (!jumps_.live() && !replayThrough(ns, left))
    return;
  if (isWait) {
    setKeysWanted(false);
    // Only a wait that begins live is seen.
    if (left == ns) {
      ++waits_;
      if (tracing_)
        record(sleep, amount);
    }
  }
  if (!machineInputClosed()) {
    if (isWait) {
      sleepUntil(timeline_.wait(nowNs(), left));
    } else {
      holdWhilePaused();
      const uint64_t now = nowNs();
      const uint64_t until = timeline_.pay(now, left);
      if (until)
        sleepUntil(until);
      else
        yieldIfDue(now);
    }
  }
  // A jump on asked meanwhile replays the rest of the step.
  if (!jumps_.live() && !replayThrough(ns, left))
    return;
  jumps_.liveStep(ns);
}

// Replays a step; true when its target lies within it: the page is live
// again, `left` of the step is the viewer's. A survey gives the browser a
// turn now and then, so that the page goes on answering.
bool WebHost::replayThrough(uint64_t ns, uint64_t& left) {
  uint64_t liveNs = 0;
  if (!jumps_.replayStep(ns, liveNs)) {
    replaySound_.catchUp(jumps_.nowNs());
    if (survey_ && realNs() >= replayYieldNs_ + YIELD_INTERVAL_NS) {
      pageSleep(0.0);
      replayYieldNs_ = realNs();
    }
    return false;
  }
  replaySound_.catchUp(liveNs);
  left = jumps_.nowNs() + ns - liveNs;
  goLive(liveNs);
  return true;
}

// The replay has reached liveNs: the page shows the show from there on.
void WebHost::goLive(uint64_t liveNs) {
  if (survey_)
    return;
  jumps_.goLive(liveNs);
  machineSetConsoleQuiet(false);
  viewer_.clock.jumpTo(liveNs, realNs());
  timeline_ = PeriodTimeline(liveNs);
  lastYieldNs_ = liveNs;
  if (soundRunning_ && pull_) {
    running_ = true;
    pacer_.start(liveNs, rate_, replaySound_.taken());
    pageAudioStart();
  }
  showPart();
}

// The part playing, for a moment over the picture and under it, as the
// window has it in its title and over its picture.
void WebHost::showPart() {
  const std::string& part = jumps_.partName(jumps_.part());
  if (part.empty())
    return;
  viewerPartBegins(viewer_, part, realNs());
  pageStatusChanged();
}

// A jump on: this program plays on to the target, unseen.
void WebHost::jumpOn(const JumpTarget& target) {
  const uint64_t taken = pacer_.taken();
  const bool sounding = running_;
  if (sounding) {
    running_ = false;
    pageAudioStop();
  }
  jumps_.replayOn(target);
  if (sounding)
    replaySound_.start(jumps_.nowNs(), taken);
  machineSetConsoleQuiet(true);
}

// F5 or F6: a jump back is the page's to make (a fresh program handed over
// what this one saw), a jump on this program's; after the end F5 plays the
// show again with the same sound choice.
unsigned WebHost::jump(bool back, uint64_t realNow) {
  JumpTarget target;
  std::string refusal;
  if (finished_) {
    if (!back || !jumps_.setupDone())
      return 0;
    handOver_ = jumps_.handOver(jumps_.againTarget());
    return VIEWER_JUMP_BACK;
  }
  if (!jumps_.live())
    return 0;
  if (back ? jumps_.backTarget(realNow, target, refusal) : jumps_.onTarget(target, refusal)) {
    if (!back) {
      jumpOn(target);
      return VIEWER_JUMP_ON;
    }
    handOver_ = jumps_.handOver(target);
    return VIEWER_JUMP_BACK;
  }
  return viewerNotice(viewer_, refusal, realNow);
}

bool WebHost::again() {
  if (!finished_ || !jumps_.setupDone())
    return false;
  handOver_ = jumps_.handOver(jumps_.againTarget());
  return true;
}

int WebHost::jumpTo(double seconds, int part) {
  if (!jumps_.live() || finished_ || !jumps_.setupDone()) {
    viewerNotice(viewer_, "no jump during the sound setup: nothing is recorded yet", realNs());
    return -1;
  }
  JumpTarget target;
  if (part == 0 || (part < 0 && seconds <= 0)) {
    target = jumps_.againTarget();
  } else if (part > 0 && part < jumps_.partCount()) {
    target.part = part;
  } else if (part < 0) {
    target = jumps_.momentTarget(seconds);
  } else {
    return -1;
  }
  const uint64_t at = target.part >= 0 ? jumps_.partStartNs(target.part) : target.atNs;
  const bool back = target.part >= 0 ? target.part <= jumps_.part() : at <= jumps_.nowNs();
  if (back) {
    handOver_ = jumps_.handOver(target);
    return 1;
  }
  jumpOn(target);
  return 0;
}

std::string WebHost::keysList() const {
  return keyListText(jumps_.log().keys(), jumps_.nowNs(), jumps_.notes());
}

void WebHost::partBegins(const char* name) {
  (void)name; // the host has the show's list of parts
  if (jumps_.partBegins())
    goLive(jumps_.nowNs());
  else if (jumps_.live() && !survey_)
    showPart();
}

void WebHost::poll() {
  if (!jumps_.live())
    return;
  tapHold_.portRead();
  yieldIfDue(nowNs());
  holdWhilePaused();
}

bool WebHost::waitForKey() {
  if (!jumps_.live()) {
    if (machineKeyWaiting())
      return true;
    uint64_t liveNs = 0;
    if (jumps_.replayKeyWait(liveNs))
      return true;
    if (survey_)
      return false; // the kept keys are all there is
    goLive(liveNs);
  }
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
    if (!jumps_.live())
      return waitForKey(); // a jump on: the replay meets this wait again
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
  soundOpened_ = true;
  replaySound_.open(rate, channels, pull, user);
  return true;
}

void WebHost::audioStart() {
  if (!pull_)
    return;
  soundRunning_ = true;
  if (!jumps_.live()) {
    replaySound_.start(jumps_.nowNs());
    return;
  }
  running_ = true;
  pacer_.start(nowNs(), rate_);
  pageAudioStart();
}

// The page pulls only while running; what it had queued ahead is cut off.
void WebHost::audioStop() {
  if (!pull_)
    return;
  soundRunning_ = false;
  if (!jumps_.live())
    replaySound_.stop(jumps_.nowNs());
  running_ = false;
  pageAudioStop();
}

void WebHost::audioClose() {
  if (!pull_)
    return;
  soundRunning_ = false;
  running_ = false;
  pull_ = nullptr;
  replaySound_.close();
  pageAudioClose();
}

void WebHost::finish(int status) {
  if (finished_)
    return;
  endNs_ = jumps_.nowNs();
  // The program ended within a replay: its end is what the viewer sees.
  if (jumps_.mode() == ShowMode::Replaying)
    goLive(jumps_.nowNs());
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
  const uint16_t hid = webKeyUsage(code);
  // After the end only F5 is the page's (it plays the show again).
  if (finished_ && !machineInputClosed() && viewerControlForUsage(hid) == ViewerControl::JumpBack &&
      !shortcut)
    return pressed && !repeat ? jump(true, realNs()) : 0;
  if (machineInputClosed() || finished_)
    return PAGE_KEY_BROWSERS;
  const PageKeyRoute page = routePageKey(pageRouter_, hid, pressed, alt, onControl);
  if (page == PageKeyRoute::Browser)
    return PAGE_KEY_BROWSERS;
  const unsigned browsers = shortcut || page == PageKeyRoute::Both ? PAGE_KEY_BROWSERS : 0;
  ViewerControl control = ViewerControl::None;
  switch (routeKey(router_, hid, pressed, alt, viewer_.clock.paused, control)) {
  case KeyRoute::Viewer: {
    const unsigned asked = viewerControl(viewer_, control, pressed, repeat, realNs());
    if (asked & (VIEWER_JUMP_BACK | VIEWER_JUMP_ON))
      return jump((asked & VIEWER_JUMP_BACK) != 0, realNs());
    return asked;
  }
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
  if (machineInputClosed())
    return 0;
  const unsigned asked = viewerControl(viewer_, control, pressed, false, realNs());
  if (asked & (VIEWER_JUMP_BACK | VIEWER_JUMP_ON))
    return jump((asked & VIEWER_JUMP_BACK) != 0, realNs());
  return asked;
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
// rectangle) by the window's scaler, the passing notice over it. The scaler blends red and blue
// alike, so with the two swapped in the palette it writes the canvas's byte order itself.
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
  noticeShown_ = viewerNoticeText(viewer_);
  drawNoticeBar(noticeShown_, rgba_.data(), width, width, height);
  for (uint32_t& p : rgba_)
    p |= 0xFF000000u;
  change_.shown();
  return reinterpret_cast<const uint8_t*>(rgba_.data());
}

// A notice coming or going changes the picture as the screen does.
bool WebHost::changed() {
  return change_.differs() || viewerNoticeText(viewer_) != noticeShown_;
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
  while (viewer_.clock.paused && !machineInputClosed() && jumps_.live())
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
    if (machineInputClosed() || !jumps_.live())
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
  if (!jumps_.live())
    return; // a jump on was asked meanwhile
  const uint64_t after = nowNs();
  timeline_.hostSpent(after - now);
  lastYieldNs_ = after;
  tapHold_.releaseIfDue(realNs());
}

WebHost* webHost() {
  return web.get();
}

bool startWebHost(bool tracing, const std::vector<std::string>& parts) {
  HostSettings settings;
  std::string error;
  if (!prepareHost("zebranium", settings, error, loadPlainConsoleFonts)) {
    std::fprintf(stderr, "zebranium: %s\n", error.c_str());
    return false;
  }
  web = std::make_unique<WebHost>(tracing, parts);
  installHost(web.get(), settings.pace, settings.environment);
  web->begin(webStartPlan());
  return true;
}
