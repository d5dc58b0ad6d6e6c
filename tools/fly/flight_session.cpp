// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fly/flight_session.h"

#include <cstddef>
#include <memory>
#include <string>

#include "display/screen.h"
#include "display/title_pictures.h"
#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "intro/palette_tint.h"
#include "platform/pc/pc.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"
#include "player/scene_stage.h"
#include "tools/common/flight_recorder.h"
#include "tools/fly/flight_keys.h"

namespace {

constexpr int MARKS_TO_END = 3;
constexpr size_t REPLAY_POLL_TICKS = 64; // the window answers while a long replay plays

TickKeys readKeys(uint8_t previousLatch) {
  TickKeys keys;
  keys.previousLatch = previousLatch;
  for (int key = keyboardPoll(); key != KEY_NONE && key != KEY_CLOSED; key = keyboardPoll())
    keys.presses.push_back(keyScanCode(key));
  keys.latch = portIn(PORT_KEYBOARD_DATA);
  return keys;
}

// The keys pressed while a replay plays (dropped: they are not part of the
// flight): whether Escape was among them or the window was closed. Read from
// the key buffer alone, so that a replay costs no port reads.
bool escapeDuringReplay() {
  for (int key = keyboardPoll(); key != KEY_NONE; key = keyboardPoll())
    if (key == KEY_CLOSED || keyScanCode(key) == SCAN_ESCAPE)
      return true;
  return false;
}

// The scene loop's step R without its last part, the copy to the screen.
void drawIntoBackBuffer(SceneModel& model, SceneMotion& motion) {
  transformVertices(model, motion);
  drawFaces(model);
  motion.moveX = motion.moveY = motion.moveZ = 0.0f;
}

struct Flight {
  const FlightSetup& setup;
  FlightResult& result;
  SceneModel& model;
  SceneMotion motion{};
  uint8_t latch = 0;
  std::vector<uint8_t> recorded;

  void tell() const {
    if (setup.onStatus)
      setup.onStatus(result.status);
  }

  // Every frame is drawn into the back buffer, since the face pass keeps its
  // order from frame to frame and leaves the pixels no face covers as they
  // were; none is shown, and no tick waits. A press of Escape (or a closed
  // window) still ends it. False when it did.
  bool replay(size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
      if (i % REPLAY_POLL_TICKS == 0 && escapeDuringReplay())
        return false;
      const uint8_t byte = setup.replay[i];
      if (applyCommand(model, motion, byte))
        drawIntoBackBuffer(model, motion);
      ++result.replayed;
      ++result.status.ticks;
      if (byte == COMMAND_MARK)
        ++result.status.marks;
    }
    return true;
  }

  // One tick after another, in the scene loop's order: the byte, Escape, the
  // wait; the idle ticks before the first key are not part of the flight.
  void record() {
    bool draw = false;
    for (;;) {
      if (draw) {
        drawIntoBackBuffer(model, motion);
        showPicture(backBuffer);
      }
      const TickKeys keys = readKeys(latch);
      latch = keys.latch;
      const TickCommand tick = commandForTick(keys);
      if (tick.escape)
        return;
      delayMs(COMMAND_TICK_MS);
      draw = false;
      if (result.status.waiting && tick.byte == FLIGHT_IDLE_BYTE)
        continue;
      result.status.waiting = false;
      recorded.push_back(tick.byte);
      draw = applyCommand(model, motion, tick.byte);
      ++result.status.ticks;
      if (tick.byte == COMMAND_MARK)
        ++result.status.marks;
      tell();
      if (result.status.marks == MARKS_TO_END) {
        result.thirdMark = true;
        return;
      }
    }
  }
};

} // namespace

std::string flightTitle(const FlightStatus& status) {
  return "zebranium-fly: tick " + std::to_string(status.ticks) + ", marks " +
         std::to_string(status.marks) +
         (status.replaying ? " (replaying)"
          : status.waiting ? " (recording starts at the first key)"
                           : "");
}

size_t bytesBeforeThirdMark(const std::vector<uint8_t>& stream) {
  int marks = 0;
  for (size_t i = 0; i < stream.size(); ++i)
    if (stream[i] == COMMAND_MARK && ++marks == MARKS_TO_END)
      return i;
  return stream.size();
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
  // Cleared as the show's scene stage clears it: what no face covers in the
  // first frame is black.
  std::vector<uint8_t> buffer(BACK_BUFFER_BYTES, 0);
  backBuffer = buffer.data();

  Flight flight{setup, result, model, {}, 0, {}};
  const size_t toPlay = bytesBeforeThirdMark(setup.replay);
  result.status.replaying = toPlay > 0;
  flight.tell();
  drawIntoBackBuffer(model, flight.motion); // the first frame, as the scene loop enters at R
  if (!result.status.replaying)
    showPicture(backBuffer);
  const bool played = flight.replay(toPlay);
  result.status.replaying = false;
  if (toPlay > 0)
    showPicture(backBuffer);
  if (played) {
    result.status.waiting = true;
    flight.tell();
    flight.record();
  }

  result.recorded = flight.recorded.size();
  if (flight.recorded.empty()) {
    result.bytes = setup.replay;
  } else {
    result.bytes.assign(setup.replay.begin(),
                        setup.replay.begin() + static_cast<std::ptrdiff_t>(toPlay));
    result.bytes.insert(result.bytes.end(), flight.recorded.begin(), flight.recorded.end());
    result.replayCutShort = toPlay < setup.replay.size();
  }
  backBuffer = nullptr;
  freeScene(model);
  return true;
}
