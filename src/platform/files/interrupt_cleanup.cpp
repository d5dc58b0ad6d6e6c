// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace {

constexpr int SLOTS = 8;
std::atomic<void (*)()> cleanups[SLOTS];
std::mutex installLock;
bool installed = false;

extern "C" void onInterrupt(int signal) {
  for (int i = 0; i < SLOTS; ++i) {
    if (void (*cleanup)() = cleanups[i].load())
      cleanup();
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void install() {
  if (installed)
    return;
  installed = true;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

} // namespace

bool addInterruptCleanup(void (*cleanup)()) {
  std::lock_guard<std::mutex> lock(installLock);
  install();
  for (int i = 0; i < SLOTS; ++i) {
    if (cleanups[i].load() == cleanup)
      return true;
    if (!cleanups[i].load()) {
      cleanups[i].store(cleanup);
      return true;
    }
  }
  return false;
}
