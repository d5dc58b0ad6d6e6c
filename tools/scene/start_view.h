// SPDX-License-Identifier: GPL-2.0-or-later
// What the viewer sees from the start: the scene's first frame, drawn by the
// show's own vertex and face passes and triangle fill from the file as the
// show loads it, before any command; whether the start lies inside the
// model's closed parts; and the preview of that frame in the colours the
// scene is shown in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/scene/obj_scene.h"

class SafeFile;

constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 200;

// The first frame of the scene stage: 320x200 palette indices, drawn into a
// cleared back buffer as the stage's is, so 0 where no face covers a pixel.
std::vector<uint8_t> firstFrame(const SceneMesh& mesh);

// What the viewer sees looking round from the start: how many of the views
// show pixels no face covers, where the show, which never clears its
// screen, leaves what an earlier frame drew.
constexpr int UNCOVERED_IN_A_VIEW = 64; // pixels; fewer are seams between faces
struct LookRound {
  int views = 0;
  int uncoveredViews = 0; // views with more than UNCOVERED_IN_A_VIEW
  int mostUncovered = 0;  // in one view
};
// Sixteen headings round the start and a look up and down, each as the
// stage would draw it after the turns.
LookRound lookRound(const SceneMesh& mesh);

// How often the drawn faces wind round the viewer: about +1 when closed
// parts whose drawn sides look outward hold the viewer (it sees only their
// backs, which the show never draws), about -1 inside a model seen from
// within, about 0 outside; an open part counts in part.
double enclosureAtViewer(const SceneMesh& mesh);

// The warnings for a start whose first frame shows no face: inside closed
// geometry (seen from where the show's projection looks from), or the model
// behind, too small or turned away; each says which option moves the start.
// frame is firstFrame(mesh).
std::vector<std::string> startWarnings(const SceneMesh& mesh, const std::vector<uint8_t>& frame,
                                       const SceneOptions& options);

// The colours the scene is shown in: the show draws it over what stage 2 left
// on the DAC, title palette 5 tinted. 8 bits a component, as the runner's
// frames show the DAC. False with "PATH: reason".
bool scenePalette(const std::string& titleFile, std::array<uint8_t, 768>& rgb, std::string& error);

// The frame as an indexed PNG into a file opened for it, to be committed
// with the scene (commitTogether). False with "PATH: reason".
bool writePreview(SafeFile& file, const std::vector<uint8_t>& frame,
                  const std::array<uint8_t, 768>& rgb, std::string& error);
