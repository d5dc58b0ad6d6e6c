/*
 * Writes pictures as PNG through libpng and 16-bit samples as WAV with a header built by hand. The
 * two PNG entry points only choose the colour type, row length and palette, then share one row
 * writer; the WAV writer builds its header in memory and streams the samples after it. Every
 * writer returns false with the path and a reason in error, and closes the file it opened on
 * success and failure alike. A write that fails midway can leave a partial file behind.
 */
#include "platform/headless/image_files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// One PNG of 8-bit samples: RGB rows, or palette indices with their palette.
bool writePngRows(const std::string& path, int width, int height, int colourType,
                  const png_color* palette, int colours, const uint8_t* rows, size_t rowBytes,
                  std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // With no error handlers given, libpng reports a failure by jumping back to this setjmp, so a
  // failing call below ends in this branch. The order of the tests matters, since png_jmpbuf needs
  // a valid png. Do not create objects with destructors between here and png_write_end: the jump
  // would skip them.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    // Saved first, because the clean-up calls may change errno.
    const int reason = errno;
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error =
        path + ": cannot write the PNG" + (reason ? std::string(": ") + std::strerror(reason) : "");
    return false;
  }
  // Cleared so that a nonzero errno in the branch above comes from the writing; zero means libpng
  // itself objected, and the message then carries no system reason.
  errno = 0;
  png_init_io(png, file);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette has to be set before png_write_info, which writes the chunks that precede the
  // pixels.
  if (palette)
    png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose flushes the last buffered bytes, so a full disk may show only here.
  if (std::fclose(file) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

} // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error) {
  return writePngRows(path, width, height, PNG_COLOR_TYPE_RGB, nullptr, 0, rgb,
                      static_cast<size_t>(width) * 3, error);
}

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const uint8_t* palette, int colours, std::string& error) {
  png_color entries[256];
  // Indices are 8-bit, so entries past 256 could not be reached; the clamp also keeps the loop
  // inside the array.
  colours = colours < 256 ? colours : 256;
  for (int i = 0; i < colours; ++i)
    entries[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
  return writePngRows(path, width, height, PNG_COLOR_TYPE_PALETTE, entries, colours, indices,
                      static_cast<size_t>(width), error);
}

namespace {
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 0x00000824 becomes the bytes 24 08 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
} // namespace

bool writeWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& frames,
              std::string& error) {
  // Each element is one sample of one channel, so 48000 stereo frames are 96000 elements and
  // 192000 bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 2);
  std::vector<uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  // The size counts what follows this field: the 44-byte header less its first 8 bytes, plus the
  // samples.
  put32(header, 36 + dataBytes);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(header, 16);
  put16(header, 1); // PCM
  put16(header, static_cast<uint32_t>(channels));
  put32(header, static_cast<uint32_t>(rate));
  // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
  put32(header, static_cast<uint32_t>(rate * channels * 2));
  put16(header, static_cast<uint32_t>(channels * 2));
  put16(header, 16);
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  put32(header, dataBytes);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  for (int16_t s : frames) {
    // Split by hand so the file is little-endian on any host; -2 becomes FE FF.
    const uint8_t b[2] = {static_cast<uint8_t>(s & 0xFF), static_cast<uint8_t>((s >> 8) & 0xFF)};
    ok = ok && std::fwrite(b, 1, 2, file) == 2;
  }
  // fclose stands on the left so that the file is closed even after a failed write.
  ok = (std::fclose(file) == 0) && ok;
  if (!ok)
    error = path + ": " + std::strerror(errno);
  return ok;
}
