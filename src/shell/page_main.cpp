// SPDX-License-Identifier: GPL-2.0-or-later
// The demo in a web page. ZEBRANIUM_PACE as for the window; the page sets
// ZEBRANIUM_WEB_TEST for its tests.
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/web/web_host.h"
#include "shell/program_entry.h"
#include "shell/show_parts.h"

int main() {
  const char* test = std::getenv("ZEBRANIUM_WEB_TEST");
  if (!startWebHost(test && *test,
                    std::vector<std::string>(std::begin(SHOW_PARTS), std::end(SHOW_PARTS))))
    return 1;
  const int status = runProgram() & 0xFF;
  processExit(status);
}
