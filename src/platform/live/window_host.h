// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the show in an SDL window, and what tests can reach of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/viewer/window_options.h"

// The window. Returns false (after printing why on standard error) when no
// display can be opened. Honours ZEBRANIUM_PACE=native. The show's window
// takes its start options and keeps its settings; without options (a tool's
// window) it does neither.
bool startWindowHost(int argc, char** argv, const WindowOptions* options = nullptr);

// Sets the window's size in pixels (fullscreen off).
void windowHostResizeWindow(int width, int height);

// Draws the machine's screen as the window shows it and reads the window's
// pixels back (RGB, row-major). False when the window cannot be read.
bool windowHostCaptureFrame(std::vector<uint8_t>& rgb, int& width, int& height);

// Whether the window is in desktop fullscreen.
bool windowHostFullscreen();

// How many times the window has been presented so far.
uint64_t windowHostPresents();

// The display refresh the window's presents keep step with, in ns; 0 when
// they do not (the window's own framebuffer, presented by the clock).
uint64_t windowHostRefreshNs();

// The window's title as it stands.
std::string windowHostTitle();

// Puts a program's own words in the title, until the host's status (a pause,
// a notice) next takes its place.
void windowHostSetTitle(const std::string& title);

// The raw picture of the last screenshot F12 wrote ("" when none could be);
// its shown picture has the same name ending in "-shown.png".
std::string windowHostLastScreenshot();

// Called on each turn of the loop that holds the last screen at the end.
void windowHostSetHoldObserver(void (*observer)());
