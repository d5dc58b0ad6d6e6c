// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/windows_icon.h"

#include "platform/files/safe_file.h"
#include "tools/assetgen/icons.h"
#include "tools/common/little_endian.h"

namespace {

// A device-independent bitmap as an icon holds it: its header (of twice the
// height, for the mask), BGRA rows from the bottom up, then the mask, all
// clear since the alpha says the picture is opaque.
std::vector<uint8_t> iconPicture(int size) {
  const std::vector<uint8_t> rgb = paintIcon(size);
  const uint32_t edge = static_cast<uint32_t>(size);
  const uint32_t maskRow = (edge + 31) / 32 * 4;
  std::vector<uint8_t> out;
  appendLittle32(out, 40);
  appendLittle32(out, edge);
  appendLittle32(out, edge * 2);
  appendLittle16(out, 1);
  appendLittle16(out, 32);
  appendLittle32(out, 0);
  appendLittle32(out, edge * edge * 4 + maskRow * edge);
  for (int k = 0; k < 4; ++k)
    appendLittle32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const uint8_t* p = &rgb[static_cast<size_t>((y * size + x) * 3)];
      out.insert(out.end(), {p[2], p[1], p[0], 0xFF});
    }
  }
  out.insert(out.end(), maskRow * edge, 0);
  return out;
}

} // namespace

std::vector<uint8_t> windowsIconBytes() {
  std::vector<std::vector<uint8_t>> pictures;
  for (const int size : WINDOWS_ICON_SIZES)
    pictures.push_back(iconPicture(size));
  std::vector<uint8_t> out;
  appendLittle16(out, 0);
  appendLittle16(out, 1);
  appendLittle16(out, static_cast<uint32_t>(pictures.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    // 256 is written as 0: the directory has one byte per side.
    const uint8_t side = static_cast<uint8_t>(WINDOWS_ICON_SIZES[i] & 0xFF);
    out.insert(out.end(), {side, side, 0, 0});
    appendLittle16(out, 1);
    appendLittle16(out, 32);
    appendLittle32(out, static_cast<uint32_t>(pictures[i].size()));
    appendLittle32(out, offset);
    offset += static_cast<uint32_t>(pictures[i].size());
  }
  for (const std::vector<uint8_t>& picture : pictures)
    out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

bool writeWindowsIcon(const std::string& path, std::string& error) {
  const std::vector<uint8_t> bytes = windowsIconBytes();
  return writeWholeFile(path, bytes.data(), bytes.size(), error);
}
