// SPDX-License-Identifier: GPL-2.0-or-later
// A video's sound track: what the device played, each piece at its place on
// the track with silence up to it, converted to the track's format when the
// device's differs, and handed out as the sound encoder's packets. Inside
// the FFmpeg writer only.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/video_encoders.h"

struct AVAudioFifo;
struct SwrContext;

class SoundTrack {
public:
  SoundTrack() = default;
  ~SoundTrack();
  SoundTrack(const SoundTrack&) = delete;
  SoundTrack& operator=(const SoundTrack&) = delete;

  // The track for a device's format; `out` takes each packet the encoder
  // makes. False with the reason when the encoder will not start.
  bool open(const AVCodec* codec, VideoContainer container, int deviceRate, int channels,
            bool globalHeader, PacketTaker out, std::string& reason);
  const AVCodecContext* encoder() const { return audio_; }
  int rate() const { return trackRate_; }

  // Frames of interleaved int16 at `rate`, the first at frame `at` of that
  // rate from the track's start.
  bool place(int rate, int channels, uint64_t at, const std::vector<int16_t>& samples,
             std::string& reason);
  // Silence up to frame `frame` of the track, if it ends before it.
  bool fillTo(uint64_t frame, std::string& reason);
  // Silence up to `length` frames of the track and nothing after them; the
  // encoder's last packets. Silence of any length is encoded piece by
  // piece as it is placed.
  bool finish(uint64_t length, std::string& reason);

private:
  bool toFifo(void* const* planes, int frames, std::string& reason);
  bool silence(uint64_t frames, std::string& reason);
  bool encode(bool last, std::string& reason);
  bool writeLast(std::string& reason);

  AVCodecContext* audio_ = nullptr;
  PacketTaker out_;
  PacketTaker holdBack_; // each packet waits for the next
  AVPacket* held_ = nullptr;
  int trackRate_ = 0;
  int trackChannels_ = 0;
  uint64_t trackFrames_ = 0; // frames of the track put in the FIFO
  uint64_t sent_ = 0;        // frames of the track given to the encoder
  uint64_t limit_ = UINT64_MAX;
  int frameSize_ = 0;
  AVAudioFifo* fifo_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerRate_ = 0;
  int resamplerChannels_ = 0;
  std::vector<uint8_t> zeros_; // one piece of silence, every plane
};
