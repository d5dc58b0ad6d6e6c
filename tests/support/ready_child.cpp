// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/ready_child.h"

#include <sys/wait.h>
#include <unistd.h>

pid_t startReadyChild(const std::function<bool()>& prepare, const std::function<void()>& then) {
  int ready[2];
  if (pipe(ready) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    if (!prepare())
      _exit(1);
    const char go = 1;
    if (write(ready[1], &go, 1) != 1)
      _exit(1);
    close(ready[1]);
    if (then)
      then();
    for (;;)
      pause();
  }
  // The parent's own writing end closed: a child that ends untold is an end
  // of file here, not a wait for ever.
  close(ready[1]);
  char go = 0;
  const bool told = child > 0 && read(ready[0], &go, 1) == 1;
  close(ready[0]);
  if (child > 0 && !told) {
    waitpid(child, nullptr, 0);
    return -1;
  }
  return told ? child : -1;
}
