// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/wav_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t HEADER_BYTES = 44;
constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFF;

void put16(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* out, uint32_t v) {
  // Low half first, so the bytes come out little-endian on any host.
  put16(out, v & 0xFFFF);
  put16(out + 2, v >> 16);
}

// RIFF sizes are 32 bits: a longer file keeps the largest (players then read
// to its end).
uint32_t riffSize(uint64_t bytes) {
  return bytes > UNKNOWN_SIZE ? UNKNOWN_SIZE : static_cast<uint32_t>(bytes);
}

void header(uint8_t* h, int rate, int channels, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // This size covers the 36 header bytes after the field plus the data: 1000 data bytes give 1036.
  // The sum is taken in 64 bits so that it cannot wrap before riffSize caps it.
  put32(h + 4, dataBytes == UNKNOWN_SIZE ? UNKNOWN_SIZE : riffSize(uint64_t{36} + dataBytes));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1); // PCM
  put16(h + 22, static_cast<uint32_t>(channels));
  put32(h + 24, static_cast<uint32_t>(rate));
  put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
  put16(h + 32, static_cast<uint32_t>(channels * 2));
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}

} // namespace

bool WavStream::open(const std::string& path, std::string& error) {
  path_ = path;
  // A zero rate makes hasFormat() false again. setFormat must come before any sound, since with
  // zero channels write would count frames but output no bytes.
  rate_ = channels_ = 0;
  frames_ = 0;
  return file_.open(path, error);
}

bool WavStream::put(const uint8_t* bytes, size_t count, std::string& error) {
  return file_.write(bytes, count, error);
}

bool WavStream::setFormat(int rate, int channels, std::string& error) {
  rate_ = rate;
  channels_ = channels;
  uint8_t h[HEADER_BYTES];
  // The length is not known yet; finish overwrites these same 44 bytes in place when the stream is
  // not direct.
  header(h, rate, channels, UNKNOWN_SIZE);
  return put(h, sizeof h, error);
}

bool WavStream::write(const int16_t* samples, size_t frames, std::string& error) {
  const size_t count = frames * static_cast<size_t>(channels_);
  buffer_.resize(count * 2);
  for (size_t i = 0; i < count; ++i) {
    // Bytes are split by hand, low one first: -2 becomes 0xFFFE and is stored as FE FF.
    const auto s = static_cast<uint16_t>(samples[i]);
    buffer_[i * 2] = static_cast<uint8_t>(s & 0xFF);
    buffer_[i * 2 + 1] = static_cast<uint8_t>(s >> 8);
  }
  frames_ += frames;
  return put(buffer_.data(), buffer_.size(), error);
}

bool WavStream::writeSilence(uint64_t frames, std::string& error) {
  // Bounds the zero buffer however long the gap is: 10000 frames go out as 4096, 4096 and 1808.
  constexpr uint64_t CHUNK = 4096;
  const std::vector<uint8_t> zeros(CHUNK * static_cast<size_t>(channels_) * 2, 0);
  while (frames > 0) {
    const uint64_t n = frames < CHUNK ? frames : CHUNK;
    if (!put(zeros.data(), static_cast<size_t>(n) * static_cast<size_t>(channels_) * 2, error))
      return false;
    frames_ += n;
    frames -= n;
  }
  return true;
}

bool WavStream::finish(std::string& error) {
  if (!file_.direct()) {
    uint8_t h[HEADER_BYTES];
    header(h, rate_, channels_, riffSize(frames_ * static_cast<uint64_t>(channels_) * 2));
    std::FILE* f = file_.stream();
    // Cleared so that a failure that sets no errno is reported as EIO, not as some earlier error.
    errno = 0;
    if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0 ||
        std::fwrite(h, 1, sizeof h, f) != sizeof h) {
      error = path_ + ": " + std::strerror(errno ? errno : EIO);
      // After a failed header rewrite the file is given up here, and commit is not reached.
      file_.cancel();
      return false;
    }
  }
  return file_.commit(error);
}
