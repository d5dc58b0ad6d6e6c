// SPDX-License-Identifier: GPL-2.0-or-later
// The picture the looks are tried on, by the tests and the benchmarks alike.
#pragma once

#include "platform/viewer/screen_picture.h"

// A picture of width x height in count colours (palette and colours both),
// none of them black, scattered so that every row and column differs from
// its neighbours.
ScreenPicture scatteredPicture(int width, int height, int count);
