// The headless host: virtual time, scripted input, captured output, and what
// it lets a test see and do beside the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <optional>

#include "platform/pc/host.h"

struct ScriptedKey {
  uint8_t scanCode = 0; // set-1 make code
  uint8_t ascii = 0;    // what the BIOS buffer gets with it
  uint64_t atUs = 0;    // press time, virtual microseconds from the start
  uint64_t holdUs = 100000;
};

// Where a video capture goes (the runner's FFmpeg writer): every scanout frame
// and every sound sample, in virtual time. Each call answers false with a
// reason when the file can no longer be written.
class VideoSink {
public:
  virtual ~VideoSink() = default;
  // One scanout frame, SCREEN_IMAGE_WIDTH x SCREEN_IMAGE_HEIGHT 24-bit RGB;
  // changed is false when it shows what the previous frame showed.
  virtual bool videoFrame(const uint8_t* rgb, bool changed, std::string& error) = 0;
  // Sound the device played: frames of interleaved int16 at rate, the first
  // of them at frame `at` of that rate counted from the start of the run. The
  // device's opening announces its format with no frames.
  virtual bool videoSound(int rate, int channels, uint64_t at, const int16_t* samples,
                          size_t frames, std::string& error) = 0;
  // The run has ended: everything is written out and the file closed.
  virtual bool videoFinish(std::string& error) = 0;
  // Stops at once, leaving the file as it is (another output failed).
  virtual void videoAbandon() {}
};

struct HeadlessOptions {
  std::optional<Pace> pace; // ZEBRANIUM_PACE's (period by default) unless set
  std::vector<ScriptedKey> keys;
  double untilSeconds = 0.0;  // 0: no bound
  std::string tracePath;      // one line per delayMs / sleepSeconds
  std::string framesDir;      // one PNG per 1/70 s of virtual time
  std::string wavPath;        // what the sound device played
  VideoSink* video = nullptr; // frames and sound of the whole run, not owned
  bool audioOutput = true;    // whether the host offers a sound output at all
  bool recordPorts = false;   // keep a log of port accesses (tests)
  std::vector<std::string>
      environment; // "NAME=value"; the process's own when empty and inheritEnvironment
  bool inheritEnvironment = true;
};

// Virtual time, scripted input, captured output. May be called again to start
// a fresh machine (tests do).
void startHeadlessHost(const HeadlessOptions& options);

struct PortAccess {
  uint16_t port;
  uint8_t value;
  bool write;
  uint64_t atUs;
};

// The log of port accesses since the host started (recordPorts) or since the
// last clear.
const std::vector<PortAccess>& headlessPortLog();
void headlessClearPortLog();

struct WaitRecord {
  uint64_t atUs;
  bool sleep; // sleepSeconds rather than delayMs
  int32_t amount;
};
const std::vector<WaitRecord>& headlessWaits();

// Queues a key event at a virtual time (make code; its release follows after
// holdUs). Times in the past take effect at the next wait or poll.
void headlessScheduleKey(const ScriptedKey& key);

// Sound frames captured so far (interleaved int16) with their format.
const std::vector<int16_t>& headlessAudio();
int headlessAudioRate();
int headlessAudioChannels();
