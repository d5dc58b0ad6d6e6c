// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the show in an SDL window, and what tests can reach of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/viewer/jump_options.h"
#include "platform/viewer/show_jumps.h"
#include "platform/viewer/window_options.h"

// What the window is started with beside its arguments.
struct WindowStart : JumpOptions {
  std::vector<std::string> parts; // the show's parts, in the order it names them
  // The show's window takes its start options and keeps its settings; a
  // tool's window (show false) does neither.
  bool show = false;
  WindowOptions window;
};

// The window. Returns false (after printing why on standard error) when no
// display can be opened. Honours ZEBRANIUM_PACE=native.
bool startWindowHost(int argc, char** argv, const WindowStart& start = {});

// The program's run has returned with status. True when a fresh program is
// to run (a jump back, F5 on the held screen, --loop): the caller lets go of
// what the run kept and runs the program again; false once the program is to
// end (the last screen has been held).
bool windowHostRunsAgain(int status);

// Where the window plays the show again when a run left behind by a jump
// back ends inside itself on its way out (a stage that cannot start ends
// the program): runAgain never returns.
void windowHostSetRunAgain(void (*runAgain)());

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

// The keys the show saw so far, as --keys-out writes them.
std::string windowHostKeys();

// Called at the start of every wait seen live, with the show's time.
void windowHostSetWaitObserver(void (*observer)(uint64_t showNs));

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
