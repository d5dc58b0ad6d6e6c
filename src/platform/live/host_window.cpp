// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the machine's screen in an SDL window, real sleeping
// waits, period pacing against the real clock, the keyboard, SDL sound
// output, the viewer's own keys (pause, fast, volume, screenshots), and
// jumps around the show (show_jumps.h): a jump back leaves the run behind to
// run out unseen through its own Escape and plays a fresh program to the
// target, a jump on plays the running one on; either way unseen, at the
// machine's pace, before the window goes on live.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/os_calls.h"
#include "platform/files/safe_file.h"
#include "platform/live/sdl_audio.h"
#include "platform/live/window_events.h"
#include "platform/live/window_host.h"
#include "platform/live/window_host_probe.h"
#include "platform/live/window_icon.h"
#include "platform/live/window_presenter.h"
#include "platform/live/x11_window.h"
#include "platform/pc/machine.h"
#include "platform/viewer/held_screen.h"
#include "platform/viewer/host_startup.h"
#include "platform/viewer/key_help.h"
#include "platform/viewer/period_timeline.h"
#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/present_schedule.h"
#include "platform/viewer/replay_sound.h"
#include "platform/viewer/screen_change.h"
#include "platform/viewer/screen_picture.h"
#include "platform/viewer/screenshot.h"
#include "platform/viewer/settings_store.h"
#include "platform/viewer/show_jumps.h"
#include "platform/viewer/trace_line.h"
#include "platform/viewer/viewer_keys.h"
#include "platform/viewer/viewer_settings.h"
#include "platform/viewer/window_options.h"
#include "platform/viewer/window_placement.h"

namespace {

constexpr uint64_t NS_PER_MS = 1000000ULL;
// Polls of port 0x60 come thousands of times a frame; the window's events are
// taken at most this often.
constexpr uint64_t PUMP_INTERVAL_NS = 4 * NS_PER_MS;
// Frames are presented inside waits and pacing sleeps, where drawing them
// costs the program nothing; only a program that computes without waiting
// gets them from its polls, this often.
constexpr uint64_t BUSY_PRESENT_NS = 50 * NS_PER_MS;
// Presenting while the program waits for a key costs it nothing.
constexpr uint64_t IDLE = UINT64_MAX;
// With --loop the credits stay up this long before the next round.
constexpr uint64_t LOOP_HOLD_NS = 5000000000ULL;
// The held screen's line below the program's own.
constexpr const char* HELD_AGAIN = "F5 plays the show again\n";
constexpr const char* HELD_LOOP = "Again in 5 s (Escape ends)\n";

const char* const TITLE = "ZeBRaNiUM";
// "ZeBRaNiUM - F7/F8 volume, F9 pause, ...", the list the page's help shows too.
const std::string TITLE_KEYS = std::string(TITLE) + " - " + viewerKeysTitle();

// The show's window takes its start options; a tool's takes none, and
// keeps no settings.
WindowOptions windowOptionsOf(const WindowStart& start) {
  if (start.show)
    return start.window;
  WindowOptions none;
  none.noSettings = true;
  return none;
}

class WindowHost final : public HostBackend, WindowEventOwner {
public:
  WindowHost(const WindowStart& start, const HostSettings& settings)
      : start_(std::chrono::steady_clock::now()), jumps_(start.parts), input_(*this, jumps_.log()),
        options_(start), pace_(settings.pace), environment_(settings.environment),
        window_options_(windowOptionsOf(start)) {
    // Screenshots go where the viewer was started, even once the show reads
    // its files from another folder.
    startFolder_ = currentFolder();
  }
  ~WindowHost() override { shutdown(); }

  bool open(std::string& error) {
    installX11ErrorHandler();
    chooseWindowClass();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = SDL_GetError();
      return false;
    }
    sdlStarted_ = true;
    // With no display at all SDL falls back to a driver that shows nothing;
    // that is no window unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!named || !*named) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      const char* display = SDL_getenv("DISPLAY");
      error = display && *display
                  ? std::string("the display DISPLAY=") + display + " cannot be opened"
                  : std::string("there is no display (DISPLAY is not set)");
      return false;
    }
    const WindowPlacement place = placement();
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // On X11 the window's own framebuffer (shared memory) rather than one
    // SDL would draw through OpenGL: the picture is composed already, and a
    // graphics stack costs more to start and to run than it saves, most of
    // all where only a software OpenGL exists. Elsewhere (Wayland has no
    // framebuffer of its own) SDL chooses; SDL_FRAMEBUFFER_ACCELERATION in
    // the environment always does.
    if (driver && std::strcmp(driver, "x11") == 0)
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The picture is composed here, and shown by the presenter: in the
    // window's own pixels, or through a renderer in step with the display.
    // Hidden until it is in its place and its size, fullscreen or not.
    const int x =
        place.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(place.display)) : place.x;
    const int y =
        place.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(place.display)) : place.y;
    window_ = SDL_CreateWindow(TITLE_KEYS.c_str(), x, y, place.width, place.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
    setWindowIcon(window_);
    if (place.fullscreen)
      setFullscreen(true);
    SDL_ShowWindow(window_);
    placed_ = true;
    lastPlace_ = currentPlace();
    VsyncChoice vsync = VsyncChoice::Auto;
    const char* asked = SDL_getenv("ZEBRANIUM_VSYNC");
    if (!parseVsyncChoice(asked, vsync))
      std::fprintf(stderr,
                   "zebranium: ZEBRANIUM_VSYNC is \"%s\"; it can be on, off or auto; "
                   "using auto\n",
                   asked);
    if (!presenter_.open(window_, vsync, error))
      return false;
    // Only now: an OpenGL renderer makes SDL replace the X window.
    watchX11Window(window_);
    schedule_ = PresentSchedule(presenter_.refreshNs());
    if (schedule_.inStep())
      placeRefreshes();
    timeline_ = PeriodTimeline(nowNs());
    audio_.setClock(viewer_.clock, start_);
    return true;
  }

  // The settings remembered and the start options over them: the sound and
  // the look now, the window's place for its creation.
  WindowPlacement placement() {
    const ViewerSettings remembered = settings_.open(
        window_options_.noSettings ? std::string() : viewerSettingsPath(), "zebranium");
    viewerRestoreSound(viewer_, remembered.hasVolume ? remembered.volumeDb : 0,
                       remembered.hasMute && remembered.mute);
    if (remembered.hasLook)
      viewerSetLook(viewer_, remembered.look);
    if (window_options_.hasLook)
      viewerSetLook(viewer_, window_options_.look);
    audio_.setGain(viewerGain(viewer_));
    soundShown_ = {viewer_.volumeDb, viewer_.muted};
    std::vector<DisplayArea> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect bounds;
      SDL_Rect usable;
      if (SDL_GetDisplayBounds(i, &bounds) != 0)
        break;
      if (SDL_GetDisplayUsableBounds(i, &usable) != 0)
        usable = bounds;
      displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h, usable.w, usable.h});
    }
    std::string warning;
    const WindowPlacement place = placeWindow(window_options_, remembered, displays, warning);
    if (!warning.empty())
      std::fprintf(stderr, "zebranium: %s\n", warning.c_str());
    return place;
  }

  void install() { installHost(this, pace_, environment_); }

  // The show's clock: the real one, stopped while paused and eight times as
  // fast while F10 is held; the machine's own while a jump replays.
  uint64_t nowNs() override { return jumps_.live() ? viewer_.clock.now(realNs()) : jumps_.nowNs(); }

  uint64_t realNs() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
  }

  void payDebt(uint64_t ns) override { step(ns, false, false, 0); }

  void wait(bool sleep, int32_t amount, uint64_t ns) override { step(ns, true, sleep, amount); }

  // ZEBRANIUM_TRACE: the runner's line for each wait (the machine's own time
  // first), then the real milliseconds since the start and where the music
  // is, as it happens.
  bool openTrace(const char* path, std::string& error) {
    trace_ = openFile(path, "w");
    if (!trace_) {
      error = std::string(path) + ": " + std::strerror(errno);
      return false;
    }
    std::setvbuf(trace_, nullptr, _IOLBF, 0);
    return true;
  }

  void traceWait(bool sleep, int32_t amount) {
    const int64_t music = audio_.positionMs();
    const std::string line = traceLine(jumps_.nowNs() / NS_PER_MS, sleep, amount) + " " +
                             std::to_string(realNs() / NS_PER_MS) + " " +
                             (music < 0 ? std::string("-") : std::to_string(music)) + "\n";
    std::fputs(line.c_str(), trace_);
  }

  void poll() override {
    if (!jumps_.live())
      return;
    input_.portRead();
    pumpIfDue(realNs());
    holdWhilePaused();
  }

  bool waitForKey() override {
    if (jumps_.mode() == ShowMode::Unwinding)
      return false;
    if (machineKeyWaiting() && !paused())
      return true;
    if (jumps_.mode() == ShowMode::Replaying) {
      uint64_t liveNs = 0;
      if (jumps_.replayKeyWait(liveNs))
        return true;
      goLive(liveNs);
    }
    const uint64_t fromNs = jumps_.nowNs();
    const uint64_t since = nowNs();
    for (;;) {
      pumpEvents();
      if (jumps_.mode() == ShowMode::Unwinding || closed())
        return false;
      if (jumps_.mode() == ShowMode::Replaying)
        return waitForKey(); // a jump on: the replay meets this wait again
      if (!paused() && jumps_.liveKeyWait(fromNs, nowNs() - since) && machineKeyWaiting())
        return true;
      if (machineKeyWaiting() && !paused())
        return true;
      present(false, IDLE);
      idle(UINT64_MAX);
    }
  }

  bool audioAvailable() override { return audio_.available(); }
  bool audioOpen(int rate, int channels, AudioPull pull, void* user) override {
    replaySound_.open(rate, channels, pull, user);
    soundRunning_ = false;
    return audio_.open(rate, channels, pull, user);
  }
  void audioStart() override {
    soundRunning_ = true;
    if (jumps_.live())
      audio_.start();
    else if (jumps_.mode() == ShowMode::Replaying)
      replaySound_.start(jumps_.nowNs());
  }
  void audioStop() override {
    soundRunning_ = false;
    if (jumps_.mode() == ShowMode::Replaying)
      replaySound_.stop(jumps_.nowNs());
    audio_.stop();
  }
  void audioClose() override {
    soundRunning_ = false;
    replaySound_.close();
    audio_.close();
  }

  void partBegins(const char* name) override {
    (void)name; // the host has the show's list of parts
    if (jumps_.partBegins())
      goLive(jumps_.nowNs());
    if (jumps_.live())
      showPart();
  }

  // The program ended inside itself (processExit).
  void finish(int status) override {
    if (finished_)
      return;
    if (jumps_.mode() == ShowMode::Unwinding && runAgain_ && !closed()) {
      // The run left behind ended on its way out (a stage that could not
      // start): the fresh program is played from here on.
      startAfresh();
      runAgain_();
    }
    if (jumps_.mode() == ShowMode::Replaying)
      goLive(jumps_.nowNs());
    finished_ = true;
    (void)status; // every ending but a closed window holds the last screen
    holdEnd(false);
    writeKeysOut();
    shutdown();
  }

  // The program's run returned with status: whether it runs again.
  bool runsAgain(int status) {
    if (closed())
      return false;
    if (jumps_.mode() == ShowMode::Unwinding) {
      startAfresh();
      return true;
    }
    if (jumps_.mode() == ShowMode::Replaying)
      goLive(jumps_.nowNs());
    // Only a run that got past the sound setup has a sound choice to play
    // again with.
    if (status != 0 || !jumps_.setupDone())
      return false;
    const bool completed = jumps_.part() == jumps_.partCount() - 1;
    if (!holdEnd(options_.loop && completed))
      return false;
    againTarget_ = jumps_.againTarget();
    startAfresh();
    return true;
  }

  void resizeWindow(int width, int height) {
    setFullscreen(false);
    SDL_SetWindowSize(window_, width, height);
    pumpEvents();
  }

  bool captureFrame(std::vector<uint8_t>& rgb, int& width, int& height) {
    return drawFrame() && presenter_.readBack(rgb, width, height);
  }

  bool fullscreen() const {
    return window_ &&
           (ownFullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                  SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  uint64_t presents() const { return presents_; }
  double soundGain() const { return audio_.gain(); }
  uint64_t refreshNs() const { return schedule_.refreshNs(); }
  std::string title() const { return window_ ? SDL_GetWindowTitle(window_) : ""; }
  void setTitle(const std::string& title) {
    if (window_)
      SDL_SetWindowTitle(window_, title.c_str());
  }
  std::string lastScreenshot() const { return lastScreenshot_; }
  void setHoldObserver(void (*observer)()) { holdObserver_ = observer; }
  void setWaitObserver(void (*observer)(uint64_t)) { waitObserver_ = observer; }
  void setRunAgain(void (*runAgain)()) { runAgain_ = runAgain; }
  const ShowJumps& jumps() const { return jumps_; }
  void jumpTo(JumpTarget target) {
    if (!jumps_.live() || held_ || !jumps_.setupDone())
      return;
    if (target.part == 0)
      target = jumps_.againTarget(); // the start-up after its dialog
    const uint64_t at = target.part >= 0 ? jumps_.partStartNs(target.part) : target.atNs;
    if (at <= jumps_.nowNs() || (target.part >= 0 && target.part <= jumps_.part()))
      jumpBack(target);
    else
      jumpOn(target);
  }
  const WindowJumpTimes& jumpTimes() const { return jumpTimes_; }
  std::string keysText() const {
    return keyListText(jumps_.log().keys(), jumps_.nowNs(), jumps_.notes());
  }

  void passRealTime(uint64_t ns) {
    start_ -= std::chrono::nanoseconds(ns);
    audio_.setClock(viewer_.clock, start_);
  }

private:
  bool paused() const { return viewer_.clock.paused; }
  // The window was closed (the machine's input closed by other than a jump
  // back, which closes it too).
  bool closed() const {
    return closed_ || (machineInputClosed() && jumps_.mode() != ShowMode::Unwinding);
  }

  // One step of the show's time, a paid debt or a wait of ns: replayed
  // unseen, lived, or skipped by a run left behind.
  void step(uint64_t ns, bool isWait, bool sleep, int32_t amount) {
    if (jumps_.mode() == ShowMode::Unwinding)
      return;
    if (isWait) {
      jumps_.waitBegins();
      startThere();
    }
    uint64_t left = ns;
    if (jumps_.mode() == ShowMode::Replaying && !replayThrough(ns, left))
      return;
    // Only a wait that begins live is seen.
    if (isWait && left == ns) {
      if (trace_)
        traceWait(sleep, amount);
      if (waitObserver_)
        waitObserver_(jumps_.nowNs());
    }
    if (!closed()) {
      if (isWait) {
        sleepUntil(timeline_.wait(nowNs(), left));
      } else {
        holdWhilePaused();
        const uint64_t until = timeline_.pay(nowNs(), left);
        if (until)
          sleepUntil(until);
        else
          pumpIfDue(realNs()); // long draws between polls keep the window alive too
      }
    }
    // A jump on asked meanwhile replays the rest of the step.
    if (jumps_.mode() == ShowMode::Replaying && !replayThrough(ns, left))
      return;
    if (jumps_.live())
      jumps_.liveStep(ns);
  }

  // Replays a step; true when its target lies within it: the window went
  // live, `left` of the step is the viewer's.
  bool replayThrough(uint64_t ns, uint64_t& left) {
    uint64_t liveNs = 0;
    if (!jumps_.replayStep(ns, liveNs)) {
      replaySound_.catchUp(jumps_.nowNs());
      return false;
    }
    replaySound_.catchUp(liveNs);
    left = jumps_.nowNs() + ns - liveNs;
    goLive(liveNs);
    return true;
  }

  // --part and --at: once the sound setup is over, a jump on.
  void startThere() {
    if (startDone_ || !jumps_.setupDone() || !jumps_.live())
      return;
    startDone_ = true;
    JumpTarget target;
    if (options_.startPart > 0)
      target.part = options_.startPart;
    else if (options_.startSeconds > 0)
      target = jumps_.momentTarget(options_.startSeconds);
    if (target.valid() && (target.part >= 0 || target.atNs > jumps_.nowNs()))
      jumpOn(target);
  }

  // A jump back: the run running is left behind. Escape held and every wait
  // ended, it runs out through its stages' own ways out, unseen and unheard;
  // then a fresh program plays to the target (runsAgain).
  void jumpBack(const JumpTarget& target) {
    againTarget_ = target;
    jumpStartNs_ = realNs();
    jumps_.unwind();
    machineSetConsoleQuiet(true);
    audio_.stop();
    closeInput();
  }

  // A jump on: the run running plays on to the target, unseen.
  void jumpOn(const JumpTarget& target) {
    jumpStartNs_ = realNs();
    const bool sounding = soundRunning_;
    const uint64_t taken = sounding ? audio_.taken() : 0;
    audio_.stop();
    jumps_.replayOn(target);
    if (sounding)
      replaySound_.start(jumps_.nowNs(), taken);
    machineSetConsoleQuiet(true);
  }

  // A fresh program, to be played to againTarget_.
  void startAfresh() {
    jumps_.replayAfresh(againTarget_);
    install();
    machineSetConsoleQuiet(true);
    audio_.stop();
    soundRunning_ = false;
    finished_ = false;
    held_ = false;
  }

  // The replay has reached liveNs: the window shows the show from there on.
  void goLive(uint64_t liveNs) {
    jumps_.goLive(liveNs);
    machineSetConsoleQuiet(false);
    const uint64_t now = realNs();
    viewer_.clock.showAt = liveNs;
    viewer_.clock.realAt = now;
    timeline_ = PeriodTimeline(liveNs);
    audio_.setClock(viewer_.clock, start_);
    if (soundRunning_) {
      audio_.start(replaySound_.taken());
      audio_.setPaused(paused());
    }
    present(true);
    showPart();
    if (jumpStartNs_) {
      jumpTimes_.count++;
      jumpTimes_.lastNs = realNs() - jumpStartNs_;
      jumpStartNs_ = 0;
    }
  }

  // The last screen after the program's end, until a key or the close (the
  // program's own lines, any reason below them, then whether F5 plays it
  // again); with `loop`, for LOOP_HOLD_NS unless Escape ends it. True when it
  // is to play again.
  bool holdEnd(bool loop) {
    audio_.stop();
    // The program's last lines reach a pipe or a file now, not when the
    // viewer lets the held screen go.
    std::fflush(stdout);
    if (held_ || closed() || !window_)
      return false;
    held_ = true;
    playAgain_ = false;
    viewer_.clock.resume(realNs());
    audio_.setClock(viewer_.clock, start_);
    showReasonsOnHeldScreen();
    const bool again = jumps_.setupDone() && !finished_;
    if (again)
      machineTeletype(loop ? HELD_LOOP : HELD_AGAIN);
    showTitle();
    present(true, IDLE);
    const uint64_t presses = input_.presses();
    const uint64_t until = loop ? realNs() + LOOP_HOLD_NS : UINT64_MAX;
    while (!closed() && !playAgain_) {
      if (input_.presses() != presses && (!loop || machineKeyboardLatch() == SCAN_ESCAPE))
        return false;
      if (realNs() >= until)
        return true;
      if (holdObserver_)
        holdObserver_();
      idle(until == UINT64_MAX ? UINT64_MAX : until - std::min(until, realNs()));
      pumpEvents();
      present(false, IDLE);
    }
    return playAgain_ && again;
  }

  // A busy program stops too while paused: its polls and paid debts wait.
  void holdWhilePaused() {
    while (viewer_.clock.paused && !closed() && jumps_.live()) {
      pumpEvents();
      present(false, IDLE);
      if (!viewer_.clock.paused || !jumps_.live())
        break;
      idle(UINT64_MAX);
    }
  }

  // Sleeps until the show's clock reaches deadline, keeping the window
  // presented and answering; returns at once when the window is closed or a
  // jump is asked for.
  void sleepUntil(uint64_t deadline) {
    for (;;) {
      pumpEvents();
      if (closed() || !jumps_.live())
        return;
      present(false, deadline);
      const uint64_t now = nowNs();
      if (now >= deadline)
        return;
      idle(viewer_.clock.rate ? (deadline - now + viewer_.clock.rate - 1) / viewer_.clock.rate
                              : UINT64_MAX);
    }
  }

  // Sleeps for at most ns of real time (less when a frame or a held key
  // release falls due, or the title's notice ends), or until an event
  // arrives, which is handled.
  void idle(uint64_t ns) {
    const uint64_t now = realNs();
    if (window_ && !closed() && change_.mayDiffer())
      ns = std::min(ns, schedule_.nextNs() > now ? schedule_.nextNs() - now : 0);
    const uint64_t heldUntil = input_.heldUntilNs();
    if (heldUntil != UINT64_MAX)
      ns = std::min(ns, heldUntil > now ? heldUntil - now : 0);
    const uint64_t tick = std::min(viewerNextTickNs(viewer_), settings_.dueNs());
    if (tick != UINT64_MAX)
      ns = std::min(ns, tick > now ? tick - now : 0);
    if (ns >= NS_PER_MS) {
      const int ms =
          ns == UINT64_MAX ? -1 : static_cast<int>(std::min<uint64_t>(ns / NS_PER_MS, 1000000));
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, ms))
        input_.handle(event);
    } else if (ns > 0) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    }
    const uint64_t after = realNs();
    if (viewerTick(viewer_, after) & VIEWER_STATUS)
      showStatus();
    settings_.flush(after, false);
  }

  void pumpIfDue(uint64_t now) {
    if (now < nextPumpNs_)
      return;
    nextPumpNs_ = now + PUMP_INTERVAL_NS;
    pumpEvents();
    if (now >= lastPresentNs_ + BUSY_PRESENT_NS)
      present(false);
  }

  void pumpEvents() { input_.pump(); }

  void windowClosed() override {
    if (closed())
      return;
    closed_ = true;
    closeInput();
    viewer_.clock.resume(realNs());
    audio_.setClock(viewer_.clock, start_);
    audio_.setPaused(false);
    if (window_ && !x11WindowLost())
      SDL_HideWindow(window_);
  }

  void redrawWindow(bool lost) override {
    redraw_ = true;
    presenter_.forget();
    if (lost)
      change_.forget();
  }

  void setFullscreen(bool on) {
    if (on == fullscreen())
      return;
    if (on)
      windowed_ = currentPlace();
    if (!x11HasWindowManager(window_)) {
      // Nothing would make the window fullscreen while SDL took it to be so
      // and drew for the screen into the window as it stands: the window is
      // laid over the display's area itself, and put back.
      if (on) {
        SDL_Rect area;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &area) != 0)
          return;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, area.x, area.y);
        SDL_SetWindowSize(window_, area.w, area.h);
        SDL_RaiseWindow(window_);
      } else {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        SDL_SetWindowBordered(window_, SDL_TRUE);
      }
      ownFullscreen_ = on;
    } else {
      SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      // A window that opened fullscreen has SDL forget its windowed size.
      const SDL_Rect now = currentPlace();
      if (!on && (now.w != windowed_.w || now.h != windowed_.h)) {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
      }
    }
    SDL_ShowCursor(fullscreen() ? SDL_DISABLE : SDL_ENABLE);
    redraw_ = true;
  }

  void toggleFullscreen() {
    setFullscreen(!fullscreen());
    settings_.remember(SETTING_FULLSCREEN, yesNoSetting(fullscreen()), realNs());
  }

  // A window moved or sized by its user is where the next one opens; the
  // sizes fullscreen gives it are not.
  void windowPlaced() override {
    if (!placed_ || !window_ || fullscreen() ||
        (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)))
      return;
    if (presenter_.followDisplay())
      schedule_ = PresentSchedule(presenter_.refreshNs());
    const SDL_Rect place = currentPlace();
    if (SDL_RectEquals(&place, &lastPlace_))
      return; // the window as it opened, or as it was remembered
    const uint64_t now = realNs();
    if (place.w != lastPlace_.w || place.h != lastPlace_.h)
      settings_.remember(SETTING_WINDOW, sizeSetting(place.w, place.h), now);
    settings_.remember(SETTING_POSITION, positionSetting(place.x, place.y), now);
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0)
      settings_.remember(SETTING_DISPLAY, std::to_string(display), now);
    lastPlace_ = place;
  }

  SDL_Rect currentPlace() const {
    SDL_Rect r{};
    SDL_GetWindowPosition(window_, &r.x, &r.y);
    SDL_GetWindowSize(window_, &r.w, &r.h);
    return r;
  }

  void viewerKey(ViewerControl control, bool pressed, bool repeat) override {
    if (closed())
      return;
    const uint64_t now = realNs();
    unsigned asked = viewerControl(viewer_, control, pressed, repeat, now);
    if (asked & VIEWER_FULLSCREEN)
      toggleFullscreen();
    if (asked & VIEWER_SCREENSHOT)
      asked |= screenshot();
    if (asked & (VIEWER_JUMP_BACK | VIEWER_JUMP_ON))
      asked |= jump((asked & VIEWER_JUMP_BACK) != 0, now);
    if (asked & VIEWER_SOUND) {
      audio_.setGain(viewerGain(viewer_));
      rememberSound(now);
    }
    if (asked & VIEWER_CLOCK) {
      audio_.setClock(viewer_.clock, start_);
      audio_.setPaused(viewer_.clock.paused);
    }
    if (asked & VIEWER_LOOK) {
      redraw_ = true;
      settings_.remember(SETTING_LOOK, pictureLookName(viewer_.look), now);
    }
    if (asked & VIEWER_STATUS)
      showStatus();
  }

  // F5 or F6: where it goes, or why it does not.
  unsigned jump(bool back, uint64_t realNow) {
    if (held_) {
      if (back)
        playAgain_ = true;
      return 0;
    }
    JumpTarget target;
    std::string refusal;
    if (jumps_.mode() == ShowMode::Unwinding && back) {
      // Pressed again before the first has gone: further back.
      if (jumps_.backTarget(realNow, target, refusal))
        againTarget_ = target;
      return 0;
    }
    if (!jumps_.live())
      return 0;
    if (back ? jumps_.backTarget(realNow, target, refusal) : jumps_.onTarget(target, refusal)) {
      if (back)
        jumpBack(target);
      else
        jumpOn(target);
      return 0;
    }
    return viewerNotice(viewer_, refusal, realNow);
  }

public:
  bool viewerPaused() override { return viewer_.clock.paused; }

private:
  // Only what the viewer changed (fast forward's silence is none of it).
  void rememberSound(uint64_t now) {
    if (viewer_.volumeDb != soundShown_.volumeDb)
      settings_.remember(SETTING_VOLUME, volumeSetting(viewer_.volumeDb), now);
    if (viewer_.muted != soundShown_.muted)
      settings_.remember(SETTING_MUTE, yesNoSetting(viewer_.muted), now);
    soundShown_ = {viewer_.volumeDb, viewer_.muted};
  }

  // The part playing, in the title and for a moment over the picture.
  void showPart() {
    const std::string& part = jumps_.partName(jumps_.part());
    if (!part.empty())
      viewerPartBegins(viewer_, part, realNs());
    showStatus();
  }

  // The status changed: the title says it, and the picture carries the
  // notice (or no longer does).
  void showStatus() {
    showTitle();
    redraw_ = true;
  }

  // The title: the show's name and the part playing, then the viewer's
  // status or the keys.
  void showTitle() {
    if (!window_)
      return;
    const std::string status = viewerStatus(viewer_);
    std::string title = TITLE;
    const std::string& part = jumps_.partName(jumps_.part());
    if (!part.empty())
      title += " - " + part;
    title += " - " + (status.empty() ? viewerKeysTitle() : status);
    SDL_SetWindowTitle(window_, title.c_str());
  }

  // --keys-out: the keys the show saw, as a --keys list for the runner.
  void writeKeysOut() {
    if (options_.keysOut.empty())
      return;
    const std::string text = keysText();
    std::string error;
    if (!writeWholeFile(options_.keysOut, text.data(), text.size(), error))
      std::fprintf(stderr, "zebranium: --keys-out %s\n", error.c_str());
  }

  unsigned screenshot() {
    int width = 0;
    int height = 0;
    presenter_.outputSize(width, height);
    const PictureRect r = letterboxRect(width, height);
    std::string error;
    // A folder named relative to where the program was started, not to the
    // show's own folder it moved to.
    std::string folder = screenshotFolder();
    if (!folder.empty() && !pathOf(folder).is_absolute())
      folder = startFolder_ + "/" + folder;
    lastScreenshot_ = writeScreenshot(folder, r.w, r.h, error, viewer_.look);
    return viewerScreenshotTaken(viewer_, lastScreenshot_, error, realNs());
  }

  // Shows the machine's screen when it changed (at most once a refresh of
  // the display, or at the VGA's rate, unless forced) or when the window
  // needs drawing again. A change that leaves the picture as it was shows
  // nothing new and is not presented. The time it takes past sleepDeadline
  // (when called in a sleep) is the host's, not the program's.
  void present(bool force, uint64_t sleepDeadline = 0) {
    if (!window_ || closed() || !jumps_.live())
      return;
    const uint64_t now = realNs();
    const uint64_t showNow = nowNs();
    if ((force || schedule_.due(now)) && change_.differs())
      redraw_ = true;
    if (!redraw_)
      return;
    redraw_ = false;
    if (!drawFrame())
      return;
    const uint64_t called = realNs();
    presenter_.present();
    schedule_.presented(schedule_.inStep() ? called : now, realNs());
    ++presents_;
    lastPresentNs_ = now;
    const uint64_t end = nowNs();
    const uint64_t from = std::max(showNow, sleepDeadline);
    if (end > from)
      timeline_.hostSpent(end - from);
  }

  // In step with the display, two frames at once: the second waits for the
  // refresh that shows the first, which places the refreshes.
  void placeRefreshes() {
    for (int i = 0; i < 2; ++i) {
      if (!drawFrame())
        return;
      const uint64_t called = realNs();
      presenter_.present();
      schedule_.presented(called, realNs());
    }
  }

  // The picture, letterboxed, with the notice over it, into the window's
  // next frame.
  bool drawFrame() {
    change_.shown();
    takeScreenPicture(picture_);
    scaler_.setLook(viewer_.look);
    return presenter_.draw(picture_, scaler_, viewerNoticeText(viewer_));
  }

  void shutdown() {
    if (trace_)
      std::fclose(trace_);
    trace_ = nullptr;
    settings_.flush(realNs(), true);
    if (closed()) {
      // Closed by the viewer: the process ends now. Its devices go with it;
      // closing them first can take a sound server half a second.
      audio_.abandon();
      if (window_ && !x11WindowLost())
        SDL_HideWindow(window_);
      return;
    }
    audio_.close();
    presenter_.close();
    if (window_)
      SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlStarted_)
      SDL_Quit();
    sdlStarted_ = false;
    audio_.shutdown();
  }

  std::chrono::steady_clock::time_point start_;
  ShowJumps jumps_;
  WindowEvents input_;
  WindowStart options_;
  Pace pace_;
  std::vector<std::string> environment_;
  bool closed_ = false;    // the window's close: the program ends now
  bool held_ = false;      // the last screen has been held
  bool playAgain_ = false; // F5 on the held screen
  bool startDone_ = false; // --part or --at has been taken
  JumpTarget againTarget_; // where the fresh program plays to
  uint64_t jumpStartNs_ = 0;
  WindowJumpTimes jumpTimes_;
  ReplaySound replaySound_;
  bool soundRunning_ = false; // the program's output is started
  void (*waitObserver_)(uint64_t) = nullptr;
  void (*runAgain_)() = nullptr;
  WindowOptions window_options_; // the show's start options; a tool's window takes none
  SettingsStore settings_;
  struct {
    int volumeDb = 0;
    bool muted = false;
  } soundShown_;               // as the settings have it
  bool placed_ = false;        // shown where it opens: later moves are the user's
  bool ownFullscreen_ = false; // laid over the display without a window manager
  SDL_Rect windowed_{};        // where it was before
  SDL_Rect lastPlace_{};       // where the settings have it, or where it opened
  std::string startFolder_;
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  ScreenPicture picture_;
  PictureScaler scaler_;
  WindowPresenter presenter_;
  PresentSchedule schedule_;
  ScreenChange change_; // the window's picture against the machine's
  uint64_t presents_ = 0;
  uint64_t lastPresentNs_ = 0;
  uint64_t nextPumpNs_ = 0;
  bool redraw_ = true;
  PeriodTimeline timeline_;
  ViewerState viewer_;
  std::string lastScreenshot_;
  void (*holdObserver_)() = nullptr;
  bool finished_ = false;
  std::FILE* trace_ = nullptr;
  SdlAudio audio_;
};

std::unique_ptr<WindowHost> live;

WindowHost& current() {
  if (!live) {
    std::fprintf(stderr, "zebranium: the window host has not been started\n");
    std::abort();
  }
  return *live;
}

// What works without a display, with the paths of this build.
void explainNoDisplay(const char* program, const std::string& reason) {
  std::string dir;
  if (program) {
    const char* slash = std::strrchr(program, '/');
    if (slash)
      dir.assign(program, static_cast<size_t>(slash - program + 1));
  }
  std::fprintf(stderr,
               "zebranium: cannot open a window: %s\n"
               "Without a display the same show renders to files, on a virtual clock\n"
               "(the keys answer the sound setup: autodetect, then Enter):\n"
               "  %szebranium-render --keys pgup@0.5,enter@1 \\\n"
               "      --frames FRAMES_FOLDER   one PNG per frame\n"
               "      --video FILE             the pictures as a video\n"
               "      --wav FILE               the sound\n",
               reason.c_str(), dir.c_str());
}

} // namespace
bool startWindowHost(int argc, char** argv, const WindowStart& start) {
  const char* program = argc > 0 && argv ? argv[0] : nullptr;
  HostSettings settings;
  std::string error;
  if (!prepareHost("zebranium", settings, error)) {
    std::fprintf(stderr, "zebranium: %s\n", error.c_str());
    return false;
  }
  live.reset();
  auto host = std::make_unique<WindowHost>(start, settings);
  if (!host->open(error)) {
    host.reset();
    explainNoDisplay(program, error);
    return false;
  }
  const char* trace = std::getenv("ZEBRANIUM_TRACE");
  if (trace && *trace && !host->openTrace(trace, error)) {
    std::fprintf(stderr, "zebranium: ZEBRANIUM_TRACE: %s\n", error.c_str());
    return false;
  }
  live = std::move(host);
  live->install();
  return true;
}

bool windowHostRunsAgain(int status) {
  return current().runsAgain(status);
}

void windowHostSetRunAgain(void (*runAgain)()) {
  current().setRunAgain(runAgain);
}

const ShowJumps& windowHostJumps() {
  return current().jumps();
}

void windowHostJumpTo(const JumpTarget& target) {
  current().jumpTo(target);
}

WindowJumpTimes windowHostJumpTimes() {
  return current().jumpTimes();
}

std::string windowHostKeys() {
  return current().keysText();
}

void windowHostSetWaitObserver(void (*observer)(uint64_t showNs)) {
  current().setWaitObserver(observer);
}

void windowHostResizeWindow(int width, int height) {
  current().resizeWindow(width, height);
}

bool windowHostCaptureFrame(std::vector<uint8_t>& rgb, int& width, int& height) {
  return current().captureFrame(rgb, width, height);
}

bool windowHostFullscreen() {
  return current().fullscreen();
}

uint64_t windowHostPresents() {
  return current().presents();
}

uint64_t windowHostRefreshNs() {
  return current().refreshNs();
}

bool windowHostPaused() {
  return current().viewerPaused();
}

double windowHostSoundGain() {
  return current().soundGain();
}

std::string windowHostTitle() {
  return current().title();
}

void windowHostSetTitle(const std::string& title) {
  current().setTitle(title);
}

std::string windowHostLastScreenshot() {
  return current().lastScreenshot();
}

void windowHostSetHoldObserver(void (*observer)()) {
  current().setHoldObserver(observer);
}

void windowHostPassRealTime(uint64_t ns) {
  current().passRealTime(ns);
}
