// SPDX-License-Identifier: GPL-2.0-or-later
// The near-plane crossing of an edge, interpolated on the screen.
#include "geometry/near_clip.h"

#include "geometry/screen_truncation.h"

void nearClipEdge(const SceneVertex& a, const SceneVertex& b, int32_t& outX, int32_t& outY) {
  if (a.viewZ == b.viewZ) {
    outX = truncToInt32(a.screenX);
    outY = truncToInt32(a.screenY);
    return;
  }
  double t = (static_cast<double>(NEAR_PLANE_Z) - a.viewZ) /
             (static_cast<double>(b.viewZ) - static_cast<double>(a.viewZ));
  // As shown: near-clip-truncation (the clip point depends on which corner is the base)
  // The base and the step are truncated on their own and then added. Next to
  // the projection's singularity a huge base and a huge step can still meet
  // on the screen, so neither part is bounded: both stay whole numbers in
  // doubles, whose sum is rounded only when it is no double itself, and every
  // whole number of the int32 range is one. So every point with an int32
  // result is exact, and only the sum is bounded (two parts of +-2^62 bounded
  // on their own overflowed 64 bits).
  const double sumX =
      truncToWhole(a.screenX) + truncToWhole(t * (static_cast<double>(b.screenX) - a.screenX));
  const double sumY =
      truncToWhole(a.screenY) + truncToWhole(t * (static_cast<double>(b.screenY) - a.screenY));
  outX = truncToInt32(sumX);
  outY = truncToInt32(sumY);
}
