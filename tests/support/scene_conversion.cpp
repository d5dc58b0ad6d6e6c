// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/scene_conversion.h"

// Writes the model text, has the converter turn it into a scene file, and decodes that for the
// caller.
ConvertedModel convertModel(const TempFolder& folder, const std::string& obj,
                            const std::vector<std::string>& options, const std::string& out) {
  folder.write("model.obj", obj);
  const std::string scene = out.empty() ? folder.file("level01.bi2") : out;
  std::vector<std::string> args = options;
  args.push_back(folder.file("model.obj"));
  args.push_back(scene);
  ConvertedModel c{runProgramOfBuild("zebranium-scene", args), {}};
  // After a failed run the mesh stays empty, so look at the status first.
  if (c.run.status == 0)
    decodeScene(readFileBytes(scene), c.mesh);
  return c;
}
