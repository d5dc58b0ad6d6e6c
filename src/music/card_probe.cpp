// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/card_probe.h"

#include <cstring>

namespace {

// The BLASTER line that DOS emulators hand their programs; the service sees
// it when none of the three variables is set and the host can play sound.
constexpr const char* DEFAULT_BLASTER = "A220 I5 D1 H5 T6";

// Factory jumpers of the cards.
constexpr int BLASTER_PORT = 0x220;
constexpr int BLASTER_IRQ = 5;
constexpr int BLASTER_DMA = 1;
constexpr int BLASTER_HIGH_DMA = 5;
constexpr int ULTRASOUND_PORT = 0x240;
constexpr int ULTRASOUND_IRQ = 11;
constexpr int ULTRASOUND_DMA = 1;

bool isDigit(char c, int base) {
  if (c >= '0' && c <= '9')
    return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

int digitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

// Reads an unsigned number at *text; -1 when there is none. Stops growing
// past four digits' worth so that long garbage cannot overflow.
int readNumber(const char*& text, int base) {
  if (!isDigit(*text, base))
    return -1;
  int value = 0;
  while (isDigit(*text, base)) {
    if (value < 0x10000)
      value = value * base + digitValue(*text);
    ++text;
  }
  return value;
}

bool offered(int device, int setting, int value) {
  return settingChoiceIndex(device, setting, value) >= 0;
}

int blasterModel(int type) {
  switch (type) {
  case 2:
  case 4:
  case 5:
    return DEVICE_SB_PRO;
  case 3:
    return DEVICE_SB_20;
  case 6:
    return DEVICE_SB_16;
  default:
    return DEVICE_SB_10; // T1, or a clone that names no model
  }
}

// "A220 I5 D1 H5 T6": fields in any order, separated by blanks; A in hex,
// the others in decimal. The card answers when its port is one the driver
// can use; an IRQ or DMA channel it cannot use falls back to the factory one.
void probeBlaster(const char* value, CardProbe& probe) {
  int port = -1;
  int irq = -1;
  int dma = -1;
  int highDma = -1;
  int type = -1;
  for (const char* p = value; p && *p;) {
    const char field = *p;
    if (field == ' ' || field == '\t') {
      ++p;
      continue;
    }
    ++p;
    switch (field) {
    case 'A':
    case 'a':
      port = readNumber(p, 16);
      break;
    case 'I':
    case 'i':
      irq = readNumber(p, 10);
      break;
    case 'D':
    case 'd':
      dma = readNumber(p, 10);
      break;
    case 'H':
    case 'h':
      highDma = readNumber(p, 10);
      break;
    case 'T':
    case 't':
      type = readNumber(p, 10);
      break;
    default:
      break;
    }
    while (*p && *p != ' ' && *p != '\t')
      ++p;
  }
  const int device = blasterModel(type);
  if (!offered(device, SETTING_PORT, port))
    return;
  probe.blasterFound = true;
  probe.blasterDevice = device;
  probe.blasterPort = port;
  probe.blasterIrq = offered(device, SETTING_IRQ, irq) ? irq : BLASTER_IRQ;
  probe.blasterDma = offered(device, SETTING_DMA, dma) ? dma : BLASTER_DMA;
  probe.blasterHighDma = offered(device, SETTING_DMA, highDma) ? highDma : -1;
}

// "240,1,1,11,7": port (hex), playback DMA, record DMA, GF1 IRQ, MIDI IRQ.
void probeUltrasound(const char* value, CardProbe& probe) {
  if (!value)
    return;
  const char* p = value;
  while (*p == ' ')
    ++p;
  int fields[5] = {-1, -1, -1, -1, -1};
  for (int i = 0; i < 5; ++i) {
    while (*p == ' ')
      ++p;
    fields[i] = readNumber(p, i == 0 ? 16 : 10);
    while (*p == ' ')
      ++p;
    if (*p != ',')
      break;
    ++p;
  }
  if (!offered(DEVICE_ULTRASOUND, SETTING_PORT, fields[0]))
    return;
  probe.ultrasoundFound = true;
  probe.ultrasoundPort = fields[0];
  probe.ultrasoundDma =
      offered(DEVICE_ULTRASOUND, SETTING_DMA, fields[1]) ? fields[1] : ULTRASOUND_DMA;
  probe.ultrasoundIrq =
      offered(DEVICE_ULTRASOUND, SETTING_IRQ, fields[3]) ? fields[3] : ULTRASOUND_IRQ;
}

// DOS drops a variable set to nothing ("SET BLASTER="): empty is unset.
const char* setVariable(char** environment, const char* name) {
  const char* value = environmentValue(environment, name);
  return value && *value ? value : nullptr;
}

} // namespace

const char* environmentValue(char** environment, const char* name) {
  if (!environment || !name)
    return nullptr;
  const std::size_t length = std::strlen(name);
  for (char** entry = environment; *entry; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
      return *entry + length + 1;
  }
  return nullptr;
}

void probeSoundCards(char** environment, bool hostAudio, CardProbe& probe) {
  probe = CardProbe{false, DEVICE_SB_10,    BLASTER_PORT,   BLASTER_IRQ,    BLASTER_DMA, -1,
                    false, ULTRASOUND_PORT, ULTRASOUND_IRQ, ULTRASOUND_DMA, false};
  const char* blaster = setVariable(environment, "BLASTER");
  const char* ultrasound = setVariable(environment, "ULTRASND");
  const char* interwave = setVariable(environment, "INTERWAVE");
  if (!blaster && !ultrasound && !interwave && hostAudio)
    blaster = DEFAULT_BLASTER;
  if (blaster)
    probeBlaster(blaster, probe);
  if (ultrasound)
    probeUltrasound(ultrasound, probe);
  // INTERWAVE names the card's configuration file; the resources come from
  // the ULTRASND line the InterWave set-up writes beside it.
  if (interwave)
    probe.interwaveFound = true;
}

int firstFoundDevice(const CardProbe& probe) {
  if (probe.interwaveFound)
    return DEVICE_INTERWAVE;
  if (probe.ultrasoundFound)
    return DEVICE_ULTRASOUND;
  if (probe.blasterFound)
    return probe.blasterDevice;
  return DEVICE_NONE;
}

SoundSetup setupForDevice(const CardProbe& probe, int device) {
  SoundSetup setup = {device, -1, -1, -1, -1, -1};
  if (device == DEVICE_INTERWAVE || device == DEVICE_ULTRASOUND) {
    setup.port = probe.ultrasoundPort;
    setup.irq = probe.ultrasoundIrq;
    setup.dma = probe.ultrasoundDma;
  } else if (device >= DEVICE_SB_10 && device <= DEVICE_SB_16) {
    setup.port = probe.blasterPort;
    setup.irq = probe.blasterIrq;
    setup.dma = probe.blasterDma;
    if (device == DEVICE_SB_16)
      setup.dma = probe.blasterHighDma >= 0 ? probe.blasterHighDma : BLASTER_HIGH_DMA;
  }
  setup.outputMode = bestOutputMode(device);
  setup.rate = highestPlayedRate(device, setup.outputMode);
  return setup;
}
