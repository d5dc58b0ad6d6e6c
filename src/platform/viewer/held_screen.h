// SPDX-License-Identifier: GPL-2.0-or-later
// The last screen a viewer holds when the program has ended. On the machine
// the show was made for, standard error was the console too: a reason the
// program gave there appeared on the screen below its own lines. The window
// and the page show it so.
#pragma once

// Writes what the program told the host's standard error (one line per
// reason) onto the screen at the cursor, once.
void showReasonsOnHeldScreen();
