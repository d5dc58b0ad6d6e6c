// SPDX-License-Identifier: GPL-2.0-or-later
// The shared table of cosines of 8-bit angles (256 steps a turn).
#pragma once

#include <cstdint>

constexpr double TRIG_STEP = 0.0245436926;
constexpr int TRIG_ENTRIES = 322;

struct TrigTables {
  double entries[TRIG_ENTRIES];
  const double* cosTable; // entry 0
  const double* sinBase;  // entry 320
};

extern TrigTables trigTables;

void buildTrigTables(int32_t amplitude);
double trigCos(int32_t angle);
double trigSin(int32_t angle);
