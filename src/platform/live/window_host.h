// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the show in an SDL window.
#pragma once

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

// The keys the show saw so far, as --keys-out writes them.
std::string windowHostKeys();

// Puts a program's own words in the title, until the host's status (a pause,
// a notice) next takes its place.
void windowHostSetTitle(const std::string& title);
