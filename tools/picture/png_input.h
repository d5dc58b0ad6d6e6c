// Reading any PNG: true colour, grey, with or without alpha, or indexed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PngPicture {
  int width = 0;
  int height = 0;
  // RGBA, 8 bits a component, row-major; always filled.
  std::vector<uint8_t> rgba;
  // Only for indexed files: one palette index per pixel and the file's palette
  // (8 bits a component; entries past the file's own are black).
  bool indexed = false;
  std::vector<uint8_t> indices;
  std::array<std::array<uint8_t, 3>, 256> palette{};
  int paletteEntries = 0;
};

// False with a reason when the file cannot be read as a PNG.
bool readPng(const std::string& path, PngPicture& picture, std::string& error);
