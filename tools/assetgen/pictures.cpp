#include "pictures.h"

#include <algorithm>

std::array<Rgb, 256> tintedPalette(const std::array<Rgb, 256>& palette) {
  std::array<Rgb, 256> out = palette;
  for (int i = TINT_FIRST; i < 256; ++i) {
    Rgb& c = out[static_cast<size_t>(i)];
    auto fade = [](uint8_t v) { return static_cast<uint8_t>(v <= 11 ? 0 : v - 10); };
    c.r = fade(c.r);
    c.g = static_cast<uint8_t>(c.g >= 53 ? 63 : c.g + 10);
    c.b = fade(c.b);
  }
  return out;
}

std::array<IndexedImage, TITLE_PICTURES> paintTitlePictures() {
  const IndexedImage backdrop = paintRippleBackdrop();
  return {paintOpeningLogo(),         paintTitle(),   paintLandscape(), paintSpheres(), backdrop,
          paintSpriteSheet(backdrop), paintFarewell()};
}
