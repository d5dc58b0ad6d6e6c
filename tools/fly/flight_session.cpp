#include "flight_session.h"

#include <memory>
#include <string>

#include "display/screen.h"
#include "display/title_pictures.h"
#include "flight_keys.h"
#include "flight_recorder.h"
#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "intro/palette_tint.h"
#include "platform/pc/pc.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"
#include "player/scene_stage.h"

namespace {

constexpr int MARKS_TO_END = 3;

TickKeys readKeys(uint8_t previousLatch) {
  TickKeys keys;
  keys.previousLatch = previousLatch;
  for (int key = keyboardPoll(); key != KEY_NONE && key != KEY_CLOSED; key = keyboardPoll())
    keys.presses.push_back(keyScanCode(key));
  keys.latch = portIn(PORT_KEYBOARD_DATA);
  return keys;
}

} // namespace

std::string flightTitle(const FlightStatus& status) {
  return "zebranium-fly: tick " + std::to_string(status.ticks) + ", marks " +
         std::to_string(status.marks) + (status.replaying ? " (replaying)" : "");
}

Palette scenePalette(const std::string& titleFile) {
  Palette palette{};
  auto picture = std::make_unique<Picture>();
  if (decodeTitlePicture(*picture, palette, titleFile.c_str()) == 0) {
    tintPalette(palette);
    return palette;
  }
  palette = Palette{};
  for (int shade = 0; shade < 6; ++shade)
    for (int c = 0; c < 3; ++c)
      palette.components[(2 + shade) * 3 + c] = static_cast<uint8_t>(63 - 8 * shade);
  return palette;
}

bool flyScene(const FlightSetup& setup, FlightResult& result, std::string& error) {
  result = {};
  buildTrigTables(1);
  SceneModel model{};
  if (loadScene(model, setup.scenePath.c_str(), -20) != 0) {
    error = sceneLoadError;
    return false;
  }
  biosSetVideoMode(VIDEO_MODE_GRAPHICS); // no text to dim first
  uploadPalette(setup.palette);
  std::vector<uint8_t> buffer(BACK_BUFFER_BYTES, 0);
  backBuffer = buffer.data();
  SceneMotion motion{};
  size_t replayed = 0;
  result.bytes = setup.replay;

  bool draw = true;
  uint8_t latch = 0;
  for (;;) {
    if (draw) {
      transformVertices(model, motion);
      drawFaces(model);
      showPicture(backBuffer);
      motion.moveX = motion.moveY = motion.moveZ = 0.0f;
    }
    // One tick, in the scene loop's order: the byte, Escape, the wait.
    const bool replaying = replayed < setup.replay.size();
    const TickKeys keys = readKeys(latch);
    latch = keys.latch;
    const TickCommand tick = commandForTick(keys);
    if (tick.escape)
      break;
    const uint8_t byte = replaying ? setup.replay[replayed++] : tick.byte;
    delayMs(COMMAND_TICK_MS);
    if (!replaying)
      result.bytes.push_back(byte);
    draw = applyCommand(model, motion, byte);
    ++result.status.ticks;
    result.status.replaying = replayed < setup.replay.size();
    if (byte == COMMAND_MARK)
      ++result.status.marks;
    if (setup.onTick)
      setup.onTick(result.status);
    if (result.status.marks == MARKS_TO_END) {
      result.thirdMark = true;
      break;
    }
  }
  backBuffer = nullptr;
  freeScene(model);
  return true;
}
