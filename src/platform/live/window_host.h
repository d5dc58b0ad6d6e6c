// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the show in an SDL window.
#pragma once

// The window. Returns false (after printing why on standard error) when no
// display can be opened. Honours ZEBRANIUM_PACE=native.
bool startWindowHost(int argc, char** argv);
