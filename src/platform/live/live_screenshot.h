// F12's screenshot: the machine's screen as a pair of PNG files.
#pragma once

#include <string>

// Writes zebranium-NNN.png, the raw picture as an indexed PNG in its own
// palette, and zebranium-NNN-shown.png, the 4:3 picture at the size the
// window shows it (width x height), under the first free number in
// ZEBRANIUM_SCREENSHOTS or the current folder. Returns the raw picture's
// path, or "" with a reason in error.
std::string writeLiveScreenshot(int width, int height, std::string& error);
