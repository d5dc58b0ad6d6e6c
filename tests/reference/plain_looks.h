// SPDX-License-Identifier: GPL-2.0-or-later
// The three looks of the picture as their definitions read, one output
// pixel at a time in floating point: the tests hold the scaler's cached,
// fixed-point rows to these.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"

// The picture in look at width x height, 0x00RRGGBB, row-major.
std::vector<uint32_t> plainLook(const ScreenPicture& picture, PictureLook look, int width,
                                int height);
