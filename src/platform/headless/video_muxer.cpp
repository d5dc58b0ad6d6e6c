// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_muxer.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/headless/video_encoders.h"

// FFmpeg's GIF muxer writes the file's header with the first frame and has
// no comments: its bytes pass through here, and a comment extension goes in
// right after the header (the screen descriptor and its colour table),
// where GIF89a allows one.
struct GifCommentOutput {
  AVIOContext* file = nullptr;
  AVIOContext* muxed = nullptr; // what the muxer writes to
  std::vector<uint8_t> comment; // the whole extension block
  std::vector<uint8_t> head;    // the header as far as it came, until the comment is in
  bool placed = false;

  static int take(void* opaque, uint8_t* bytes, int count) {
    auto* out = static_cast<GifCommentOutput*>(opaque);
    if (out->placed) {
      avio_write(out->file, bytes, count);
    } else {
      out->head.insert(out->head.end(), bytes, bytes + count);
      const size_t header = out->headerLength();
      if (header > 0 && out->head.size() >= header) {
        avio_write(out->file, out->head.data(), static_cast<int>(header));
        avio_write(out->file, out->comment.data(), static_cast<int>(out->comment.size()));
        avio_write(out->file, out->head.data() + header,
                   static_cast<int>(out->head.size() - header));
        out->head.clear();
        out->placed = true;
      }
    }
    return out->file->error < 0 ? out->file->error : count;
  }

  // "GIF89a", the screen descriptor, then the colour table when it has one;
  // 0 while that is not known yet.
  size_t headerLength() const {
    if (head.size() < 13)
      return 0;
    return 13 + (head[10] & 0x80 ? size_t{3} << ((head[10] & 7) + 1) : 0);
  }
};

namespace {

// A comment extension: sub-blocks of at most 255 bytes, then an empty one.
std::vector<uint8_t> gifCommentBlock(const std::string& text) {
  std::vector<uint8_t> block = {0x21, 0xFE};
  for (size_t at = 0; at < text.size(); at += 255) {
    const size_t n = std::min<size_t>(255, text.size() - at);
    block.push_back(static_cast<uint8_t>(n));
    block.insert(block.end(), text.begin() + static_cast<long>(at),
                 text.begin() + static_cast<long>(at + n));
  }
  block.push_back(0);
  return block;
}

} // namespace

VideoMuxer::~VideoMuxer() {
  for (AVPacket*& p : pending_)
    av_packet_free(&p);
  av_packet_free(&heldPacket_);
  std::string ignored;
  closeOutput(ignored);
  avformat_free_context(format_);
}

bool VideoMuxer::create(const char* muxer) {
  if (avformat_alloc_output_context2(&format_, nullptr, muxer, nullptr) < 0 || !format_)
    return false;
  // A file to share: its index up front, so that it plays as it downloads.
  faststart_ = std::strcmp(muxer, "mp4") == 0;
  matroska_ = std::strcmp(muxer, "matroska") == 0 || std::strcmp(muxer, "webm") == 0;
  gif_ = std::strcmp(muxer, "gif") == 0;
  // Matroska's segment and track identifiers are random unless asked not to
  // be (an MP4 has none).
  if (matroska_)
    format_->flags |= AVFMT_FLAG_BITEXACT;
  return true;
}

bool VideoMuxer::globalHeader() const {
  return format_->oformat->flags & AVFMT_GLOBALHEADER;
}

void VideoMuxer::setMetadata(const char* key, const std::string& value) {
  if (gif_) {
    if (std::strcmp(key, "comment") == 0)
      gifComment_ = value;
    return;
  }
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
  // Matroska stores Opus's pre-skip as the track's CodecDelay, subtracted
  // from every block's time: the blocks go that much later, so that the
  // first sample heard is at 0 beside the first picture (the muxer would
  // otherwise move every stream later by it).
  if (matroska_ && codec->codec_id == AV_CODEC_ID_OPUS)
    soundDelay_ = codec->initial_padding;
}

bool VideoMuxer::openOutput(const std::string& url, std::string& reason) {
  av_freep(&format_->url);
  format_->url = av_strdup(url.c_str()); // the MP4's faststart opens it again
  AVIOContext* file = nullptr;
  const int opened = avio_open(&file, url.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) {
    reason = ffmpegError(opened);
    return false;
  }
  if (!gif_ || gifComment_.empty()) {
    format_->pb = file;
    return true;
  }
  constexpr int BUFFER_BYTES = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(BUFFER_BYTES));
  gifOutput_ = new GifCommentOutput;
  gifOutput_->file = file;
  gifOutput_->comment = gifCommentBlock(gifComment_);
  gifOutput_->muxed = buffer ? avio_alloc_context(buffer, BUFFER_BYTES, 1, gifOutput_, nullptr,
                                                  GifCommentOutput::take, nullptr)
                             : nullptr;
  if (!gifOutput_->muxed) {
    av_free(buffer);
    reason = ffmpegError(AVERROR(ENOMEM));
    return false;
  }
  format_->pb = gifOutput_->muxed;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  return true;
}

bool VideoMuxer::closeOutput(std::string& reason) {
  if (!format_)
    return true;
  int closed = 0;
  if (gifOutput_) {
    AVIOContext*& muxed = gifOutput_->muxed;
    if (muxed) {
      avio_flush(muxed);
      closed = muxed->error;
      av_freep(&muxed->buffer);
      avio_context_free(&muxed);
    }
    format_->pb = nullptr;
    // A file that ended within its header keeps what it had.
    if (!gifOutput_->head.empty())
      avio_write(gifOutput_->file, gifOutput_->head.data(),
                 static_cast<int>(gifOutput_->head.size()));
    const int fileClosed = avio_closep(&gifOutput_->file);
    if (closed >= 0)
      closed = fileClosed;
    delete gifOutput_;
    gifOutput_ = nullptr;
  } else if (format_->pb) {
    closed = avio_closep(&format_->pb);
  }
  if (closed < 0) {
    reason = ffmpegError(closed);
    return false;
  }
  return true;
}

bool VideoMuxer::start(std::string& reason) {
  AVDictionary* options = nullptr;
  if (faststart_) {
    av_dict_set(&options, "movflags", "+faststart", 0);
    // The edit lists count in the movie's time scale: one that both the
    // frames and the samples fall on ends each track to the sample.
    const int64_t rate = soundStream_ ? soundTimeBase_.den : 1;
    av_dict_set_int(&options, "movie_timescale", std::lcm<int64_t>(VIDEO_FRAME_RATE, rate), 0);
  }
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
  if (packet->pts != AV_NOPTS_VALUE)
    packet->pts += soundDelay_;
  if (packet->dts != AV_NOPTS_VALUE)
    packet->dts += soundDelay_;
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
  return closeOutput(reason);
}

void VideoMuxer::abandon() {
  std::string ignored;
  closeOutput(ignored);
}
