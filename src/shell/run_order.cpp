// SPDX-License-Identifier: GPL-2.0-or-later
#include "intro/closing_stages.h"
#include "intro/intro_stages.h"
#include "player/scene_stage.h"
#include "shell/program_entry.h"

#include "platform/pc/pc.h"

// The stages in their fixed order; the first that saw Escape ends the run.
// Each is named to the host as it begins (a recording's chapters).
uint8_t runStages() {
  hostPartBegins("Title pictures");
  if (runTitlePictures() != 0)
    return 1;
  hostPartBegins("Sprite sequence");
  if (runSpriteSequence() != 0)
    return 1;
  hostPartBegins("Fly-through");
  if (runScene() != 0)
    return 1;
  hostPartBegins("Closing picture");
  if (runClosingPicture() != 0)
    return 1;
  hostPartBegins("Credits");
  if (runCredits() != 0)
    return 1;
  return 0;
}
