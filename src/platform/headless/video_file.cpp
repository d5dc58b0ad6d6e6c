#include "platform/headless/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/headless/video_kind.h"
#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/screen_image.h"

namespace {

// The picture inside the frame, and the whole enlargement of the frame image
// before the filtered step.
struct VideoPlacement {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int factorX = 1;
  int factorY = 1;
};

constexpr int FRAME_RATE = 70; // VGA scanout frames per second
constexpr size_t MAX_FRAMES_IN_FLIGHT = 48;
// Without a sound device by then, the track is the silence a WAV of the run
// would hold.
constexpr uint64_t SOUND_WAIT_FRAMES = 10 * FRAME_RATE;
constexpr int SILENT_RATE = 44100;
constexpr int SILENT_CHANNELS = 2;
constexpr int SOURCE_WIDTH = SCREEN_IMAGE_WIDTH;
constexpr int SOURCE_HEIGHT = SCREEN_IMAGE_HEIGHT;

VideoPlacement placeInFrame(int width, int height, bool evenOnly) {
  const PictureRect r = letterboxRect(width, height, evenOnly);
  return {r.x, r.y, r.w, r.h, wholeFactor(r.w, SOURCE_WIDTH), wholeFactor(r.h, SOURCE_HEIGHT)};
}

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

// One screen image and, once a converter is done with it, the encoder's frame
// of it.
struct Picture {
  std::vector<uint8_t> rgb;
  AVFrame* frame = nullptr;
  bool done = false;
  ~Picture() { av_frame_free(&frame); }
};

struct Message {
  enum Kind { Frame, Sound, Finish } kind = Frame;
  std::shared_ptr<Picture> picture;
  int rate = 0;
  int channels = 0;
  uint64_t at = 0;
  std::vector<int16_t> samples;
};

class VideoFile final : public VideoSink {
public:
  explicit VideoFile(const VideoFileSettings& settings) : settings_(settings) {}

  ~VideoFile() override {
    stopThreads();
    for (AVPacket*& p : pending_)
      av_packet_free(&p);
    av_packet_free(&lastPacket_);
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
    const VideoContainer container = videoContainerOf(settings_.path);
    if (container == VideoContainer::Unknown) {
      error = settings_.path + ": the name must end in .mkv (lossless) or .mp4 (for sharing)";
      return false;
    }
    mp4_ = container == VideoContainer::Mp4;
    width_ = settings_.native ? SOURCE_WIDTH : settings_.width;
    height_ = settings_.native ? SOURCE_HEIGHT : settings_.height;
    if (mp4_ && (width_ % 2 || height_ % 2)) {
      error = settings_.path + ": H.264 in yuv420p needs an even width and height";
      return false;
    }
    videoCodec_ = avcodec_find_encoder_by_name(mp4_ ? "libx264" : "ffv1");
    audioCodec_ = avcodec_find_encoder_by_name(mp4_ ? "aac" : "flac");
    if (!videoCodec_ || !audioCodec_) {
      error = std::string("this FFmpeg has no ") +
              (!videoCodec_ ? (mp4_ ? "H.264 encoder (libx264)" : "FFV1 encoder")
                            : (mp4_ ? "AAC encoder" : "FLAC encoder")) +
              " for " + settings_.path;
      return false;
    }
    if (avformat_alloc_output_context2(&format_, nullptr, mp4_ ? "mp4" : "matroska",
                                       settings_.path.c_str()) < 0 ||
        !format_) {
      error = settings_.path + ": this FFmpeg cannot write " + (mp4_ ? "MP4" : "Matroska");
      return false;
    }
    if (!openVideoEncoder(error))
      return false;
    const int opened = avio_open(&format_->pb, settings_.path.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) {
      error = settings_.path + ": " + ffmpegError(opened);
      return false;
    }
    if (settings_.native)
      placement_ = VideoPlacement{0, 0, SOURCE_WIDTH, SOURCE_HEIGHT, 1, 1};
    else
      placement_ = placeInFrame(width_, height_, mp4_);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned converters = settings_.native ? 1 : std::clamp(cores / 3, 1u, 4u);
    for (unsigned i = 0; i < converters; ++i)
      converters_.emplace_back([this] { convertLoop(); });
    encoder_ = std::thread([this] { encodeLoop(); });
    started_ = std::chrono::steady_clock::now();
    shown_ = started_;
    return true;
  }

  bool videoFrame(const uint8_t* rgb, bool changed, std::string& error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    spaceFreed_.wait(lock, [&] { return failed_ || framesInFlight_ < MAX_FRAMES_IN_FLIGHT; });
    if (failed_) {
      error = error_;
      return false;
    }
    if (changed || !last_) {
      last_ = std::make_shared<Picture>();
      last_->rgb.assign(rgb, rgb + static_cast<size_t>(SOURCE_WIDTH) * SOURCE_HEIGHT * 3);
      toConvert_.push_back(last_);
      work_.notify_all();
    }
    Message m;
    m.kind = Message::Frame;
    m.picture = last_;
    messages_.push_back(std::move(m));
    ++framesInFlight_;
    work_.notify_all();
    lock.unlock();
    showProgress(false);
    return true;
  }

  bool videoSound(int rate, int channels, uint64_t at, const int16_t* samples, size_t frames,
                  std::string& error) override {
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

  bool videoFinish(std::string& error) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Message m;
      m.kind = Message::Finish;
      messages_.push_back(std::move(m));
      work_.notify_all();
    }
    if (encoder_.joinable())
      encoder_.join();
    stopThreads();
    showProgress(true);
    if (failed_) {
      error = error_;
      return false;
    }
    return true;
  }

  void videoAbandon() override {
    stopThreads();
    if (settings_.progress && framesWritten_ > 0)
      std::fputc('\n', stderr); // the next message starts below the progress line
  }

private:
  bool openVideoEncoder(std::string& error) {
    video_ = avcodec_alloc_context3(videoCodec_);
    video_->width = width_;
    video_->height = height_;
    video_->time_base = AVRational{1, FRAME_RATE};
    video_->framerate = AVRational{FRAME_RATE, 1};
    // The native frames keep the screen's pixels; players show them 4:3, as
    // the monitor did.
    video_->sample_aspect_ratio = settings_.native ? AVRational{5, 6} : AVRational{1, 1};
    AVDictionary* options = nullptr;
    if (mp4_) {
      video_->pix_fmt = AV_PIX_FMT_YUV420P;
      video_->gop_size = 2 * FRAME_RATE;
      video_->colorspace = AVCOL_SPC_BT709;
      video_->color_primaries = AVCOL_PRI_BT709;
      video_->color_trc = AVCOL_TRC_BT709;
      video_->color_range = AVCOL_RANGE_MPEG;
      av_dict_set(&options, "preset", "superfast", 0);
      av_dict_set(&options, "crf", "18", 0);
      av_dict_set(&options, "profile", "high", 0);
    } else {
      video_->pix_fmt = AV_PIX_FMT_BGR0;
      video_->gop_size = 1;
      video_->thread_count =
          static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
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
      error = settings_.path + ": cannot start the " + videoCodec_->name +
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
    trackRate_ = mp4_ && !aacTakesRate(rate) ? 48000 : rate;
    trackChannels_ = channels;
    audio_ = avcodec_alloc_context3(audioCodec_);
    audio_->sample_rate = trackRate_;
    av_channel_layout_default(&audio_->ch_layout, channels);
    audio_->sample_fmt = mp4_ ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    audio_->time_base = AVRational{1, trackRate_};
    if (mp4_)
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

  // The audio track's format is fixed now: the file's header goes out, then
  // the video held back until it could.
  bool startFile(int rate, int channels) {
    if (!openAudioEncoder(rate, channels))
      return false;
    AVDictionary* options = nullptr;
    if (mp4_)
      av_dict_set(&options, "movflags", "+faststart", 0);
    const int written = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (written < 0)
      return failWith(ffmpegError(written));
    headerWritten_ = true;
    for (AVPacket*& p : pending_) {
      if (!writePacket(p, video_, videoStream_))
        return false;
      av_packet_free(&p);
    }
    pending_.clear();
    return true;
  }

  // A video packet is held back until the header is out.
  bool muxVideo(AVPacket* packet) {
    if (!headerWritten_) {
      pending_.push_back(av_packet_clone(packet));
      return true;
    }
    return writePacket(packet, video_, videoStream_);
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
        if (!mp4_) {
          av_packet_free(&lastPacket_);
          lastPacket_ = av_packet_clone(packet);
        }
        const bool ok = muxVideo(packet);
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

  bool finishFile() {
    if (!headerWritten_ && !startFile(SILENT_RATE, SILENT_CHANNELS))
      return false;
    if (!encodeVideo(nullptr))
      return false;
    // Sound for the whole length of the video, no more.
    const uint64_t length = static_cast<uint64_t>(
        av_rescale(static_cast<int64_t>(framesEncoded_), trackRate_, FRAME_RATE));
    if (trackFrames_ < length)
      pushSilence(length - trackFrames_);
    audioLimit_ = length;
    if (!encodeAudio(true))
      return false;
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
      error_ = settings_.path + ": " + reason;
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
        if (!mp4_ && m.picture == lastPicture_ && lastPacket_) {
          // Every FFV1 frame stands alone: the same picture is the same packet.
          AVPacket* again = av_packet_clone(lastPacket_);
          again->pts = again->dts = static_cast<int64_t>(framesEncoded_);
          ok = muxVideo(again);
          av_packet_free(&again);
        } else {
          AVFrame* frame = av_frame_clone(m.picture->frame);
          frame->pts = static_cast<int64_t>(framesEncoded_);
          av_packet_free(&lastPacket_);
          ok = encodeVideo(frame);
          av_frame_free(&frame);
          lastPicture_ = m.picture;
        }
        ++framesEncoded_;
        if (ok && !headerWritten_ && framesEncoded_ >= SOUND_WAIT_FRAMES)
          ok = startFile(SILENT_RATE, SILENT_CHANNELS);
        std::lock_guard<std::mutex> lock(mutex_);
        --framesInFlight_;
        framesWritten_ = framesEncoded_;
        spaceFreed_.notify_all();
      } else if (m.kind == Message::Sound) {
        if (!headerWritten_)
          ok = startFile(m.rate, m.channels);
        ok = ok && pushSound(m);
      } else {
        finishFile();
        return;
      }
      if (!ok)
        return;
    }
  }

  void convertLoop() {
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> enlarged;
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
      AVFrame* frame = convert(picture->rgb.data(), scaler, enlarged);
      std::lock_guard<std::mutex> lock(mutex_);
      picture->frame = frame;
      picture->done = true;
      picture->rgb.clear();
      picture->rgb.shrink_to_fit();
      done_.notify_all();
    }
    sws_freeContext(scaler);
  }

  AVFrame* convert(const uint8_t* rgb, SwsContext*& scaler, std::vector<uint8_t>& enlarged) {
    AVFrame* frame = av_frame_alloc();
    frame->format = video_->pix_fmt;
    frame->width = width_;
    frame->height = height_;
    av_frame_get_buffer(frame, 0);
    if (settings_.native && !mp4_) {
      // bgr0, byte for byte the screen image.
      for (int y = 0; y < height_; ++y) {
        const uint8_t* from = rgb + static_cast<size_t>(y) * SOURCE_WIDTH * 3;
        uint8_t* to = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width_; ++x, from += 3, to += 4) {
          to[0] = from[2];
          to[1] = from[1];
          to[2] = from[0];
          to[3] = 0;
        }
      }
      return frame;
    }
    const VideoPlacement& p = placement_;
    const int bigWidth = SOURCE_WIDTH * p.factorX;
    const int bigHeight = SOURCE_HEIGHT * p.factorY;
    const uint8_t* source = rgb;
    if (p.factorX > 1 || p.factorY > 1) {
      // Whole factors by plain copies of pixels and rows.
      enlarged.resize(static_cast<size_t>(bigWidth) * bigHeight * 3);
      for (int y = 0; y < SOURCE_HEIGHT; ++y) {
        const uint8_t* from = rgb + static_cast<size_t>(y) * SOURCE_WIDTH * 3;
        uint8_t* row = enlarged.data() + static_cast<size_t>(y) * p.factorY * bigWidth * 3;
        uint8_t* to = row;
        for (int x = 0; x < SOURCE_WIDTH; ++x, from += 3) {
          for (int k = 0; k < p.factorX; ++k, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
          }
        }
        for (int k = 1; k < p.factorY; ++k)
          std::memcpy(row + static_cast<size_t>(k) * bigWidth * 3, row,
                      static_cast<size_t>(bigWidth) * 3);
      }
      source = enlarged.data();
    }
    const bool exact = bigWidth == p.w && bigHeight == p.h;
    if (!scaler) {
      scaler = sws_getContext(bigWidth, bigHeight, AV_PIX_FMT_RGB24, p.w, p.h, video_->pix_fmt,
                              (exact ? SWS_POINT : SWS_BILINEAR) | SWS_ACCURATE_RND, nullptr,
                              nullptr, nullptr);
      if (mp4_) {
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
      }
    }
    // Black bars where the 4:3 picture does not fill the frame.
    if (p.w != width_ || p.h != height_) {
      if (mp4_) {
        for (int y = 0; y < height_; ++y)
          std::memset(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], 16,
                      static_cast<size_t>(width_));
        for (int plane = 1; plane < 3; ++plane)
          for (int y = 0; y < height_ / 2; ++y)
            std::memset(frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane],
                        128, static_cast<size_t>(width_ / 2));
      } else {
        for (int y = 0; y < height_; ++y)
          std::memset(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], 0,
                      static_cast<size_t>(width_) * 4);
      }
    }
    uint8_t* planes[3] = {};
    if (mp4_) {
      planes[0] = frame->data[0] + static_cast<ptrdiff_t>(p.y) * frame->linesize[0] + p.x;
      for (int k = 1; k < 3; ++k)
        planes[k] = frame->data[k] + static_cast<ptrdiff_t>(p.y / 2) * frame->linesize[k] + p.x / 2;
    } else {
      planes[0] = frame->data[0] + static_cast<ptrdiff_t>(p.y) * frame->linesize[0] + p.x * 4;
    }
    const uint8_t* sourcePlanes[1] = {source};
    const int sourceStride[1] = {bigWidth * 3};
    sws_scale(scaler, sourcePlanes, sourceStride, 0, bigHeight, planes, frame->linesize);
    return frame;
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
  bool mp4_ = false;
  int width_ = 0;
  int height_ = 0;
  VideoPlacement placement_;
  const AVCodec* videoCodec_ = nullptr;
  const AVCodec* audioCodec_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  bool headerWritten_ = false;
  std::vector<AVPacket*> pending_;
  std::shared_ptr<Picture> lastPicture_; // the picture of lastPacket_
  AVPacket* lastPacket_ = nullptr;

  // The encoder thread's own.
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
  size_t framesInFlight_ = 0;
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
