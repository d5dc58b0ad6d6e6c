// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/interrupt_cleanup.h"

#include <atomic>
#include <mutex>

#include "platform/files/os_calls.h"

namespace {

// Runs up to eight registered cleanups when an interrupt ends the process; the slots are atomic
// because the handler reads them without taking installLock.
constexpr int SLOTS = 8;
std::atomic<void (*)()> cleanups[SLOTS];
std::mutex installLock;
bool installed = false;

void runCleanups() {
  for (int i = 0; i < SLOTS; ++i) {
    if (void (*cleanup)() = cleanups[i].load())
      cleanup();
  }
}

void install() {
  if (installed)
    return;
  installed = true;
  onInterrupt(runCleanups);
}

} // namespace

bool addInterruptCleanup(void (*cleanup)()) {
  std::lock_guard<std::mutex> lock(installLock);
  install();
  for (int i = 0; i < SLOTS; ++i) {
    // Slots fill from the front and are not emptied, so a repeated cleanup is found before the
    // first free slot.
    if (cleanups[i].load() == cleanup)
      return true;
    if (!cleanups[i].load()) {
      cleanups[i].store(cleanup);
      return true;
    }
  }
  return false;
}
