// SPDX-License-Identifier: GPL-2.0-or-later
// The demo in a web page. ZEBRANIUM_PACE as for the window; the page sets
// ZEBRANIUM_WEB_TEST for its tests.
#include <cstdlib>

#include "platform/pc/pc.h"
#include "platform/web/web_host.h"
#include "shell/program_entry.h"

int main() {
  const char* test = std::getenv("ZEBRANIUM_WEB_TEST");
  if (!startWebHost(test && *test))
    return 1;
  const int status = runProgram() & 0xFF;
  processExit(status);
}
