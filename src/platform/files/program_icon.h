// SPDX-License-Identifier: GPL-2.0-or-later
// Where the program's icon is, as the build paints it (icons/NxN/apps/ beside
// the build's bin/) and as it is installed (the hicolor icon theme under
// share/ beside games/).
#pragma once

#include <string>

// The size x size icon for the program whose own file is executable; "" when
// neither place holds it.
std::string programIconFile(int size, const std::string& executable);
