#include "intro/closing_stages.h"
#include "intro/intro_stages.h"
#include "player/scene_stage.h"
#include "shell/program_entry.h"

// The stages in their fixed order; the first that saw Escape ends the run.
uint8_t runStages() {
  if (runTitlePictures() != 0)
    return 1;
  if (runSpriteSequence() != 0)
    return 1;
  if (runScene() != 0)
    return 1;
  if (runClosingPicture() != 0)
    return 1;
  if (runCredits() != 0)
    return 1;
  return 0;
}
