// SPDX-License-Identifier: GPL-2.0-or-later
// What every tool's main does around its work: SIGXFSZ and SIGPIPE are
// ignored first (write_signals.h); --help and --version are answered before
// it (the usage, or the name and the build's version, on standard output
// with status 0); whatever escapes it (a failed allocation, a library's
// exception) ends the program with the tool's name and the reason on
// standard error and status 2, not an abort (program_guard.h).
#pragma once

#include <string>

int runTool(const char* name, const char* usage, int argc, char** argv,
            int (*body)(int argc, char** argv));

// "NAME: message" on standard error, NAME the running tool's.
void toolSay(const std::string& message);
// A failure said so; returns status for the tool's main to return (2, a
// refusal, unless given).
int toolFail(const std::string& message, int status = 2);
