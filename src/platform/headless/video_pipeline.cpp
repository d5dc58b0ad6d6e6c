// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_pipeline.h"

#include <utility>

#include "platform/headless/video_convert.h"
#include "platform/headless/video_encoders.h"

namespace {

// Passes screen pictures and sound from the calling thread to converter threads and one encoder
// thread, through two queues under one mutex. frame() puts a changed picture on both toConvert_
// and messages_. Converters may finish pictures in a different order, but encodeLoop takes
// messages in queue order and waits for the picture at the front to be done. The first failure is
// kept, and frame(), sound() and finish() report it. start() comes first; finish() lets the
// encoder work through the queue, while stop() abandons what is left in it.
constexpr size_t MOST_MESSAGES = 4096;

} // namespace

VideoPipeline::VideoPipeline(VideoStages& stages, std::string failurePrefix)
    : stages_(stages), failurePrefix_(std::move(failurePrefix)) {}

VideoPipeline::~VideoPipeline() {
  stop();
}

// Both converters and maxPictures must be at least 1: without a converter no picture is ever done,
// and without room frame() waits until something fails.
void VideoPipeline::start(AVPixelFormat pixels, int width, int height, PictureRect place,
                          PictureLook look, unsigned converters, size_t maxPictures) {
  maxPictures_ = maxPictures;
  for (unsigned i = 0; i < converters; ++i)
    converters_.emplace_back([this, pixels, width, height, place, look] {
      convertLoop(pixels, width, height, place, look);
    });
  encoder_ = std::thread([this] { encodeLoop(); });
}

bool VideoPipeline::frame(const ScreenPicture& screen, bool changed, std::string& error) {
  std::unique_lock<std::mutex> lock(mutex_);
  spaceFreed_.wait(lock, [&] {
    // A repeated frame adds a message but no picture in flight, so the queue needs a bound of its
    // own.
    return failed_ || (picturesInFlight_ < maxPictures_ && messages_.size() < MOST_MESSAGES);
  });
  if (failed_) {
    error = error_;
    return false;
  }
  if (changed || !last_) {
    last_ = std::make_shared<VideoPicture>();
    copyScreenPicture(screen, last_->screen);
    toConvert_.push_back(last_);
    ++picturesInFlight_;
  }
  Message m;
  m.kind = Message::Frame;
  m.picture = last_;
  messages_.push_back(std::move(m));
  work_.notify_all();
  return true;
}

bool VideoPipeline::sound(int rate, int channels, uint64_t at, const int16_t* samples,
                          size_t frames, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) {
    error = error_;
    return false;
  }
  Message m;
  m.kind = Message::Sound;
  m.sound.rate = rate;
  m.sound.channels = channels;
  m.sound.at = at;
  if (frames)
    m.sound.samples.assign(samples, samples + frames * static_cast<size_t>(channels));
  messages_.push_back(std::move(m));
  work_.notify_all();
  return true;
}

bool VideoPipeline::finish(uint64_t holdFrames, std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Message m;
    m.kind = Message::Finish;
    m.holdFrames = holdFrames;
    messages_.push_back(std::move(m));
    work_.notify_all();
  }
  // The encoder is joined before stop(), because stopping_ would make encodeLoop return with
  // messages still queued.
  if (encoder_.joinable())
    encoder_.join();
  stop();
  if (failed_) {
    error = error_;
    return false;
  }
  return true;
}

void VideoPipeline::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so that a thread which has just tested stopping_ cannot fall asleep
    // after the notifications and miss them.
    stopping_ = true;
    work_.notify_all();
    done_.notify_all();
    spaceFreed_.notify_all();
  }
  if (encoder_.joinable())
    encoder_.join();
  for (std::thread& t : converters_)
    if (t.joinable())
      t.join();
  converters_.clear();
}

uint64_t VideoPipeline::framesWritten() {
  std::lock_guard<std::mutex> lock(mutex_);
  return framesWritten_;
}

// Locks mutex_ itself, so the caller must not hold it. Waking spaceFreed_ lets a run blocked in
// frame() return with the error.
void VideoPipeline::fail(const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failed_) {
    failed_ = true;
    error_ = failurePrefix_ + ": " + reason;
  }
  spaceFreed_.notify_all();
}

void VideoPipeline::encodeLoop() {
  for (;;) {
    Message m;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !messages_.empty(); });
      if (stopping_)
        return;
      m = std::move(messages_.front());
      messages_.pop_front();
      // Waiting releases the mutex, so converters can go on; a later picture that is ready sooner
      // stays queued behind this one.
      if (m.kind == Message::Frame)
        done_.wait(lock, [&] { return stopping_ || m.picture->done; });
      if (stopping_)
        return;
    }
    std::string reason;
    bool ok = true;
    if (m.kind == Message::Frame) {
      if (!m.picture->frame) {
        reason = ffmpegError(AVERROR(ENOMEM));
        ok = false;
      }
      ok = ok && stages_.encodePicture(m.picture, reason);
      std::lock_guard<std::mutex> lock(mutex_);
      // A picture shown for three frames is three messages sharing one object: counted lets only
      // the first lower picturesInFlight_, while framesWritten_ rises by three.
      if (m.picture->counted) {
        m.picture->counted = false;
        --picturesInFlight_;
      }
      if (ok)
        ++framesWritten_;
      spaceFreed_.notify_all();
    } else if (m.kind == Message::Sound) {
      ok = stages_.encodeSound(m.sound, reason);
    } else {
      if (!stages_.finish(m.holdFrames, reason))
        fail(reason);
      return;
    }
    if (!ok) {
      fail(reason);
      return;
    }
  }
}

void VideoPipeline::convertLoop(AVPixelFormat pixels, int width, int height, PictureRect place,
                                PictureLook look) {
  VideoConverter converter(pixels, width, height, place, look);
  for (;;) {
    std::shared_ptr<VideoPicture> picture;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !toConvert_.empty(); });
      if (stopping_)
        break;
      picture = toConvert_.front();
      toConvert_.pop_front();
    }
    // Converted without the mutex, so converters run side by side; the encoder leaves the picture
    // alone until done is set.
    AVFrame* frame = converter.convert(picture->screen);
    std::lock_guard<std::mutex> lock(mutex_);
    picture->frame = frame;
    picture->done = true;
    // last_ can keep the picture alive for repeats, which need only the converted frame.
    picture->screen.pixels.clear();
    picture->screen.pixels.shrink_to_fit();
    done_.notify_all();
  }
}
