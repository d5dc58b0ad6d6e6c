// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host: virtual time, scripted input, captured output, and what
// it lets a test see and do beside the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <optional>

#include "platform/pc/host.h"
#include "platform/viewer/screen_picture.h"

struct ScriptedKey {
  uint8_t scanCode = 0; // set-1 make code
  uint8_t ascii = 0;    // what the BIOS buffer gets with it
  uint64_t atUs = 0;    // press time, virtual microseconds from the start
  uint64_t holdUs = 100000;
};

// Where a video capture goes (the runner's FFmpeg writer): the scanout frames
// of the part of the run it holds and the sound of that part, counted from
// its first frame. Each call answers false with a reason when the file can no
// longer be written.
class VideoSink {
public:
  virtual ~VideoSink() = default;
  // The text cell width of the pictures it takes (screen_picture.h).
  virtual int textCellWidth() const = 0;
  // One scanout frame; changed is false when it shows what the previous
  // frame showed. The picture is only read during the call.
  virtual bool videoFrame(const ScreenPicture& picture, bool changed, std::string& error) = 0;
  // Sound the device played: frames of interleaved int16 at rate, the first
  // of them at frame `at` of that rate counted from the part's first frame.
  // The device's format is announced with no frames.
  virtual bool videoSound(int rate, int channels, uint64_t at, const int16_t* samples,
                          size_t frames, std::string& error) = 0;
  // A named part of the run begins at this frame (counted as videoFrame
  // calls): a chapter.
  virtual void videoChapter(uint64_t frame, const std::string& name) = 0;
  // The part has ended: its last frame is held `holdFrames` more frames in
  // silence, everything is written out and the file put in place.
  virtual bool videoFinish(uint64_t holdFrames, std::string& error) = 0;
  // Stops at once; the file is not put in place (another output failed).
  virtual void videoAbandon() {}
};

struct HeadlessOptions {
  std::optional<Pace> pace; // ZEBRANIUM_PACE's (period by default) unless set
  std::vector<ScriptedKey> keys;
  double untilSeconds = 0.0;           // 0: no bound
  std::string untilOption = "--until"; // the option that set the bound, for its message
  std::string tracePath;               // one line per delayMs / sleepSeconds
  std::string framesDir;               // one PNG per 1/70 s of virtual time
  std::string wavPath;                 // what the sound device played, from the run's start
  VideoSink* video = nullptr;          // frames and sound of a part of the run, not owned
  double videoFromSeconds = 0.0;       // where that part starts
  double videoHoldSeconds = 0.0;       // the last screen held after the program's end
  bool audioOutput = true;             // whether the host offers a sound output at all
  bool recordPorts = false;            // keep a log of port accesses (tests)
  bool recordWaits = false;            // keep every wait (tests)
  bool keepSound = false;              // keep every sound sample (tests)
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
// Every wait since the host started (recordWaits).
const std::vector<WaitRecord>& headlessWaits();

// Queues a key event at a virtual time (make code; its release follows after
// holdUs). Times in the past take effect at the next wait or poll.
void headlessScheduleKey(const ScriptedKey& key);

// Sound frames the device played since it opened (interleaved int16; with
// keepSound) and their format.
const std::vector<int16_t>& headlessAudio();
int headlessAudioRate();
int headlessAudioChannels();
