// SPDX-License-Identifier: GPL-2.0-or-later
// Enlarged sprites cut from a sheet, and the clipped square blit.
#pragma once

#include <cstdint>

uint8_t* makeScaledSprite(int32_t width, int32_t height, int32_t sourceStride, int32_t scale,
                          const uint8_t* source);
void blitSquare(int32_t x, int32_t y, int32_t size, int32_t sourceStride, const uint8_t* source,
                uint8_t transparent);
