// Writing what the host captures: PNG pictures and WAV sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 24-bit RGB rows, top first. Returns false with a reason on failure.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error);

// 8-bit palette indices, rows top first, in a palette of colours entries
// (8-bit red, green, blue each).
bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const uint8_t* palette, int colours, std::string& error);

// 16-bit PCM, interleaved frames.
bool writeWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& frames,
              std::string& error);
