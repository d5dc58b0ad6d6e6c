// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/write_signals.h"

#include <csignal>

void ignoreWriteSignals() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}
