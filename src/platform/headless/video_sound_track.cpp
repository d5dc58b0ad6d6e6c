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

namespace {

// Silence goes to the FIFO this many frames at a time, each piece encoded
// before the next: a long hold or a long wait costs no memory.
constexpr uint64_t SILENCE_PIECE = 4096;

std::string outOfMemory() {
  return ffmpegError(AVERROR(ENOMEM));
}

} // namespace

// The FFmpeg calls that take a pointer's address accept a null pointer there, so a track that was
// never opened can be destroyed too.
SoundTrack::~SoundTrack() {
  av_packet_free(&held_);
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
  // Delays the packets by one, so that writeLast() can still correct the final one. Of packets 1,
  // 2 and 3, the first goes to out_ when 2 arrives, the second when 3 arrives, and the third stays
  // in held_.
  holdBack_ = [this](AVPacket* packet, std::string& why) {
    AVPacket* earlier = held_;
    // The clone holds its own reference to the data, so it outlasts the caller's packet.
    held_ = av_packet_clone(packet);
    if (!held_) {
      av_packet_free(&earlier);
      why = outOfMemory();
      return false;
    }
    const bool ok = !earlier || out_(earlier, why);
    av_packet_free(&earlier);
    return ok;
  };
  fifo_ = av_audio_fifo_alloc(audio_->sample_fmt, channels, 4096);
  // A frame_size of 0 means the encoder takes frames of any length, so a fixed length is used
  // instead.
  frameSize_ = audio_->frame_size > 0 ? audio_->frame_size : 4096;
  return true;
}

bool SoundTrack::toFifo(void* const* planes, int frames, std::string& reason) {
  if (av_audio_fifo_write(fifo_, const_cast<void**>(planes), frames) < frames) {
    reason = outOfMemory();
    return false;
  }
  // Counted only after a full write: trackFrames_ is where the next piece would land, ahead of
  // sent_ by what still waits in the FIFO.
  trackFrames_ += static_cast<uint64_t>(frames);
  return true;
}

// Track frames go to the FIFO; whole encoder frames leave it, and nothing
// past the limit.
bool SoundTrack::encode(bool last, std::string& reason) {
  // A short frame is sent only at the end of the track; until then a remainder smaller than
  // frameSize_ waits for more sound.
  while (av_audio_fifo_size(fifo_) >= frameSize_ || (last && av_audio_fifo_size(fifo_) > 0)) {
    // limit_ stays at its maximum until finish() sets it. With a limit of 10000, 9216 frames sent
    // and a frame size of 1024, room is 784, so the last frame is cut to 784.
    const uint64_t room = limit_ > sent_ ? limit_ - sent_ : 0;
    const int n = static_cast<int>(std::min<uint64_t>(
        static_cast<uint64_t>(std::min(frameSize_, av_audio_fifo_size(fifo_))), room));
    if (n <= 0) {
      // The track is already full, so whatever is left in the FIFO lies past its end and is
      // dropped.
      av_audio_fifo_reset(fifo_);
      break;
    }
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
      reason = outOfMemory();
      return false;
    }
    frame->nb_samples = n;
    frame->format = audio_->sample_fmt;
    frame->sample_rate = trackRate_;
    // av_frame_get_buffer sizes the planes from the sample count, format and layout, so all three
    // must be set before it.
    if (av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout) < 0 ||
        av_frame_get_buffer(frame, 0) < 0 ||
        av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), n) < n) {
      av_frame_free(&frame);
      reason = outOfMemory();
      return false;
    }
    frame->pts = static_cast<int64_t>(sent_);
    sent_ += static_cast<uint64_t>(n);
    const int given = avcodec_send_frame(audio_, frame);
    av_frame_free(&frame);
    if (given < 0) {
      reason = ffmpegError(given);
      return false;
    }
    // Packets are taken after each frame, since an encoder whose output is full refuses more
    // input.
    if (!receivePackets(audio_, holdBack_, reason))
      return false;
  }
  if (last) {
    // A null frame tells the encoder to give up what it still buffers; AVERROR_EOF only means that
    // it was already told.
    const int flushed = avcodec_send_frame(audio_, nullptr);
    if (flushed < 0 && flushed != AVERROR_EOF) {
      reason = ffmpegError(flushed);
      return false;
    }
    if (!receivePackets(audio_, holdBack_, reason))
      return false;
    return writeLast(reason);
  }
  return true;
}

// The last packet ends where the track does: the encoder pads its last frame
// and does not always count what it padded.
bool SoundTrack::writeLast(std::string& reason) {
  if (!held_)
    return true;
  // With a limit of 10000 and a last packet starting at 9216, the duration becomes 784. Without a
  // timestamp the encoder's own duration stands.
  if (held_->pts != AV_NOPTS_VALUE && static_cast<int64_t>(limit_) > held_->pts)
    held_->duration = static_cast<int64_t>(limit_) - held_->pts;
  const bool ok = out_(held_, reason);
  av_packet_free(&held_);
  return ok;
}

bool SoundTrack::silence(uint64_t frames, std::string& reason) {
  // Built once, on first use, and large enough for one full piece in the encoder's sample format.
  if (zeros_.empty()) {
    const int bytes = av_samples_get_buffer_size(
        nullptr, trackChannels_, static_cast<int>(SILENCE_PIECE), audio_->sample_fmt, 1);
    zeros_.assign(static_cast<size_t>(std::max(bytes, 0)), 0);
  }
  // Every plane reads the same zeros.
  void* planes[2] = {zeros_.data(), zeros_.data()};
  while (frames > 0) {
    const int n = static_cast<int>(std::min(frames, SILENCE_PIECE));
    if (!toFifo(planes, n, reason) || !encode(false, reason))
      return false;
    frames -= static_cast<uint64_t>(n);
  }
  return true;
}

// The frames as they are when the formats agree, converted when they do not.
bool SoundTrack::place(int rate, int channels, uint64_t at, const std::vector<int16_t>& samples,
                       std::string& reason) {
  // Turns a position at the device's rate into one on the track: frame 22050 at 22050 Hz is frame
  // 44100 of a 44100 Hz track.
  const uint64_t place =
      rate == trackRate_
          ? at
          : static_cast<uint64_t>(av_rescale(static_cast<int64_t>(at), trackRate_, rate));
  if (place > trackFrames_ && !silence(place - trackFrames_, reason))
    return false;
  const int frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
  // A piece without samples still brings the silence up to its place. The division above needs
  // channels to be nonzero.
  if (frames == 0)
    return true;
  const bool same =
      rate == trackRate_ && channels == trackChannels_ && audio_->sample_fmt == AV_SAMPLE_FMT_S16;
  if (same) {
    void* planes[1] = {const_cast<int16_t*>(samples.data())};
    if (!toFifo(planes, frames, reason))
      return false;
  } else {
    // Kept from piece to piece while the input format stays the same, because the resampler
    // carries samples over from one call to the next.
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
    // An upper bound that includes samples the resampler still holds, so the output buffer has
    // room for all of them.
    const int room = swr_get_out_samples(resampler_, frames);
    uint8_t** out = nullptr;
    if (room < 0 || av_samples_alloc_array_and_samples(&out, nullptr, trackChannels_, room,
                                                       audio_->sample_fmt, 0) < 0) {
      reason = outOfMemory();
      return false;
    }
    const uint8_t* in = reinterpret_cast<const uint8_t*>(samples.data());
    const int got = swr_convert(resampler_, out, room, &in, frames);
    // Getting no frames is not a failure: the resampler may hold the input back until later.
    const bool kept = got >= 0 && (got == 0 || toFifo(reinterpret_cast<void**>(out), got, reason));
    if (got < 0)
      reason = ffmpegError(got);
    // The samples of all planes are one block starting at out[0]; the array of plane pointers is
    // freed separately, after it.
    av_freep(&out[0]);
    av_freep(&out);
    if (!kept)
      return false;
  }
  return encode(false, reason);
}

bool SoundTrack::fillTo(uint64_t frame, std::string& reason) {
  return frame <= trackFrames_ || silence(frame - trackFrames_, reason);
}

bool SoundTrack::finish(uint64_t length, std::string& reason) {
  // Set before the silence and the flush, so that encode() stops at the limit. A track at 9000
  // with length 10000 gets 1000 frames of silence; one already longer gets none, and frames past
  // the limit still in the FIFO are not sent.
  limit_ = length;
  if (trackFrames_ < length && !silence(length - trackFrames_, reason))
    return false;
  return encode(true, reason);
}
