// SPDX-License-Identifier: GPL-2.0-or-later
// The threads a video file is written by: the run hands over frames and
// sound and goes on; converters turn each new picture into an encoder's
// frame, side by side; one encoder thread takes frames and sound in the
// order the run gave them. The run waits only while too many pictures are
// in flight. Inside the FFmpeg writer only.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"

// One screen picture and, once a converter is done with it, the encoder's
// frame of it.
struct VideoPicture {
  ScreenPicture screen;
  AVFrame* frame = nullptr;
  bool done = false;
  bool counted = true; // among the pictures in flight
  ~VideoPicture() { av_frame_free(&frame); }
};

// Sound the device played (VideoSink::videoSound).
struct VideoSound {
  int rate = 0;
  int channels = 0;
  uint64_t at = 0;
  std::vector<int16_t> samples;
};

// What the encoder thread does with each piece; false with a reason stops
// the file.
class VideoStages {
public:
  virtual ~VideoStages() = default;
  // One scanout frame: the same picture as the frame before when nothing
  // changed. Its frame is null when memory ran out converting it.
  virtual bool encodePicture(const std::shared_ptr<VideoPicture>& picture, std::string& reason) = 0;
  virtual bool encodeSound(const VideoSound& sound, std::string& reason) = 0;
  virtual bool finish(uint64_t holdFrames, std::string& reason) = 0;
};

class VideoPipeline {
public:
  // A failure reads "PREFIX: reason".
  VideoPipeline(VideoStages& stages, std::string failurePrefix);
  ~VideoPipeline();
  VideoPipeline(const VideoPipeline&) = delete;
  VideoPipeline& operator=(const VideoPipeline&) = delete;

  // Pictures converted to `pixels` at width x height, the screen in `place`
  // in `look`.
  void start(AVPixelFormat pixels, int width, int height, PictureRect place, PictureLook look,
             unsigned converters, size_t maxPictures);

  bool frame(const ScreenPicture& screen, bool changed, std::string& error);
  bool sound(int rate, int channels, uint64_t at, const int16_t* samples, size_t frames,
             std::string& error);
  // Waits until the encoder thread has written everything and finished;
  // false with the error when anything failed.
  bool finish(uint64_t holdFrames, std::string& error);
  // Stops every thread at once.
  void stop();

  // Scanout frames the encoder thread is done with.
  uint64_t framesWritten();

private:
  struct Message {
    enum Kind { Frame, Sound, Finish } kind = Frame;
    std::shared_ptr<VideoPicture> picture;
    VideoSound sound;
    uint64_t holdFrames = 0;
  };

  void fail(const std::string& reason);
  void encodeLoop();
  void convertLoop(AVPixelFormat pixels, int width, int height, PictureRect place,
                   PictureLook look);

  VideoStages& stages_;
  std::string failurePrefix_;
  size_t maxPictures_ = 0;

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::condition_variable spaceFreed_;
  std::deque<Message> messages_;
  std::deque<std::shared_ptr<VideoPicture>> toConvert_;
  size_t picturesInFlight_ = 0;
  uint64_t framesWritten_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  std::string error_;

  std::shared_ptr<VideoPicture> last_; // the run's side
  std::thread encoder_;
  std::vector<std::thread> converters_;
};
