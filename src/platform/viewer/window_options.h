// SPDX-License-Identifier: GPL-2.0-or-later
// The window's start options. Every other argument is ignored, as the show
// always ignored its arguments.
#pragma once

#include <string>

#include "platform/viewer/picture_scaler.h"

struct WindowOptions {
  bool fullscreen = false; // --fullscreen
  bool hasWindow = false;  // --window WxH
  int width = 0;
  int height = 0;
  int display = -1;     // --display N; -1 when not given
  bool hasLook = false; // --look sharp|smooth|crt
  PictureLook look = PictureLook::Smooth;
  bool noSettings = false; // --no-settings: the settings file neither read nor written
};

// The options among argv (each value as the next argument or after "=").
// False with the reason for a value that is missing or cannot be taken.
bool parseWindowOptions(int argc, char** argv, WindowOptions& options, std::string& error);
