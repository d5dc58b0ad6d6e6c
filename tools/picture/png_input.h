// SPDX-License-Identifier: GPL-2.0-or-later
// The PNG half of readPicture.
#pragma once

#include <cstdio>
#include <string>

#include "tools/picture/picture_input.h"

// Reads the PNG open in file from its start; false with the reason (without
// the file's name).
bool readPngStream(std::FILE* file, const PictureLimits& limits, PictureRowSink& sink,
                   SourcePicture& picture, std::string& reason);
