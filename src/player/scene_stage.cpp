// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 3: loads the scene, then plays the recorded command stream one byte per
// tick, drawing a frame after every move or turn.
#include "player/scene_stage.h"

#include <cstdio>
#include <cstdlib>

#include "display/run_failure.h"
#include "display/screen.h"
#include "display/title_pictures.h"
#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "intro/fades.h"
#include "intro/sprite_cells.h"
#include "intro/sprites.h"
#include "platform/pc/pc.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"

namespace {

constexpr const char* SCENE_FILE = "level01.bi2";
constexpr const char* COMMAND_FILE = "keys.dat";
constexpr int32_t SPRITE_SIZE = SCENE_SPRITE_CUT.side * SCENE_SPRITE_CUT.scale;
constexpr int32_t SPRITE_Y = 50;
constexpr int32_t FIRST_MARK_X = 70;
constexpr int32_t SECOND_MARK_X = 100;
constexpr int32_t SHEET_PICTURE = 6;

// The stage cannot start: nothing has been drawn yet. The reason goes on a
// fresh text screen.
[[noreturn]] void abandonScene(const char* reason) {
  abandonRun(reason, ABANDON_IN_TEXT_MODE);
}

void drawFrame(SceneModel& model, SceneMotion& motion) {
  transformVertices(model, motion);
  drawFaces(model);
  // As shown: back-buffer-kept (the buffer is never cleared between frames)
  showPicture(backBuffer);
  motion.moveX = 0.0f;
  motion.moveY = 0.0f;
  motion.moveZ = 0.0f;
}

void releaseScene(SceneModel& model, uint8_t* sprite, FILE* commands) {
  if (commands != nullptr) {
    std::fclose(commands);
  }
  std::free(backBuffer);
  backBuffer = nullptr;
  std::free(sprite);
  freeScene(model);
}

} // namespace

uint8_t runScene() {
  char reason[200];
  if (titlePictures[SHEET_PICTURE] == nullptr || titlePalettes[SHEET_PICTURE] == nullptr) {
    abandonScene("title6.dat: not loaded");
  }
  uint8_t* sprite = makeScaledSprite(
      SCENE_SPRITE_CUT.side, SCENE_SPRITE_CUT.side, SCREEN_WIDTH, SCENE_SPRITE_CUT.scale,
      titlePictures[SHEET_PICTURE]->pixels + SCENE_SPRITE_CUT.column);
  SceneMotion motion{0.0f, 0.0f, 0.0f, 0, 0, 0};
  SceneModel model;
  if (loadScene(model, SCENE_FILE, -20) != 0) {
    std::free(sprite);
    abandonScene(sceneLoadError);
  }
  const char* why = nullptr;
  FILE* commands = fileOpenRead(COMMAND_FILE, why);
  if (commands == nullptr) {
    std::snprintf(reason, sizeof reason, "%s: %s", COMMAND_FILE, why);
    releaseScene(model, sprite, nullptr);
    abandonScene(reason);
  }
  // Cleared, so that pixels no face covers in the first frame show black.
  backBuffer = static_cast<uint8_t*>(std::calloc(BACK_BUFFER_BYTES, 1));
  if (backBuffer == nullptr) {
    releaseScene(model, sprite, commands);
    abandonScene("Not enough memory for the scene's back buffer");
  }
  int32_t marks = 0;
  bool idleNoted = false;

  for (;;) {
    drawFrame(model, motion);
    bool draw = false;
    while (!draw) {
      const int32_t command = std::fgetc(commands); // EOF is -1, as is a read error
      if (command == EOF && !idleNoted) {
        // Only Escape ends the stage now; a host without a user says so.
        hostAwaitsKey(SCAN_ESCAPE, "keys.dat ended before its third mark: the scene now waits "
                                   "for Escape");
        idleNoted = true;
      }
      if (escapePressed()) {
        releaseScene(model, sprite, commands);
        return 1;
      }
      delayMs(COMMAND_TICK_MS);
      draw = applyCommand(model, motion, command);
      if (command != COMMAND_MARK) {
        continue;
      }
      ++marks;
      if (marks == 3) {
        std::fclose(commands);
        // As shown: closing-fade-from-palette-6 (the fade starts from title palette 6, not the DAC)
        fadeOut(*titlePalettes[SHEET_PICTURE]);
        releaseScene(model, sprite, nullptr);
        return 0;
      }
      // Straight onto the Screen over the frame shown; colour 0 shows through.
      blitSquare(marks == 1 ? FIRST_MARK_X : SECOND_MARK_X, SPRITE_Y, SPRITE_SIZE, 0, sprite, 1);
      delayMs(MARK_HOLD_MS);
    }
  }
}
