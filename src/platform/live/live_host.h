// The live host: the show in an SDL window, and what tests can reach of it.
#pragma once

#include <cstdint>
#include <vector>

// The window. Returns false (after printing why on standard error) when no
// display can be opened. Honours ZEBRANIUM_PACE=native.
bool startLiveHost(int argc, char** argv);

// Sets the window's size in pixels (fullscreen off).
void liveHostResizeWindow(int width, int height);

// Draws the machine's screen as the window shows it and reads the window's
// pixels back (RGB, row-major). False when the window cannot be read.
bool liveHostCaptureFrame(std::vector<uint8_t>& rgb, int& width, int& height);

// Whether the window is in desktop fullscreen.
bool liveHostFullscreen();
