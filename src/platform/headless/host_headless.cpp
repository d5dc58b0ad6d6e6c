// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host: a virtual clock that waits and pacing advance at once,
// the scripted keys pressed at their times, and the sound device played in
// virtual time; what the machine shows or plays goes to the run's
// recording as it happens.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/headless/key_script.h"
#include "platform/headless/run_recording.h"
#include "platform/headless/virtual_time.h"
#include "platform/pc/machine.h"
#include "platform/viewer/host_startup.h"
#include "platform/viewer/key_names.h"

namespace {

constexpr int AUDIO_CHUNK_FRAMES = 1024;

class HeadlessHost final : public HostBackend {
public:
  explicit HeadlessHost(const HeadlessOptions& options)
      : options_(options), keys_(options.keys), recording_(options) {
    if (options_.untilSeconds > 0)
      untilNs_ = secondsToNs(options_.untilSeconds);
  }

  ~HeadlessHost() override {
    std::string error;
    if (!finishOutputs(RunEnd::Abrupt, error))
      std::fprintf(stderr, "zebranium-render: %s\n", error.c_str());
  }

  bool openOutputs(std::string& error) { return recording_.open(error); }

  void abandonOutputs() {
    finished_ = true;
    recording_.abandon();
  }

  void schedule(const ScriptedKey& key) { keys_.schedule(key); }

  uint64_t nowNs() override { return now_; }

  void payDebt(uint64_t ns) override { advanceTo(now_ + ns); }

  void wait(bool sleep, int32_t amount, uint64_t ns) override {
    advanceTo(now_); // keys that came due meanwhile
    if (options_.recordWaits)
      waits_.push_back({now_ / 1000, sleep, amount});
    std::string error;
    if (recording_.tracing() && !recording_.trace(now_ / 1000000, sleep, amount, error))
      fail(error);
    advanceTo(now_ + ns);
  }

  void poll() override { advanceTo(now_); }

  bool waitForKey() override {
    advanceTo(now_);
    if (machineKeyWaiting())
      return true;
    uint64_t at = 0;
    if (!keys_.nextPress(at))
      return false;
    advanceTo(at);
    return true;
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
    captured_.clear();
    std::string error;
    if (!recording_.deviceOpened(rate, channels, audioOpenedFrame_, error))
      fail(error);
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
    if (!finishOutputs(RunEnd::Program, error))
      fail(error);
  }

  void partBegins(const char* name) override { recording_.partBegins(name); }

  void awaitsKey(uint8_t scanCode, const char* note) override {
    if (awaitNoted_)
      return;
    if (keys_.pressComes(scanCode))
      return; // a scripted press will come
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
  // How the run came to its end: the program ended (its last screen is held
  // in the video), the run reached its bound, or the process is leaving.
  enum class RunEnd { Program, Bound, Abrupt };

  // An output that cannot be written stops the run: its name and the reason,
  // exit status 2. The files not yet in place are removed at the exit.
  [[noreturn]] void fail(const std::string& message) {
    abandonOutputs();
    std::fflush(stdout);
    std::fprintf(stderr, "zebranium-render: %s\n", message.c_str());
    std::exit(2);
  }

  bool finishOutputs(RunEnd end, std::string& error) {
    if (finished_)
      return true;
    finished_ = true;
    catchUpAudio(true);
    if (!recording_.finishFiles(end != RunEnd::Bound, now_, error))
      return false;
    // A bound between two frames: the device plays on to the end of the
    // video's last frame, so that its sound does not stop short of it.
    if (end == RunEnd::Bound && recording_.videoEndNs() > now_)
      catchUpAudioTo(recording_.videoEndNs(), true);
    return recording_.finishVideo(end == RunEnd::Program ? options_.videoHoldSeconds : 0, now_,
                                  error);
  }

  void advanceTo(uint64_t target) {
    if (target < now_)
      target = now_;
    if (untilNs_ && target > untilNs_) {
      runUntil(untilNs_);
      std::fflush(stdout);
      std::string error;
      if (!finishOutputs(RunEnd::Bound, error))
        fail(error);
      std::fprintf(stderr, "zebranium-render: stopped at the %s bound of %g s of virtual time\n",
                   options_.untilOption.c_str(), options_.untilSeconds);
      std::exit(3);
    }
    runUntil(target);
  }

  // To a time, the keys due by then and the frames that begin by then; but
  // none at or after the bound, whose frame would show time after it.
  void runUntil(uint64_t target) {
    for (;;) {
      const uint64_t keyAt = keys_.nextAt();
      uint64_t frameAt = recording_.nextFrameAt();
      if (untilNs_ && frameAt >= untilNs_)
        frameAt = UINT64_MAX;
      const uint64_t at = std::min(keyAt, frameAt);
      if (at > target)
        break;
      now_ = std::max(now_, at);
      if (frameAt <= keyAt) {
        // The sound so far goes first, so that it lags the picture by less
        // than a chunk however long the wait (what it pulls is the same: the
        // program does not run meanwhile).
        catchUpAudio(false);
        std::string error;
        if (!recording_.frame(error))
          fail(error);
      } else {
        const KeyChange change = keys_.take();
        keyEvent(change.scanCode, change.ascii, change.pressed);
      }
    }
    now_ = target;
    catchUpAudio(false);
  }

  // The sound device plays in virtual time: frames due up to now are pulled
  // (or silence while the output is stopped) and go to the outputs at once.
  void catchUpAudio(bool all) { catchUpAudioTo(now_, all); }

  void catchUpAudioTo(uint64_t ns, bool all) {
    if (!audioOpen_)
      return;
    const uint64_t due = framesAt(ns, static_cast<uint64_t>(audioRate_)) - audioOpenedFrame_;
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
      if (!recording_.sound(at, chunk_.data(), static_cast<size_t>(n), error))
        fail(error);
    }
  }

  void closeAudio() {
    if (!audioOpen_)
      return;
    catchUpAudio(true);
    audioRunning_ = false;
    audioOpen_ = false;
    pull_ = nullptr;
    recording_.deviceClosed();
  }

  HeadlessOptions options_;
  uint64_t now_ = 0;
  uint64_t untilNs_ = 0;
  KeyScript keys_;
  RunRecording recording_;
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
