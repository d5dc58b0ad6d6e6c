// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_encoders.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Chooses the muxer, codecs and pixel format for each container, opens its encoders with fixed
// settings, and drains the packets they produce. A caller takes the encoder names from
// videoFormatOf, looks the codecs up, and passes them to the open functions, which hand back a
// context the caller must free. After each frame sent, receivePackets empties the encoder through
// a callback. Failures come back as a null or false with FFmpeg's text in the reason.
constexpr double DEFAULT_AREA = 1440.0 * 1080.0;
constexpr double THREADS_AT_DEFAULT_SIZE = 24;
constexpr unsigned FEWEST_THREADS = 4;
constexpr int OPUS_RATE = 48000;

// Exact matches only: 44100 passes, while 49716 does not and makes soundTrackRate fall back to
// 48000.
bool aacTakesRate(int rate) {
  for (int r : {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000})
    if (r == rate)
      return true;
  return false;
}

} // namespace

VideoFormat videoFormatOf(VideoContainer container) {
  switch (container) {
  case VideoContainer::Mp4:
    return {"mp4", "libx264", "aac", AV_PIX_FMT_YUV420P, "H.264 (libx264) and AAC"};
  case VideoContainer::WebM:
    return {"webm", "libvpx-vp9", "libopus", AV_PIX_FMT_YUV420P, "VP9 (libvpx) and Opus (libopus)"};
  case VideoContainer::Gif:
    return {"gif", "gif", nullptr, AV_PIX_FMT_PAL8, "GIF"};
  // Unknown lands here as well as Matroska; VideoFile::open turns Unknown away before asking.
  default:
    return {"matroska", "ffv1", "flac", AV_PIX_FMT_BGR0, "FFV1 and FLAC"};
  }
}

std::string ffmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

AVCodecContext* openPictureEncoder(const AVCodec* codec, VideoContainer container, int width,
                                   int height, bool native, bool globalHeader,
                                   std::string& reason) {
  const VideoFormat format = videoFormatOf(container);
  AVCodecContext* video = avcodec_alloc_context3(codec);
  video->width = width;
  video->height = height;
  // A GIF is tested apart from native: its frames are native too, but it keeps square pixels and
  // its own time base.
  const bool gif = container == VideoContainer::Gif;
  // A GIF counts in hundredths of a second; the others in scanout frames.
  video->time_base = gif ? AVRational{1, 100} : AVRational{1, VIDEO_FRAME_RATE};
  video->framerate = AVRational{VIDEO_FRAME_RATE, 1};
  video->pix_fmt = format.pixels;
  // The native frames keep the screen's pixels; players show them 4:3, as
  // the monitor did.
  video->sample_aspect_ratio = native && !gif ? AVRational{5, 6} : AVRational{1, 1};
  // hardware_concurrency may return 0 when the count is not known.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Each of the encoder's threads holds frames of its own: beyond the
  // default size fewer of them, so that memory stays near a ceiling.
  const double area = static_cast<double>(width) * height;
  // The thread count falls as the area grows. With 16 cores and an .mp4, 1440x1080 gives 24
  // threads and 2880x2160, four times the area, gives 6.
  const auto threadsFor = [&](unsigned most) {
    const double fit = THREADS_AT_DEFAULT_SIZE * DEFAULT_AREA / area;
    return static_cast<int>(std::clamp(static_cast<unsigned>(fit), FEWEST_THREADS, most));
  };
  AVDictionary* options = nullptr;
  if (format.pixels == AV_PIX_FMT_YUV420P) {
    // This counts frames sent, not time. A still picture is mostly sent once in these containers,
    // so keyframes can lie further apart than two seconds.
    video->gop_size = 2 * VIDEO_FRAME_RATE;
    // These only label the stream; they must agree with the BT.709 limited-range conversion in
    // VideoConverter.
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->color_range = AVCOL_RANGE_MPEG;
  }
  if (container == VideoContainer::Mp4) {
    video->thread_count = threadsFor(cores * 3 / 2); // x264's own choice at the default size
    av_dict_set(&options, "preset", "superfast", 0);
    av_dict_set(&options, "crf", "18", 0);
    av_dict_set(&options, "profile", "high", 0);
    // No reordering: pictures last many frames, and a B-frame's decoding
    // time would then lag its showing time by as much.
    video->max_b_frames = 0;
  } else if (container == VideoContainer::WebM) {
    video->bit_rate = 0; // constant quality
    video->thread_count = threadsFor(std::min(cores, 16u));
    av_dict_set(&options, "crf", "24", 0);
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    av_dict_set(&options, "row-mt", "1", 0);
    av_dict_set(&options, "tile-columns", "2", 0);
  } else if (container == VideoContainer::Matroska) {
    // Each frame is a keyframe that decodes alone, which lets VideoFile repeat a still picture by
    // cloning its last packet.
    video->gop_size = 1;
    video->thread_count = static_cast<int>(std::min(cores, 8u));
    // Slice threads work within one frame and add no delay. Frame threads would hand packets out
    // late, and the packet kept for repeats could then belong to an earlier picture.
    video->thread_type = FF_THREAD_SLICE;
    av_dict_set(&options, "level", "3", 0);
    av_dict_set(&options, "slices", "16", 0);
    av_dict_set(&options, "slicecrc", "1", 0);
  }
  if (globalHeader)
    video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Flags and fields must be set by now, as the encoder reads them while opening. Options it does
  // not recognise stay in the dictionary, which is freed either way.
  const int opened = avcodec_open2(video, codec, &options);
  av_dict_free(&options);
  if (opened < 0) {
    reason = std::string("cannot start the ") + codec->name + " encoder: " + ffmpegError(opened);
    avcodec_free_context(&video);
    return nullptr;
  }
  return video;
}

// A device at 49716 Hz gets a 48000 Hz track in .webm and .mp4, but keeps 49716 in Matroska.
int soundTrackRate(VideoContainer container, int deviceRate) {
  if (container == VideoContainer::WebM)
    return OPUS_RATE;
  if (container == VideoContainer::Mp4 && !aacTakesRate(deviceRate))
    return 48000;
  return deviceRate;
}

AVCodecContext* openSoundEncoder(const AVCodec* codec, VideoContainer container, int rate,
                                 int channels, bool globalHeader, std::string& reason) {
  AVCodecContext* audio = avcodec_alloc_context3(codec);
  audio->sample_rate = rate;
  av_channel_layout_default(&audio->ch_layout, channels);
  // FFmpeg's AAC encoder takes planar floats; the Opus and FLAC ones take interleaved 16-bit
  // samples.
  audio->sample_fmt = container == VideoContainer::Mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
  // Timestamps on the sound track therefore count samples per channel.
  audio->time_base = AVRational{1, rate};
  // FLAC is lossless and has no rate to aim for.
  if (container != VideoContainer::Matroska)
    audio->bit_rate = channels == 2 ? 192000 : 128000;
  if (globalHeader)
    audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(audio, codec, nullptr);
  if (opened < 0) {
    reason = std::string("cannot start the ") + codec->name + " encoder: " + ffmpegError(opened);
    avcodec_free_context(&audio);
    return nullptr;
  }
  return audio;
}

bool receivePackets(AVCodecContext* codec, const PacketTaker& take, std::string& reason) {
  AVPacket* packet = av_packet_alloc();
  for (;;) {
    const int got = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder wants another frame first; EOF means it is fully drained after a
    // null frame. Both are a normal end.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
      break;
    if (got < 0) {
      av_packet_free(&packet);
      reason = ffmpegError(got);
      return false;
    }
    const bool ok = take(packet, reason);
    // Released whether or not take succeeded, so a taker that needs the data later must hold its
    // own reference.
    av_packet_unref(packet);
    if (!ok) {
      av_packet_free(&packet);
      return false;
    }
  }
  av_packet_free(&packet);
  return true;
}

bool compactPacket(AVPacket* packet) {
  AVPacket* small = av_packet_alloc();
  if (!small || av_new_packet(small, packet->size) < 0) {
    // On failure the caller's packet is left as it was.
    av_packet_free(&small);
    return false;
  }
  std::memcpy(small->data, packet->data, static_cast<size_t>(packet->size));
  // Carries over the timestamps, flags and side data, which the byte copy does not include.
  av_packet_copy_props(small, packet);
  // The old buffer must go first, since av_packet_move_ref overwrites the destination without
  // releasing it. After the move, small is blank and only its shell is freed.
  av_packet_unref(packet);
  av_packet_move_ref(packet, small);
  av_packet_free(&small);
  return true;
}
