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
  // The base and the step are truncated on their own and then added. Both are
  // taken in 64 bits: next to the projection's singularity a huge base and a
  // huge step can still meet on the screen. Only a sum that leaves the int32
  // range is bounded, so every point with an int32 result is exact.
  const int64_t baseX = truncToSumPart(a.screenX);
  const int64_t baseY = truncToSumPart(a.screenY);
  const int64_t stepX = truncToSumPart(t * (static_cast<double>(b.screenX) - a.screenX));
  const int64_t stepY = truncToSumPart(t * (static_cast<double>(b.screenY) - a.screenY));
  outX = saturateToInt32(baseX + stepX);
  outY = saturateToInt32(baseY + stepY);
}
