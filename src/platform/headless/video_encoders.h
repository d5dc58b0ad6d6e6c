// SPDX-License-Identifier: GPL-2.0-or-later
// What each container is made of, and its encoders opened with the settings
// that container is written with. Inside the FFmpeg writer only.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <functional>
#include <string>

#include "platform/headless/video_kind.h"

constexpr int VIDEO_FRAME_RATE = 70; // VGA scanout frames per second

struct VideoFormat {
  const char* muxer;
  const char* videoEncoder;
  const char* audioEncoder; // null: no sound track
  AVPixelFormat pixels;
  const char* what; // the encoders, for the message when they are missing
};
VideoFormat videoFormatOf(VideoContainer container);

std::string ffmpegError(int code);

// The picture encoder of a container for frames of a size, opened; null with
// "cannot start …" when it will not start. native: the screen's own pixels,
// shown 4:3.
AVCodecContext* openPictureEncoder(const AVCodec* codec, VideoContainer container, int width,
                                   int height, bool native, bool globalHeader, std::string& reason);

// The rate a container's sound track is written at for a device's rate.
int soundTrackRate(VideoContainer container, int deviceRate);

// The sound encoder of a container at the track's rate, opened; null with
// "cannot start …".
AVCodecContext* openSoundEncoder(const AVCodec* codec, VideoContainer container, int rate,
                                 int channels, bool globalHeader, std::string& reason);

// Every packet the encoder has ready, each handed to `take` (which may keep
// a reference of its own) and then let go. False with the reason when the
// encoder or `take` fails.
using PacketTaker = std::function<bool(AVPacket* packet, std::string& reason)>;
bool receivePackets(AVCodecContext* codec, const PacketTaker& take, std::string& reason);

// The packet's bytes moved into a buffer of their own size.
bool compactPacket(AVPacket* packet);
