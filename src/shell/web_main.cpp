// The demo in a web page. ZEBRANIUM_PACE=native as for the window; the page
// sets ZEBRANIUM_WEB_TEST for its tests.
#include <cstdlib>
#include <cstring>

#include "platform/pc/pc.h"
#include "platform/web/web_host.h"
#include "shell/program_entry.h"

int main() {
  const char* pace = std::getenv("ZEBRANIUM_PACE");
  const char* test = std::getenv("ZEBRANIUM_WEB_TEST");
  if (!startWebHost(pace && std::strcmp(pace, "native") == 0 ? Pace::Native : Pace::Period,
                    test && *test))
    return 1;
  const int status = runProgram() & 0xFF;
  processExit(status);
}
