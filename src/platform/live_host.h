// What tests can reach of the live host beside the HostBackend it installs.
#pragma once

#include <cstdint>
#include <vector>

// Sets the window's size in pixels (fullscreen off).
void liveHostResizeWindow(int width, int height);

// Draws the machine's screen as the window shows it and reads the window's
// pixels back (RGB, row-major). False when the window cannot be read.
bool liveHostCaptureFrame(std::vector<uint8_t>& rgb, int& width, int& height);

// Whether the window is in desktop fullscreen.
bool liveHostFullscreen();
