// SPDX-License-Identifier: GPL-2.0-or-later
// What every host shares: how the emulated PC is paced, and how a run ends.
// Exactly one host is started (live/window_host.h, headless/headless.h,
// web/web_host.h) before the program runs.
#pragma once

#include <cstdint>

enum class Pace {
  Period, // every emulated hardware access costs what it cost on a 486 (pace.h)
  Native  // computing time alone paces the show
};

// Finishes the host's outputs (trace, frames, WAV, window) without exiting.
void finishHost(int status);
