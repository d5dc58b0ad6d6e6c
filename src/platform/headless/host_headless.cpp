// The headless host: a virtual clock that waits and pacing advance at once,
// key presses scripted at virtual times, and everything the machine shows or
// plays captured to files.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/headless/wav_file.h"
#include "platform/pc/machine.h"
#include "platform/viewer/host_startup.h"
#include "platform/viewer/png_files.h"
#include "platform/viewer/screen_image.h"
#include "platform/viewer/trace_line.h"

namespace {

constexpr uint64_t NS_PER_SECOND = 1000000000ULL;
constexpr uint64_t FRAME_RATE = 70; // VGA scans out 320x200 at 70 Hz
constexpr int AUDIO_CHUNK_FRAMES = 1024;
constexpr int SILENT_RATE = 44100;
constexpr int SILENT_CHANNELS = 2;

struct KeyChange {
  uint64_t atNs;
  uint64_t order;
  uint8_t scanCode;
  uint8_t ascii;
  bool pressed;
};

class HeadlessHost final : public HostBackend {
public:
  explicit HeadlessHost(const HeadlessOptions& options) : options_(options) {
    // All at once, in n log n: the order is what scheduling them one by one
    // gives (time, then the order they were listed in).
    changes_.reserve(options.keys.size() * 2);
    for (const ScriptedKey& key : options.keys)
      addChanges(key);
    std::sort(changes_.begin(), changes_.end(), earlier);
    if (!options_.tracePath.empty()) {
      trace_ = std::fopen(options_.tracePath.c_str(), "w");
      if (!trace_) {
        std::fprintf(stderr, "zebranium-render: cannot write the trace %s: %s\n",
                     options_.tracePath.c_str(), std::strerror(errno));
        std::exit(2);
      }
    }
    if (options_.untilSeconds > 0) {
      untilNs_ = static_cast<uint64_t>(options_.untilSeconds * static_cast<double>(NS_PER_SECOND));
    }
  }

  ~HeadlessHost() override {
    std::string error;
    if (!finishOutputs(error))
      std::fprintf(stderr, "zebranium-render: %s\n", error.c_str());
  }

  // A key scheduled while the program runs goes after every pending change at
  // or before its times.
  void schedule(const ScriptedKey& key) {
    const size_t first = changes_.size();
    addChanges(key);
    for (size_t i = first; i < changes_.size(); ++i) {
      const KeyChange change = changes_[i];
      const auto at = std::upper_bound(changes_.begin() + static_cast<long>(nextChange_),
                                       changes_.begin() + static_cast<long>(i), change, earlier);
      std::move_backward(at, changes_.begin() + static_cast<long>(i),
                         changes_.begin() + static_cast<long>(i) + 1);
      *at = change;
    }
  }

  uint64_t nowNs() override { return now_; }

  void payDebt(uint64_t ns) override { advanceTo(now_ + ns); }

  void wait(bool sleep, int32_t amount, uint64_t ns) override {
    advanceTo(now_); // keys that came due meanwhile
    waits_.push_back({now_ / 1000, sleep, amount});
    if (trace_) {
      const std::string line = traceLine(now_ / 1000000, sleep, amount) + "\n";
      if (std::fputs(line.c_str(), trace_) < 0)
        fail(options_.tracePath + ": " + std::strerror(errno));
    }
    advanceTo(now_ + ns);
  }

  void poll() override { advanceTo(now_); }

  bool waitForKey() override {
    advanceTo(now_);
    if (machineKeyWaiting())
      return true;
    for (size_t i = nextChange_; i < changes_.size(); ++i) {
      if (changes_[i].pressed) {
        advanceTo(changes_[i].atNs);
        return true;
      }
    }
    return false;
  }

  void portAccessed(uint16_t port, uint8_t value, bool write) override {
    if (options_.recordPorts)
      ports_.push_back({port, value, write, now_ / 1000});
  }

  bool audioAvailable() override { return options_.audioOutput; }

  bool audioOpen(int rate, int channels, AudioPull pull, void* user) override {
    if (!options_.audioOutput) {
      audioError_ = "this machine has no sound output";
      return false;
    }
    if (rate <= 0 || channels < 1 || channels > 2) {
      audioError_ = "no such format";
      return false;
    }
    audioError_ = "";
    closeAudio();
    audioRate_ = rate;
    audioChannels_ = channels;
    pull_ = pull;
    user_ = user;
    // The device's frames sit on the grid of its rate counted from the start
    // of the run, so that a frame's place is its true virtual time.
    audioOpenedFrame_ = framesAt(now_, rate);
    audioFrames_ = 0;
    audioOpen_ = true;
    captured_.clear();
    if (options_.video) {
      std::string error;
      if (!options_.video->videoSound(rate, channels, audioOpenedFrame_, nullptr, 0, error))
        fail(error);
    }
    return true;
  }

  void audioStart() override {
    catchUpAudio(true);
    if (audioOpen_)
      audioRunning_ = true;
  }

  void audioStop() override {
    catchUpAudio(true);
    audioRunning_ = false;
  }

  void audioClose() override { closeAudio(); }
  const char* audioError() override { return audioError_; }

  void finish(int status) override {
    (void)status;
    std::string error;
    if (!finishOutputs(error))
      fail(error);
  }

  // Test access.
  std::vector<PortAccess> ports_;
  std::vector<WaitRecord> waits_;
  std::vector<int16_t> captured_;
  int audioRate_ = 0;
  int audioChannels_ = 0;

private:
  static bool earlier(const KeyChange& a, const KeyChange& b) {
    return a.atNs != b.atNs ? a.atNs < b.atNs : a.order < b.order;
  }

  void addChanges(const ScriptedKey& key) {
    const uint64_t at = key.atUs * 1000;
    changes_.push_back({at, order_++, key.scanCode, key.ascii, true});
    changes_.push_back({at + key.holdUs * 1000, order_++, key.scanCode, key.ascii, false});
  }

  bool capturesFrames() const { return !options_.framesDir.empty() || options_.video; }

  // An output that cannot be written stops the run: its name and the reason,
  // exit status 2.
  [[noreturn]] void fail(const std::string& message) {
    finished_ = true;
    if (options_.video)
      options_.video->videoAbandon();
    options_.video = nullptr;
    std::fprintf(stderr, "zebranium-render: %s\n", message.c_str());
    std::fflush(stdout);
    std::exit(2);
  }

  bool finishOutputs(std::string& error) {
    if (finished_)
      return true;
    finished_ = true;
    catchUpAudio(true);
    // The monitor goes on showing the last screen: one more sample of it, so
    // that what the program left behind is in the frames too.
    if (capturesFrames() && !writeFrame(error))
      return false;
    if (trace_) {
      const bool ok = std::fflush(trace_) == 0 && !std::ferror(trace_);
      const int reason = errno;
      if (std::fclose(trace_) != 0 || !ok) {
        trace_ = nullptr;
        error = options_.tracePath + ": " + std::strerror(ok ? errno : reason);
        return false;
      }
      trace_ = nullptr;
    }
    if (!options_.wavPath.empty()) {
      bool ok;
      if (audioRate_ > 0) {
        ok = writeWav(options_.wavPath, audioRate_, audioChannels_, captured_, error);
      } else {
        // No sound device was opened: silence for the whole run.
        const uint64_t frames = now_ * SILENT_RATE / NS_PER_SECOND;
        std::vector<int16_t> silence(static_cast<size_t>(frames * SILENT_CHANNELS), 0);
        ok = writeWav(options_.wavPath, SILENT_RATE, SILENT_CHANNELS, silence, error);
      }
      if (!ok)
        return false;
    }
    if (options_.video) {
      VideoSink* video = options_.video;
      options_.video = nullptr;
      if (!video->videoFinish(error))
        return false;
    }
    return true;
  }

  void advanceTo(uint64_t target) {
    if (target < now_)
      target = now_;
    if (untilNs_ && target > untilNs_) {
      runUntil(untilNs_);
      std::fflush(stdout);
      finish(3);
      std::fprintf(stderr,
                   "zebranium-render: stopped at the --until bound of %g s of virtual time\n",
                   options_.untilSeconds);
      std::exit(3);
    }
    runUntil(target);
  }

  void runUntil(uint64_t target) {
    for (;;) {
      const uint64_t keyAt =
          nextChange_ < changes_.size() ? changes_[nextChange_].atNs : UINT64_MAX;
      const uint64_t frameAt = capturesFrames() ? frameTime(frameNumber_) : UINT64_MAX;
      const uint64_t at = std::min(keyAt, frameAt);
      if (at > target)
        break;
      now_ = std::max(now_, at);
      if (frameAt <= keyAt) {
        std::string error;
        if (!writeFrame(error))
          fail(error);
      } else {
        const KeyChange change = changes_[nextChange_++];
        keyEvent(change.scanCode, change.ascii, change.pressed);
      }
    }
    now_ = target;
    catchUpAudio(false);
  }

  // Whole frames of a rate that have begun by a time (no overflow for any time).
  static uint64_t framesAt(uint64_t ns, int rate) {
    const auto r = static_cast<uint64_t>(rate);
    return ns / NS_PER_SECOND * r + ns % NS_PER_SECOND * r / NS_PER_SECOND;
  }

  static uint64_t frameTime(uint64_t n) { return n * NS_PER_SECOND / FRAME_RATE; }

  bool writeFrame(std::string& error) {
    // The picture changes only with a visible change of the machine; the PNGs
    // are drawn afresh all the same, which holds the video's reuse to them.
    const uint64_t changes = machineChangeCount();
    const bool changed = image_.empty() || changes != imageChanges_;
    if (changed || !options_.framesDir.empty()) {
      renderScreenImage(image_);
      imageChanges_ = changes;
    }
    if (!options_.framesDir.empty()) {
      char name[64];
      std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", frameNumber_);
      if (!writePng(options_.framesDir + name, SCREEN_IMAGE_WIDTH, SCREEN_IMAGE_HEIGHT,
                    image_.data(), error, false))
        return false;
    }
    if (options_.video && !options_.video->videoFrame(image_.data(), changed, error))
      return false;
    ++frameNumber_;
    return true;
  }

  // The sound device plays in virtual time: frames due up to now are pulled
  // (or silence appended while the output is stopped).
  void catchUpAudio(bool all) {
    if (!audioOpen_)
      return;
    const uint64_t due = framesAt(now_, audioRate_) - audioOpenedFrame_;
    while (audioFrames_ < due) {
      const uint64_t pending = due - audioFrames_;
      if (!all && pending < AUDIO_CHUNK_FRAMES)
        return;
      const int n = static_cast<int>(std::min<uint64_t>(pending, AUDIO_CHUNK_FRAMES));
      const size_t at = captured_.size();
      captured_.resize(at + static_cast<size_t>(n * audioChannels_), 0);
      if (audioRunning_ && pull_)
        pull_(user_, captured_.data() + at, n);
      if (options_.video) {
        std::string error;
        if (!options_.video->videoSound(audioRate_, audioChannels_,
                                        audioOpenedFrame_ + audioFrames_, captured_.data() + at,
                                        static_cast<size_t>(n), error))
          fail(error);
      }
      audioFrames_ += static_cast<uint64_t>(n);
    }
  }

  void closeAudio() {
    if (!audioOpen_)
      return;
    catchUpAudio(true);
    audioRunning_ = false;
    audioOpen_ = false;
    pull_ = nullptr;
  }

  HeadlessOptions options_;
  uint64_t now_ = 0;
  uint64_t untilNs_ = 0;
  std::vector<KeyChange> changes_;
  size_t nextChange_ = 0;
  uint64_t order_ = 0;
  FILE* trace_ = nullptr;
  uint64_t frameNumber_ = 0;
  std::vector<uint8_t> image_;
  uint64_t imageChanges_ = 0;
  bool finished_ = false;
  bool audioOpen_ = false;
  const char* audioError_ = "";
  bool audioRunning_ = false;
  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  uint64_t audioOpenedFrame_ = 0;
  uint64_t audioFrames_ = 0;
};

std::unique_ptr<HeadlessHost> headless;

HeadlessHost& current() {
  if (!headless) {
    std::fprintf(stderr, "zebranium: the headless host has not been started\n");
    std::abort();
  }
  return *headless;
}

} // namespace

void startHeadlessHost(const HeadlessOptions& options) {
  HostSettings settings;
  std::string error;
  if (!prepareHost("zebranium-render", settings, error)) {
    std::fprintf(stderr, "zebranium-render: %s\n", error.c_str());
    std::exit(1);
  }
  std::vector<std::string> environment = options.environment;
  if (environment.empty() && options.inheritEnvironment)
    environment = settings.environment;
  headless.reset();
  headless = std::make_unique<HeadlessHost>(options);
  installHost(headless.get(), options.pace.value_or(settings.pace), environment);
}

const std::vector<PortAccess>& headlessPortLog() {
  return current().ports_;
}
void headlessClearPortLog() {
  current().ports_.clear();
}
const std::vector<WaitRecord>& headlessWaits() {
  return current().waits_;
}
void headlessScheduleKey(const ScriptedKey& key) {
  current().schedule(key);
}
const std::vector<int16_t>& headlessAudio() {
  return current().captured_;
}
int headlessAudioRate() {
  return current().audioRate_;
}
int headlessAudioChannels() {
  return current().audioChannels_;
}
