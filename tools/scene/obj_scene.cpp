#include "obj_scene.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

Point3 minus(const Point3& a, const Point3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point3 cross(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Twice the signed area of the triangle in the plane, positive counter-clockwise.
double area2(const std::array<double, 2>& a, const std::array<double, 2>& b,
             const std::array<double, 2>& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool insideTriangle(const std::array<double, 2>& p, const std::array<double, 2>& a,
                    const std::array<double, 2>& b, const std::array<double, 2>& c) {
  return area2(a, b, p) >= 0 && area2(b, c, p) >= 0 && area2(c, a, p) >= 0;
}

} // namespace

std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Point3>& corners) {
  const int n = static_cast<int>(corners.size());
  std::vector<std::array<int, 3>> out;
  if (n < 3)
    return out;
  if (n == 3) {
    out.push_back({0, 1, 2});
    return out;
  }
  // Newell's normal, then the plane of its two smaller axes.
  Point3 normal{0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const Point3& p = corners[static_cast<size_t>(i)];
    const Point3& q = corners[static_cast<size_t>((i + 1) % n)];
    normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
    normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
    normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  size_t drop = 0;
  for (size_t k = 1; k < 3; ++k)
    if (std::fabs(normal[k]) > std::fabs(normal[drop]))
      drop = k;
  const size_t u = (drop + 1) % 3, v = (drop + 2) % 3;
  // Seen from the side the normal points to, the polygon runs counter-clockwise.
  const double sign = normal[drop] >= 0 ? 1.0 : -1.0;
  std::vector<std::array<double, 2>> flat;
  for (const Point3& p : corners)
    flat.push_back({p[u], p[v] * sign});

  std::vector<int> ring(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    ring[static_cast<size_t>(i)] = i;
  while (ring.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < ring.size(); ++i) {
      const int a = ring[(i + ring.size() - 1) % ring.size()];
      const int b = ring[i];
      const int c = ring[(i + 1) % ring.size()];
      const auto& pa = flat[static_cast<size_t>(a)];
      const auto& pb = flat[static_cast<size_t>(b)];
      const auto& pc = flat[static_cast<size_t>(c)];
      if (area2(pa, pb, pc) <= 0)
        continue; // a reflex or straight corner is no ear
      bool empty = true;
      for (int other : ring) {
        if (other == a || other == b || other == c)
          continue;
        if (insideTriangle(flat[static_cast<size_t>(other)], pa, pb, pc)) {
          empty = false;
          break;
        }
      }
      if (!empty)
        continue;
      out.push_back({a, b, c});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) {
      // Self-intersecting or degenerate: give up on ears and fan the rest.
      for (size_t i = 1; i + 1 < ring.size(); ++i)
        out.push_back({ring[0], ring[i], ring[i + 1]});
      return out;
    }
  }
  if (ring.size() == 3)
    out.push_back({ring[0], ring[1], ring[2]});
  return out;
}

int faceFacing(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  const Point3 pa{a.x, a.y, a.z}, pb{b.x, b.y, b.z}, pc{c.x, c.y, c.z};
  const Point3 n = cross(minus(pb, pa), minus(pc, pa));
  // The show draws a face when (B - A) x (C - A) points away from the viewer:
  // the drawn side looks along its negative.
  const Point3 looks{-n[0], -n[1], -n[2]};
  size_t axis = 0;
  for (size_t k = 1; k < 3; ++k)
    if (std::fabs(looks[k]) > std::fabs(looks[axis]))
      axis = k;
  if (looks[axis] == 0)
    return -1;
  return static_cast<int>(axis) * 2 + (looks[axis] > 0 ? 0 : 1);
}

bool sceneFromObj(const std::string& path, const SceneOptions& options, SceneMesh& mesh,
                  SceneReport& report, std::string& error) {
  mesh = {};
  report = {};
  tinyobj::ObjReaderConfig config;
  config.triangulate = false; // triangulated here, concave polygons included
  config.vertex_color = false;
  tinyobj::ObjReader reader;
  if (!reader.ParseFromFile(path, config)) {
    error = path + ": " + (reader.Error().empty() ? "cannot be read" : reader.Error());
    while (!error.empty() && error.back() == '\n')
      error.pop_back();
    return false;
  }
  const std::vector<tinyobj::real_t>& positions = reader.GetAttrib().vertices;
  const size_t positionCount = positions.size() / 3;
  auto sceneCorner = [&](size_t i) {
    const double x = positions[3 * i], y = positions[3 * i + 1], z = positions[3 * i + 2];
    const Point3 p = options.up == UpAxis::Y ? Point3{x, -y, -z} : Point3{x, -z, y};
    return Point3{p[0] * options.scale, p[1] * options.scale, p[2] * options.scale};
  };

  std::map<size_t, int> numberOf; // OBJ position -> scene vertex, in order of first use
  std::vector<Point3> used;
  std::array<std::vector<std::array<int, 3>>, 6> groups;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    size_t at = 0;
    for (const unsigned char count : shape.mesh.num_face_vertices) {
      std::vector<int> polygon;
      std::vector<Point3> corners;
      for (size_t k = 0; k < count; ++k) {
        const int index = shape.mesh.indices[at + k].vertex_index;
        if (index < 0 || static_cast<size_t>(index) >= positionCount) {
          error = path + ": a face names vertex " + std::to_string(index + 1) + " of " +
                  std::to_string(positionCount);
          return false;
        }
        const auto [it, added] =
            numberOf.emplace(static_cast<size_t>(index), static_cast<int>(used.size()));
        if (added)
          used.push_back(sceneCorner(static_cast<size_t>(index)));
        polygon.push_back(it->second);
        corners.push_back(used[static_cast<size_t>(it->second)]);
      }
      at += count;
      for (const auto& t : triangulatePolygon(corners)) {
        std::array<int, 3> face{polygon[static_cast<size_t>(t[0])],
                                polygon[static_cast<size_t>(t[1])],
                                polygon[static_cast<size_t>(t[2])]};
        // OBJ fronts run counter-clockwise; the show draws clockwise ones.
        if (!options.flipWinding)
          std::swap(face[1], face[2]);
        auto vertex = [&](int i) {
          const Point3& p = used[static_cast<size_t>(i)];
          return MeshVertex{static_cast<float>(p[0]), static_cast<float>(p[1]),
                            static_cast<float>(p[2])};
        };
        const int facing = faceFacing(vertex(face[0]), vertex(face[1]), vertex(face[2]));
        if (facing < 0) {
          ++report.flat;
          continue;
        }
        groups[static_cast<size_t>(facing)].push_back(face);
      }
    }
  }

  size_t longest = 0;
  for (const auto& g : groups)
    longest = std::max(longest, g.size());
  if (longest == 0) {
    error = path + ": no faces to make a scene of";
    return false;
  }
  // Rounds of six, one face of each facing, a one-vertex filler where a
  // facing has run out; the fillers after the last real face are left off.
  size_t lastGroup = 0;
  for (size_t g = 0; g < 6; ++g)
    if (groups[g].size() == longest)
      lastGroup = g;
  const size_t faceCount = 6 * (longest - 1) + lastGroup + 1;
  size_t realFaces = 0;
  for (const auto& g : groups)
    realFaces += g.size();
  if (used.size() > SCENE_MAX_COUNT || faceCount > SCENE_MAX_COUNT) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "%s: %zu vertices and %zu faces (%zu of them fillers that keep the shades in "
                  "order); a scene file holds at most %d of each",
                  path.c_str(), used.size(), faceCount, faceCount - realFaces, SCENE_MAX_COUNT);
    error = text;
    return false;
  }

  for (const Point3& p : used)
    mesh.vertices.push_back(
        {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
  for (size_t i = 0; i < longest; ++i)
    for (size_t g = 0; g < 6 && mesh.faces.size() < faceCount; ++g) {
      if (i < groups[g].size()) {
        const auto& f = groups[g][i];
        mesh.faces.push_back(
            {static_cast<int16_t>(f[0]), static_cast<int16_t>(f[1]), static_cast<int16_t>(f[2])});
      } else {
        mesh.faces.push_back({0, 0, 0});
        ++report.fillers;
      }
    }
  report.vertices = static_cast<int>(mesh.vertices.size());
  report.faces = static_cast<int>(mesh.faces.size());
  for (size_t k = 0; k < 3; ++k) {
    report.low[k] = report.high[k] = used.empty() ? 0 : used[0][k];
    for (const MeshVertex& v : mesh.vertices) {
      const double c = k == 0 ? v.x : k == 1 ? v.y : v.z;
      report.low[k] = std::min(report.low[k], c);
      report.high[k] = std::max(report.high[k], c);
    }
  }
  return true;
}

std::string describeScene(const SceneReport& r) {
  char text[300];
  std::snprintf(text, sizeof text,
                "%d vertices, %d faces (%d fillers, %d without area left out), bounds x %g..%g "
                "y %g..%g z %g..%g",
                r.vertices, r.faces, r.fillers, r.flat, r.low[0], r.high[0], r.low[1], r.high[1],
                r.low[2], r.high[2]);
  return text;
}
