// SPDX-License-Identifier: GPL-2.0-or-later
// The one option of a program that otherwise ignores its arguments (the
// window): --data DIR|ZIP, the version to play.
#pragma once

#include <string>

// The value of the last --data among the arguments ("" when none is given).
// False with the reason when a --data has no value or an empty one.
bool dataOptionIn(int argc, char** argv, std::string& data, std::string& error);
