// SPDX-License-Identifier: GPL-2.0-or-later
// The program: banner, start-up steps, the stages, shutdown.
#pragma once

#include <cstdint>

// Returns the exit status: 0 after a run that got past start-up, -1 after a
// start-up failure (the process keeps the low byte, 255).
int runProgram();

uint8_t runStages();
