// SPDX-License-Identifier: GPL-2.0-or-later
// What a headless run writes as it goes: the trace of its waits, the WAV of
// its sound from the start, a PNG of every scanout frame, and the video of a
// part of the run. Each call that writes answers false with the message for
// the output that failed ("--wav: PATH: reason", …); the host then stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/safe_file.h"
#include "platform/headless/headless.h"
#include "platform/headless/wav_file.h"
#include "platform/viewer/screen_picture.h"

class RunRecording {
public:
  explicit RunRecording(const HeadlessOptions& options);

  // The trace, the WAV and the frames' folder are made now, as the run
  // starts: a refused option never leaves one behind.
  bool open(std::string& error);
  // Nothing is put in place: the temporary files go.
  void abandon();

  bool tracing() const { return trace_.isOpen(); }
  bool trace(uint64_t atMs, bool sleep, int32_t amount, std::string& error);

  // Whether frames are taken, and when the next is due (virtual ns).
  bool capturesFrames() const { return !options_.framesDir.empty() || video_; }
  uint64_t nextFrameAt() const;
  // The screen as the frame due now shows it.
  bool frame(std::string& error);

  // A named part of the run begins at the frame due next.
  void partBegins(const char* name);

  // The sound device opened at frame `openedFrame` of its rate, counted
  // from the run's start; or closed.
  bool deviceOpened(int rate, int channels, uint64_t openedFrame, std::string& error);
  void deviceClosed() { deviceOpen_ = false; }
  // Frames the device played, the first at `at` of its rate from the run's
  // start.
  bool sound(uint64_t at, const int16_t* samples, size_t frames, std::string& error);

  // The run ended at `nowNs`: the frames (with one more sample of the
  // screen the run left, when `lastScreen`), the trace and the WAV written
  // out and put in place.
  bool finishFiles(bool lastScreen, uint64_t nowNs, std::string& error);
  // Where the video's last frame ends (virtual ns); 0 without a video.
  uint64_t videoEndNs() const;
  // Then the video, its last screen held `holdSeconds` more (the program
  // itself ended).
  bool finishVideo(double holdSeconds, uint64_t nowNs, std::string& error);

private:
  uint64_t partSoundStart(int rate) const;
  bool announceVideoSound(std::string& error);
  bool wavTakesDevice() const;
  bool finishWav(uint64_t nowNs, std::string& error);

  HeadlessOptions options_;
  VideoSink* video_; // null once finished or abandoned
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
  bool deviceOpen_ = false;
  int deviceRate_ = 0;
  int deviceChannels_ = 0;
  uint64_t deviceOpenedFrame_ = 0;
  bool videoSoundAnnounced_ = false;
};
