// SPDX-License-Identifier: GPL-2.0-or-later
// Every key a viewer of the show has, in one list: the show's own (its setup
// dialog's and Escape) and the viewer's, which the show never sees, each
// with what it does. The window's title names the viewer's keys from here,
// and the page lists them all in its help.
#pragma once

#include <span>
#include <string>

struct KeyHelp {
  bool viewer;       // a viewer's key (viewer_keys.h), not the show's
  const char* keys;  // "F9 or Pause"
  const char* title; // the window title's words for it ("F9 pause"); "" for the show's keys
  const char* what;  // what it does
};

std::span<const KeyHelp> keyHelp();

// The viewer's keys as the window's title names them: "F7/F8 volume, F9
// pause, ...".
std::string viewerKeysTitle();
