// SPDX-License-Identifier: GPL-2.0-or-later
// What escapes a program's work (a failed allocation, a library's exception)
// ends it with the program's name and the reason on standard error and
// status 2, not an abort; what it has set to run at exit (the removal of its
// temporary files, of a laid version folder) still runs.
#pragma once

#include <functional>

int runGuarded(const char* program, const std::function<int()>& work);

// For a library that cannot be told that an allocation failed (it would go
// on with nothing): ends the program as the guard would, with its name and
// "out of memory", status 2, its exit cleanups run.
[[noreturn]] void endForWantOfMemory();
