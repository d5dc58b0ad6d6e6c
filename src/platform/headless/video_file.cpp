// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/safe_file.h"
#include "platform/headless/gif_timing.h"
#include "platform/headless/video_convert.h"
#include "platform/headless/video_kind.h"
#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/screen_image.h"

namespace {

constexpr int FRAME_RATE = 70; // VGA scanout frames per second
// Converted pictures waiting for the encoder: at most this many bytes of
// them (and between these counts), so that memory follows the frame size
// only as far as it must.
constexpr size_t PICTURE_BYTES_IN_FLIGHT = 128u << 20;
constexpr size_t FEWEST_PICTURES_IN_FLIGHT = 4;
constexpr size_t MOST_PICTURES_IN_FLIGHT = 48;
constexpr size_t MOST_MESSAGES = 4096;
// Without a sound device by then, the track is the silence a WAV of the run
// would hold.
constexpr uint64_t SOUND_WAIT_FRAMES = 10 * FRAME_RATE;
constexpr int SILENT_RATE = 44100;
constexpr int SILENT_CHANNELS = 2;
constexpr int OPUS_RATE = 48000;
constexpr double DEFAULT_AREA = 1440.0 * 1080.0;
constexpr double THREADS_AT_DEFAULT_SIZE = 24;
constexpr unsigned FEWEST_THREADS = 4;

std::string ffmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

bool aacTakesRate(int rate) {
  for (int r : {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000})
    if (r == rate)
      return true;
  return false;
}

// One screen picture and, once a converter is done with it, the encoder's
// frame of it.
struct Picture {
  ScreenPicture screen;
  AVFrame* frame = nullptr;
  bool done = false;
  bool counted = true; // among the pictures in flight
  ~Picture() { av_frame_free(&frame); }
};

struct Message {
  enum Kind { Frame, Sound, Finish } kind = Frame;
  std::shared_ptr<Picture> picture;
  int rate = 0;
  int channels = 0;
  uint64_t at = 0;
  std::vector<int16_t> samples;
  uint64_t holdFrames = 0;
};

struct Chapter {
  uint64_t frame;
  std::string name;
};

// What each container is made of.
struct Kind {
  const char* format;
  const char* videoEncoder;
  const char* audioEncoder; // null: no sound track
  AVPixelFormat pixels;
  const char* what;
};

Kind kindOf(VideoContainer container) {
  switch (container) {
  case VideoContainer::Mp4:
    return {"mp4", "libx264", "aac", AV_PIX_FMT_YUV420P, "H.264 (libx264) and AAC"};
  case VideoContainer::WebM:
    return {"webm", "libvpx-vp9", "libopus", AV_PIX_FMT_YUV420P, "VP9 (libvpx) and Opus (libopus)"};
  case VideoContainer::Gif:
    return {"gif", "gif", nullptr, AV_PIX_FMT_PAL8, "GIF"};
  default:
    return {"matroska", "ffv1", "flac", AV_PIX_FMT_BGR0, "FFV1 and FLAC"};
  }
}

class VideoFile final : public VideoSink {
public:
  explicit VideoFile(const VideoFileSettings& settings) : settings_(settings) {}

  ~VideoFile() override {
    stopThreads();
    for (AVPacket*& p : pending_)
      av_packet_free(&p);
    av_packet_free(&lastPacket_);
    av_packet_free(&heldPacket_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    swr_free(&resampler_);
    if (fifo_)
      av_audio_fifo_free(fifo_);
    if (format_) {
      if (format_->pb)
        avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
  }

  bool open(std::string& error) {
    container_ = videoContainerOf(settings_.path);
    if (container_ == VideoContainer::Unknown) {
      error = "--video: " + settings_.path + ": the name must end in .mkv, .mp4, .webm or .gif";
      return false;
    }
    kind_ = kindOf(container_);
    const bool gif = container_ == VideoContainer::Gif;
    native_ = settings_.native || gif;
    width_ = native_ ? SCREEN_IMAGE_WIDTH : settings_.width;
    height_ = native_ ? SCREEN_IMAGE_HEIGHT : settings_.height;
    const bool chroma = kind_.pixels == AV_PIX_FMT_YUV420P;
    if (chroma && (width_ % 2 || height_ % 2)) {
      error = "--video: " + settings_.path + ": 4:2:0 colour needs an even width and height";
      return false;
    }
    videoCodec_ = avcodec_find_encoder_by_name(kind_.videoEncoder);
    audioCodec_ = kind_.audioEncoder ? avcodec_find_encoder_by_name(kind_.audioEncoder) : nullptr;
    if (!videoCodec_ || (kind_.audioEncoder && !audioCodec_)) {
      error = "--video: " + settings_.path + ": this FFmpeg lacks " + kind_.what;
      return false;
    }
    if (avformat_alloc_output_context2(&format_, nullptr, kind_.format, nullptr) < 0 || !format_) {
      error = "--video: " + settings_.path + ": this FFmpeg cannot write " + kind_.format;
      return false;
    }
    if (!settings_.title.empty())
      av_dict_set(&format_->metadata, "title", settings_.title.c_str(), 0);
    if (!openVideoEncoder(error))
      return false;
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
    av_freep(&format_->url);
    format_->url = av_strdup(url.c_str()); // the MP4's faststart opens it again
    const int opened = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) {
      error = "--video: " + settings_.path + ": " + ffmpegError(opened);
      file_.cancel();
      return false;
    }
    if (native_)
      place_ = PictureRect{0, 0, width_, height_};
    else
      place_ = letterboxRect(width_, height_, chroma);
    const size_t frameBytes = static_cast<size_t>(
        std::max(1, av_image_get_buffer_size(kind_.pixels, width_, height_, 1)));
    maxPictures_ = std::clamp(PICTURE_BYTES_IN_FLIGHT / frameBytes, FEWEST_PICTURES_IN_FLIGHT,
                              MOST_PICTURES_IN_FLIGHT);
    if (gif && !startFile(0, 0, error))
      return false;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned converters = native_ ? 1 : std::clamp(cores / 4, 1u, 4u);
    for (unsigned i = 0; i < converters; ++i)
      converters_.emplace_back([this] { convertLoop(); });
    encoder_ = std::thread([this] { encodeLoop(); });
    started_ = std::chrono::steady_clock::now();
    shown_ = started_;
    return true;
  }

  int textCellWidth() const override { return native_ ? TEXT_CELL_NARROW : TEXT_CELL_WIDE; }

  bool videoFrame(const ScreenPicture& screen, bool changed, std::string& error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    spaceFreed_.wait(lock, [&] {
      return failed_ || (picturesInFlight_ < maxPictures_ && messages_.size() < MOST_MESSAGES);
    });
    if (failed_) {
      error = error_;
      return false;
    }
    if (changed || !last_) {
      last_ = std::make_shared<Picture>();
      copyScreenPicture(screen, last_->screen);
      toConvert_.push_back(last_);
      ++picturesInFlight_;
    }
    Message m;
    m.kind = Message::Frame;
    m.picture = last_;
    messages_.push_back(std::move(m));
    work_.notify_all();
    lock.unlock();
    showProgress(false);
    return true;
  }

  bool videoSound(int rate, int channels, uint64_t at, const int16_t* samples, size_t frames,
                  std::string& error) override {
    if (!audioCodec_)
      return true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) {
      error = error_;
      return false;
    }
    Message m;
    m.kind = Message::Sound;
    m.rate = rate;
    m.channels = channels;
    m.at = at;
    if (frames)
      m.samples.assign(samples, samples + frames * static_cast<size_t>(channels));
    messages_.push_back(std::move(m));
    work_.notify_all();
    return true;
  }

  void videoChapter(uint64_t frame, const std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // A part that begins where another did (before the video's first frame)
    // takes its place.
    if (!chapters_.empty() && chapters_.back().frame >= frame)
      chapters_.back() = {chapters_.back().frame, name};
    else
      chapters_.push_back({frame, name});
  }

  bool videoFinish(uint64_t holdFrames, std::string& error) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Message m;
      m.kind = Message::Finish;
      m.holdFrames = holdFrames;
      messages_.push_back(std::move(m));
      work_.notify_all();
    }
    if (encoder_.joinable())
      encoder_.join();
    stopThreads();
    showProgress(true);
    if (!failed_ && !file_.commit(error, false)) {
      error = "--video: " + error;
      return false;
    }
    if (failed_) {
      error = error_;
      file_.cancel();
      return false;
    }
    return true;
  }

  void videoAbandon() override {
    stopThreads();
    if (format_ && format_->pb)
      avio_closep(&format_->pb);
    file_.cancel();
    if (settings_.progress && framesWritten_ > 0)
      std::fputc('\n', stderr); // the next message starts below the progress line
  }

private:
  bool openVideoEncoder(std::string& error) {
    video_ = avcodec_alloc_context3(videoCodec_);
    video_->width = width_;
    video_->height = height_;
    const bool gif = container_ == VideoContainer::Gif;
    // A GIF counts in hundredths of a second; the others in scanout frames.
    video_->time_base = gif ? AVRational{1, 100} : AVRational{1, FRAME_RATE};
    video_->framerate = AVRational{FRAME_RATE, 1};
    video_->pix_fmt = kind_.pixels;
    // The native frames keep the screen's pixels; players show them 4:3, as
    // the monitor did.
    video_->sample_aspect_ratio = native_ && !gif ? AVRational{5, 6} : AVRational{1, 1};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Each of the encoder's threads holds frames of its own: beyond the
    // default size fewer of them, so that memory stays near a ceiling.
    const double area = static_cast<double>(width_) * height_;
    const auto threadsFor = [&](unsigned most) {
      const double fit = THREADS_AT_DEFAULT_SIZE * DEFAULT_AREA / area;
      return static_cast<int>(std::clamp(static_cast<unsigned>(fit), FEWEST_THREADS, most));
    };
    AVDictionary* options = nullptr;
    if (kind_.pixels == AV_PIX_FMT_YUV420P) {
      video_->gop_size = 2 * FRAME_RATE;
      video_->colorspace = AVCOL_SPC_BT709;
      video_->color_primaries = AVCOL_PRI_BT709;
      video_->color_trc = AVCOL_TRC_BT709;
      video_->color_range = AVCOL_RANGE_MPEG;
    }
    if (container_ == VideoContainer::Mp4) {
      video_->thread_count = threadsFor(cores * 3 / 2); // x264's own choice at the default size
      av_dict_set(&options, "preset", "superfast", 0);
      av_dict_set(&options, "crf", "18", 0);
      av_dict_set(&options, "profile", "high", 0);
      // No reordering: pictures last many frames, and a B-frame's decoding
      // time would then lag its showing time by as much.
      video_->max_b_frames = 0;
    } else if (container_ == VideoContainer::WebM) {
      video_->bit_rate = 0; // constant quality
      video_->thread_count = threadsFor(std::min(cores, 16u));
      av_dict_set(&options, "crf", "24", 0);
      av_dict_set(&options, "deadline", "realtime", 0);
      av_dict_set(&options, "cpu-used", "8", 0);
      av_dict_set(&options, "row-mt", "1", 0);
      av_dict_set(&options, "tile-columns", "2", 0);
    } else if (container_ == VideoContainer::Matroska) {
      video_->gop_size = 1;
      video_->thread_count = static_cast<int>(std::min(cores, 8u));
      video_->thread_type = FF_THREAD_SLICE;
      av_dict_set(&options, "level", "3", 0);
      av_dict_set(&options, "slices", "16", 0);
      av_dict_set(&options, "slicecrc", "1", 0);
    }
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
      video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(video_, videoCodec_, &options);
    av_dict_free(&options);
    if (opened < 0) {
      error = "--video: " + settings_.path + ": cannot start the " + videoCodec_->name +
              " encoder: " + ffmpegError(opened);
      return false;
    }
    videoStream_ = avformat_new_stream(format_, nullptr);
    avcodec_parameters_from_context(videoStream_->codecpar, video_);
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
    videoStream_->sample_aspect_ratio = video_->sample_aspect_ratio;
    return true;
  }

  bool openAudioEncoder(int rate, int channels) {
    if (container_ == VideoContainer::WebM)
      trackRate_ = OPUS_RATE;
    else if (container_ == VideoContainer::Mp4 && !aacTakesRate(rate))
      trackRate_ = 48000;
    else
      trackRate_ = rate;
    trackChannels_ = channels;
    audio_ = avcodec_alloc_context3(audioCodec_);
    audio_->sample_rate = trackRate_;
    av_channel_layout_default(&audio_->ch_layout, channels);
    audio_->sample_fmt = container_ == VideoContainer::Mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    audio_->time_base = AVRational{1, trackRate_};
    if (container_ != VideoContainer::Matroska)
      audio_->bit_rate = channels == 2 ? 192000 : 128000;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
      audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(audio_, audioCodec_, nullptr);
    if (opened < 0)
      return failWith("cannot start the " + std::string(audioCodec_->name) +
                      " encoder: " + ffmpegError(opened));
    audioStream_ = avformat_new_stream(format_, nullptr);
    avcodec_parameters_from_context(audioStream_->codecpar, audio_);
    audioStream_->time_base = audio_->time_base;
    fifo_ = av_audio_fifo_alloc(audio_->sample_fmt, channels, 4096);
    audioFrameSize_ = audio_->frame_size > 0 ? audio_->frame_size : 4096;
    return true;
  }

  // The audio track's format is fixed now (a GIF has none): the file's
  // header goes out, then the video held back until it could.
  bool startFile(int rate, int channels, std::string& error) {
    if (audioCodec_ && !openAudioEncoder(rate, channels)) {
      error = error_;
      return false;
    }
    AVDictionary* options = nullptr;
    if (container_ == VideoContainer::Mp4)
      av_dict_set(&options, "movflags", "+faststart", 0);
    const int written = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (written < 0) {
      failWith(ffmpegError(written));
      error = error_;
      return false;
    }
    headerWritten_ = true;
    for (AVPacket*& p : pending_) {
      if (!writePacket(p, video_, videoStream_)) {
        error = error_;
        return false;
      }
      av_packet_free(&p);
    }
    pending_.clear();
    return true;
  }

  bool startFile(int rate, int channels) {
    std::string error;
    return startFile(rate, channels, error);
  }

  // A video packet is held back until the header is out.
  bool muxVideo(AVPacket* packet) {
    if (!headerWritten_) {
      pending_.push_back(av_packet_clone(packet));
      return true;
    }
    return writePacket(packet, video_, videoStream_);
  }

  // Each packet waits for the next, so that the last one can be given the
  // duration that takes the track to the end (its decoding time lags its
  // showing time when frames are reordered, and pictures last many frames).
  bool holdBack(AVPacket* packet) {
    AVPacket* earlier = heldPacket_;
    heldPacket_ = av_packet_clone(packet);
    if (!earlier)
      return true;
    const bool ok = muxVideo(earlier);
    av_packet_free(&earlier);
    return ok;
  }

  bool writeLastPacket(uint64_t endFrame) {
    if (!heldPacket_)
      return true;
    heldPacket_->duration = static_cast<int64_t>(endFrame) - heldPacket_->dts;
    const bool ok = muxVideo(heldPacket_);
    av_packet_free(&heldPacket_);
    return ok;
  }

  // The packet's bytes moved into a buffer of their own size.
  static bool compact(AVPacket* packet) {
    AVPacket* small = av_packet_alloc();
    if (!small || av_new_packet(small, packet->size) < 0) {
      av_packet_free(&small);
      return false;
    }
    std::memcpy(small->data, packet->data, static_cast<size_t>(packet->size));
    av_packet_copy_props(small, packet);
    av_packet_unref(packet);
    av_packet_move_ref(packet, small);
    av_packet_free(&small);
    return true;
  }

  bool writePacket(AVPacket* packet, AVCodecContext* codec, AVStream* stream) {
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    const int written = av_interleaved_write_frame(format_, packet);
    if (written < 0)
      return failWith(ffmpegError(written));
    return true;
  }

  bool drainEncoder(AVCodecContext* codec, AVStream* stream) {
    AVPacket* packet = av_packet_alloc();
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
        break;
      if (got < 0) {
        av_packet_free(&packet);
        return failWith(ffmpegError(got));
      }
      if (codec == video_) {
        if (container_ == VideoContainer::Matroska) {
          // FFV1 hands out its packets in buffers of the largest size a
          // frame could take; the one kept for repeats, and the muxer's,
          // get one of their own size.
          if (!compact(packet))
            return failWith(ffmpegError(AVERROR(ENOMEM)));
          av_packet_free(&lastPacket_);
          lastPacket_ = av_packet_clone(packet);
        }
        const bool ok =
            everyFrame() || container_ == VideoContainer::Gif ? muxVideo(packet) : holdBack(packet);
        av_packet_unref(packet);
        if (!ok) {
          av_packet_free(&packet);
          return false;
        }
        continue;
      }
      if (!writePacket(packet, codec, stream)) {
        av_packet_free(&packet);
        return false;
      }
    }
    av_packet_free(&packet);
    return true;
  }

  bool encodeVideo(AVFrame* frame) {
    const int sent = avcodec_send_frame(video_, frame);
    if (sent < 0)
      return failWith(ffmpegError(sent));
    return drainEncoder(video_, videoStream_);
  }

  // Track frames go to the FIFO; whole encoder frames leave it.
  bool encodeAudio(bool last) {
    while (av_audio_fifo_size(fifo_) >= audioFrameSize_ ||
           (last && av_audio_fifo_size(fifo_) > 0)) {
      const int n = static_cast<int>(std::min<uint64_t>(
          static_cast<uint64_t>(std::min(audioFrameSize_, av_audio_fifo_size(fifo_))),
          audioLimit_ - audioSent_));
      if (n <= 0) {
        av_audio_fifo_reset(fifo_);
        break;
      }
      AVFrame* frame = av_frame_alloc();
      frame->nb_samples = n;
      frame->format = audio_->sample_fmt;
      frame->sample_rate = trackRate_;
      av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout);
      av_frame_get_buffer(frame, 0);
      av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), n);
      frame->pts = static_cast<int64_t>(audioSent_);
      audioSent_ += static_cast<uint64_t>(n);
      const int sent = avcodec_send_frame(audio_, frame);
      av_frame_free(&frame);
      if (sent < 0)
        return failWith(ffmpegError(sent));
      if (!drainEncoder(audio_, audioStream_))
        return false;
    }
    if (last) {
      avcodec_send_frame(audio_, nullptr);
      return drainEncoder(audio_, audioStream_);
    }
    return true;
  }

  void pushSilence(uint64_t frames) {
    std::vector<uint8_t> zeros;
    while (frames > 0) {
      const int n = static_cast<int>(std::min<uint64_t>(frames, 4096));
      const int bytes =
          av_samples_get_buffer_size(nullptr, trackChannels_, n, audio_->sample_fmt, 1);
      zeros.assign(static_cast<size_t>(bytes), 0);
      uint8_t* planes[2] = {zeros.data(), zeros.data() + bytes / 2};
      if (!av_sample_fmt_is_planar(audio_->sample_fmt))
        planes[1] = nullptr;
      av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), n);
      trackFrames_ += static_cast<uint64_t>(n);
      frames -= static_cast<uint64_t>(n);
    }
  }

  // What the device played, at its place on the track: silence up to it, the
  // frames as they are when the formats agree, converted when they do not.
  bool pushSound(const Message& m) {
    const uint64_t place =
        m.rate == trackRate_
            ? m.at
            : static_cast<uint64_t>(av_rescale(static_cast<int64_t>(m.at), trackRate_, m.rate));
    if (place > trackFrames_)
      pushSilence(place - trackFrames_);
    const int frames = static_cast<int>(m.samples.size() / static_cast<size_t>(m.channels));
    if (frames == 0)
      return true;
    const bool same = m.rate == trackRate_ && m.channels == trackChannels_ &&
                      audio_->sample_fmt == AV_SAMPLE_FMT_S16;
    if (same) {
      const int16_t* data = m.samples.data();
      av_audio_fifo_write(fifo_, reinterpret_cast<void**>(const_cast<int16_t**>(&data)), frames);
      trackFrames_ += static_cast<uint64_t>(frames);
    } else {
      if (!resampler_ || resamplerRate_ != m.rate || resamplerChannels_ != m.channels) {
        swr_free(&resampler_);
        AVChannelLayout in;
        av_channel_layout_default(&in, m.channels);
        if (swr_alloc_set_opts2(&resampler_, &audio_->ch_layout, audio_->sample_fmt, trackRate_,
                                &in, AV_SAMPLE_FMT_S16, m.rate, 0, nullptr) < 0 ||
            swr_init(resampler_) < 0)
          return failWith("cannot convert the sound to the track's format");
        resamplerRate_ = m.rate;
        resamplerChannels_ = m.channels;
      }
      const int room = swr_get_out_samples(resampler_, frames);
      uint8_t** out = nullptr;
      av_samples_alloc_array_and_samples(&out, nullptr, trackChannels_, room, audio_->sample_fmt,
                                         0);
      const uint8_t* in = reinterpret_cast<const uint8_t*>(m.samples.data());
      const int got = swr_convert(resampler_, out, room, &in, frames);
      if (got > 0) {
        av_audio_fifo_write(fifo_, reinterpret_cast<void**>(out), got);
        trackFrames_ += static_cast<uint64_t>(got);
      }
      av_freep(&out[0]);
      av_freep(&out);
    }
    return encodeAudio(false);
  }

  // The same picture once more: an FFV1 frame stands alone, so its packet
  // is the last one again; the others encode the frame again.
  bool repeatFrame() {
    if (container_ == VideoContainer::Matroska && lastPacket_) {
      AVPacket* again = av_packet_clone(lastPacket_);
      again->pts = again->dts = static_cast<int64_t>(framesEncoded_);
      const bool ok = muxVideo(again);
      av_packet_free(&again);
      ++framesEncoded_;
      return ok;
    }
    AVFrame* frame = av_frame_clone(lastPicture_->frame);
    frame->pts = static_cast<int64_t>(framesEncoded_);
    const bool ok = encodeVideo(frame);
    av_frame_free(&frame);
    ++framesEncoded_;
    return ok;
  }

  // .mp4 and .webm hold each picture once, for as long as it is shown; the
  // lossless file holds every scanout frame.
  bool everyFrame() const { return container_ == VideoContainer::Matroska; }

  bool encodeFrame(const std::shared_ptr<Picture>& picture) {
    if (container_ == VideoContainer::Gif)
      return encodeGifFrame(picture);
    if (picture == lastPicture_ && !everyFrame()) {
      ++framesEncoded_;
      return true;
    }
    if (picture == lastPicture_)
      return repeatFrame();
    AVFrame* frame = av_frame_clone(picture->frame);
    frame->pts = static_cast<int64_t>(framesEncoded_);
    av_packet_free(&lastPacket_);
    const bool ok = encodeVideo(frame);
    av_frame_free(&frame);
    lastPicture_ = picture;
    ++framesEncoded_;
    return ok;
  }

  // Only the frames the GIF's hundredths can show (gif_timing.h).
  bool encodeGifFrame(const std::shared_ptr<Picture>& picture) {
    const bool changed = picture != lastPicture_;
    lastPicture_ = picture;
    int64_t centiseconds = 0;
    const bool shown = gifTiming_.show(framesEncoded_, changed, centiseconds);
    ++framesEncoded_;
    return !shown || encodeGifPicture(centiseconds);
  }

  // FFmpeg's GIF encoder leaves out (and crops away) the pixels whose index
  // the frame before had, whenever the colours are the first frame's; after
  // a frame in other colours that would keep those colours. A frame whose
  // colours differ from the frame before is written whole.
  bool encodeGifPicture(int64_t centiseconds) {
    const AVFrame* previous = lastShownGif_ ? lastShownGif_->frame : nullptr;
    const bool sameColours =
        previous &&
        std::memcmp(previous->data[1], lastPicture_->frame->data[1], AVPALETTE_SIZE) == 0;
    if (sameColours)
      av_opt_set(video_->priv_data, "gifflags", "offsetting+transdiff", 0);
    else
      av_opt_set_int(video_->priv_data, "gifflags", 0, 0);
    lastShownGif_ = lastPicture_;
    AVFrame* frame = av_frame_clone(lastPicture_->frame);
    frame->pts = centiseconds;
    const bool ok = encodeVideo(frame);
    av_frame_free(&frame);
    return ok;
  }

  // The parts named while the run went on, each to the next one's start
  // (the last to the end, the held ending included).
  void addChapters(uint64_t frames) {
    std::vector<Chapter> chapters;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chapters = chapters_;
    }
    for (size_t i = 0; i < chapters.size(); ++i) {
      if (chapters[i].frame >= frames)
        break;
      auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
      if (!chapter)
        return;
      chapter->id = static_cast<int64_t>(i + 1);
      chapter->time_base = AVRational{1, FRAME_RATE};
      chapter->start = static_cast<int64_t>(chapters[i].frame);
      chapter->end = static_cast<int64_t>(
          i + 1 < chapters.size() ? std::min(chapters[i + 1].frame, frames) : frames);
      av_dict_set(&chapter->metadata, "title", chapters[i].name.c_str(), 0);
      int count = static_cast<int>(format_->nb_chapters);
      av_dynarray_add(&format_->chapters, &count, chapter);
      format_->nb_chapters = static_cast<unsigned>(count);
    }
  }

  bool finishFile(uint64_t holdFrames) {
    if (!headerWritten_ && !startFile(SILENT_RATE, SILENT_CHANNELS))
      return false;
    if (container_ == VideoContainer::Gif) {
      int64_t centiseconds = 0;
      if (gifTiming_.flush(centiseconds) && !encodeGifPicture(centiseconds))
        return false;
      av_opt_set_int(format_->priv_data, "final_delay",
                     gifTiming_.lastDelay(framesEncoded_, holdFrames), 0);
      framesEncoded_ += holdFrames;
    } else if (everyFrame()) {
      for (uint64_t i = 0; i < holdFrames; ++i)
        if (!repeatFrame())
          return false;
    } else {
      framesEncoded_ += holdFrames; // the last packet lasts to the end
    }
    if (!encodeVideo(nullptr) || !writeLastPacket(framesEncoded_))
      return false;
    if (audioCodec_) {
      // Sound for the whole length of the video, no more.
      const uint64_t length = static_cast<uint64_t>(
          av_rescale(static_cast<int64_t>(framesEncoded_), trackRate_, FRAME_RATE));
      if (trackFrames_ < length)
        pushSilence(length - trackFrames_);
      audioLimit_ = length;
      if (!encodeAudio(true))
        return false;
    }
    addChapters(framesEncoded_);
    const int ended = av_write_trailer(format_);
    if (ended < 0)
      return failWith(ffmpegError(ended));
    const int closed = avio_closep(&format_->pb);
    if (closed < 0)
      return failWith(ffmpegError(closed));
    return true;
  }

  bool failWith(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) {
      failed_ = true;
      error_ = "--video: " + settings_.path + ": " + reason;
    }
    spaceFreed_.notify_all();
    return false;
  }

  void encodeLoop() {
    for (;;) {
      Message m;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return stopping_ || !messages_.empty(); });
        if (stopping_)
          return;
        m = std::move(messages_.front());
        messages_.pop_front();
        if (m.kind == Message::Frame)
          done_.wait(lock, [&] { return stopping_ || m.picture->done; });
        if (stopping_)
          return;
      }
      bool ok = true;
      if (m.kind == Message::Frame) {
        if (!m.picture->frame)
          ok = failWith(ffmpegError(AVERROR(ENOMEM)));
        ok = ok && encodeFrame(m.picture);
        if (ok && !headerWritten_ && framesEncoded_ >= SOUND_WAIT_FRAMES)
          ok = startFile(SILENT_RATE, SILENT_CHANNELS);
        std::lock_guard<std::mutex> lock(mutex_);
        if (m.picture->counted) {
          m.picture->counted = false;
          --picturesInFlight_;
        }
        framesWritten_ = framesEncoded_;
        spaceFreed_.notify_all();
      } else if (m.kind == Message::Sound) {
        if (!headerWritten_)
          ok = startFile(m.rate, m.channels);
        ok = ok && pushSound(m);
      } else {
        finishFile(m.holdFrames);
        return;
      }
      if (!ok)
        return;
    }
  }

  void convertLoop() {
    VideoConverter converter(kind_.pixels, width_, height_, place_);
    for (;;) {
      std::shared_ptr<Picture> picture;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return stopping_ || !toConvert_.empty(); });
        if (stopping_)
          break;
        picture = toConvert_.front();
        toConvert_.pop_front();
      }
      AVFrame* frame = converter.convert(picture->screen);
      std::lock_guard<std::mutex> lock(mutex_);
      picture->frame = frame;
      picture->done = true;
      picture->screen.pixels.clear();
      picture->screen.pixels.shrink_to_fit();
      done_.notify_all();
    }
  }

  void stopThreads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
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

  // Virtual seconds written and frames encoded per second, on one line that
  // rewrites itself.
  void showProgress(bool last) {
    if (!settings_.progress)
      return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - shown_ < std::chrono::milliseconds(250))
      return;
    shown_ = now;
    uint64_t frames;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      frames = framesWritten_;
    }
    const double wall = std::chrono::duration<double>(now - started_).count();
    const double seconds = static_cast<double>(frames) / FRAME_RATE;
    char of[48] = "";
    if (settings_.runSeconds > 0)
      std::snprintf(of, sizeof of, " of %.1f", settings_.runSeconds);
    std::fprintf(stderr, "\rzebranium-render: %s %.1f%s s of virtual time, %.0f frames/s   %s",
                 settings_.path.c_str(), seconds, of,
                 wall > 0 ? static_cast<double>(frames) / wall : 0.0, last ? "\n" : "");
    std::fflush(stderr);
  }

  VideoFileSettings settings_;
  VideoContainer container_ = VideoContainer::Unknown;
  Kind kind_{};
  bool native_ = false;
  int width_ = 0;
  int height_ = 0;
  PictureRect place_;
  size_t maxPictures_ = FEWEST_PICTURES_IN_FLIGHT;
  SafeFile file_;
  const AVCodec* videoCodec_ = nullptr;
  const AVCodec* audioCodec_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  bool headerWritten_ = false;
  std::vector<AVPacket*> pending_;

  // The encoder thread's own.
  std::shared_ptr<Picture> lastPicture_; // the picture of the last frame (and of lastPacket_)
  AVPacket* lastPacket_ = nullptr;
  AVPacket* heldPacket_ = nullptr; // the video packet before the next (.mp4, .webm)
  GifTiming gifTiming_;
  std::shared_ptr<Picture> lastShownGif_;
  uint64_t framesEncoded_ = 0;
  int trackRate_ = 0;
  int trackChannels_ = 0;
  uint64_t trackFrames_ = 0; // frames of the track put in the FIFO
  uint64_t audioSent_ = 0;
  uint64_t audioLimit_ = UINT64_MAX;
  int audioFrameSize_ = 0;
  AVAudioFifo* fifo_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerRate_ = 0;
  int resamplerChannels_ = 0;

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::condition_variable spaceFreed_;
  std::deque<Message> messages_;
  std::deque<std::shared_ptr<Picture>> toConvert_;
  std::vector<Chapter> chapters_;
  size_t picturesInFlight_ = 0;
  uint64_t framesWritten_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  std::string error_;

  std::shared_ptr<Picture> last_;
  std::thread encoder_;
  std::vector<std::thread> converters_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point shown_;
};

} // namespace

std::unique_ptr<VideoSink> openVideoFile(const VideoFileSettings& settings, std::string& error) {
  av_log_set_level(AV_LOG_ERROR);
  auto file = std::make_unique<VideoFile>(settings);
  if (!file->open(error))
    return nullptr;
  return file;
}
