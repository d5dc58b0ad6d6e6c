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
  // The base and the step are truncated on their own and then added.
  int64_t stepX = truncToInt32(t * (static_cast<double>(b.screenX) - a.screenX));
  int64_t stepY = truncToInt32(t * (static_cast<double>(b.screenY) - a.screenY));
  outX = saturateToInt32(truncToInt32(a.screenX) + stepX);
  outY = saturateToInt32(truncToInt32(a.screenY) + stepY);
}
