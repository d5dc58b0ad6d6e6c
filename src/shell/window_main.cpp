// The demo in a window.
#include "platform/live/window_host.h"
#include "platform/pc/pc.h"
#include "shell/program_entry.h"

int main(int argc, char** argv) {
  if (!startWindowHost(argc, argv))
    return 1;
  const int status = runProgram() & 0xFF;
  processExit(status);
}
