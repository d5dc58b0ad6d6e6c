// SPDX-License-Identifier: GPL-2.0-or-later
// The container being written: its streams, the header once the sound
// track's format is known (video packets wait for it), the last video
// packet held back for its duration, the chapters and the trailer. Inside
// the FFmpeg writer only; every call after a failure is the caller's to
// avoid.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>
#include <vector>

struct GifCommentOutput;

// A named part of the run from its first frame (in scanout frames).
struct VideoChapter {
  uint64_t frame;
  std::string name;
};

class VideoMuxer {
public:
  VideoMuxer() = default;
  ~VideoMuxer();
  VideoMuxer(const VideoMuxer&) = delete;
  VideoMuxer& operator=(const VideoMuxer&) = delete;

  // False when this FFmpeg has no such muxer. The same run gives the same
  // bytes: no random identifiers.
  bool create(const char* muxer);
  AVFormatContext* format() { return format_; }
  // Whether the encoders are to put their headers in the container's.
  bool globalHeader() const;
  // A GIF has a comment only (an extension block after its header).
  void setMetadata(const char* key, const std::string& value);

  void addVideoStream(const AVCodecContext* codec);
  void addSoundStream(const AVCodecContext* codec);

  // The bytes go to this URL (a file's name or "pipe:FD").
  bool openOutput(const std::string& url, std::string& reason);
  // The header, then the video packets that waited for it.
  bool start(std::string& reason);
  bool started() const { return headerWritten_; }

  // A video packet, in the picture encoder's time base.
  bool writeVideo(AVPacket* packet, std::string& reason);
  // Each packet waits for the next, so that the last one can be given the
  // duration that takes the track to the end (its decoding time lags its
  // showing time when frames are reordered, and pictures last many frames).
  bool holdBack(AVPacket* packet, std::string& reason);
  bool writeHeldVideo(uint64_t endFrame, std::string& reason);
  // A sound packet, in the sound encoder's time base.
  bool writeSound(AVPacket* packet, std::string& reason);

  // The parts named while the run went on, each to the next one's start
  // (the last to the end of the file's `frames`, the held ending included).
  void addChapters(const std::vector<VideoChapter>& chapters, uint64_t frames);
  // The trailer, and the output closed.
  bool finish(std::string& reason);
  // The output closed as it stands.
  void abandon();

private:
  bool write(AVPacket* packet, AVRational from, const AVStream* stream, std::string& reason);
  bool closeOutput(std::string& reason);

  AVFormatContext* format_ = nullptr;
  bool gif_ = false;
  std::string gifComment_;
  GifCommentOutput* gifOutput_ = nullptr; // under format_->pb
  AVStream* videoStream_ = nullptr;
  AVStream* soundStream_ = nullptr;
  AVRational videoTimeBase_{1, 1};
  AVRational soundTimeBase_{1, 1};
  bool faststart_ = false;
  bool matroska_ = false;
  int64_t soundDelay_ = 0; // in the sound encoder's time base
  bool headerWritten_ = false;
  std::vector<AVPacket*> pending_;
  AVPacket* heldPacket_ = nullptr;
};
