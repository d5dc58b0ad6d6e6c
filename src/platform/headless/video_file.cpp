// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/files/safe_file.h"
#include "platform/headless/video_encoders.h"
#include "platform/headless/video_gif.h"
#include "platform/headless/video_kind.h"
#include "platform/headless/video_muxer.h"
#include "platform/headless/video_pipeline.h"
#include "platform/headless/video_progress.h"
#include "platform/headless/video_sound_track.h"
#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/screen_image.h"

namespace {

// Converted pictures waiting for the encoder: at most this many bytes of
// them (and between these counts), so that memory follows the frame size
// only as far as it must.
constexpr size_t PICTURE_BYTES_IN_FLIGHT = 128u << 20;
constexpr size_t FEWEST_PICTURES_IN_FLIGHT = 4;
constexpr size_t MOST_PICTURES_IN_FLIGHT = 48;
// Without a sound device by then, the track is the silence a WAV of the run
// would hold.
constexpr uint64_t SOUND_WAIT_FRAMES = 10 * VIDEO_FRAME_RATE;
constexpr int SILENT_RATE = 44100;
constexpr int SILENT_CHANNELS = 2;
// While no sound comes (no device, or a device closed), the track is kept
// in silence this far behind the picture: the device's sound lags the
// picture by less than the host's chunk of 1024 frames, and the track then
// never falls behind, however long the wait.
constexpr uint64_t FRAMES_PER_SECOND = VIDEO_FRAME_RATE;
constexpr uint64_t SILENCE_LAG_FRAMES = FRAMES_PER_SECOND;
// FFmpeg's interleaving holds every sound packet while a VP9 track has none
// waiting: a still picture is encoded again after this long, so that the
// sound of a long wait or hold is not held in memory.
constexpr uint64_t STILL_REPEAT_FRAMES = 10 * FRAMES_PER_SECOND;

class VideoFile final : public VideoSink, private VideoStages {
public:
  explicit VideoFile(const VideoFileSettings& settings)
      : settings_(settings), progress_(settings.path, settings.runSeconds, settings.progress),
        pipeline_(*this, "--video: " + settings.path) {}

  ~VideoFile() override {
    pipeline_.stop();
    av_packet_free(&lastPacket_);
    avcodec_free_context(&video_);
  }

  bool open(std::string& error) {
    container_ = videoContainerOf(settings_.path);
    if (container_ == VideoContainer::Unknown) {
      error = "--video: " + settings_.path + ": the name must end in .mkv, .mp4, .webm or .gif";
      return false;
    }
    format_ = videoFormatOf(container_);
    const bool gif = container_ == VideoContainer::Gif;
    native_ = settings_.native || gif;
    width_ = native_ ? SCREEN_IMAGE_WIDTH : settings_.width;
    height_ = native_ ? SCREEN_IMAGE_HEIGHT : settings_.height;
    const bool chroma = format_.pixels == AV_PIX_FMT_YUV420P;
    if (chroma && (width_ % 2 || height_ % 2)) {
      error = "--video: " + settings_.path + ": 4:2:0 colour needs an even width and height";
      return false;
    }
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(format_.videoEncoder);
    audioCodec_ =
        format_.audioEncoder ? avcodec_find_encoder_by_name(format_.audioEncoder) : nullptr;
    if (!videoCodec || (format_.audioEncoder && !audioCodec_)) {
      error = "--video: " + settings_.path + ": this FFmpeg lacks " + format_.what;
      return false;
    }
    if (!muxer_.create(format_.muxer)) {
      error = "--video: " + settings_.path + ": this FFmpeg cannot write " + format_.muxer;
      return false;
    }
    if (!settings_.title.empty())
      muxer_.setMetadata("title", settings_.title);
    if (!settings_.comment.empty())
      muxer_.setMetadata("comment", settings_.comment);
    std::string reason;
    video_ = openPictureEncoder(videoCodec, container_, width_, height_, native_,
                                muxer_.globalHeader(), reason);
    if (!video_) {
      error = "--video: " + settings_.path + ": " + reason;
      return false;
    }
    muxer_.addVideoStream(video_);
    if (gif)
      gif_.emplace(video_,
                   [this](AVFrame* frame, std::string& why) { return encodeVideo(frame, why); });
    // FFmpeg writes the temporary file by its name; it is renamed over the
    // target once the trailer is out. A FIFO, opened once, is written
    // through its descriptor: a second open would end the reader's stream.
    if (!file_.open(settings_.path, error)) {
      error = "--video: " + error;
      return false;
    }
    struct stat target {};
    std::string url = file_.writePath();
    if (file_.direct() && fstat(fileno(file_.stream()), &target) == 0 && S_ISFIFO(target.st_mode))
      url = "pipe:" + std::to_string(fileno(file_.stream()));
    else if (!file_.closeStream(error)) {
      error = "--video: " + error;
      return false;
    }
    if (!muxer_.openOutput(url, reason)) {
      error = "--video: " + settings_.path + ": " + reason;
      file_.cancel();
      return false;
    }
    const PictureRect place =
        native_ ? PictureRect{0, 0, width_, height_} : letterboxRect(width_, height_, chroma);
    const size_t frameBytes = static_cast<size_t>(
        std::max(1, av_image_get_buffer_size(format_.pixels, width_, height_, 1)));
    const size_t maxPictures = std::clamp(PICTURE_BYTES_IN_FLIGHT / frameBytes,
                                          FEWEST_PICTURES_IN_FLIGHT, MOST_PICTURES_IN_FLIGHT);
    if (gif && !startFile(0, 0, reason)) {
      error = "--video: " + settings_.path + ": " + reason;
      return false;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned converters = native_ ? 1 : std::clamp(cores / 4, 1u, 4u);
    pipeline_.start(format_.pixels, width_, height_, place, settings_.look, converters,
                    maxPictures);
    return true;
  }

  int textCellWidth() const override { return native_ ? TEXT_CELL_NARROW : TEXT_CELL_WIDE; }

  bool videoFrame(const ScreenPicture& screen, bool changed, std::string& error) override {
    if (!pipeline_.frame(screen, changed, error))
      return false;
    if (progress_.due())
      progress_.show(pipeline_.framesWritten(), false);
    return true;
  }

  bool videoSound(int rate, int channels, uint64_t at, const int16_t* samples, size_t frames,
                  std::string& error) override {
    if (!audioCodec_)
      return true;
    return pipeline_.sound(rate, channels, at, samples, frames, error);
  }

  void videoChapter(uint64_t frame, const std::string& name) override {
    std::lock_guard<std::mutex> lock(chaptersMutex_);
    // A part that begins where another did (before the video's first frame)
    // takes its place.
    if (!chapters_.empty() && chapters_.back().frame >= frame)
      chapters_.back() = {chapters_.back().frame, name};
    else
      chapters_.push_back({frame, name});
  }

  bool videoFinish(uint64_t holdFrames, std::string& error) override {
    const bool written = pipeline_.finish(holdFrames, error);
    progress_.show(pipeline_.framesWritten(), true);
    if (!written) {
      file_.cancel();
      return false;
    }
    if (!file_.commit(error, false)) {
      error = "--video: " + error;
      return false;
    }
    return true;
  }

  void videoAbandon() override {
    pipeline_.stop();
    muxer_.abandon();
    file_.cancel();
    progress_.abandon(pipeline_.framesWritten());
  }

private:
  // The sound track's format is fixed now (a GIF has none): the file's
  // header goes out, then the video held back until it could.
  bool startFile(int rate, int channels, std::string& reason) {
    if (audioCodec_) {
      const auto out = [this](AVPacket* packet, std::string& why) {
        return muxer_.writeSound(packet, why);
      };
      if (!sound_.open(audioCodec_, container_, rate, channels, muxer_.globalHeader(), out, reason))
        return false;
      muxer_.addSoundStream(sound_.encoder());
    }
    return muxer_.start(reason);
  }

  bool takeVideoPacket(AVPacket* packet, std::string& reason) {
    if (container_ == VideoContainer::Matroska) {
      // FFV1 hands out its packets in buffers of the largest size a frame
      // could take; the one kept for repeats, and the muxer's, get one of
      // their own size.
      if (!compactPacket(packet)) {
        reason = ffmpegError(AVERROR(ENOMEM));
        return false;
      }
      av_packet_free(&lastPacket_);
      lastPacket_ = av_packet_clone(packet);
    }
    if (everyFrame() || container_ == VideoContainer::Gif)
      return muxer_.writeVideo(packet, reason);
    return muxer_.holdBack(packet, reason);
  }

  bool encodeVideo(AVFrame* frame, std::string& reason) {
    const int sent = avcodec_send_frame(video_, frame);
    if (sent < 0) {
      reason = ffmpegError(sent);
      return false;
    }
    return receivePackets(
        video_, [this](AVPacket* packet, std::string& why) { return takeVideoPacket(packet, why); },
        reason);
  }

  // The same picture once more: an FFV1 frame stands alone, so its packet
  // is the last one again; the others encode the frame again.
  bool repeatFrame(std::string& reason) {
    if (container_ == VideoContainer::Matroska && lastPacket_) {
      AVPacket* again = av_packet_clone(lastPacket_);
      if (!again) {
        reason = ffmpegError(AVERROR(ENOMEM));
        return false;
      }
      again->pts = again->dts = static_cast<int64_t>(framesEncoded_);
      // Each keyframe gets a cue, which Matroska's muxer adds one entry at
      // a time: a repeat is a place to seek to once a second only.
      if (framesEncoded_ % FRAMES_PER_SECOND != 0)
        again->flags &= ~AV_PKT_FLAG_KEY;
      const bool ok = muxer_.writeVideo(again, reason);
      av_packet_free(&again);
      ++framesEncoded_;
      return ok;
    }
    return sendPicture(lastPicture_, reason);
  }

  // A picture to the encoder as the frame now due.
  bool sendPicture(const std::shared_ptr<VideoPicture>& picture, std::string& reason) {
    AVFrame* frame = av_frame_clone(picture->frame);
    if (!frame) {
      reason = ffmpegError(AVERROR(ENOMEM));
      return false;
    }
    frame->pts = static_cast<int64_t>(framesEncoded_);
    lastSentFrame_ = framesEncoded_;
    const bool ok = encodeVideo(frame, reason);
    av_frame_free(&frame);
    ++framesEncoded_;
    return ok;
  }

  // .mp4 and .webm hold each picture once, for as long as it is shown; the
  // lossless file holds every scanout frame.
  bool everyFrame() const { return container_ == VideoContainer::Matroska; }

  bool encodeFrame(const std::shared_ptr<VideoPicture>& picture, std::string& reason) {
    if (gif_) {
      const bool ok = gif_->frame(framesEncoded_, picture, reason);
      ++framesEncoded_;
      return ok;
    }
    if (picture == lastPicture_ && !everyFrame() &&
        (container_ != VideoContainer::WebM ||
         framesEncoded_ - lastSentFrame_ < STILL_REPEAT_FRAMES)) {
      ++framesEncoded_;
      return true;
    }
    if (picture == lastPicture_)
      return repeatFrame(reason);
    av_packet_free(&lastPacket_);
    lastPicture_ = picture;
    return sendPicture(picture, reason);
  }

  // Silence on the track up to a frame of the picture, where no sound was.
  bool keepSoundUp(uint64_t frame, std::string& reason) {
    if (!audioCodec_)
      return true;
    return sound_.fillTo(static_cast<uint64_t>(av_rescale(static_cast<int64_t>(frame),
                                                          sound_.rate(), VIDEO_FRAME_RATE)),
                         reason);
  }

  // The encoder thread's stages.
  bool encodePicture(const std::shared_ptr<VideoPicture>& picture, std::string& reason) override {
    if (!encodeFrame(picture, reason))
      return false;
    if (!muxer_.started())
      return framesEncoded_ < SOUND_WAIT_FRAMES || startFile(SILENT_RATE, SILENT_CHANNELS, reason);
    return framesEncoded_ <= SILENCE_LAG_FRAMES ||
           keepSoundUp(framesEncoded_ - SILENCE_LAG_FRAMES, reason);
  }

  bool encodeSound(const VideoSound& sound, std::string& reason) override {
    if (!muxer_.started() && !startFile(sound.rate, sound.channels, reason))
      return false;
    return sound_.place(sound.rate, sound.channels, sound.at, sound.samples, reason);
  }

  bool finish(uint64_t holdFrames, std::string& reason) override {
    if (!muxer_.started() && !startFile(SILENT_RATE, SILENT_CHANNELS, reason))
      return false;
    if (gif_) {
      if (!gif_->finish(muxer_.format(), framesEncoded_, holdFrames, reason))
        return false;
      framesEncoded_ += holdFrames;
    } else {
      // The last picture again, frame by frame (in .mp4 and .webm the last
      // packet lasts to the end), with its silence beside it a second at a
      // time.
      for (uint64_t i = 0; i < holdFrames; ++i) {
        if (!encodeFrame(lastPicture_, reason))
          return false;
        if ((i + 1) % FRAMES_PER_SECOND == 0 && !keepSoundUp(framesEncoded_, reason))
          return false;
      }
    }
    // Matroska keeps no length for a VP9 track's last block: the picture is
    // given once more as the last frame, so that the track ends with it.
    if (container_ == VideoContainer::WebM && framesEncoded_ > lastSentFrame_ + 1) {
      --framesEncoded_;
      if (!sendPicture(lastPicture_, reason))
        return false;
    }
    if (!encodeVideo(nullptr, reason) || !muxer_.writeHeldVideo(framesEncoded_, reason))
      return false;
    if (audioCodec_) {
      // Sound for the whole length of the video, no more.
      const auto length = static_cast<uint64_t>(
          av_rescale(static_cast<int64_t>(framesEncoded_), sound_.rate(), VIDEO_FRAME_RATE));
      if (!sound_.finish(length, reason))
        return false;
    }
    std::vector<VideoChapter> chapters;
    {
      std::lock_guard<std::mutex> lock(chaptersMutex_);
      chapters = chapters_;
    }
    muxer_.addChapters(chapters, framesEncoded_);
    return muxer_.finish(reason);
  }

  VideoFileSettings settings_;
  VideoContainer container_ = VideoContainer::Unknown;
  VideoFormat format_{};
  bool native_ = false;
  int width_ = 0;
  int height_ = 0;
  SafeFile file_;
  const AVCodec* audioCodec_ = nullptr;
  VideoMuxer muxer_;
  AVCodecContext* video_ = nullptr;
  VideoProgress progress_;

  // The encoder thread's own.
  SoundTrack sound_;
  std::optional<GifFrames> gif_;
  std::shared_ptr<VideoPicture> lastPicture_; // the picture of the last frame (and of lastPacket_)
  AVPacket* lastPacket_ = nullptr;
  uint64_t framesEncoded_ = 0;
  uint64_t lastSentFrame_ = 0; // the last frame given to the encoder

  std::mutex chaptersMutex_;
  std::vector<VideoChapter> chapters_;

  // Last, so that its threads stop before anything they use goes.
  VideoPipeline pipeline_;
};

} // namespace

// Returns null with error set when the file cannot be opened; the destructor then clears up what
// open() had begun. The log level applies to FFmpeg in the whole process, not just to this file.
std::unique_ptr<VideoSink> openVideoFile(const VideoFileSettings& settings, std::string& error) {
  av_log_set_level(AV_LOG_ERROR);
  auto file = std::make_unique<VideoFile>(settings);
  if (!file->open(error))
    return nullptr;
  return file;
}
