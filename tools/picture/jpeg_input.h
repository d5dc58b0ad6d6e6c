// SPDX-License-Identifier: GPL-2.0-or-later
// The JPEG half of readPicture, through libjpeg-turbo.
#pragma once

#include <cstdio>
#include <string>

#include "tools/picture/picture_input.h"

// Reads the JPEG open in file from its start; false with the reason (without
// the file's name).
bool readJpegStream(std::FILE* file, const PictureLimits& limits, PictureRowSink& sink,
                    SourcePicture& picture, std::string& reason);
