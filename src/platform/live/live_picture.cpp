/*
 * Turns the machine's screen memory and DAC into an indexed picture, then scales it to 32-bit
 * window pixels. takeLivePicture either renders text cells into the picture's own buffer or points
 * at the graphics memory directly. LiveScaler::draw precomputes, for both axes, which two source
 * pixels a destination pixel mixes and in what proportion. It then widens source rows through the
 * colour table and blends them vertically. The tables survive between draws of the same sizes,
 * while widened rows are reused within a single draw.
 */
#include "platform/live/live_picture.h"

#include <cstring>

#include "platform/live/live_layout.h"
#include "platform/pc/console_font.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen_image.h"
#include "platform/pc/vga_defaults.h"

namespace {

constexpr int CELL_WIDTH = 9;
constexpr int CELL_HEIGHT = 16;

void setColour(LivePicture& picture, int index, const uint8_t* dac) {
  for (int k = 0; k < 3; ++k)
    picture.palette[index * 3 + k] = dacTo8(dac[k]);
  const uint8_t* p = picture.palette + index * 3;
  picture.colours[index] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void takeText(LivePicture& picture) {
  picture.width = TEXT_COLUMNS * CELL_WIDTH;
  picture.height = TEXT_ROWS * CELL_HEIGHT;
  picture.colourCount = 16;
  // Pixels keep the attribute's colour number, 0 to 15; textPaletteEntry picks the DAC entry here,
  // so a palette change alters the colours and not the pixels.
  for (int c = 0; c < 16; ++c)
    setColour(picture, c, machineDac() + textPaletteEntry(static_cast<uint8_t>(c)) * 3);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int row = 0; row < TEXT_ROWS; ++row) {
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const uint8_t* cell = machineTextMemory() + (row * TEXT_COLUMNS + column) * 2;
      const uint8_t* glyph = tallGlyph(cell[0]);
      const uint8_t fg = cell[1] & 0x0F;
      const uint8_t bg = (cell[1] >> 4) & 0x07; // bit 7 is blink
      const bool lineDrawing = cell[0] >= 0xC0 && cell[0] <= 0xDF;
      for (int y = 0; y < CELL_HEIGHT; ++y) {
        uint8_t* p = picture.pixels.data() +
                     static_cast<size_t>(row * CELL_HEIGHT + y) * picture.width +
                     column * CELL_WIDTH;
        for (int x = 0; x < 8; ++x)
          p[x] = (glyph[y] & (0x80 >> x)) ? fg : bg;
        p[8] = lineDrawing && (glyph[y] & 1) ? fg : bg;
      }
    }
  }
  // Set after the resize, which may move the buffer; rows stays valid until pixels is resized
  // again.
  picture.rows = picture.pixels.data();
}

} // namespace

void takeLivePicture(LivePicture& picture) {
  if (biosVideoMode() != VIDEO_MODE_GRAPHICS) {
    takeText(picture);
    return;
  }
  picture.width = VGA_WIDTH;
  picture.height = VGA_HEIGHT;
  picture.colourCount = 256;
  for (int i = 0; i < 256; ++i)
    setColour(picture, i, machineDac() + i * 3);
  // Borrowed, not copied: later writes to video memory show through this picture, while its
  // palette stays as taken.
  picture.rows = machineVideoMemory();
}

void snapshotScreenState(std::vector<uint8_t>& state) {
  const bool graphics = biosVideoMode() == VIDEO_MODE_GRAPHICS;
  const uint8_t* screen = graphics ? machineVideoMemory() : machineTextMemory();
  const size_t bytes = graphics ? VGA_BYTES : MACHINE_TEXT_BYTES;
  // Laid out as mode byte, screen bytes, DAC. The leading mode keeps a text and a graphics
  // snapshot from comparing equal.
  state.resize(1 + bytes + MACHINE_DAC_BYTES);
  state[0] = biosVideoMode();
  std::memcpy(state.data() + 1, screen, bytes);
  std::memcpy(state.data() + 1 + bytes, machineDac(), MACHINE_DAC_BYTES);
}

// A linear reduction from the enlarged edge to the destination samples the
// enlarged texels around each destination pixel's centre; two texels that
// copy one source pixel give that pixel unblended.
void LiveScaler::taps(std::vector<Tap>& into, int source, int destination) {
  into.assign(static_cast<size_t>(destination), Tap{});
  const int factor = prescaleFactor(destination, source);
  const long long enlarged = static_cast<long long>(factor) * source;
  for (int x = 0; x < destination; ++x) {
    Tap& t = into[static_cast<size_t>(x)];
    // An exact multiple needs no filtering: both taps name the same source pixel and the weight
    // stays 0.
    if (enlarged == destination) {
      t.a = t.b = x / factor;
      continue;
    }
    // Centre of x in enlarged texels, less half a texel: (2x+1)E/2D - 1/2.
    const long long twice = 2LL * destination;
    // Kept as a fraction over 2D to avoid floating point. For 320 to 800 the factor is 3 and E is
    // 960; x = 2 gives 4000 / 1600, so texel 2 with weight 128. Texels 2 and 3 copy source pixels
    // 0 and 1, which are therefore mixed half and half.
    const long long numerator = (2LL * x + 1) * enlarged - destination;
    long long texel = 0;
    long long weight = 0;
    if (numerator > 0) {
      texel = numerator / twice;
      weight = ((numerator % twice) * 256 + destination) / twice;
    }
    // The last texel has no right neighbour, so it is paired with itself.
    const long long next = texel + 1 < enlarged ? texel + 1 : enlarged - 1;
    t.a = static_cast<int>(texel / factor);
    t.b = static_cast<int>(next / factor);
    t.weight = t.a == t.b ? 0 : static_cast<uint32_t>(weight);
    // Rounding can bring the weight up to 256, which means b alone; storing that as a with weight
    // 0 lets the drawing code skip the blend.
    if (t.weight >= 256) {
      t.a = t.b;
      t.weight = 0;
    }
  }
}

namespace {
// Red and blue share one multiplication because 8 empty bits lie above each. With weight from 0 to
// 256 the two factors sum to 256, so a channel reaches at most 255 * 256 and cannot spill into its
// neighbour. The shift truncates: 255 against 0 at weight 64 gives 191.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t rb = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
  return rb | g;
}
} // namespace

// One source row at the destination width, kept while consecutive
// destination rows use it.
const uint32_t* LiveScaler::expanded(const LivePicture& picture, int row, int slot) {
  std::vector<uint32_t>& line = lines_[slot];
  // The row number alone identifies a cached line, so draw must clear both slots before a new
  // picture or width is used.
  if (lineRow_[slot] == row)
    return line.data();
  lineRow_[slot] = row;
  line.resize(static_cast<size_t>(width_));
  const uint8_t* source = picture.rows + static_cast<size_t>(row) * picture.width;
  for (int x = 0; x < width_; ++x) {
    const Tap& t = columns_[static_cast<size_t>(x)];
    const uint32_t a = picture.colours[source[t.a]];
    line[static_cast<size_t>(x)] = t.weight ? blend(a, picture.colours[source[t.b]], t.weight) : a;
  }
  return line.data();
}

void LiveScaler::draw(const LivePicture& picture, uint32_t* out, int pitch, int width, int height) {
  if (width <= 0 || height <= 0 || !picture.rows)
    return;
  // Compared before width_ and height_ are updated below; assigning them first would hide a size
  // change and leave stale tables.
  if (picture.width != sourceWidth_ || width != width_) {
    taps(columns_, picture.width, width);
    sourceWidth_ = picture.width;
  }
  if (picture.height != sourceHeight_ || height != height_) {
    taps(rows_, picture.height, height);
    sourceHeight_ = picture.height;
  }
  width_ = width;
  height_ = height;
  lineRow_[0] = lineRow_[1] = -1; // the picture itself may have changed
  for (int y = 0; y < height; ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    uint32_t* target = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    // Slots by parity, so a row shared by two neighbours stays cached.
    const uint32_t* a = expanded(picture, t.a, t.a & 1);
    if (!t.weight) {
      std::memcpy(target, a, static_cast<size_t>(width) * 4);
      continue;
    }
    // A nonzero weight implies t.b is t.a + 1, so the parities differ and this call cannot
    // overwrite the line that a points to.
    const uint32_t* b = expanded(picture, t.b, t.b & 1);
    for (int x = 0; x < width; ++x)
      target[x] = blend(a[x], b[x], t.weight);
  }
}
