// Stage 3: the fly-through.
#pragma once

#include <cstdint>

uint8_t runScene();
