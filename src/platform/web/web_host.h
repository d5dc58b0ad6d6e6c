// SPDX-License-Identifier: GPL-2.0-or-later
// The web host: the show on a page's canvas (page/index.html).
#pragma once

#include <string>
#include <vector>

#include "platform/pc/host.h"

// Loads the console fonts from the page's files (uncompressed), reads ZEBRANIUM_PACE as
// every host does, and installs the host. tracing keeps the wait trace and
// the screens the page's tests ask for. False (after saying why on standard
// error) when a font is missing.
// parts are the show's parts in their order (shell/show_parts.h).
bool startWebHost(bool tracing, const std::vector<std::string>& parts);
