// SPDX-License-Identifier: GPL-2.0-or-later
// A quick look at whether a file is of the kind its name promises to the
// show: a title picture (PCX), the scene, the command stream or the module.
// It catches a file of another kind under a show's name (a PNG named
// title1.dat, an OBJ model named level01.bi2), not every fault of the right
// kind; the show itself still says what it cannot use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the bytes look like, for a message: "a PNG picture", "an OBJ model",
// "a title picture (PCX)", ...; "" when nothing is recognised.
std::string describeFileKind(const std::vector<uint8_t>& bytes);

// False with why (naming the tool that makes the right kind) when bytes
// cannot be the show's file name; warning gets what the show will do oddly
// with a file it can use ("" when nothing).
bool checkShowFileKind(const std::string& name, const std::vector<uint8_t>& bytes, std::string& why,
                       std::string& warning);
