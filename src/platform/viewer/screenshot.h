// SPDX-License-Identifier: GPL-2.0-or-later
// A screenshot: the machine's screen as a pair of PNG files.
#pragma once

#include <string>

#include "platform/viewer/picture_scaler.h"

// Where the window's screenshots go: ZEBRANIUM_SCREENSHOTS when set, else a
// "zebranium" folder in the user's pictures folder (XDG_PICTURES_DIR, from
// the environment or the XDG user-dirs file, ~/Pictures when none is set).
std::string screenshotFolder();

// Writes zebranium-NNN.png, the raw picture as an indexed PNG in its own
// palette (320x200, or the 720x400 text screen), and zebranium-NNN-shown.png,
// the 4:3 picture at width x height as the viewer shows it (in its look,
// without its notices), under the first free number in folder ("" for the
// current one), made when needed. Returns the raw picture's path, or "" with
// "PATH: reason" in error.
std::string writeScreenshot(const std::string& folder, int width, int height, std::string& error,
                            PictureLook look = PictureLook::Smooth);
