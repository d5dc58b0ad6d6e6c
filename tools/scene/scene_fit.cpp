// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/scene_fit.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "tools/scene/face_cutting.h"

namespace {

constexpr size_t FILE_LIMIT = 32767;
// Simplifications at one model before giving up: a few to get under the
// limit, a few more to close in on it.
constexpr int SIMPLIFY_TRIES = 32;
// A model past twice this many triangles is first brought down to it in one
// pass, so that the tries each simplify a few times what the file holds,
// not the whole model.
constexpr size_t COARSE_TRIANGLES = 2 * FILE_LIMIT;
// A simplified mesh is cut again to be counted; past this many pieces it is
// known not to fit, and the search aims lower without cutting it further.
// Above what the tries of a model that converts reach (half a million for
// 20,000 large triangles thrown about): slivers reaching far and faces that
// span thousands of pieces pass it.
constexpr size_t TRY_PIECES = CUT_PIECES / 2;

using Point = std::array<double, 3>;

std::array<size_t, 6> facingCounts(const std::vector<MeshVertex>& vertices,
                                   const std::vector<Triangle>& triangles) {
  std::array<size_t, 6> counts{};
  for (const Triangle& t : triangles) {
    const int facing = faceFacing(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
    if (facing >= 0)
      ++counts[static_cast<size_t>(facing)];
  }
  return counts;
}

size_t facesFor(const std::array<size_t, 6>& counts) {
  size_t longest = 0;
  for (const size_t n : counts)
    longest = std::max(longest, n);
  if (longest == 0)
    return 0;
  // Fillers after the last real face are left off.
  size_t lastGroup = 0;
  for (size_t g = 0; g < 6; ++g)
    if (counts[g] == longest)
      lastGroup = g;
  return 6 * (longest - 1) + lastGroup + 1;
}

bool fits(const FaceCount& count, size_t maxFaces) {
  return count.faces <= maxFaces && count.vertices <= FILE_LIMIT;
}

// A mesh with its large faces cut, and what the file would hold of it.
struct CutMesh {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
  FaceCount count;
  CutResult cut = CutResult::Done;
};

CutMesh cutAndCount(const std::vector<MeshVertex>& vertices, std::vector<Triangle> triangles,
                    const FitLimits& limits, CutWork& work) {
  CutMesh m{vertices, std::move(triangles), {}, CutResult::Done};
  if (limits.pieceSide > 0)
    m.cut = cutForTheShow(m.vertices, m.triangles, limits.pieceSide, TRY_PIECES, work);
  m.count = m.cut == CutResult::Done ? countScene(m.vertices, m.triangles, limits.reserve)
                                     : FaceCount{SIZE_MAX, SIZE_MAX};
  return m;
}

// Simplifying can leave triangles whose corners coincide after rounding or
// lie on a line: the show would never draw them.
std::vector<Triangle> withArea(const std::vector<MeshVertex>& vertices,
                               const std::vector<unsigned int>& indices) {
  std::vector<Triangle> out;
  out.reserve(indices.size() / 3);
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Triangle t{indices[i], indices[i + 1], indices[i + 2]};
    if (faceFacing(vertices[t[0]], vertices[t[1]], vertices[t[2]]) >= 0)
      out.push_back(t);
  }
  return out;
}

// One vertex for each position: exporters often repeat a position for each
// face that meets there, which keeps the simplifier from joining the faces.
void weld(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles) {
  std::vector<unsigned int> indices;
  indices.reserve(triangles.size() * 3);
  for (const Triangle& t : triangles)
    indices.insert(indices.end(), t.begin(), t.end());
  std::vector<unsigned int> remap(vertices.size());
  const size_t unique =
      meshopt_generateVertexRemap(remap.data(), indices.data(), indices.size(), vertices.data(),
                                  vertices.size(), sizeof(MeshVertex));
  std::vector<MeshVertex> welded(unique);
  meshopt_remapVertexBuffer(welded.data(), vertices.data(), vertices.size(), sizeof(MeshVertex),
                            remap.data());
  for (Triangle& t : triangles)
    for (uint32_t& corner : t)
      corner = remap[corner];
  vertices = std::move(welded);
}

} // namespace

size_t dropRepeats(const std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles) {
  // One number for each position, then each triangle turned to start at its
  // lowest.
  std::vector<unsigned int> position(vertices.size());
  meshopt_generateVertexRemap(position.data(), nullptr, vertices.size(), vertices.data(),
                              vertices.size(), sizeof(MeshVertex));
  struct Key {
    uint64_t low;  // the first two corners
    uint32_t high; // the third
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()(k.low * 0x9E3779B97F4A7C15ull ^ k.high);
    }
  };
  std::unordered_set<Key, KeyHash> seen;
  seen.reserve(triangles.size());
  size_t kept = 0;
  for (const Triangle& t : triangles) {
    std::array<uint32_t, 3> p{position[t[0]], position[t[1]], position[t[2]]};
    const size_t first = static_cast<size_t>(std::min_element(p.begin(), p.end()) - p.begin());
    std::rotate(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(first), p.end());
    if (seen.insert({uint64_t{p[0]} << 32 | p[1], p[2]}).second)
      triangles[kept++] = t;
  }
  const size_t dropped = triangles.size() - kept;
  triangles.resize(kept);
  return dropped;
}

int faceFacing(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  const Point ab{static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y,
                 static_cast<double>(b.z) - a.z};
  const Point ac{static_cast<double>(c.x) - a.x, static_cast<double>(c.y) - a.y,
                 static_cast<double>(c.z) - a.z};
  const Point n{ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                ab[0] * ac[1] - ab[1] * ac[0]};
  // The show draws a face when (B - A) x (C - A) points away from the viewer:
  // the drawn side looks along its negative.
  const Point looks{-n[0], -n[1], -n[2]};
  size_t axis = 0;
  for (size_t k = 1; k < 3; ++k)
    if (std::fabs(looks[k]) > std::fabs(looks[axis]))
      axis = k;
  if (looks[axis] == 0)
    return -1;
  return static_cast<int>(axis) * 2 + (looks[axis] > 0 ? 0 : 1);
}

FaceCount countScene(const std::vector<MeshVertex>& vertices,
                     const std::vector<Triangle>& triangles, const FitReserve& reserve) {
  FaceCount count;
  std::array<size_t, 6> counts = facingCounts(vertices, triangles);
  for (size_t g = 0; g < 6; ++g)
    counts[g] += reserve.facings[g];
  count.faces = facesFor(counts);
  count.vertices = reserve.vertices;
  std::vector<char> used(vertices.size(), 0);
  for (const Triangle& t : triangles)
    for (const uint32_t corner : t)
      if (!used[corner]) {
        used[corner] = 1;
        ++count.vertices;
      }
  return count;
}

bool fitScene(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
              const FitLimits& limits, FitOutcome& outcome) {
  outcome = {};
  const size_t maxFaces = std::min(limits.maxFaces, FILE_LIMIT);
  const size_t given = triangles.size();
  CutWork work{limits.cutWork};
  if (limits.pieceSide > 0 &&
      cutForTheShow(vertices, triangles, limits.pieceSide, CUT_PIECES, work) != CutResult::Done) {
    outcome.tooLarge = true;
    outcome.leastFaces = SIZE_MAX;
    return false;
  }
  outcome.cutTriangles = triangles.size() - given;
  outcome.piecesCut = limits.cutWork - work.piecesLeft;
  FaceCount count = countScene(vertices, triangles, limits.reserve);
  if (fits(count, maxFaces))
    return true;
  weld(vertices, triangles);
  count = countScene(vertices, triangles, limits.reserve);
  if (fits(count, maxFaces))
    return true;

  float coarseError = 0;
  if (triangles.size() > 2 * COARSE_TRIANGLES) {
    std::vector<unsigned int> all, kept;
    all.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
      all.insert(all.end(), t.begin(), t.end());
    kept.resize(all.size());
    kept.resize(meshopt_simplify(kept.data(), all.data(), all.size(), &vertices[0].x,
                                 vertices.size(), sizeof(MeshVertex), COARSE_TRIANGLES * 3, FLT_MAX,
                                 0, &coarseError));
    // Pieces that keep their borders stop the collapse short: cluster them.
    if (kept.size() / 3 > COARSE_TRIANGLES + COARSE_TRIANGLES / 10) {
      kept.resize(all.size());
      kept.resize(meshopt_simplifySloppy(kept.data(), all.data(), all.size(), &vertices[0].x,
                                         vertices.size(), sizeof(MeshVertex), COARSE_TRIANGLES * 3,
                                         FLT_MAX, &coarseError));
      outcome.clustered = true;
    }
    std::vector<Triangle> coarse = withArea(vertices, kept);
    if (!coarse.empty()) {
      triangles = std::move(coarse);
      count = countScene(vertices, triangles, limits.reserve);
    } else {
      outcome.clustered = false;
      coarseError = 0;
    }
  }

  std::vector<unsigned int> source;
  source.reserve(triangles.size() * 3);
  for (const Triangle& t : triangles)
    source.insert(source.end(), t.begin(), t.end());
  std::vector<unsigned int> simplified(source.size());
  const float* positions = &vertices[0].x;
  outcome.leastFaces = count.faces;

  // Aim at the share of triangles the fillers leave room for, a little under.
  auto aimBelow = [maxFaces](size_t triangleCount, const FaceCount& at) {
    const double share = static_cast<double>(maxFaces) / static_cast<double>(at.faces);
    const double byVertices = at.vertices > FILE_LIMIT ? static_cast<double>(FILE_LIMIT) /
                                                             static_cast<double>(at.vertices)
                                                       : 1.0;
    return static_cast<size_t>(static_cast<double>(triangleCount) * std::min(share, byVertices) *
                               0.98);
  };
  // One try at a target count: collapsing edges, which keeps the shape;
  // when that stops far short of the aim (the mesh is made of pieces that
  // keep their borders), clustering on a grid, which takes them apart too.
  struct Try {
    std::vector<Triangle> triangles; // as simplified
    FaceCount count;                 // once cut
    float error = 0;
    bool clustered = false;
    bool fits = false;
    CutMesh cut; // with a piece side: the triangles cut, and their vertices
  };
  std::unique_ptr<Try> stuck;
  size_t stuckAim = 0;
  bool outOfWork = false; // the cutting's work for the whole model spent
  auto simplifyTo = [&](size_t target) {
    auto run = [&](bool sloppy) {
      Try t;
      t.clustered = sloppy;
      const size_t kept =
          sloppy ? meshopt_simplifySloppy(simplified.data(), source.data(), source.size(),
                                          positions, vertices.size(), sizeof(MeshVertex),
                                          target * 3, FLT_MAX, &t.error)
                 // No bound on the error: the count decides, and the error is reported.
                 : meshopt_simplify(simplified.data(), source.data(), source.size(), positions,
                                    vertices.size(), sizeof(MeshVertex), target * 3, FLT_MAX, 0,
                                    &t.error);
      simplified.resize(kept);
      t.triangles = withArea(vertices, simplified);
      simplified.resize(source.size());
      if (limits.pieceSide > 0) {
        t.cut = cutAndCount(vertices, t.triangles, limits, work);
        t.count = t.cut.count;
        outOfWork = outOfWork || t.cut.cut == CutResult::OutOfWork;
      } else {
        t.count = countScene(vertices, t.triangles, limits.reserve);
      }
      t.fits = !t.triangles.empty() && fits(t.count, maxFaces);
      if (!t.triangles.empty())
        outcome.leastFaces = std::min(outcome.leastFaces, t.count.faces);
      return t;
    };
    // Collapsing that ran out of edges short of one aim runs out at the same
    // place for every lower aim: it is not run again.
    Try collapsed;
    if (stuck && target <= stuckAim) {
      collapsed = *stuck;
    } else {
      collapsed = run(false);
      if (collapsed.fits || collapsed.triangles.size() <= target + target / 10 + 1)
        return collapsed;
      stuck = std::make_unique<Try>(collapsed);
      stuckAim = target;
    }
    Try clustered = run(true);
    return clustered.fits || clustered.triangles.empty() ? clustered : collapsed;
  };

  // Down until the faces fit, each aim below the last by what the fillers
  // cost there; then up again, halving the gap to the least count that did
  // not fit, so that the most of the model that fits is kept.
  size_t target = std::max<size_t>(1, aimBelow(triangles.size(), count));
  // No more triangles than faces fit: a target past maxFaces is known not to.
  const size_t ceiling = std::min(triangles.size(), maxFaces + 1);
  size_t missed = ceiling;        // the least target above `fitted` known not to fit
  size_t fitted = 0;              // the greatest target known to fit
  size_t left = triangles.size(); // the least target known to leave triangles
  size_t emptied = 0;             // the greatest target known to leave none
  Try best;
  for (int attempt = 0; attempt < SIMPLIFY_TRIES; ++attempt) {
    Try now = simplifyTo(target);
    if (now.triangles.empty())
      emptied = std::max(emptied, target);
    else
      left = std::min(left, target);
    if (now.fits) {
      if (now.triangles.size() > best.triangles.size())
        best = std::move(now);
      fitted = std::max(fitted, target);
      // The whole model does not fit: above the best fit, that is known.
      if (missed <= fitted)
        missed = std::max(ceiling, fitted + 1);
    } else if (target > fitted) {
      missed = std::min(missed, target);
    }
    if (outOfWork)
      break;
    size_t next = 0;
    if (fitted != 0) {
      // Close enough: within 1% of the count that did not fit.
      if (missed - fitted <= std::max<size_t>(1, fitted / 100))
        break;
      next = fitted + (missed - fitted) / 2;
    } else if (now.triangles.empty()) {
      // Aimed too low, past the last collapse: back up towards what was left.
      next = target + (left - target) / 2;
    } else {
      next = std::min(aimBelow(now.triangles.size(), now.count), target - 1);
      if (next <= emptied)
        next = emptied + (target - emptied) / 2;
    }
    if (next == target || next <= emptied)
      break;
    target = next;
  }
  outcome.piecesCut = limits.cutWork - work.piecesLeft;
  if (!best.fits) {
    outcome.outOfCutWork = outOfWork;
    return false;
  }
  if (limits.pieceSide > 0) {
    vertices = std::move(best.cut.vertices);
    triangles = std::move(best.cut.triangles);
  } else {
    triangles = std::move(best.triangles);
  }
  outcome.simplified = true;
  outcome.clustered = outcome.clustered || best.clustered;
  outcome.error = coarseError + best.error;
  return true;
}

size_t arrangeScene(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles,
                    SceneMesh& mesh) {
  mesh = {};
  // The vertices keep their order (that of first use in the model), less
  // those no triangle uses.
  std::vector<int32_t> numberOf(vertices.size(), -1);
  std::array<std::vector<Triangle>, 6> groups;
  for (const Triangle& t : triangles) {
    const int facing = faceFacing(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
    if (facing < 0)
      continue;
    for (const uint32_t corner : t)
      numberOf[corner] = 0;
    groups[static_cast<size_t>(facing)].push_back(t);
  }
  for (size_t i = 0; i < vertices.size(); ++i)
    if (numberOf[i] == 0) {
      numberOf[i] = static_cast<int32_t>(mesh.vertices.size());
      mesh.vertices.push_back(vertices[i]);
    }
  auto face = [&numberOf](const Triangle& t) {
    return std::array<int16_t, 3>{static_cast<int16_t>(numberOf[t[0]]),
                                  static_cast<int16_t>(numberOf[t[1]]),
                                  static_cast<int16_t>(numberOf[t[2]])};
  };
  std::array<size_t, 6> counts{};
  for (size_t g = 0; g < 6; ++g)
    counts[g] = groups[g].size();
  const size_t faceCount = facesFor(counts);
  size_t fillers = 0;
  for (size_t i = 0; mesh.faces.size() < faceCount; ++i)
    for (size_t g = 0; g < 6 && mesh.faces.size() < faceCount; ++g) {
      if (i < groups[g].size()) {
        mesh.faces.push_back(face(groups[g][i]));
      } else {
        mesh.faces.push_back({0, 0, 0});
        ++fillers;
      }
    }
  return fillers;
}
