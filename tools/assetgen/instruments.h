// SPDX-License-Identifier: GPL-2.0-or-later
// The module's instruments, synthesised: drums, bass, lead, pad and bell.
#pragma once

#include "tools/assetgen/s3m_writer.h"

enum Instrument : uint8_t {
  INSTRUMENT_KICK = 1,
  INSTRUMENT_SNARE,
  INSTRUMENT_HIHAT,
  INSTRUMENT_OPEN_HAT,
  INSTRUMENT_BASS,
  INSTRUMENT_LEAD,
  INSTRUMENT_PAD,
  INSTRUMENT_BELL,
};

// In the order of the enum, so instrument n is sample n - 1.
std::vector<S3mSample> synthesiseInstruments();
