// SPDX-License-Identifier: GPL-2.0-or-later
// The program: banner, start-up steps, the stages, shutdown.
#pragma once

#include <cstdint>

// Returns the exit status: 0 after a run that got past start-up, -1 after a
// start-up failure (the process keeps the low byte, 255).
int runProgram();

uint8_t runStages();

// A host addition: lets go of what a run keeps to the end of the program (the
// title pictures and palettes it still holds), so that a host that runs the
// program again in the same process, fresh after a jump back, starts as a
// program just loaded.
void releaseRunMemory();
