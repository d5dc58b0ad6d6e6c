// SPDX-License-Identifier: GPL-2.0-or-later
// What must go when SIGINT, SIGTERM or SIGHUP ends the process: temporary
// files, a laid-out folder. One handler runs every cleanup given, then ends
// the process by the signal as if none had been caught. A signal the process
// ignores stays ignored.
#pragma once

// Adds a cleanup; it must do only what a signal handler may (unlink, rmdir,
// reads of plain memory). The handler is installed with the first. False
// when the table of cleanups is full.
bool addInterruptCleanup(void (*cleanup)());
