// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/sound_engine.h"

#include "music/loaded_music.h"
#include "music/music.h"
#include "platform/pc/pc.h"

uint8_t startSoundEngine() {
  musicInit(processEnvironment());
  musicSetupDialog();
  if (musicError != 0)
    return 1;
  loadedMusic = musicLoad("demo.s3m");
  if (musicError != 0)
    return 1;
  musicSetAmplification(200);
  if (musicError != 0)
    return 1;
  return 0;
}

// Nothing is playing by now (the sprite sequence stops the music itself), so
// the stop only makes sure no output runs while the module is freed.
void stopSoundEngine() {
  musicStop();
  musicFree(loadedMusic);
  loadedMusic = nullptr;
}
