// SPDX-License-Identifier: GPL-2.0-or-later
// A forked child that tells its parent once it stands where the test wants
// it (a file half written, a folder laid), so that the parent looks at it
// or signals it only then.
#pragma once

#include <sys/types.h>

#include <functional>

// In a child: prepare(); when it fails the child exits with 1 untold, else
// the parent is told and the child runs then() and waits for a signal to
// end it. Returns the child's id once it is ready, or -1 (the child reaped)
// when it could not be started or failed before it was ready.
pid_t startReadyChild(const std::function<bool()>& prepare, const std::function<void()>& then = {});
