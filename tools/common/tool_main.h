// SPDX-License-Identifier: GPL-2.0-or-later
// What every tool's main does around its work: SIGXFSZ and SIGPIPE are
// ignored first (write_signals.h); --help and --version are answered before
// it (the usage, or the name and the build's version, on standard output
// with status 0); whatever escapes it (a failed allocation, a library's
// exception) ends the program with the tool's name and the reason on
// standard error and status 2, not an abort (program_guard.h).
#pragma once

int runTool(const char* name, const char* usage, int argc, char** argv,
            int (*body)(int argc, char** argv));
