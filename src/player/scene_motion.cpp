// SPDX-License-Identifier: GPL-2.0-or-later
// The vertex pass: pending translation, projection and centring, once a frame.
#include "player/scene_motion.h"

void transformVertices(SceneModel& model, const SceneMotion& motion) {
  for (int32_t i = 0; i <= model.lastVertex; ++i) {
    SceneVertex& v = model.vertices[i];
    v.x = static_cast<float>(static_cast<double>(v.x) - motion.moveX);
    v.y = static_cast<float>(static_cast<double>(v.y) - motion.moveY);
    v.z = static_cast<float>(static_cast<double>(v.z) - motion.moveZ);
    v.screenX = v.x;
    v.screenY = v.y;
    v.viewZ = v.z;
    // Depths of exactly -320 and -200 would zero a divisor; they move one
    // unit nearer (only the depth, not z).
    // As shown: singular-depths (two exact depths nudged, those behind -200 left unprojected)
    if (v.viewZ == -320.0f || v.viewZ == -200.0f) {
      v.viewZ = static_cast<float>(static_cast<double>(v.viewZ) + 1.0);
    }
    if (v.viewZ > PROJECT_MIN_Z) {
      v.screenX = static_cast<float>(static_cast<double>(FOCAL_X) * v.screenX /
                                     (static_cast<double>(FOCAL_X) + v.viewZ));
      v.screenY = static_cast<float>(static_cast<double>(FOCAL_Y) * v.screenY /
                                     (static_cast<double>(FOCAL_Y) + v.viewZ));
    }
    v.screenX = static_cast<float>(static_cast<double>(v.screenX) + SCREEN_CENTRE_X);
    v.screenY = static_cast<float>(static_cast<double>(v.screenY) + SCREEN_CENTRE_Y);
  }
}
