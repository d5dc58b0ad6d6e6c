// SPDX-License-Identifier: GPL-2.0-or-later
// A table row's words as a parameterised case's name, which may hold only
// letters, digits and '_': "backdrop and sprites" as "BackdropAndSprites".
#pragma once

#include <string>

std::string caseName(const std::string& what);
