// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/program_entry.h"

#include <cerrno>
#include <cstring>

#include "display/screen.h"
#include "display/title_pictures.h"
#include "geometry/trig_tables.h"
#include "music/music.h"
#include "platform/pc/pc.h"
#include "shell/sound_engine.h"

namespace {

// Every label is 34 characters, so the result words start in column 35.
constexpr const char* BANNER = "\n\n  -*-*-*-*-*-*-*-*-*- ZeBRaNiUM -*-*-*-*-*-*-*-*-*- \n\n";
constexpr const char* LABEL_SOUND = "  Sound engine....................";
constexpr const char* LABEL_MEMORY = "  Allocating memory for GFX.......";
constexpr const char* LABEL_TABLES = "  Precalcing cos / sin............";
constexpr const char* LABEL_GRAPHICS = "  GFX engine......................";
constexpr const char* FAREWELL = "\n\n\n\n               Never fear the penguins...\n\n\n";

void printLabel(const char* label) {
  consoleWrite(label);
  consoleFlush();
}

// The message of the last error code alone, without a prefix.
void printLastError() {
  const char* why = titlePictureError[0] ? titlePictureError : std::strerror(errno);
  consoleWriteError(why);
  consoleWriteError("\n");
}

// Why the sound engine step failed. DOS printed nothing here, so the line
// goes to the host's standard error only and the screen keeps just "Failed".
void printSoundFailure() {
  hostWriteError(musicErrorMessage[0] ? musicErrorMessage : "Sound engine failed");
  hostWriteError("\n");
}

} // namespace

void releaseRunMemory() {
  for (int slot = 1; slot <= TITLE_PICTURE_COUNT; ++slot)
    releaseTitlePicture(slot);
}

// As shown: failure-status-255 (a failed step returns -1, so the process ends with 255)
int runProgram() {
  hostPartBegins("Start-up");
  consoleWrite(BANNER);

  printLabel(LABEL_SOUND);
  if (startSoundEngine() != 0) {
    consoleWrite("Failed\n");
    printSoundFailure();
    return -1;
  }
  // As shown: successfull-spelling (the result words misspelled, the first one differently)
  consoleWrite("Successfull\n");

  printLabel(LABEL_MEMORY);
  if (preloadTitlePictures() != 0) {
    consoleWrite("Failed\n");
    printLastError();
    return -1;
  }
  consoleWrite("Succesfull\n");

  printLabel(LABEL_TABLES);
  buildTrigTables(1);
  consoleWrite("Succesfull\n");

  // As shown: no-gfx-result (no result word ever follows this label)
  printLabel(LABEL_GRAPHICS);
  enterGraphicsMode();

  runStages();
  stopSoundEngine();
  consoleWrite(FAREWELL);
  return 0;
}
