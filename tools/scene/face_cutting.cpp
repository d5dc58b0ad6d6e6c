// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/face_cutting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <queue>
#include <unordered_map>
#include <utility>

namespace {

uint64_t sideKey(uint32_t a, uint32_t b) {
  return a < b ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
}

double sideLength(const MeshVertex& a, const MeshVertex& b) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y, dz = double{b.z} - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The triangles a side belongs to, kept as a vector would be under
// push_back and removal by moving the last into the gap (the cutting's
// order, and so its output, depends on it). Most sides have one or two.
struct Owners {
  uint32_t count = 0;
  std::array<uint32_t, 2> first{};
  std::vector<uint32_t> more;

  uint32_t at(size_t i) const { return i < 2 ? first[i] : more[i - 2]; }
  void push(uint32_t t) {
    if (count < 2)
      first[count] = t;
    else
      more.push_back(t);
    ++count;
  }
  void remove(uint32_t t) {
    for (size_t i = 0; i < count; ++i)
      if (at(i) == t) {
        const uint32_t last = at(count - 1);
        if (i < 2)
          first[i] = last;
        else
          more[i - 2] = last;
        if (count > 2)
          more.pop_back();
        --count;
        return;
      }
  }
};

// Side keys to their owners, open addressed: a cut touches a dozen sides,
// and a node per side in a standard map cost most of the cutting's time.
class SideTable {
public:
  SideTable() : keys_(1024, EMPTY), slots_(1024) {}

  Owners* find(uint64_t key) {
    for (size_t i = home(key);; i = (i + 1) & (keys_.size() - 1)) {
      if (keys_[i] == key)
        return &owners_[slots_[i]];
      if (keys_[i] == EMPTY)
        return nullptr;
    }
  }
  Owners& findOrAdd(uint64_t key) {
    if (Owners* found = find(key))
      return *found;
    if (2 * (owners_.size() + 1) > keys_.size())
      grow();
    place(key, static_cast<uint32_t>(owners_.size()));
    return owners_.emplace_back();
  }

private:
  // No side joins a vertex to itself, so no key is all ones.
  static constexpr uint64_t EMPTY = ~uint64_t{0};

  size_t home(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (keys_.size() - 1);
  }
  void place(uint64_t key, uint32_t slot) {
    size_t i = home(key);
    while (keys_[i] != EMPTY)
      i = (i + 1) & (keys_.size() - 1);
    keys_[i] = key;
    slots_[i] = slot;
  }
  void grow() {
    std::vector<uint64_t> keys(keys_.size() * 2, EMPTY);
    std::vector<uint32_t> slots(slots_.size() * 2);
    keys.swap(keys_);
    slots.swap(slots_);
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != EMPTY)
        place(keys[i], slots[i]);
  }

  std::vector<uint64_t> keys_;
  std::vector<uint32_t> slots_;
  std::vector<Owners> owners_;
};

} // namespace

CutResult cutLargeFaces(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                        double limit, size_t pieceLimit, CutWork& work) {
  struct Side {
    double length;
    uint32_t a, b;
    bool operator<(const Side& other) const { return length < other.length; }
  };
  std::priority_queue<Side> longest;
  // Only sides past the limit are ever cut, so only theirs are kept.
  SideTable owners;
  auto addSide = [&](uint32_t a, uint32_t b, uint32_t triangle) {
    const double length = sideLength(vertices[a], vertices[b]);
    if (!(length > limit))
      return;
    Owners& list = owners.findOrAdd(sideKey(a, b));
    if (list.count == 0)
      longest.push({length, a, b});
    list.push(triangle);
  };
  auto dropSide = [&](uint32_t a, uint32_t b, uint32_t triangle) {
    if (!(sideLength(vertices[a], vertices[b]) > limit))
      return;
    if (Owners* list = owners.find(sideKey(a, b)))
      list->remove(triangle);
  };
  bool anyLong = false;
  for (const Triangle& t : triangles)
    for (size_t k = 0; k < 3 && !anyLong; ++k)
      anyLong = sideLength(vertices[t[k]], vertices[t[(k + 1) % 3]]) > limit;
  if (!anyLong)
    return CutResult::Done;

  const std::vector<MeshVertex> vertexBefore = vertices;
  const std::vector<Triangle> before = triangles;
  auto giveUp = [&](CutResult why) {
    vertices = vertexBefore;
    triangles = before;
    return why;
  };
  for (uint32_t i = 0; i < triangles.size(); ++i)
    for (size_t k = 0; k < 3; ++k)
      addSide(triangles[i][k], triangles[i][(k + 1) % 3], i);
  std::vector<uint32_t> cut;
  while (!longest.empty()) {
    const Side side = longest.top();
    longest.pop();
    const Owners* found = owners.find(sideKey(side.a, side.b));
    if (found == nullptr || found->count == 0)
      continue;
    cut.clear();
    for (size_t i = 0; i < found->count; ++i)
      cut.push_back(found->at(i));
    if (triangles.size() + cut.size() > pieceLimit)
      return giveUp(CutResult::TooManyPieces);
    if (cut.size() > work.piecesLeft)
      return giveUp(CutResult::OutOfWork);
    const MeshVertex& a = vertices[side.a];
    const MeshVertex& b = vertices[side.b];
    const MeshVertex half{static_cast<float>((double{a.x} + b.x) / 2),
                          static_cast<float>((double{a.y} + b.y) / 2),
                          static_cast<float>((double{a.z} + b.z) / 2)};
    // Far from the origin the floats between two corners run out: a side
    // whose middle, rounded to them, does not halve it is as fine as the
    // file's coordinates go, and cutting it would only make slivers along it.
    if (std::max(sideLength(a, half), sideLength(half, b)) > 0.75 * side.length)
      continue;
    work.piecesLeft -= cut.size();
    const auto middle = static_cast<uint32_t>(vertices.size());
    vertices.push_back(half);
    for (const uint32_t t : cut) {
      // Turned so that the cut side runs from corner 0 to corner 1.
      Triangle corners = triangles[t];
      while (sideKey(corners[0], corners[1]) != sideKey(side.a, side.b))
        corners = {corners[1], corners[2], corners[0]};
      const uint32_t p = corners[0], q = corners[1], r = corners[2];
      const auto added = static_cast<uint32_t>(triangles.size());
      for (size_t k = 0; k < 3; ++k)
        dropSide(corners[k], corners[(k + 1) % 3], t);
      triangles[t] = {p, middle, r};
      triangles.push_back({middle, q, r});
      addSide(p, middle, t);
      addSide(middle, r, t);
      addSide(r, p, t);
      addSide(middle, q, added);
      addSide(q, r, added);
      addSide(r, middle, added);
    }
  }
  return CutResult::Done;
}

void cutAlongPlane(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles, double at) {
  auto side = [&](uint32_t v) {
    const double z = vertices[v].z;
    return z < at ? -1 : z > at ? 1 : 0;
  };
  std::unordered_map<uint64_t, uint32_t> crossing; // side -> the corner made on the plane
  auto onPlane = [&](uint32_t a, uint32_t b) {
    const auto [it, added] = crossing.try_emplace(sideKey(a, b), 0);
    if (added) {
      // From the lower-numbered end, so that both triangles of a side agree.
      const MeshVertex& p = vertices[std::min(a, b)];
      const MeshVertex& q = vertices[std::max(a, b)];
      const double t = (at - p.z) / (double{q.z} - p.z);
      it->second = static_cast<uint32_t>(vertices.size());
      vertices.push_back({static_cast<float>(p.x + t * (double{q.x} - p.x)),
                          static_cast<float>(p.y + t * (double{q.y} - p.y)),
                          static_cast<float>(at)});
    }
    return it->second;
  };
  const size_t count = triangles.size();
  for (size_t i = 0; i < count; ++i) {
    Triangle t = triangles[i];
    const std::array<int, 3> s{side(t[0]), side(t[1]), side(t[2])};
    const bool below = s[0] < 0 || s[1] < 0 || s[2] < 0;
    const bool above = s[0] > 0 || s[1] > 0 || s[2] > 0;
    if (!below || !above)
      continue;
    // Turned so that corner 0 is alone on its side, or the one on the plane.
    size_t first = 0;
    for (size_t k = 0; k < 3; ++k)
      if (s[k] == 0 || (s[k] != s[(k + 1) % 3] && s[k] != s[(k + 2) % 3]))
        first = k;
    const uint32_t p = t[first], q = t[(first + 1) % 3], r = t[(first + 2) % 3];
    if (side(p) == 0) {
      const uint32_t m = onPlane(q, r);
      triangles[i] = {p, q, m};
      triangles.push_back({p, m, r});
    } else {
      const uint32_t m1 = onPlane(p, q), m2 = onPlane(p, r);
      triangles[i] = {p, m1, m2};
      triangles.push_back({m1, q, r});
      triangles.push_back({m1, r, m2});
    }
  }
}

CutResult cutForTheShow(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                        double pieceSide, size_t pieceLimit, CutWork& work) {
  cutAlongPlane(vertices, triangles, START_CUT_Z);
  const CutResult result = cutLargeFaces(vertices, triangles, pieceSide, pieceLimit, work);
  if (result != CutResult::Done)
    return result;
  // A cut close by a corner can leave a sliver that rounds to no area.
  std::erase_if(triangles, [&](const Triangle& t) {
    return faceFacing(vertices[t[0]], vertices[t[1]], vertices[t[2]]) < 0;
  });
  return CutResult::Done;
}
