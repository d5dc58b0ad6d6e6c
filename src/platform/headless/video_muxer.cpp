// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_muxer.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>

#include "platform/headless/video_encoders.h"

VideoMuxer::~VideoMuxer() {
  for (AVPacket*& p : pending_)
    av_packet_free(&p);
  av_packet_free(&heldPacket_);
  if (format_) {
    if (format_->pb)
      avio_closep(&format_->pb);
    avformat_free_context(format_);
  }
}

bool VideoMuxer::create(const char* muxer) {
  if (avformat_alloc_output_context2(&format_, nullptr, muxer, nullptr) < 0 || !format_)
    return false;
  // A file to share: its index up front, so that it plays as it downloads.
  faststart_ = std::strcmp(muxer, "mp4") == 0;
  return true;
}

bool VideoMuxer::globalHeader() const {
  return format_->oformat->flags & AVFMT_GLOBALHEADER;
}

void VideoMuxer::setMetadata(const char* key, const std::string& value) {
  av_dict_set(&format_->metadata, key, value.c_str(), 0);
}

void VideoMuxer::addVideoStream(const AVCodecContext* codec) {
  videoStream_ = avformat_new_stream(format_, nullptr);
  avcodec_parameters_from_context(videoStream_->codecpar, codec);
  videoStream_->time_base = codec->time_base;
  videoStream_->avg_frame_rate = codec->framerate;
  videoStream_->sample_aspect_ratio = codec->sample_aspect_ratio;
  videoTimeBase_ = codec->time_base;
}

void VideoMuxer::addSoundStream(const AVCodecContext* codec) {
  soundStream_ = avformat_new_stream(format_, nullptr);
  avcodec_parameters_from_context(soundStream_->codecpar, codec);
  soundStream_->time_base = codec->time_base;
  soundTimeBase_ = codec->time_base;
}

bool VideoMuxer::openOutput(const std::string& url, std::string& reason) {
  av_freep(&format_->url);
  format_->url = av_strdup(url.c_str()); // the MP4's faststart opens it again
  const int opened = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) {
    reason = ffmpegError(opened);
    return false;
  }
  return true;
}

bool VideoMuxer::start(std::string& reason) {
  AVDictionary* options = nullptr;
  if (faststart_)
    av_dict_set(&options, "movflags", "+faststart", 0);
  const int written = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (written < 0) {
    reason = ffmpegError(written);
    return false;
  }
  headerWritten_ = true;
  for (AVPacket*& p : pending_) {
    if (!write(p, videoTimeBase_, videoStream_, reason))
      return false;
    av_packet_free(&p);
  }
  pending_.clear();
  return true;
}

bool VideoMuxer::writeVideo(AVPacket* packet, std::string& reason) {
  if (!headerWritten_) {
    pending_.push_back(av_packet_clone(packet));
    return true;
  }
  return write(packet, videoTimeBase_, videoStream_, reason);
}

bool VideoMuxer::holdBack(AVPacket* packet, std::string& reason) {
  AVPacket* earlier = heldPacket_;
  heldPacket_ = av_packet_clone(packet);
  if (!earlier)
    return true;
  const bool ok = writeVideo(earlier, reason);
  av_packet_free(&earlier);
  return ok;
}

bool VideoMuxer::writeHeldVideo(uint64_t endFrame, std::string& reason) {
  if (!heldPacket_)
    return true;
  heldPacket_->duration = static_cast<int64_t>(endFrame) - heldPacket_->dts;
  const bool ok = writeVideo(heldPacket_, reason);
  av_packet_free(&heldPacket_);
  return ok;
}

bool VideoMuxer::writeSound(AVPacket* packet, std::string& reason) {
  return write(packet, soundTimeBase_, soundStream_, reason);
}

bool VideoMuxer::write(AVPacket* packet, AVRational from, const AVStream* stream,
                       std::string& reason) {
  av_packet_rescale_ts(packet, from, stream->time_base);
  packet->stream_index = stream->index;
  const int written = av_interleaved_write_frame(format_, packet);
  if (written < 0) {
    reason = ffmpegError(written);
    return false;
  }
  return true;
}

void VideoMuxer::addChapters(const std::vector<VideoChapter>& chapters, uint64_t frames) {
  for (size_t i = 0; i < chapters.size(); ++i) {
    if (chapters[i].frame >= frames)
      break;
    auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!chapter)
      return;
    chapter->id = static_cast<int64_t>(i + 1);
    chapter->time_base = AVRational{1, VIDEO_FRAME_RATE};
    chapter->start = static_cast<int64_t>(chapters[i].frame);
    chapter->end = static_cast<int64_t>(
        i + 1 < chapters.size() ? std::min(chapters[i + 1].frame, frames) : frames);
    av_dict_set(&chapter->metadata, "title", chapters[i].name.c_str(), 0);
    int count = static_cast<int>(format_->nb_chapters);
    av_dynarray_add(&format_->chapters, &count, chapter);
    format_->nb_chapters = static_cast<unsigned>(count);
  }
}

bool VideoMuxer::finish(std::string& reason) {
  const int ended = av_write_trailer(format_);
  if (ended < 0) {
    reason = ffmpegError(ended);
    return false;
  }
  const int closed = avio_closep(&format_->pb);
  if (closed < 0) {
    reason = ffmpegError(closed);
    return false;
  }
  return true;
}

void VideoMuxer::abandon() {
  if (format_ && format_->pb)
    avio_closep(&format_->pb);
}
