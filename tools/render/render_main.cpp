// The demo on the headless host: virtual time, scripted keys, captured
// frames, trace and sound.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/headless/headless.h"
#include "platform/pc/pc.h"
#include "render_options.h"
#include "shell/program_entry.h"

// Turns the command line into options, enters the data directory, starts the headless host and
// runs the program there, handing the low eight bits of its result to processExit. A failed parse
// without an error text prints the usage and returns 0; the other failures return 2 before the
// host starts.
int main(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  if (!parseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    if (error.empty()) {
      std::fputs(RENDER_USAGE, stdout);
      return 0;
    }
    std::fprintf(stderr, "zebranium-render: %s\n%s", error.c_str(), RENDER_USAGE);
    return 2;
  }
  if (chdir(options.dataDir.c_str()) != 0) {
    std::fprintf(stderr, "zebranium-render: --data %s: %s\n", options.dataDir.c_str(),
                 std::strerror(errno));
    return 2;
  }
  startHeadlessHost(options.host);
  const int status = runProgram() & 0xFF;
  processExit(status);
}
