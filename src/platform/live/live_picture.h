// The machine's screen as the VGA scans it out, and that picture enlarged to
// the window: done here, on the CPU, into the window's own pixels, so that no
// graphics stack is needed to show it.
#pragma once

#include <cstdint>
#include <vector>

// The screen as an indexed picture in its own palette: 320x200 in 256
// colours in mode 13h; in text mode 720x400 in the 16 text colours, 80x25
// cells of 9x16 pixels (the 9th column blank, except that the line-drawing
// characters 0xC0-0xDF repeat their 8th column there).
struct LivePicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;   // row-major, width * height
  const uint8_t* rows = nullptr; // pixels, or the machine's own memory
  int colourCount = 0;           // 256 or 16
  uint8_t palette[256 * 3] = {}; // 8-bit red, green, blue
  uint32_t colours[256] = {};    // the same as 0x00RRGGBB
};

// Takes the machine's screen as it stands.
void takeLivePicture(LivePicture& picture);

// What the picture shows: the mode, the screen memory in use and the DAC.
// Two snapshots compare equal exactly when the pictures do.
void snapshotScreenState(std::vector<uint8_t>& state);

// The picture enlarged by whole factors with plain copies, then the small
// remaining reduction filtered linearly to the destination size.
class LiveScaler {
public:
  // Draws into out (0x00RRGGBB, pitch in pixels) at width x height.
  void draw(const LivePicture& picture, uint32_t* out, int pitch, int width, int height);

private:
  struct Tap {
    int a = 0;
    int b = 0;
    uint32_t weight = 0; // of b, in 1/256
  };
  static void taps(std::vector<Tap>& into, int source, int destination);
  const uint32_t* expanded(const LivePicture& picture, int row, int slot);

  int sourceWidth_ = -1;
  int sourceHeight_ = -1;
  int width_ = -1;
  int height_ = -1;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<uint32_t> lines_[2];
  int lineRow_[2] = {-1, -1};
};
