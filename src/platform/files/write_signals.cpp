// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/write_signals.h"

#include <csignal>

// Windows has neither signal: its writes fail with their reason as they are.
void ignoreWriteSignals() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}
