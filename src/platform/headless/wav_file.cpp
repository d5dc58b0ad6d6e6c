#include "platform/headless/wav_file.h"

#include "platform/viewer/safe_file.h"

namespace {
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
} // namespace

bool writeWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& frames,
              std::string& error) {
  const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 2);
  std::vector<uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  put32(header, 36 + dataBytes);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(header, 16);
  put16(header, 1); // PCM
  put16(header, static_cast<uint32_t>(channels));
  put32(header, static_cast<uint32_t>(rate));
  put32(header, static_cast<uint32_t>(rate * channels * 2));
  put16(header, static_cast<uint32_t>(channels * 2));
  put16(header, 16);
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  put32(header, dataBytes);
  std::vector<uint8_t> bytes(header);
  bytes.reserve(header.size() + frames.size() * 2);
  for (int16_t s : frames) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  return writeWholeFile(path, bytes.data(), bytes.size(), error);
}
