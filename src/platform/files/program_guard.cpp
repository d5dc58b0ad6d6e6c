// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/program_guard.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Turns failures into a message and status 2. runGuarded records the program's name here because
// endForWantOfMemory takes no arguments; before that the default stands.
const char* guardedProgram = "zebranium";

} // namespace

int runGuarded(const char* program, const std::function<int()>& work) {
  guardedProgram = program;
  try {
    return work();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: stopped by an unexpected failure\n", program);
  }
  return 2;
}

void endForWantOfMemory() {
  std::fprintf(stderr, "%s: out of memory\n", guardedProgram);
  // exit runs the registered cleanups but does not unwind the stack.
  std::exit(2);
}
