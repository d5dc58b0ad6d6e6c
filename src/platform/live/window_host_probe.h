// SPDX-License-Identifier: GPL-2.0-or-later
// What the window host's tests and benchmarks see and do of a started window;
// the programs themselves need none of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/viewer/show_jumps.h"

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

// Whether the viewer has paused the show.
bool windowHostPaused();

// The factor the sound device plays the music at (0 silent, 1 whole).
double windowHostSoundGain();

// The window's title as it stands.
std::string windowHostTitle();

// The raw picture of the last screenshot F12 wrote ("" when none could be);
// its shown picture has the same name ending in "-shown.png".
std::string windowHostLastScreenshot();

// Called on each turn of the loop that holds the last screen at the end.
void windowHostSetHoldObserver(void (*observer)());

// Moves the host's real clock on by ns at once, as if that long had passed
// with nothing to do, so that what waits on real time is seen without the
// wait.
void windowHostPassRealTime(uint64_t ns);

// The jumps: the show's time, its parts, the input log.
const ShowJumps& windowHostJumps();

struct WindowJumpTimes {
  uint64_t count = 0;  // jumps that have reached their target
  uint64_t lastNs = 0; // the last one's real time, from the key to its picture shown
};
WindowJumpTimes windowHostJumpTimes();

// A jump as F5 and F6 make them, to any target: back (a fresh program) when
// it lies before the show's time now, else on. Taken while the show runs
// live (from within one of the host's calls, as a wait observer is).
void windowHostJumpTo(const JumpTarget& target);

// Called at the start of every wait seen live, with the show's time.
void windowHostSetWaitObserver(void (*observer)(uint64_t showNs));
