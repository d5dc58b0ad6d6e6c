// SPDX-License-Identifier: GPL-2.0-or-later
// Stages 4 and 5: the closing picture and the credits.
#pragma once

#include <cstdint>

uint8_t runClosingPicture();
uint8_t runCredits();
