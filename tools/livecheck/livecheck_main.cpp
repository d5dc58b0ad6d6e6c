// SPDX-License-Identifier: GPL-2.0-or-later
// Exercises the live window through the emulated PC alone: text pages, a
// mode 13h test picture, DAC fades, sleeping waits, keys and period pacing.
//
//   zebranium-livecheck [SCENE...]
//
// Scenes, run in the order given (default: text graphics fade pace text):
//   text      an 80x25 page with colours and box characters, held 3 s
//   graphics  a 320x200 test picture (a circle on a 4:3 screen), held 3 s
//   fade      the picture's palette faded out and in through port 0x3C9,
//             66 steps of 20 ms: the time they took is printed
//   pace      ten full-screen writes a byte at a time: about 0.29 s of
//             period time, printed
//   keys      port 0x60 and the key buffer shown live; ends on Escape
//   idle      a still picture and 100 ms waits for 5 s (for measuring)
//   sleep     a still picture and one sleep of 5 s
// Escape (or closing the window) ends any scene and the run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/program_info.h"
#include "platform/files/write_signals.h"
#include "platform/live/window_host.h"
#include "platform/pc/pc.h"

namespace {

bool escape() {
  return portIn(PORT_KEYBOARD_DATA) == SCAN_ESCAPE;
}

void setDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  portOut(PORT_DAC_WRITE_INDEX, index);
  portOut(PORT_DAC_DATA, r);
  portOut(PORT_DAC_DATA, g);
  portOut(PORT_DAC_DATA, b);
}

// Waits in 100 ms steps so Escape ends a hold early.
bool hold(int ms) {
  for (int t = 0; t < ms; t += 100) {
    if (escape())
      return false;
    clockDelayMs(100);
  }
  return !escape();
}

void writeAt(int row, int column, const char* text, uint8_t attribute) {
  for (int i = 0; text[i] && column + i < TEXT_COLUMNS; ++i)
    textPutCell(row, column + i, static_cast<uint8_t>(text[i]), attribute);
}

bool textScene() {
  biosSetVideoMode(VIDEO_MODE_TEXT);
  consoleWrite("\n  Live window check: 80x25 text\n\n");
  consoleFlush();
  // A double-line frame of CP437 box characters around the lower page.
  const int top = 4, bottom = 22, left = 2, right = 77;
  for (int c = left + 1; c < right; ++c) {
    textPutCell(top, c, 0xCD, 0x0F);
    textPutCell(bottom, c, 0xCD, 0x0F);
  }
  for (int r = top + 1; r < bottom; ++r) {
    textPutCell(r, left, 0xBA, 0x0F);
    textPutCell(r, right, 0xBA, 0x0F);
  }
  textPutCell(top, left, 0xC9, 0x0F);
  textPutCell(top, right, 0xBB, 0x0F);
  textPutCell(bottom, left, 0xC8, 0x0F);
  textPutCell(bottom, right, 0xBC, 0x0F);
  for (int colour = 0; colour < 16; ++colour) {
    char label[32];
    std::snprintf(label, sizeof label, " colour %2d ", colour);
    writeAt(6 + colour % 8, 6 + (colour / 8) * 24, label,
            static_cast<uint8_t>(colour == 0 ? 0x70 : colour));
    writeAt(6 + colour % 8, 18 + (colour / 8) * 24, "\xDB\xDB\xDB\xB2\xB1\xB0",
            static_cast<uint8_t>(colour));
  }
  writeAt(16, 6, "Background colours:", 0x07);
  for (int bg = 0; bg < 8; ++bg)
    writeAt(17, 6 + bg * 8, " text  ", static_cast<uint8_t>((bg << 4) | 0x0F));
  writeAt(19, 6, "The page should fill a 4:3 picture; Alt+Enter toggles fullscreen.", 0x0E);
  writeAt(20, 6, "Esc or closing the window ends the check.", 0x0B);
  return hold(3000);
}

bool graphicsScene() {
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  // Colour ramps: 1..63 red, 64..127 green, 128..191 blue, 192..254 grey.
  for (int i = 0; i < 64; ++i) {
    const auto v = static_cast<uint8_t>(i);
    setDac(static_cast<uint8_t>(i), v, 0, 0);
    setDac(static_cast<uint8_t>(64 + i), 0, v, 0);
    setDac(static_cast<uint8_t>(128 + i), 0, 0, v);
    setDac(static_cast<uint8_t>(192 + i), v, v, v);
  }
  setDac(255, 63, 63, 0);
  std::vector<uint8_t> picture(VGA_BYTES);
  for (uint32_t y = 0; y < VGA_HEIGHT; ++y) {
    for (uint32_t x = 0; x < VGA_WIDTH; ++x) {
      uint8_t v = static_cast<uint8_t>(192 + ((x / 5 + y / 5) % 64));
      if (y < 20)
        v = static_cast<uint8_t>(x * 64 / VGA_WIDTH);
      else if (y >= 180)
        v = static_cast<uint8_t>(128 + x * 64 / VGA_WIDTH);
      // One-pixel checks along the edges: crisp pixels show them sharp.
      if (x < 4 || x >= VGA_WIDTH - 4 || y < 4 || y >= VGA_HEIGHT - 4)
        v = ((x + y) & 1) ? 255 : 0;
      // 320x200 pixels are 1.2 times as tall as wide on a 4:3 screen, so
      // this ellipse of radii 96 and 80 shows as a circle.
      const double dx = (static_cast<double>(x) - 160.0) / 96.0;
      const double dy = (static_cast<double>(y) - 100.0) / 80.0;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d < 1.0)
        v = static_cast<uint8_t>(64 + static_cast<int>(63.0 * (1.0 - d)));
      if (std::fabs(d - 1.0) < 0.012)
        v = 255;
      picture[y * VGA_WIDTH + x] = v;
    }
  }
  vgaCopyIn(0, picture.data(), VGA_BYTES);
  textColour(255);
  textPosition(12, 13);
  textOutput("mode 13h check");
  return hold(3000);
}

// Every entry dimmed to black and back in 32 steps of 20 ms.
bool fadeScene() {
  const uint64_t start = clockNowUs();
  uint8_t palette[768];
  // The ramps of the graphics scene.
  for (int i = 0; i < 64; ++i) {
    const auto v = static_cast<uint8_t>(i);
    const uint8_t entries[4][3] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}, {v, v, v}};
    for (int k = 0; k < 4; ++k)
      std::memcpy(palette + (k * 64 + i) * 3, entries[k], 3);
  }
  palette[765] = 63;
  palette[766] = 63;
  palette[767] = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int step = 0; step <= 32; ++step) {
      const int level = pass == 0 ? 32 - step : step;
      portOut(PORT_DAC_WRITE_INDEX, 0);
      for (int i = 0; i < 768; ++i)
        portOut(PORT_DAC_DATA, static_cast<uint8_t>(palette[i] * level / 32));
      if (escape())
        return false;
      clockDelayMs(20);
    }
  }
  // 66 waits of 20 ms and 66 palettes of 768 port writes at 1 us: 1.371 s.
  char line[128];
  std::snprintf(line, sizeof line, "fade: 66 steps took %.3f s\n",
                static_cast<double>(clockNowUs() - start) / 1e6);
  std::fputs(line, stdout);
  std::fflush(stdout);
  return true;
}

bool paceScene() {
  const uint64_t start = clockNowUs();
  for (int pass = 0; pass < 10; ++pass) {
    for (uint32_t i = 0; i < VGA_BYTES; ++i)
      vgaWriteByte(i, static_cast<uint8_t>(vgaReadByte(i) + 1));
    if (escape())
      return false;
  }
  const uint64_t took = clockNowUs() - start;
  char line[128];
  std::snprintf(line, sizeof line, "pace: 10 screens of read+write took %.3f s\n",
                static_cast<double>(took) / 1e6);
  std::fputs(line, stdout);
  std::fflush(stdout);
  return true;
}

bool keysScene() {
  biosSetVideoMode(VIDEO_MODE_TEXT);
  writeAt(1, 2, "Keys: port 0x60 and the key buffer. Esc ends.", 0x0F);
  char line[80];
  int shown = 0;
  int lastLatch = -1;
  for (;;) {
    const uint8_t latch = portIn(PORT_KEYBOARD_DATA);
    if (latch != lastLatch) {
      std::snprintf(line, sizeof line, "port 0x60: %02X   ", latch);
      writeAt(3, 2, line, 0x0E);
      lastLatch = latch;
    }
    if (latch == SCAN_ESCAPE)
      return false;
    for (int key = keyboardPoll(); key >= 0; key = keyboardPoll()) {
      // A quick tap can be released before the next read of the port.
      if (keyScanCode(key) == SCAN_ESCAPE)
        return false;
      const int ascii = key & 0xFF;
      std::snprintf(line, sizeof line, "key %04X  scan %02X  ascii %02X %c   ", key,
                    keyScanCode(key), ascii, ascii >= 32 && ascii < 127 ? ascii : ' ');
      writeAt(5 + shown % 18, 2, line, 0x07);
      ++shown;
    }
    clockDelayMs(10);
  }
}

void stillPicture() {
  if (biosVideoMode() != VIDEO_MODE_GRAPHICS)
    graphicsScene();
}

bool idleScene() {
  stillPicture();
  for (int i = 0; i < 50; ++i) {
    if (escape())
      return false;
    clockDelayMs(100);
  }
  return true;
}

bool sleepScene() {
  stillPicture();
  clockSleepSeconds(5);
  return !escape();
}

} // namespace

int main(int argc, char** argv) {
  ignoreWriteSignals();
  const ProgramAsk ask = programAskIn(argc, argv);
  if (ask != ProgramAsk::Run)
    return answerProgramAsk(ask, "zebranium-livecheck",
                            "usage: zebranium-livecheck [text graphics fade pace keys idle sleep]\n"
                            "Puts the window host through its paces, one scene after another,\n"
                            "without the show (text graphics fade pace text by default).\n");
  std::vector<std::string> scenes(argv + 1, argv + argc);
  if (scenes.empty())
    scenes = {"text", "graphics", "fade", "pace", "text"};
  for (const std::string& scene : scenes) {
    if (scene != "text" && scene != "graphics" && scene != "fade" && scene != "pace" &&
        scene != "keys" && scene != "idle" && scene != "sleep") {
      std::fprintf(stderr,
                   "zebranium-livecheck: unknown scene %s (text graphics fade pace keys idle "
                   "sleep)\n",
                   scene.c_str());
      return 2;
    }
  }
  if (!startWindowHost(argc, argv))
    return 1;
  for (const std::string& scene : scenes) {
    bool goOn = true;
    if (scene == "text")
      goOn = textScene();
    else if (scene == "graphics")
      goOn = graphicsScene();
    else if (scene == "fade")
      goOn = fadeScene();
    else if (scene == "pace")
      goOn = paceScene();
    else if (scene == "keys")
      goOn = keysScene();
    else if (scene == "idle")
      goOn = idleScene();
    else if (scene == "sleep")
      goOn = sleepScene();
    if (!goOn)
      break;
  }
  processExit(0);
}
