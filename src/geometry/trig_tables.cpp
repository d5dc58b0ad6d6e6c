// SPDX-License-Identifier: GPL-2.0-or-later
// The cosine table of 8-bit angles, and the two lookups that read it.
#include "geometry/trig_tables.h"

#include <cmath>

TrigTables trigTables;

void buildTrigTables(int32_t amplitude) {
  // As shown: short-turn (256 steps fall just short of a turn)
  // The angle grows by adding the step once per entry, as the table always has.
  double theta = 0.0;
  for (int i = 0; i < TRIG_ENTRIES; ++i) {
    trigTables.entries[i] = std::cos(theta) * amplitude;
    theta += TRIG_STEP;
  }
  trigTables.cosTable = &trigTables.entries[0];
  trigTables.sinBase = &trigTables.entries[320];
}

double trigCos(int32_t angle) {
  return trigTables.cosTable[angle & 0xFF];
}

// 320 steps are a turn and a quarter: cos(2.5 pi - theta) = sin(theta).
double trigSin(int32_t angle) {
  return *(trigTables.sinBase - (angle & 0xFF));
}
