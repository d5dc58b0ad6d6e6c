// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_main.h"

#include <cstdio>
#include <exception>
#include <new>

int runTool(const char* name, int argc, char** argv, int (*body)(int argc, char** argv)) {
  try {
    return body(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: stopped by an unexpected failure\n", name);
  }
  return 2;
}
