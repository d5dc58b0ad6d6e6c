// SPDX-License-Identifier: GPL-2.0-or-later
// Running zebranium-scene over a model written into a test's folder, and the
// scene it wrote, decoded.
#pragma once

#include <string>
#include <vector>

#include "support/test_machine.h"
#include "tools/common/scene_file.h"

struct ConvertedModel {
  ProgramRun run;
  SceneMesh mesh; // when the run succeeded
};

// Writes obj as model.obj in folder and converts it with options into out
// (default: level01.bi2 in folder).
ConvertedModel convertModel(const TempFolder& folder, const std::string& obj,
                            const std::vector<std::string>& options, const std::string& out = "");
