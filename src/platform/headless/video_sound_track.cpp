// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_sound_track.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <utility>

SoundTrack::~SoundTrack() {
  avcodec_free_context(&audio_);
  swr_free(&resampler_);
  if (fifo_)
    av_audio_fifo_free(fifo_);
}

bool SoundTrack::open(const AVCodec* codec, VideoContainer container, int deviceRate, int channels,
                      bool globalHeader, PacketTaker out, std::string& reason) {
  trackRate_ = soundTrackRate(container, deviceRate);
  trackChannels_ = channels;
  audio_ = openSoundEncoder(codec, container, trackRate_, channels, globalHeader, reason);
  if (!audio_)
    return false;
  out_ = std::move(out);
  fifo_ = av_audio_fifo_alloc(audio_->sample_fmt, channels, 4096);
  frameSize_ = audio_->frame_size > 0 ? audio_->frame_size : 4096;
  return true;
}

// Track frames go to the FIFO; whole encoder frames leave it.
bool SoundTrack::encode(bool last, std::string& reason) {
  while (av_audio_fifo_size(fifo_) >= frameSize_ || (last && av_audio_fifo_size(fifo_) > 0)) {
    const int n = static_cast<int>(std::min<uint64_t>(
        static_cast<uint64_t>(std::min(frameSize_, av_audio_fifo_size(fifo_))), limit_ - sent_));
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
    frame->pts = static_cast<int64_t>(sent_);
    sent_ += static_cast<uint64_t>(n);
    const int given = avcodec_send_frame(audio_, frame);
    av_frame_free(&frame);
    if (given < 0) {
      reason = ffmpegError(given);
      return false;
    }
    if (!receivePackets(audio_, out_, reason))
      return false;
  }
  if (last) {
    avcodec_send_frame(audio_, nullptr);
    return receivePackets(audio_, out_, reason);
  }
  return true;
}

void SoundTrack::pushSilence(uint64_t frames) {
  std::vector<uint8_t> zeros;
  while (frames > 0) {
    const int n = static_cast<int>(std::min<uint64_t>(frames, 4096));
    const int bytes = av_samples_get_buffer_size(nullptr, trackChannels_, n, audio_->sample_fmt, 1);
    zeros.assign(static_cast<size_t>(bytes), 0);
    uint8_t* planes[2] = {zeros.data(), zeros.data() + bytes / 2};
    if (!av_sample_fmt_is_planar(audio_->sample_fmt))
      planes[1] = nullptr;
    av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), n);
    trackFrames_ += static_cast<uint64_t>(n);
    frames -= static_cast<uint64_t>(n);
  }
}

// The frames as they are when the formats agree, converted when they do not.
bool SoundTrack::place(int rate, int channels, uint64_t at, const std::vector<int16_t>& samples,
                       std::string& reason) {
  const uint64_t place =
      rate == trackRate_
          ? at
          : static_cast<uint64_t>(av_rescale(static_cast<int64_t>(at), trackRate_, rate));
  if (place > trackFrames_)
    pushSilence(place - trackFrames_);
  const int frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
  if (frames == 0)
    return true;
  const bool same =
      rate == trackRate_ && channels == trackChannels_ && audio_->sample_fmt == AV_SAMPLE_FMT_S16;
  if (same) {
    const int16_t* data = samples.data();
    av_audio_fifo_write(fifo_, reinterpret_cast<void**>(const_cast<int16_t**>(&data)), frames);
    trackFrames_ += static_cast<uint64_t>(frames);
  } else {
    if (!resampler_ || resamplerRate_ != rate || resamplerChannels_ != channels) {
      swr_free(&resampler_);
      AVChannelLayout in;
      av_channel_layout_default(&in, channels);
      if (swr_alloc_set_opts2(&resampler_, &audio_->ch_layout, audio_->sample_fmt, trackRate_, &in,
                              AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0 ||
          swr_init(resampler_) < 0) {
        reason = "cannot convert the sound to the track's format";
        return false;
      }
      resamplerRate_ = rate;
      resamplerChannels_ = channels;
    }
    const int room = swr_get_out_samples(resampler_, frames);
    uint8_t** out = nullptr;
    av_samples_alloc_array_and_samples(&out, nullptr, trackChannels_, room, audio_->sample_fmt, 0);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(samples.data());
    const int got = swr_convert(resampler_, out, room, &in, frames);
    if (got > 0) {
      av_audio_fifo_write(fifo_, reinterpret_cast<void**>(out), got);
      trackFrames_ += static_cast<uint64_t>(got);
    }
    av_freep(&out[0]);
    av_freep(&out);
  }
  return encode(false, reason);
}

bool SoundTrack::finish(uint64_t length, std::string& reason) {
  if (trackFrames_ < length)
    pushSilence(length - trackFrames_);
  limit_ = length;
  return encode(true, reason);
}
