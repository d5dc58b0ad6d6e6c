// SPDX-License-Identifier: GPL-2.0-or-later
// Picture 4: mirror spheres over a chequered floor, ray traced.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/pictures.h"

namespace {

// Traces one ray per pixel from the eye and returns a palette ramp with a position on it instead
// of a mixed colour, which the pixel loop then dithers. The nearest sphere competes with the floor
// at height 0, and rays that meet neither give sky. Mirrors follow the reflected ray by calling
// the same method again. Directions must have unit length, since the sphere equations leave out
// the squared length of the ray.
struct Vec {
  double x, y, z;
  Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec operator*(double k) const { return {x * k, y * k, z * k}; }
  double dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec unit() const { return *this * (1.0 / std::sqrt(dot(*this))); }
};

struct Sphere {
  Vec centre;
  double radius;
  bool mirror;
};

struct Hit {
  const Ramp* ramp;
  double t;
};

struct World {
  std::vector<Sphere> spheres;
  const Ramp* sky;
  const Ramp* red;
  const Ramp* white;
  const Ramp* gold;
  Vec light;

  bool shadowed(const Vec& p) const {
    for (const Sphere& s : spheres) {
      const Vec oc = p - s.centre;
      const double b = oc.dot(light);
      const double c = oc.dot(oc) - s.radius * s.radius;
      // Counts only spheres that the ray enters ahead of the point, toward the light.
      if (b * b - c > 0 && -b - std::sqrt(b * b - c) > 1e-4)
        return true;
    }
    return false;
  }

  Hit trace(const Vec& origin, const Vec& dir, int bounce) const {
    double best = 1e30;
    const Sphere* hit = nullptr;
    for (const Sphere& s : spheres) {
      const Vec oc = origin - s.centre;
      const double b = oc.dot(dir);
      const double c = oc.dot(oc) - s.radius * s.radius;
      const double disc = b * b - c;
      if (disc <= 0)
        continue;
      const double t = -b - std::sqrt(disc);
      // The small minimum stops a reflected ray from hitting the surface it has just left.
      if (t > 1e-4 && t < best) {
        best = t;
        hit = &s;
      }
    }
    // Only descending rays meet the floor: from height 1.6 with dir.y at -0.2 the distance is 8.
    const double floorT = dir.y < 0 ? -origin.y / dir.y : 1e30;
    if (hit && best < floorT) {
      const Vec p = origin + dir * best;
      const Vec n = (p - hit->centre) * (1.0 / hit->radius);
      const double diffuse = std::max(0.0, n.dot(light));
      const Vec r = dir - n * (2 * dir.dot(n));
      const double specular = std::pow(std::max(0.0, r.dot(light)), 40.0);
      // The limit ends the recursion between facing mirrors; after three reflections a mirror is
      // shaded as gold.
      if (hit->mirror && bounce < 3) {
        Hit seen = trace(p, r, bounce + 1);
        // Keeps the ramp of the reflected object, since an index cannot blend two ramps, and only
        // dims its position and adds the highlight.
        seen.t = std::min(1.0, seen.t * 0.85 + specular);
        return seen;
      }
      return {gold, std::min(1.0, 0.12 + 0.7 * diffuse + 0.6 * specular)};
    }
    if (floorT < 1e29) {
      const Vec p = origin + dir * floorT;
      // Flooring keeps the pattern even across zero, where a plain cast would make the squares on
      // both sides of it the same.
      const bool odd = (static_cast<int>(std::floor(p.x)) + static_cast<int>(std::floor(p.z))) & 1;
      const double fog = std::exp(-floorT / 30.0);
      double t = 0.25 + 0.65 * fog;
      if (shadowed(p))
        t *= 0.45;
      return {odd ? red : white, t};
    }
    // Sky brightening toward the horizon.
    return {sky, 1.0 - std::max(0.0, dir.y) * 1.4};
  }
};

} // namespace

IndexedImage paintSpheres() {
  IndexedImage img;
  const Ramp sky =
      paintRamp(img, 16, 48, {{0, {4, 8, 30}}, {0.6, {20, 36, 58}}, {1, {56, 60, 63}}});
  const Ramp red = paintRamp(img, 64, 48, {{0, {4, 0, 2}}, {0.6, {44, 6, 10}}, {1, {63, 30, 24}}});
  const Ramp white =
      paintRamp(img, 112, 48, {{0, {4, 4, 8}}, {0.6, {42, 42, 48}}, {1, {63, 63, 63}}});
  const Ramp gold =
      paintRamp(img, 160, 48, {{0, {8, 4, 0}}, {0.5, {46, 30, 4}}, {1, {63, 60, 40}}});

  World world;
  // Each centre is as high as its radius, so the spheres rest on the floor.
  world.spheres = {{{0, 1.3, 4.2}, 1.3, true},
                   {{-2.6, 0.8, 5.6}, 0.8, false},
                   {{2.5, 0.9, 5.2}, 0.9, true},
                   {{1.1, 0.45, 2.6}, 0.45, false}};
  world.sky = &sky;
  world.red = &red;
  world.white = &white;
  world.gold = &gold;
  world.light = Vec{-0.5, 0.8, -0.35}.unit();

  const Vec eye{0, 1.6, -1.5};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Rows are negated because they grow downward, and the -0.12 tilts the view down, putting
      // the horizon at row 76.
      const Vec dir = Vec{(x - 160) / 200.0, -(y - 100) / 200.0 - 0.12, 1}.unit();
      const Hit h = world.trace(eye, dir, 0);
      img.set(x, y, ditherRamp(*h.ramp, h.t, x, y));
    }
  }
  return img;
}
