// SPDX-License-Identifier: GPL-2.0-or-later
// The kept whole run: the runner's arguments beside --data and --trace
// (tests/shell/golden/whole_run.args, one a line, which the scripts and the
// web tests read too) and the trace it gives.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> goldenRunArguments();
std::string goldenTrace();
