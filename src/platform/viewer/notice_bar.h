// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's passing notice ("volume -6 dB", a screenshot's name) as a
// small bar of text over the shown picture, in the console's own 8x16 font:
// drawn by the window and the page over what they present, never into the
// machine's screen, a screenshot or a capture.
#pragma once

#include <cstdint>
#include <string>

#include "platform/viewer/picture_geometry.h"

// Where the bar goes for text in an output of width x height (the picture's
// 4:3 rectangle): the bottom left corner, the font enlarged by whole factors
// with the output, the text shortened in its middle to fit. An empty
// rectangle when the text is empty or the output too small for it.
PictureRect noticeBarRect(const std::string& text, int width, int height);

// Draws the bar into out (0x00RRGGBB, pitch in pixels, width x height): the
// picture behind it darkened, the text in light grey.
void drawNoticeBar(const std::string& text, uint32_t* out, int pitch, int width, int height);
