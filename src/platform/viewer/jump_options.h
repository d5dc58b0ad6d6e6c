// SPDX-License-Identifier: GPL-2.0-or-later
// The window's options for moving around the show: where to start after the
// sound setup, whether to play it round and round, and where to write the
// keys the show saw.
#pragma once

#include <string>
#include <vector>

struct JumpOptions {
  int startPart = -1;       // --part: counted from 0
  double startSeconds = -1; // --at: seconds after the sound setup
  bool loop = false;        // --loop
  std::string keysOut;      // --keys-out, made absolute; "" for none
};

// Takes --part NAME|NUMBER, --at SECONDS, --loop and --keys-out FILE from
// anywhere in argv (other arguments are left alone: the window ignores them).
// parts are the show's parts in order. False with a message when one is
// given wrong.
bool jumpOptionsIn(int argc, char** argv, const std::vector<std::string>& parts,
                   JumpOptions& options, std::string& error);
