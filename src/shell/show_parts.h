// SPDX-License-Identifier: GPL-2.0-or-later
// The parts of a run as the shell names them to its host (hostPartBegins),
// in their order: what a viewer jumps between.
#pragma once

constexpr const char* SHOW_PARTS[] = {"Start-up",    "Title pictures",  "Sprite sequence",
                                      "Fly-through", "Closing picture", "Credits"};
