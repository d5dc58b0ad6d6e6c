// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/start_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "display/title_pictures.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "intro/palette_tint.h"
#include "platform/files/png_files.h"
#include "platform/viewer/screen_picture.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"

namespace {

constexpr double SHOW_SCALE = 20;                 // the scene stage loads its file with scale -20
constexpr double ENCLOSED = 0.75;                 // winding past this: held by closed parts
constexpr double NEAR_FILE = 5;                   // the near plane, 100 scene units behind the eye
constexpr double FOCAL = 320;                     // the horizontal projection's distance
constexpr double EYE_BEHIND = FOCAL / SHOW_SCALE; // where it looks from, file units

bool isFiller(const std::array<int16_t, 3>& f) {
  return f[0] == f[1] && f[1] == f[2];
}

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// X,Y,Z, with what a turn's rounding leaves of a zero shown as 0.
std::string offsetText(Point3 p) {
  const double largest = std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
  for (double& c : p)
    if (std::fabs(c) < 1e-9 * largest)
      c = 0;
  return numberText(p[0] + 0.0) + "," + numberText(p[1] + 0.0) + "," + numberText(p[2] + 0.0);
}

} // namespace

namespace {

// The scene as loadScene makes it with scale -20: each coordinate times 20
// in double precision, stored as a float; the draw order in file order.
struct LoadedScene {
  std::vector<SceneVertex> vertices;
  std::vector<SceneFace> faces;
  std::vector<int32_t> drawOrder;
  std::vector<int32_t> depthKeys;
  SceneModel model{};

  explicit LoadedScene(const SceneMesh& mesh)
      : vertices(mesh.vertices.size()), faces(mesh.faces.size()), drawOrder(mesh.faces.size()),
        depthKeys(mesh.faces.size(), 0) {
    for (size_t i = 0; i < vertices.size(); ++i) {
      const MeshVertex& v = mesh.vertices[i];
      vertices[i] = {static_cast<float>(static_cast<double>(v.x) * SHOW_SCALE),
                     static_cast<float>(static_cast<double>(v.y) * SHOW_SCALE),
                     static_cast<float>(static_cast<double>(v.z) * SHOW_SCALE),
                     0.0f,
                     0.0f,
                     0.0f};
    }
    for (size_t j = 0; j < faces.size(); ++j) {
      for (size_t k = 0; k < 3; ++k)
        faces[j].corners[k] = &vertices[static_cast<size_t>(mesh.faces[j][k])];
      drawOrder[j] = static_cast<int32_t>(j);
    }
    model = {static_cast<int16_t>(static_cast<int>(vertices.size()) - 1),
             static_cast<int16_t>(static_cast<int>(faces.size()) - 1),
             vertices.data(),
             faces.data(),
             drawOrder.data(),
             depthKeys.data()};
  }

  // A frame as the stage draws it, into a cleared back buffer.
  std::vector<uint8_t> draw() {
    std::vector<uint8_t> frame(static_cast<size_t>(BACK_BUFFER_BYTES), 0);
    uint8_t* const previous = backBuffer;
    backBuffer = frame.data();
    const SceneMotion still{0.0f, 0.0f, 0.0f, 0, 0, 0};
    transformVertices(model, still);
    drawFaces(model);
    backBuffer = previous;
    return frame;
  }

  // Turns as the commands do, without a frame between them.
  void turn(char command, int times) {
    SceneMotion motion{};
    for (int i = 0; i < times; ++i)
      applyCommand(model, motion, command);
  }
};

// Rows 1 to 199 are the ones the fill writes.
int uncoveredIn(const std::vector<uint8_t>& frame) {
  return static_cast<int>(std::count(frame.begin() + FRAME_WIDTH, frame.end(), uint8_t{0}));
}

} // namespace

std::vector<uint8_t> firstFrame(const SceneMesh& mesh) {
  LoadedScene scene(mesh);
  // The stage's back buffer starts cleared; no command has moved the viewer.
  return scene.draw();
}

LookRound lookRound(const SceneMesh& mesh) {
  buildTrigTables(1); // the turns' sines and cosines, as the show builds them
  LookRound round;
  LoadedScene scene(mesh);
  auto view = [&] {
    const int open = uncoveredIn(scene.draw());
    ++round.views;
    round.uncoveredViews += open > UNCOVERED_IN_A_VIEW ? 1 : 0;
    round.mostUncovered = std::max(round.mostUncovered, open);
  };
  // Sixteen headings a sixteenth of a turn apart, then an eighth of a turn up
  // and down.
  for (int heading = 0; heading < 16; ++heading) {
    view();
    scene.turn('4', 16);
  }
  scene.turn('5', 32);
  view();
  scene.turn('8', 64);
  view();
  return round;
}

double enclosureAtViewer(const SceneMesh& mesh) {
  // Seen from where the show's projection looks from, 16 file units behind
  // the start, and from just above it: an eye on the floor of a box is inside
  // the box.
  double size = 0;
  for (const MeshVertex& v : mesh.vertices)
    size = std::max({size, std::fabs(static_cast<double>(v.x)), std::fabs(static_cast<double>(v.y)),
                     std::fabs(static_cast<double>(v.z))});
  const double lift = size * 1e-4;
  // Each face's solid angle seen from there (Van Oosterom and Strackee),
  // signed by the side the show draws.
  double total = 0;
  for (const auto& f : mesh.faces) {
    if (isFiller(f))
      continue;
    std::array<std::array<double, 3>, 3> p{};
    std::array<double, 3> len{};
    for (size_t k = 0; k < 3; ++k) {
      const MeshVertex& v = mesh.vertices[static_cast<size_t>(f[k])];
      p[k] = {v.x, v.y + lift, v.z + EYE_BEHIND};
      len[k] = std::sqrt(p[k][0] * p[k][0] + p[k][1] * p[k][1] + p[k][2] * p[k][2]);
    }
    const auto& a = p[0];
    const auto& b = p[1];
    const auto& c = p[2];
    const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0]);
    auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& w) {
      return u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
    };
    const double below =
        len[0] * len[1] * len[2] + dot(a, b) * len[2] + dot(a, c) * len[1] + dot(b, c) * len[0];
    total += 2 * std::atan2(det, below);
  }
  // A face drawn toward the viewer has det > 0: seen from inside an outward
  // model, every face has det < 0.
  return -total / (4 * std::numbers::pi);
}

// A face turned toward the eye that lies wholly between it and the near
// plane: the show cuts it away, so a model round the start but not round the
// eye shows nothing.
bool facesOnlyNearerThanTheNearPlane(const SceneMesh& mesh) {
  for (const auto& f : mesh.faces) {
    if (isFiller(f))
      continue;
    std::array<std::array<double, 3>, 3> p{};
    bool between = true;
    for (size_t k = 0; k < 3; ++k) {
      const MeshVertex& v = mesh.vertices[static_cast<size_t>(f[k])];
      between = between && v.z < -NEAR_FILE && v.z > -EYE_BEHIND;
      p[k] = {v.x, v.y, v.z + EYE_BEHIND};
    }
    if (!between)
      continue;
    const auto& a = p[0];
    const auto& b = p[1];
    const auto& c = p[2];
    const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0]);
    if (det > 0)
      return true;
  }
  return false;
}

std::vector<std::string> startWarnings(const SceneMesh& mesh, const std::vector<uint8_t>& frame,
                                       const SceneOptions& options) {
  std::vector<std::string> lines;
  std::array<double, 3> low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
  for (const MeshVertex& v : mesh.vertices) {
    const double c[3] = {v.x, v.y, v.z};
    for (size_t k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], c[k]);
      high[k] = std::max(high[k], c[k]);
    }
  }
  // An offset that moves the model by `ahead` file units along the view.
  auto offsetAhead = [&](double ahead) {
    Point3 offset = options.start.offset;
    const double units = ahead / options.scale;
    // The view direction in the model's axes, before the heading: -z, or +y.
    const double h = options.start.heading * std::numbers::pi / 180.0;
    const double right = std::sin(h) * units, front = std::cos(h) * units;
    offset[0] += right;
    if (options.up == UpAxis::Y)
      offset[2] -= front;
    else
      offset[1] += front;
    return offsetText(offset);
  };

  // A first frame with a face in it is what the viewer sees: nothing to warn of.
  const bool faceShown = std::any_of(frame.begin(), frame.end(), [](uint8_t p) { return p != 0; });
  if (faceShown)
    return lines;
  const bool enclosed = enclosureAtViewer(mesh) > ENCLOSED;
  if (enclosed) {
    // Far enough ahead that the show's view, about as wide as it is far,
    // takes in the whole front of the model with room round it.
    const double across = 1.5 * std::max({high[0] - low[0], high[1] - low[1], NEAR_FILE});
    lines.push_back("the start lies inside the model's closed parts: the viewer sees only their "
                    "backs, which the show does not draw, and the screen stays black; --offset " +
                    offsetAhead(-low[2] + across) +
                    " puts the whole model ahead of the viewer (or --flip-winding, for a model "
                    "to be seen from inside)");
  }
  if (enclosed)
    return lines;
  std::string why;
  if (high[2] < -NEAR_FILE) {
    char heading[32];
    std::snprintf(heading, sizeof heading, "%g", std::fmod(options.start.heading + 180.0, 360.0));
    why = "the model lies behind the viewer; --heading " + std::string(heading) +
          " turns the viewer round";
  } else if (facesOnlyNearerThanTheNearPlane(mesh)) {
    const double across = 1.5 * std::max({high[0] - low[0], high[1] - low[1], NEAR_FILE});
    why = "the model's faces toward the viewer stand nearer than the show draws (it cuts away "
          "what lies within " +
          numberText(EYE_BEHIND - NEAR_FILE) + " file units of its eye, " + numberText(EYE_BEHIND) +
          " behind the start); --offset " + offsetAhead(-low[2] + across) +
          " puts the whole model ahead of the viewer";
  } else {
    const double size = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    const double distance = std::max(0.0, low[2]);
    const double pixels = size * SHOW_SCALE * FOCAL / (FOCAL + distance * SHOW_SCALE);
    if (pixels < 2)
      why = "the model is too small to cover a pixel from here; give a larger --scale";
    else
      why = "no face in view is turned toward the viewer; --heading, --offset or --eye-height "
            "places the start elsewhere";
  }
  lines.push_back("the first frame shows no face: " + why);
  return lines;
}

bool scenePalette(const std::string& titleFile, std::array<uint8_t, 768>& rgb, std::string& error) {
  auto picture = std::make_unique<Picture>();
  Palette palette{};
  if (decodeTitlePicture(*picture, palette, titleFile.c_str()) != 0) {
    error = titlePictureError[0] != '\0' ? std::string(titlePictureError)
                                         : titleFile + ": cannot be read";
    return false;
  }
  tintPalette(palette);
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = dacTo8(palette.components[i]);
  return true;
}

bool writePreview(SafeFile& file, const std::vector<uint8_t>& frame,
                  const std::array<uint8_t, 768>& rgb, std::string& error) {
  return writeIndexedPngInto(file, FRAME_WIDTH, FRAME_HEIGHT, frame.data(), rgb.data(), 256, error);
}
