// SPDX-License-Identifier: GPL-2.0-or-later
// A name from outside (a zip's entry) as a message may show it: an escape
// sequence in a name would otherwise reach the terminal and set its title or
// clear it. Printable ASCII and printable UTF-8 stay as they are; control
// characters (C0, DEL, C1), invisible and direction-changing characters and
// bytes that are no UTF-8 are written as \xHH, byte by byte (\t, \n, \r as
// such).
#pragma once

#include <string>

std::string printableName(const std::string& name);
