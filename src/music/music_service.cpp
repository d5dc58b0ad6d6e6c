// SPDX-License-Identifier: GPL-2.0-or-later
// The service's start: musicInit reserves the DMA buffer and probes the
// cards, musicSetupDialog lets the user choose the device and opens it. It
// calls down into the output and the shared state, never the other way.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "music/card_probe.h"
#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_output.h"
#include "music/music_state.h"
#include "music/setup_dialog.h"
#include "music/setup_dialog_screen.h"
#include "platform/pc/pc.h"

namespace {

// 64 KB, the most one DMA transfer moves.
constexpr unsigned long long DMA_BUFFER_BYTES = 65536;
constexpr unsigned long long BYTES_PER_FRAME = 2 * sizeof(float);
// More than one pull ever asks for: the rest of a larger buffer lies idle.
constexpr int MAX_MIX_FRAMES = 1 << 20;

// The size musicInit reserves: DMA_BUFFER_BYTES unless the environment asks
// for another with ZEBRANIUM_DMA_BUFFER_BYTES.
unsigned long long dmaBufferBytes(char** environment) {
  const char* asked = environmentValue(environment, "ZEBRANIUM_DMA_BUFFER_BYTES");
  if (!asked || !*asked)
    return DMA_BUFFER_BYTES;
  char* end = nullptr;
  errno = 0;
  const unsigned long long bytes = std::strtoull(asked, &end, 10);
  if (errno != 0 || *end != '\0')
    return DMA_BUFFER_BYTES;
  return bytes < BYTES_PER_FRAME ? BYTES_PER_FRAME : bytes;
}

int nextDialogKey() {
  const int key = keyboardWait();
  // No key will ever come again: leave the dialog as Escape would.
  if (key < 0)
    return SCAN_ESCAPE;
  return keyScanCode(key);
}

// "Sound Blaster 16: the sound output did not open at 44100 Hz stereo: why".
void noteDeviceFailure() {
  const CardOutput& output = musicService.output;
  char reason[128];
  const int n = std::snprintf(reason, sizeof reason, "the sound output did not open at %d Hz %s",
                              output.rate, output.channels == 2 ? "stereo" : "mono");
  const char* why = audioError();
  if (why && *why && n > 0 && static_cast<std::size_t>(n) < sizeof reason)
    std::snprintf(reason + n, sizeof reason - static_cast<std::size_t>(n), ": %s", why);
  noteMusicFailure(MUSIC_ERROR_DEVICE_FAILED, SOUND_DEVICES[musicService.setup.device].name,
                   reason);
}

} // namespace

void musicInit(char** environment) {
  musicError = MUSIC_OK;
  musicErrorMessage[0] = '\0';
  const unsigned long long bytes = dmaBufferBytes(environment);
  {
    // A pull still running from an earlier start must not see the old
    // buffer go.
    std::lock_guard<std::mutex> guard(musicService.lock);
    musicService.playing = nullptr;
    musicService.amplification = 250;
    musicService.deviceReady = false;
    musicService.setup = SoundSetup{DEVICE_NONE, -1, -1, -1, -1, -1};
    musicService.output = cardOutput(musicService.setup);
    std::free(musicService.mixBuffer);
    musicService.mixBuffer = nullptr;
    musicService.mixFrames = 0;
  }
  probeSoundCards(environment, audioAvailable(), musicService.probe);

  void* buffer = bytes <= SIZE_MAX ? std::malloc(static_cast<std::size_t>(bytes)) : nullptr;
  if (!buffer) {
    // As shown: dma-buffer-status-0 (no line break after the message, and status 0)
    consoleWrite("Can't allocate DMA buffer.");
    consoleFlush();
    processExit(0);
  }
  const unsigned long long frames = bytes / BYTES_PER_FRAME;
  std::lock_guard<std::mutex> guard(musicService.lock);
  musicService.mixBuffer = static_cast<float*>(buffer);
  musicService.mixFrames = frames > MAX_MIX_FRAMES ? MAX_MIX_FRAMES : static_cast<int>(frames);
}

void musicSetupDialog() {
  musicError = MUSIC_OK;
  musicStop();
  musicService.deviceReady = false;
  SetupDialog dialog;
  openSetupDialog(dialog, musicService.probe);
  drawSetupDialog(dialog);
  while (dialog.status == DIALOG_OPEN) {
    pressDialogKey(dialog, static_cast<uint8_t>(nextDialogKey()));
    if (dialog.status == DIALOG_OPEN)
      drawSetupDialog(dialog);
  }
  biosSetVideoMode(VIDEO_MODE_TEXT);
  if (dialog.status == DIALOG_CANCELLED) {
    noteMusicFailure(MUSIC_ERROR_CANCELLED, nullptr, "Sound setup cancelled");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(musicService.lock);
    musicService.setup = dialog.setup;
    musicService.output = cardOutput(dialog.setup);
  }
  if (!startCardOutput()) {
    noteDeviceFailure();
    return;
  }
  musicService.deviceReady = true;
}
