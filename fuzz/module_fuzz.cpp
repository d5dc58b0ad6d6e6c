// SPDX-License-Identifier: GPL-2.0-or-later
// A module file through musicLoad, then played: musicPlay and a pull of the
// card output as the host's audio would pull it, musicStop and musicFree.
// The card follows the file's length, so that the 16-bit stereo, the 8-bit
// mono and the speaker's 6-bit paths are all pulled.
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "music/card_probe.h"
#include "music/music.h"
#include "music/music_output.h"
#include "music/music_state.h"
#include "platform/headless/headless.h"
#include "platform/pc/pc.h"

namespace {

constexpr int PULL_FRAMES = 2048;

SoundSetup setups[3];

void chooseCard(const SoundSetup& setup) {
  std::lock_guard<std::mutex> guard(musicService.lock);
  musicService.setup = setup;
  musicService.output = cardOutput(setup);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.inheritEnvironment = false;
  options.environment = {"BLASTER=A220 I5 D1 H5 T6"};
  startHeadlessHost(options);
  musicInit(processEnvironment());
  const int devices[3] = {DEVICE_SB_16, DEVICE_SB_10, DEVICE_SPEAKER};
  for (int i = 0; i < 3; ++i)
    setups[i] = setupForDevice(musicService.probe, devices[i]);
  musicService.deviceReady = true;
  musicSetAmplification(200);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MusicModule* module = musicLoad(inputAsFile(data, size));
  if (!module)
    return 0;
  chooseCard(setups[size % 3]);
  if (!startCardOutput())
    __builtin_trap(); // the headless host always has an output
  musicPlay(module);
  static std::vector<int16_t> out(static_cast<size_t>(PULL_FRAMES) * 2);
  pullCardOutput(nullptr, out.data(), PULL_FRAMES);
  musicStop();
  musicFree(module);
  return 0;
}
