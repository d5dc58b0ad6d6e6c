// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host: a virtual clock that waits and pacing advance at once,
// key presses scripted at virtual times, and everything the machine shows or
// plays written to files as it happens.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <filesystem>

#include "platform/files/png_files.h"
#include "platform/files/safe_file.h"
#include "platform/headless/headless.h"
#include "platform/headless/key_names.h"
#include "platform/headless/wav_file.h"
#include "platform/pc/machine.h"
#include "platform/viewer/host_startup.h"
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

uint64_t secondsToNs(double seconds) {
  return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(NS_PER_SECOND)));
}

// Whole frames of a rate that have begun by a time (no overflow for any time).
uint64_t framesAt(uint64_t ns, uint64_t rate) {
  return ns / NS_PER_SECOND * rate + ns % NS_PER_SECOND * rate / NS_PER_SECOND;
}

uint64_t frameTime(uint64_t n) {
  return n / FRAME_RATE * NS_PER_SECOND + n % FRAME_RATE * NS_PER_SECOND / FRAME_RATE;
}

// The first scanout frame at or after a time.
uint64_t firstFrameFrom(uint64_t ns) {
  uint64_t n = framesAt(ns, FRAME_RATE);
  while (frameTime(n) < ns)
    ++n;
  return n;
}

class HeadlessHost final : public HostBackend {
public:
  explicit HeadlessHost(const HeadlessOptions& options) : options_(options) {
    // All at once, in n log n: the order is what scheduling them one by one
    // gives (time, then the order they were listed in).
    changes_.reserve(options.keys.size() * 2);
    for (const ScriptedKey& key : options.keys)
      addChanges(key);
    std::sort(changes_.begin(), changes_.end(), earlier);
    if (options_.untilSeconds > 0)
      untilNs_ = secondsToNs(options_.untilSeconds);
    if (options_.video)
      partFirstFrame_ = firstFrameFrom(secondsToNs(options_.videoFromSeconds));
  }

  ~HeadlessHost() override {
    std::string error;
    if (!finishOutputs(false, error))
      std::fprintf(stderr, "zebranium-render: %s\n", error.c_str());
  }

  // The trace, the WAV and the frames' folder are made now, as the run
  // starts: a refused option never leaves one behind.
  bool openOutputs(std::string& error) {
    if (!options_.tracePath.empty() && !trace_.open(options_.tracePath, error)) {
      error = "--trace: " + error;
      return false;
    }
    if (!options_.wavPath.empty() && !wav_.open(options_.wavPath, error)) {
      error = "--wav: " + error;
      return false;
    }
    if (!options_.framesDir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(options_.framesDir, ec);
      if (ec || !std::filesystem::is_directory(options_.framesDir, ec)) {
        error = "--frames: " + options_.framesDir + ": " +
                (ec ? ec.message() : std::string(std::strerror(ENOTDIR)));
        return false;
      }
    }
    return true;
  }

  // Nothing is put in place: the temporary files go.
  void abandonOutputs() {
    finished_ = true;
    trace_.cancel();
    wav_.cancel();
    if (options_.video)
      options_.video->videoAbandon();
    options_.video = nullptr;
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
    if (options_.recordWaits)
      waits_.push_back({now_ / 1000, sleep, amount});
    if (trace_.isOpen()) {
      const std::string line = traceLine(now_ / 1000000, sleep, amount) + "\n";
      std::string error;
      if (!trace_.write(line.data(), line.size(), error))
        fail("--trace: " + error);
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
    audioOpenedFrame_ = framesAt(now_, static_cast<uint64_t>(rate));
    audioFrames_ = 0;
    audioOpen_ = true;
    videoSoundAnnounced_ = false;
    captured_.clear();
    startWavSound();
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
    if (!finishOutputs(true, error))
      fail(error);
  }

  void partBegins(const char* name) override {
    if (!options_.video)
      return;
    const uint64_t frame = frameNumber_ > partFirstFrame_ ? frameNumber_ - partFirstFrame_ : 0;
    options_.video->videoChapter(frame, name);
  }

  void awaitsKey(uint8_t scanCode, const char* note) override {
    if (awaitNoted_)
      return;
    for (size_t i = nextChange_; i < changes_.size(); ++i) {
      if (changes_[i].pressed && changes_[i].scanCode == scanCode)
        return; // a scripted press will come
    }
    if (machineKeyboardLatch() == scanCode)
      return; // held down now
    awaitNoted_ = true;
    const std::string name = keyNameOf(scanCode);
    char ends[160];
    if (untilNs_)
      std::snprintf(ends, sizeof ends, "the run stops at the %s bound of %g s",
                    options_.untilOption.c_str(), options_.untilSeconds);
    else
      std::snprintf(ends, sizeof ends, "--until or an %s@ key ends the run",
                    name.empty() ? "KEY" : name.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "zebranium-render: %s (%s)\n", note, ends);
    std::fflush(stderr);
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
  // exit status 2. The files not yet in place are removed at the exit.
  [[noreturn]] void fail(const std::string& message) {
    abandonOutputs();
    std::fflush(stdout);
    std::fprintf(stderr, "zebranium-render: %s\n", message.c_str());
    std::exit(2);
  }

  bool finishOutputs(bool programEnded, std::string& error) {
    if (finished_)
      return true;
    finished_ = true;
    catchUpAudio(true);
    // The monitor goes on showing the last screen: one more sample of it, so
    // that what the program left behind is in the frames too.
    if (capturesFrames() && !writeFrame(error))
      return false;
    if (trace_.isOpen() && !trace_.commit(error)) {
      error = "--trace: " + error;
      return false;
    }
    if (wav_.isOpen() && !finishWav(error)) {
      error = "--wav: " + error;
      return false;
    }
    if (options_.video) {
      VideoSink* video = options_.video;
      options_.video = nullptr;
      if (videoFrames_ == 0) {
        video->videoAbandon();
        char text[160];
        std::snprintf(text, sizeof text, "--video: the run ended at %.3f s, before --from %g s",
                      static_cast<double>(now_) / NS_PER_SECOND, options_.videoFromSeconds);
        error = text;
        return false;
      }
      // The ending stays on the screen until a key; in the video, for a while.
      const uint64_t hold =
          programEnded ? static_cast<uint64_t>(std::llround(options_.videoHoldSeconds * FRAME_RATE))
                       : 0;
      if (!video->videoFinish(hold, error))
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
      std::string error;
      if (!finishOutputs(false, error))
        fail(error);
      std::fprintf(stderr, "zebranium-render: stopped at the %s bound of %g s of virtual time\n",
                   options_.untilOption.c_str(), options_.untilSeconds);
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

  bool writeFrame(std::string& error) {
    const uint64_t changes = machineChangeCount();
    const bool changed = !framesTaken_ || changes != imageChanges_;
    framesTaken_ = true;
    imageChanges_ = changes;
    if (!options_.framesDir.empty()) {
      // Every PNG is drawn afresh, which holds the video's reuse of unchanged
      // frames to them.
      renderScreenImage(image_);
      char name[64];
      std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", frameNumber_);
      if (!writePng(options_.framesDir + name, SCREEN_IMAGE_WIDTH, SCREEN_IMAGE_HEIGHT,
                    image_.data(), error, false)) {
        error = "--frames: " + error;
        return false;
      }
    }
    if (options_.video && frameNumber_ >= partFirstFrame_) {
      announceVideoSound();
      const bool first = videoFrames_ == 0;
      if (changed || first)
        takeScreenPicture(picture_, options_.video->textCellWidth());
      if (!options_.video->videoFrame(picture_, changed || first, error))
        return false;
      ++videoFrames_;
    }
    ++frameNumber_;
    return true;
  }

  // The sound frame of a rate at the video part's first frame.
  uint64_t partSoundStart(int rate) const {
    const auto r = static_cast<uint64_t>(rate);
    return partFirstFrame_ / FRAME_RATE * r + partFirstFrame_ % FRAME_RATE * r / FRAME_RATE;
  }

  // The video learns the device's format once the part has begun (or the
  // device opens within it).
  void announceVideoSound() {
    if (!options_.video || !audioOpen_ || videoSoundAnnounced_)
      return;
    videoSoundAnnounced_ = true;
    const uint64_t start = partSoundStart(audioRate_);
    const uint64_t at = audioOpenedFrame_ > start ? audioOpenedFrame_ - start : 0;
    std::string error;
    if (!options_.video->videoSound(audioRate_, audioChannels_, at, nullptr, 0, error))
      fail(error);
  }

  // The WAV holds the run from its start: silence up to the device's opening.
  void startWavSound() {
    if (!wav_.isOpen())
      return;
    std::string error;
    if (!wav_.hasFormat()) {
      if (!wav_.setFormat(audioRate_, audioChannels_, error) ||
          !wav_.writeSilence(audioOpenedFrame_, error))
        fail("--wav: " + error);
      return;
    }
    if (wav_.rate() != audioRate_ || wav_.channels() != audioChannels_) {
      if (!wavFormatNoted_)
        std::fprintf(stderr,
                     "zebranium-render: --wav %s: the sound device opened again at %d Hz with %d "
                     "channels; the file keeps its first format and holds silence from here\n",
                     wav_.path().c_str(), audioRate_, audioChannels_);
      wavFormatNoted_ = true;
      return;
    }
    if (audioOpenedFrame_ > wav_.frames() &&
        !wav_.writeSilence(audioOpenedFrame_ - wav_.frames(), error))
      fail("--wav: " + error);
  }

  bool wavTakesDevice() const {
    return wav_.isOpen() && wav_.rate() == audioRate_ && wav_.channels() == audioChannels_;
  }

  // To the run's end, in the device's format, or silence when none opened.
  bool finishWav(std::string& error) {
    if (!wav_.hasFormat() && !wav_.setFormat(SILENT_RATE, SILENT_CHANNELS, error))
      return false;
    const uint64_t end = framesAt(now_, static_cast<uint64_t>(wav_.rate()));
    if (end > wav_.frames() && !wav_.writeSilence(end - wav_.frames(), error))
      return false;
    return wav_.finish(error);
  }

  // The sound device plays in virtual time: frames due up to now are pulled
  // (or silence while the output is stopped) and go to the outputs at once.
  void catchUpAudio(bool all) {
    if (!audioOpen_)
      return;
    const uint64_t due = framesAt(now_, static_cast<uint64_t>(audioRate_)) - audioOpenedFrame_;
    const auto channels = static_cast<size_t>(audioChannels_);
    while (audioFrames_ < due) {
      const uint64_t pending = due - audioFrames_;
      if (!all && pending < AUDIO_CHUNK_FRAMES)
        return;
      const int n = static_cast<int>(std::min<uint64_t>(pending, AUDIO_CHUNK_FRAMES));
      chunk_.assign(static_cast<size_t>(n) * channels, 0);
      if (audioRunning_ && pull_)
        pull_(user_, chunk_.data(), n);
      const uint64_t at = audioOpenedFrame_ + audioFrames_;
      audioFrames_ += static_cast<uint64_t>(n);
      if (options_.keepSound)
        captured_.insert(captured_.end(), chunk_.begin(), chunk_.end());
      std::string error;
      if (wavTakesDevice() && !wav_.write(chunk_.data(), static_cast<size_t>(n), error))
        fail("--wav: " + error);
      soundToVideo(at, static_cast<uint64_t>(n));
    }
  }

  // The frames of a chunk that fall in the video's part, counted from its
  // first frame.
  void soundToVideo(uint64_t at, uint64_t n) {
    if (!options_.video)
      return;
    const uint64_t start = partSoundStart(audioRate_);
    if (at + n <= start)
      return;
    announceVideoSound();
    const uint64_t skip = start > at ? start - at : 0;
    std::string error;
    if (!options_.video->videoSound(audioRate_, audioChannels_, at + skip - start,
                                    chunk_.data() + skip * static_cast<uint64_t>(audioChannels_),
                                    static_cast<size_t>(n - skip), error))
      fail(error);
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
  SafeFile trace_;
  WavStream wav_;
  bool wavFormatNoted_ = false;
  uint64_t frameNumber_ = 0;
  std::vector<uint8_t> image_;
  ScreenPicture picture_;
  bool framesTaken_ = false;
  uint64_t imageChanges_ = 0;
  uint64_t partFirstFrame_ = 0;
  uint64_t videoFrames_ = 0;
  bool videoSoundAnnounced_ = false;
  bool awaitNoted_ = false;
  bool finished_ = false;
  bool audioOpen_ = false;
  const char* audioError_ = "";
  bool audioRunning_ = false;
  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  uint64_t audioOpenedFrame_ = 0;
  uint64_t audioFrames_ = 0;
  std::vector<int16_t> chunk_;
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
  if (!headless->openOutputs(error)) {
    headless->abandonOutputs();
    std::fprintf(stderr, "zebranium-render: %s\n", error.c_str());
    std::exit(2);
  }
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
