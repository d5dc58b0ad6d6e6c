// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/run_recording.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <filesystem>

#include "platform/files/os_calls.h"
#include "platform/files/png_files.h"
#include "platform/headless/virtual_time.h"
#include "platform/pc/machine.h"
#include "platform/viewer/screen_image.h"
#include "platform/viewer/trace_line.h"

namespace {

constexpr int SILENT_RATE = 44100;
constexpr int SILENT_CHANNELS = 2;

} // namespace

RunRecording::RunRecording(const HeadlessOptions& options)
    : options_(options), video_(options.video) {
  if (video_)
    partFirstFrame_ = firstFrameFrom(secondsToNs(options_.videoFromSeconds));
}

bool RunRecording::open(std::string& error) {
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
    std::filesystem::create_directories(pathOf(options_.framesDir), ec);
    if (ec || !std::filesystem::is_directory(pathOf(options_.framesDir), ec)) {
      error = "--frames: " + options_.framesDir + ": " +
              (ec ? ec.message() : std::string(std::strerror(ENOTDIR)));
      return false;
    }
    // Frames over another run's would leave a mixed set behind, the more so
    // when this run stops early.
    std::filesystem::directory_iterator entries(pathOf(options_.framesDir), ec);
    if (!ec && entries != std::filesystem::directory_iterator()) {
      error = "--frames: " + options_.framesDir + ": the folder holds files already (" +
              textOf(entries->path().filename()) + ", …): give an empty folder or a new one";
      return false;
    }
    if (ec) {
      error = "--frames: " + options_.framesDir + ": " + ec.message();
      return false;
    }
  }
  return true;
}

void RunRecording::abandon() {
  trace_.cancel();
  wav_.cancel();
  if (video_)
    video_->videoAbandon();
  video_ = nullptr;
}

bool RunRecording::trace(uint64_t atMs, bool sleep, int32_t amount, std::string& error) {
  const std::string line = traceLine(atMs, sleep, amount) + "\n";
  if (!trace_.write(line.data(), line.size(), error)) {
    error = "--trace: " + error;
    return false;
  }
  return true;
}

uint64_t RunRecording::nextFrameAt() const {
  return capturesFrames() ? frameTime(frameNumber_) : UINT64_MAX;
}

bool RunRecording::frame(std::string& error) {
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
    if (!writePng(options_.framesDir + name, SCREEN_IMAGE_WIDTH, SCREEN_IMAGE_HEIGHT, image_.data(),
                  error, false)) {
      error = "--frames: " + error;
      return false;
    }
  }
  if (video_ && frameNumber_ >= partFirstFrame_) {
    if (!announceVideoSound(error))
      return false;
    const bool first = videoFrames_ == 0;
    if (changed || first)
      takeScreenPicture(picture_, video_->textCellWidth());
    if (!video_->videoFrame(picture_, changed || first, error))
      return false;
    ++videoFrames_;
  }
  ++frameNumber_;
  return true;
}

void RunRecording::partBegins(const char* name) {
  if (!video_)
    return;
  const uint64_t frame = frameNumber_ > partFirstFrame_ ? frameNumber_ - partFirstFrame_ : 0;
  video_->videoChapter(frame, name);
}

// The sound frame of a rate at the video part's first frame.
uint64_t RunRecording::partSoundStart(int rate) const {
  return rateFrameAtScanout(partFirstFrame_, static_cast<uint64_t>(rate));
}

// The video learns the device's format once the part has begun (or the
// device opens within it).
bool RunRecording::announceVideoSound(std::string& error) {
  if (!video_ || !deviceOpen_ || videoSoundAnnounced_)
    return true;
  videoSoundAnnounced_ = true;
  const uint64_t start = partSoundStart(deviceRate_);
  const uint64_t at = deviceOpenedFrame_ > start ? deviceOpenedFrame_ - start : 0;
  return video_->videoSound(deviceRate_, deviceChannels_, at, nullptr, 0, error);
}

// The WAV holds the run from its start: silence up to the device's opening.
bool RunRecording::deviceOpened(int rate, int channels, uint64_t openedFrame, std::string& error) {
  deviceOpen_ = true;
  deviceRate_ = rate;
  deviceChannels_ = channels;
  deviceOpenedFrame_ = openedFrame;
  videoSoundAnnounced_ = false;
  if (!wav_.isOpen())
    return true;
  if (!wav_.hasFormat()) {
    if (!wav_.setFormat(rate, channels, error) || !wav_.writeSilence(openedFrame, error)) {
      error = "--wav: " + error;
      return false;
    }
    return true;
  }
  if (wav_.rate() != rate || wav_.channels() != channels) {
    if (!wavFormatNoted_)
      std::fprintf(stderr,
                   "zebranium-render: --wav %s: the sound device opened again at %d Hz with %d "
                   "channels; the file keeps its first format and holds silence from here\n",
                   wav_.path().c_str(), rate, channels);
    wavFormatNoted_ = true;
    return true;
  }
  if (openedFrame > wav_.frames() && !wav_.writeSilence(openedFrame - wav_.frames(), error)) {
    error = "--wav: " + error;
    return false;
  }
  return true;
}

bool RunRecording::wavTakesDevice() const {
  return wav_.isOpen() && wav_.rate() == deviceRate_ && wav_.channels() == deviceChannels_;
}

bool RunRecording::sound(uint64_t at, const int16_t* samples, size_t frames, std::string& error) {
  if (wavTakesDevice() && !wav_.write(samples, frames, error)) {
    error = "--wav: " + error;
    return false;
  }
  if (!video_)
    return true;
  // The frames that fall in the video's part, counted from its first frame.
  const uint64_t start = partSoundStart(deviceRate_);
  if (at + frames <= start)
    return true;
  if (!announceVideoSound(error))
    return false;
  const uint64_t skip = start > at ? start - at : 0;
  return video_->videoSound(deviceRate_, deviceChannels_, at + skip - start,
                            samples + skip * static_cast<uint64_t>(deviceChannels_),
                            static_cast<size_t>(frames - skip), error);
}

// To the run's end, in the device's format, or silence when none opened.
bool RunRecording::finishWav(uint64_t nowNs, std::string& error) {
  if (!wav_.hasFormat() && !wav_.setFormat(SILENT_RATE, SILENT_CHANNELS, error))
    return false;
  const uint64_t end = framesAt(nowNs, static_cast<uint64_t>(wav_.rate()));
  if (end > wav_.frames() && !wav_.writeSilence(end - wav_.frames(), error))
    return false;
  return wav_.finish(error);
}

bool RunRecording::finishFiles(bool lastScreen, uint64_t nowNs, std::string& error) {
  // The monitor goes on showing the last screen: one more sample of it, so
  // that what the program left behind is in the frames too. A run stopped
  // at a bound ends there, on the last frame that began before it.
  if (lastScreen && capturesFrames() && !frame(error))
    return false;
  if (trace_.isOpen() && !trace_.commit(error)) {
    error = "--trace: " + error;
    return false;
  }
  if (wav_.isOpen() && !finishWav(nowNs, error)) {
    error = "--wav: " + error;
    return false;
  }
  return true;
}

uint64_t RunRecording::videoEndNs() const {
  return video_ ? frameTime(frameNumber_) : 0;
}

bool RunRecording::finishVideo(double holdSeconds, uint64_t nowNs, std::string& error) {
  if (video_) {
    VideoSink* video = video_;
    video_ = nullptr;
    if (videoFrames_ == 0) {
      video->videoAbandon();
      char text[160];
      std::snprintf(text, sizeof text, "--video: the run ended at %.3f s, before --from %g s",
                    static_cast<double>(nowNs) / NS_PER_SECOND, options_.videoFromSeconds);
      error = text;
      return false;
    }
    // The ending stays on the screen until a key; in the video, for a while.
    const auto hold = static_cast<uint64_t>(std::llround(holdSeconds * SCANOUT_RATE));
    if (!video->videoFinish(hold, error))
      return false;
  }
  return true;
}
