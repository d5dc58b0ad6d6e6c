// SPDX-License-Identifier: GPL-2.0-or-later
// What every program answers to --version and --help, the same way.
#pragma once

#include <string>

enum class ProgramAsk { Run, Help, Version };

// What one argument asks: --help (or -h), --version, or neither.
ProgramAsk programAskOf(const std::string& arg);

// What a program that takes no options of its own (the window) is asked: the
// first --help or --version among its arguments; every other one is ignored.
ProgramAsk programAskIn(int argc, char** argv);

// "<program> <version>", the version of the build.
std::string programVersionLine(const char* program);

// Shows the answer (showAnswer: on standard output, or in a message box for
// a desktop program without one): the version line, or the usage as it
// stands) and returns the exit status for it, 0.
int answerProgramAsk(ProgramAsk ask, const char* program, const char* usage);
