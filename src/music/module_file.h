// SPDX-License-Identifier: GPL-2.0-or-later
// A module file read into a player, and released again (musicLoad, in
// music.h, is the way in). The output starts a module afresh through it.
#pragma once

#include <libopenmpt/libopenmpt.h>

#include <cstddef>
#include <cstdint>

#include "music/music_state.h"

// The most a module file may hold, as a module in a version zip.
constexpr std::size_t MODULE_FILE_LIMIT = std::size_t{16} << 20;

// A player for a module's bytes that checks it is an S3M module; null with
// the reason in `error` otherwise.
openmpt_module* createModulePlayer(const uint8_t* bytes, std::size_t size, int32_t& error);

// Releases a module that no output plays any more: its player, its bytes and
// its place among the loaded modules.
void releaseModule(MusicModule* module);
