// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 3: the fly-through.
#pragma once

#include <cstdint>

constexpr int32_t COMMAND_TICK_MS = 60;
constexpr int32_t MARK_HOLD_MS = 500;

uint8_t runScene();
