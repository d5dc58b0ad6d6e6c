// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the show in an SDL window.
#pragma once

#include <string>

// The window. Returns false (after printing why on standard error) when no
// display can be opened. Honours ZEBRANIUM_PACE=native.
bool startWindowHost(int argc, char** argv);

// Puts a program's own words in the title, until the host's status (a pause,
// a notice) next takes its place.
void windowHostSetTitle(const std::string& title);
