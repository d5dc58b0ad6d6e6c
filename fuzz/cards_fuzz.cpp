// SPDX-License-Identifier: GPL-2.0-or-later
// Environment strings (one a line) through the card probing: what BLASTER,
// ULTRASND and INTERWAVE say, the device the dialog's highlight starts on,
// and the settings and output every device starts with.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "music/card_probe.h"
#include "music/sound_devices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines = inputPieces(data, size, '\n');
  std::vector<char*> environment;
  for (std::string& line : lines)
    environment.push_back(line.data());
  environment.push_back(nullptr);
  // Whether the host has a sound output follows the input's length.
  CardProbe probe{};
  probeSoundCards(environment.data(), size % 2 == 0, probe);
  if (firstFoundDevice(probe) < 0 || firstFoundDevice(probe) >= DEVICE_COUNT)
    __builtin_trap();
  for (int device = 0; device < DEVICE_COUNT; ++device) {
    const SoundSetup setup = setupForDevice(probe, device);
    const CardOutput output = cardOutput(setup);
    if (output.audible && (output.rate <= 0 || output.channels < 1 || output.channels > 2))
      __builtin_trap();
    for (int setting = 0; setting < SETTING_COUNT; ++setting) {
      char text[32];
      if (deviceUsesSetting(device, setting))
        settingChoiceText(setting, setupValue(setup, setting), text, sizeof text);
    }
  }
  return 0;
}
