// SPDX-License-Identifier: GPL-2.0-or-later
// A tool's input read whole. It is opened as the show opens its own files:
// only a regular file, a FIFO, a device or a folder refused at once rather
// than waited on; and a file past the limit is refused, so that one that
// never ends cannot take the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Limits for the kinds of input the tools read.
constexpr size_t TITLE_FILE_LIMIT = size_t{1} << 20;    // a 320x200 PCX is at most 129 KB
constexpr size_t SCENE_FILE_LIMIT = size_t{1} << 20;    // 32767 vertices and faces: 590 KB
constexpr size_t COMMAND_FILE_LIMIT = size_t{16} << 20; // a byte a 60 ms tick: 280 hours
constexpr size_t MODEL_FILE_LIMIT = size_t{64} << 20;   // an OBJ model, its unused lines too

// False with "PATH: reason" when the file cannot be opened or read, is not
// a regular file, or holds more than limit bytes.
bool readWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   std::string& error);
