// SPDX-License-Identifier: GPL-2.0-or-later
// The sound the machine played, as a WAV file written while it plays: 16-bit
// PCM, interleaved frames, nothing kept in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/safe_file.h"

class WavStream {
public:
  // Creates the temporary file beside the target (see SafeFile). False with
  // "PATH: reason".
  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return file_.isOpen(); }
  const std::string& path() const { return path_; }

  // The format is fixed once, by the first sound (its header goes out then).
  bool hasFormat() const { return rate_ > 0; }
  int rate() const { return rate_; }
  int channels() const { return channels_; }
  bool setFormat(int rate, int channels, std::string& error);

  // Frames written so far.
  uint64_t frames() const { return frames_; }
  bool write(const int16_t* samples, size_t frames, std::string& error);
  bool writeSilence(uint64_t frames, std::string& error);

  // The sizes go into the header and the file replaces the target. A stream
  // that cannot seek (a FIFO) keeps the header's "unknown length" sizes.
  bool finish(std::string& error);
  void cancel() { file_.cancel(); }

private:
  bool put(const uint8_t* bytes, size_t count, std::string& error);

  SafeFile file_;
  std::string path_;
  int rate_ = 0;
  int channels_ = 0;
  uint64_t frames_ = 0;
  std::vector<uint8_t> buffer_;
};
