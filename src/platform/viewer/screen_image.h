// SPDX-License-Identifier: GPL-2.0-or-later
// What the monitor shows, as the headless runner's frames take it: the
// machine's screen as 640x400 24-bit RGB, mode 13h pixels doubled, text mode
// as 80x25 cells of the 8x16 font.
#pragma once

#include <cstdint>
#include <vector>

constexpr int SCREEN_IMAGE_WIDTH = 640;
constexpr int SCREEN_IMAGE_HEIGHT = 400;

// Fills rgb with SCREEN_IMAGE_WIDTH * SCREEN_IMAGE_HEIGHT * 3 bytes.
void renderScreenImage(std::vector<uint8_t>& rgb);
