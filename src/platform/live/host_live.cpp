// The live host: the machine's screen in an SDL window, real sleeping waits,
// period pacing against the real clock, the keyboard, and SDL sound output.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/live_host.h"
#include "platform/live/live_keys.h"
#include "platform/live/live_layout.h"
#include "platform/live/live_timeline.h"
#include "platform/pc/console_font.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen_image.h"

extern char** environ;

namespace {

constexpr uint64_t NS_PER_MS = 1000000ULL;
constexpr uint64_t PRESENT_INTERVAL_NS = 1000000000ULL / 70; // VGA's refresh
// Polls of port 0x60 come thousands of times a frame; the window's events are
// taken at most this often.
constexpr uint64_t PUMP_INTERVAL_NS = 4 * NS_PER_MS;
// Frames are presented inside waits and pacing sleeps, where drawing them
// costs the program nothing; only a program that computes without waiting
// gets them from its polls, this often.
constexpr uint64_t BUSY_PRESENT_NS = 50 * NS_PER_MS;
// Presenting while the program waits for a key costs it nothing.
constexpr uint64_t IDLE = UINT64_MAX;
constexpr int AUDIO_BUFFER_FRAMES = 1024;
// A key released before the program read port 0x60 even once keeps its make
// code there until the next read, or this long at most, so that a quick tap
// is not lost between two polls.
constexpr uint64_t TAP_HOLD_NS = 100 * NS_PER_MS;

class LiveHost final : public HostBackend {
public:
  LiveHost() : start_(std::chrono::steady_clock::now()) {}
  ~LiveHost() override { shutdown(); }

  bool open(std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = SDL_GetError();
      return false;
    }
    sdlStarted_ = true;
    // With no display at all SDL falls back to a driver that shows nothing;
    // that is no window unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      const char* display = SDL_getenv("DISPLAY");
      error = display && *display
                  ? std::string("the display DISPLAY=") + display + " cannot be opened"
                  : std::string("there is no display (DISPLAY is not set)");
      return false;
    }
    int width = 640;
    int height = 480;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
      // The largest of 640x480, 960x720, 1280x960... that leaves room for the
      // desktop's panels.
      for (int k = 2; 240 * (k + 1) <= desktop.h * 85 / 100 && 320 * (k + 1) <= desktop.w; ++k) {
        width = 320 * (k + 1);
        height = 240 * (k + 1);
      }
    }
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    window_ = SDL_CreateWindow("ZeBRaNiUM", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_)
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = SDL_GetError();
      return false;
    }
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                SCREEN_IMAGE_WIDTH, SCREEN_IMAGE_HEIGHT);
    if (!screen_) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      maxTextureWidth_ = info.max_texture_width;
      maxTextureHeight_ = info.max_texture_height;
    }
    timeline_ = LiveTimeline(nowNs());
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
  }

  uint64_t nowNs() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
  }

  void payDebt(uint64_t ns) override {
    if (machineInputClosed())
      return;
    const uint64_t now = nowNs();
    const uint64_t until = timeline_.pay(now, ns);
    if (until) {
      sleepUntil(until);
    } else {
      pumpIfDue(now); // long draws between polls keep the window alive too
    }
  }

  void wait(bool sleep, int32_t amount, uint64_t ns) override {
    (void)sleep;
    (void)amount;
    sleepUntil(timeline_.wait(nowNs(), ns));
  }

  void poll() override {
    if (!held_.empty() && readsSincePress_ > 0)
      releaseHeld();
    ++readsSincePress_;
    pumpIfDue(nowNs());
  }

  bool waitForKey() override {
    for (;;) {
      pumpEvents();
      if (machineKeyWaiting())
        return true;
      if (machineInputClosed())
        return false;
      present(false, IDLE);
      idle(UINT64_MAX);
    }
  }

  bool audioAvailable() override {
    if (audioChecked_)
      return audioUsable_;
    audioChecked_ = true;
    if (!startAudio())
      return false;
    // A device must open too: SDL can start a driver with nothing behind it.
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = silence;
    const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (probe != 0)
      SDL_CloseAudioDevice(probe);
    audioUsable_ = probe != 0;
    return audioUsable_;
  }

  bool audioOpen(int rate, int channels, AudioPull pull, void* user) override {
    audioClose();
    if (rate <= 0 || channels < 1 || channels > 2 || !startAudio())
      return false;
    pull_ = pull;
    user_ = user;
    channels_ = channels;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = feed;
    want.userdata = this;
    // No allowed changes: SDL converts to what the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    return device_ != 0;
  }

  void audioStart() override {
    if (device_)
      SDL_PauseAudioDevice(device_, 0);
  }

  void audioStop() override {
    if (!device_)
      return;
    SDL_PauseAudioDevice(device_, 1);
    // A callback already running finishes under the device lock; once we
    // hold it, no pull runs and none will while paused.
    SDL_LockAudioDevice(device_);
    SDL_UnlockAudioDevice(device_);
  }

  void audioClose() override {
    if (device_) {
      SDL_CloseAudioDevice(device_);
      device_ = 0;
    }
    pull_ = nullptr;
  }

  void finish(int status) override {
    if (finished_)
      return;
    finished_ = true;
    if (status == 0 && !machineInputClosed() && biosVideoMode() == VIDEO_MODE_TEXT && window_) {
      // The last page stays up until a key is pressed or the window closes.
      present(true, IDLE);
      const uint64_t presses = presses_;
      while (presses_ == presses && !machineInputClosed()) {
        idle(UINT64_MAX);
        pumpEvents();
        present(false, IDLE);
      }
    }
    shutdown();
  }

  void resizeWindow(int width, int height) {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, width, height);
    pumpEvents();
  }

  bool captureFrame(std::vector<uint8_t>& rgb, int& width, int& height) {
    renderScreenImage(image_);
    SDL_UpdateTexture(screen_, nullptr, image_.data(), SCREEN_IMAGE_WIDTH * 3);
    presentedChange_ = machineChangeCount();
    draw();
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0)
      return false;
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) ==
           0;
  }

  bool fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                          SDL_WINDOW_FULLSCREEN_DESKTOP;
  }

private:
  static void silence(void* user, Uint8* stream, int len) {
    (void)user;
    std::memset(stream, 0, static_cast<size_t>(len));
  }

  static void feed(void* user, Uint8* stream, int len) {
    auto* self = static_cast<LiveHost*>(user);
    const int frames = len / (2 * self->channels_);
    if (self->pull_ && frames > 0) {
      self->pull_(self->user_, reinterpret_cast<int16_t*>(stream), frames);
      const int used = frames * 2 * self->channels_;
      std::memset(stream + used, 0, static_cast<size_t>(len - used));
    } else {
      std::memset(stream, 0, static_cast<size_t>(len));
    }
  }

  bool startAudio() {
    if (!audioStarted_)
      audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return audioStarted_;
  }

  // Sleeps until the real clock reaches deadline, keeping the window
  // presented and answering; returns at once when the window is closed.
  void sleepUntil(uint64_t deadline) {
    for (;;) {
      pumpEvents();
      if (machineInputClosed())
        return;
      present(false, deadline);
      const uint64_t now = nowNs();
      if (now >= deadline)
        return;
      idle(deadline - now);
    }
  }

  // Sleeps for at most ns (less when a frame falls due), or until an event
  // arrives, which is handled.
  void idle(uint64_t ns) {
    const uint64_t now = nowNs();
    if (window_ && !machineInputClosed() && machineChangeCount() != presentedChange_)
      ns = std::min(ns, nextPresentNs_ > now ? nextPresentNs_ - now : 0);
    if (!held_.empty())
      ns = std::min(ns, heldSinceNs_ + TAP_HOLD_NS > now ? heldSinceNs_ + TAP_HOLD_NS - now : 0);
    if (ns >= NS_PER_MS) {
      const int ms =
          ns == UINT64_MAX ? -1 : static_cast<int>(std::min<uint64_t>(ns / NS_PER_MS, 1000000));
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, ms))
        handle(event);
    } else if (ns > 0) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    }
  }

  void pumpIfDue(uint64_t now) {
    if (now < nextPumpNs_)
      return;
    nextPumpNs_ = now + PUMP_INTERVAL_NS;
    pumpEvents();
    if (now >= lastPresentNs_ + BUSY_PRESENT_NS)
      present(false);
  }

  void pumpEvents() {
    if (!held_.empty() && nowNs() >= heldSinceNs_ + TAP_HOLD_NS)
      releaseHeld();
    SDL_Event event;
    while (SDL_PollEvent(&event))
      handle(event);
  }

  // Events that came after a held key release wait behind it, in order.
  void handle(const SDL_Event& event) {
    const bool closing = event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT &&
                                                    event.window.event == SDL_WINDOWEVENT_CLOSE);
    if (!held_.empty() && !closing) {
      held_.push_back(event);
      return;
    }
    dispatch(event);
  }

  void releaseHeld() {
    std::deque<SDL_Event> events;
    events.swap(held_);
    releasing_ = true;
    dispatch(events.front());
    releasing_ = false;
    events.pop_front();
    while (!events.empty()) {
      handle(events.front());
      events.pop_front();
    }
  }

  void dispatch(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
      closeWindow();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        closeWindow();
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        redraw_ = true;
        break;
      default:
        break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      redraw_ = true;
      presentedChange_ = machineChangeCount() - 1;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(event);
      break;
    default:
      break;
    }
  }

  void key(const SDL_Event& whole) {
    const SDL_KeyboardEvent& event = whole.key;
    const SDL_Scancode scancode = event.keysym.scancode;
    const bool pressed = event.type == SDL_KEYDOWN;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (pressed && enter && (event.keysym.mod & KMOD_ALT)) {
      // Alt+Enter belongs to the window, not to the machine.
      if (!event.repeat)
        toggleFullscreen();
      hostKey_ = scancode;
      return;
    }
    if (!pressed && scancode == hostKey_) {
      hostKey_ = SDL_SCANCODE_UNKNOWN;
      return;
    }
    LiveKey k;
    if (!liveKeyFor(scancode, event.keysym.mod, k))
      return;
    if (!pressed && !releasing_ && readsSincePress_ == 0 && machineKeyboardLatch() == k.scanCode &&
        !machineInputClosed()) {
      held_.push_back(whole);
      heldSinceNs_ = nowNs();
      return;
    }
    // A held key repeats as the typematic does: more make codes, no break.
    keyEvent(k.scanCode, k.ascii, pressed);
    if (pressed)
      readsSincePress_ = 0;
    if (pressed && !event.repeat && !liveKeyIsModifier(scancode))
      ++presses_;
  }

  void toggleFullscreen() {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(fullscreen() ? SDL_DISABLE : SDL_ENABLE);
    redraw_ = true;
  }

  void closeWindow() {
    if (machineInputClosed())
      return;
    closeInput();
    if (window_)
      SDL_HideWindow(window_);
  }

  // Shows the machine's screen when it changed (at most at the VGA's rate
  // unless forced) or when the window needs drawing again. The time it takes
  // past sleepDeadline (when called in a sleep) is the host's, not the
  // program's.
  void present(bool force, uint64_t sleepDeadline = 0) {
    if (!window_ || machineInputClosed())
      return;
    const uint64_t now = nowNs();
    const bool changed = machineChangeCount() != presentedChange_;
    if (changed && (force || now >= nextPresentNs_)) {
      renderScreenImage(image_);
      SDL_UpdateTexture(screen_, nullptr, image_.data(), SCREEN_IMAGE_WIDTH * 3);
      presentedChange_ = machineChangeCount();
      nextPresentNs_ = now + PRESENT_INTERVAL_NS;
      lastPresentNs_ = now;
      redraw_ = true;
    }
    if (!redraw_)
      return;
    redraw_ = false;
    draw();
    SDL_RenderPresent(renderer_);
    const uint64_t end = nowNs();
    const uint64_t from = std::max(now, sleepDeadline);
    if (end > from)
      timeline_.hostSpent(end - from);
  }

  void draw() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const LiveRect r = letterboxRect(width, height);
    const SDL_Rect destination{r.x, r.y, r.w, r.h};
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Texture* enlarged = prescaled(r.w, r.h);
    if (enlarged) {
      SDL_SetRenderTarget(renderer_, enlarged);
      SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, enlarged, nullptr, &destination);
    } else {
      SDL_RenderCopy(renderer_, screen_, nullptr, &destination);
    }
  }

  // The screen enlarged by whole factors, to be reduced with filtering to the
  // destination; null when a plain nearest scale is exact or targets fail.
  SDL_Texture* prescaled(int width, int height) {
    int fx = prescaleFactor(width, SCREEN_IMAGE_WIDTH);
    int fy = prescaleFactor(height, SCREEN_IMAGE_HEIGHT);
    if (maxTextureWidth_ > 0)
      fx = std::max(1, std::min(fx, maxTextureWidth_ / SCREEN_IMAGE_WIDTH));
    if (maxTextureHeight_ > 0)
      fy = std::max(1, std::min(fy, maxTextureHeight_ / SCREEN_IMAGE_HEIGHT));
    const bool exact = width == fx * SCREEN_IMAGE_WIDTH && height == fy * SCREEN_IMAGE_HEIGHT;
    if (exact || noTargets_ || !SDL_RenderTargetSupported(renderer_))
      return nullptr;
    if (enlarged_ && fx == enlargedX_ && fy == enlargedY_)
      return enlarged_;
    if (enlarged_)
      SDL_DestroyTexture(enlarged_);
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                  fx * SCREEN_IMAGE_WIDTH, fy * SCREEN_IMAGE_HEIGHT);
    if (!enlarged_) {
      noTargets_ = true;
      return nullptr;
    }
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    enlargedX_ = fx;
    enlargedY_ = fy;
    return enlarged_;
  }

  void shutdown() {
    audioClose();
    if (enlarged_)
      SDL_DestroyTexture(enlarged_);
    if (screen_)
      SDL_DestroyTexture(screen_);
    if (renderer_)
      SDL_DestroyRenderer(renderer_);
    if (window_)
      SDL_DestroyWindow(window_);
    enlarged_ = nullptr;
    screen_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (sdlStarted_)
      SDL_Quit();
    sdlStarted_ = false;
    audioStarted_ = false;
  }

  std::chrono::steady_clock::time_point start_;
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;
  SDL_Texture* enlarged_ = nullptr;
  int enlargedX_ = 0;
  int enlargedY_ = 0;
  bool noTargets_ = false;
  int maxTextureWidth_ = 0;
  int maxTextureHeight_ = 0;
  std::vector<uint8_t> image_;
  uint64_t presentedChange_ = UINT64_MAX;
  uint64_t nextPresentNs_ = 0;
  uint64_t lastPresentNs_ = 0;
  uint64_t nextPumpNs_ = 0;
  bool redraw_ = true;
  LiveTimeline timeline_;
  SDL_Scancode hostKey_ = SDL_SCANCODE_UNKNOWN;
  uint64_t presses_ = 0;
  std::deque<SDL_Event> held_; // a key release not yet shown, and what came after it
  uint64_t heldSinceNs_ = 0;
  uint64_t readsSincePress_ = 1;
  bool releasing_ = false;
  bool finished_ = false;

  bool audioStarted_ = false;
  bool audioChecked_ = false;
  bool audioUsable_ = false;
  SDL_AudioDeviceID device_ = 0;
  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  int channels_ = 2;
};

std::unique_ptr<LiveHost> live;

LiveHost& current() {
  if (!live) {
    std::fprintf(stderr, "zebranium: the live host has not been started\n");
    std::abort();
  }
  return *live;
}

// How to watch without a window, with the paths of this build.
void explainNoDisplay(const char* program, const std::string& reason) {
  std::string dir;
  if (program) {
    const char* slash = std::strrchr(program, '/');
    if (slash)
      dir.assign(program, static_cast<size_t>(slash - program + 1));
  }
  std::fprintf(stderr,
               "zebranium: cannot open a window: %s\n"
               "To watch without a window, render the show to pictures, one PNG per frame\n"
               "(the keys answer the sound setup: autodetect, then Enter):\n"
               "  %szebranium-render --data DATA_FOLDER --keys pgup@0.5,enter@1 "
               "--frames FRAMES_FOLDER\n"
               "or, from the folder with the show's files, run it on a virtual display:\n"
               "  xvfb-run -a %szebranium\n",
               reason.c_str(), dir.c_str(), dir.c_str());
}

} // namespace

bool startLiveHost(int argc, char** argv) {
  const char* program = argc > 0 && argv ? argv[0] : nullptr;
  std::string error;
  if (!loadConsoleFonts(error)) {
    std::fprintf(stderr, "zebranium: %s\n", error.c_str());
    return false;
  }
  Pace pace = Pace::Period;
  if (const char* setting = std::getenv("ZEBRANIUM_PACE")) {
    if (std::strcmp(setting, "native") == 0) {
      pace = Pace::Native;
    } else if (*setting && std::strcmp(setting, "period") != 0) {
      std::fprintf(stderr,
                   "zebranium: ZEBRANIUM_PACE is \"%s\"; it can be native or period; "
                   "using period\n",
                   setting);
    }
  }
  live.reset();
  auto host = std::make_unique<LiveHost>();
  if (!host->open(error)) {
    host.reset();
    explainNoDisplay(program, error);
    return false;
  }
  live = std::move(host);
  std::vector<std::string> environment;
  for (char** e = environ; e && *e; ++e)
    environment.emplace_back(*e);
  installHost(live.get(), pace, environment);
  return true;
}

void liveHostResizeWindow(int width, int height) {
  current().resizeWindow(width, height);
}

bool liveHostCaptureFrame(std::vector<uint8_t>& rgb, int& width, int& height) {
  return current().captureFrame(rgb, width, height);
}

bool liveHostFullscreen() {
  return current().fullscreen();
}
