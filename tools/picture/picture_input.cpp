// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/picture/picture_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/pc/pc.h"
#include "tools/common/file_kind.h"
#include "tools/picture/jpeg_input.h"
#include "tools/picture/png_input.h"

namespace {

// Opens a picture, tells its kind from its first bytes and passes the stream to the PNG or JPEG
// reader, which feeds the sink. The readers give reasons without a file name, and readPicture puts
// the path in front. The closer ends the stream on every return.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

std::string pictureLimitsText(const PictureLimits& limits) {
  return "pictures up to " + std::to_string(limits.maxSide) + " pixels a side and " +
         std::to_string(limits.maxPixels) + " pixels in all are read";
}

// The sink may have taken rows before a failure, so what it holds counts only on true.
bool readPicture(const std::string& path, const PictureLimits& limits, PictureRowSink& sink,
                 SourcePicture& picture, std::string& error) {
  picture = {};
  const char* reason = nullptr;
  std::unique_ptr<std::FILE, FileCloser> file(fileOpenRead(path.c_str(), reason));
  if (!file) {
    error = path + ": " + reason;
    return false;
  }
  // The bytes tell the kind, not the name: a JPEG saved as .png is read.
  uint8_t head[FILE_KIND_HEAD_BYTES] = {};
  const size_t size = std::fread(head, 1, sizeof head, file.get());
  // A short read alone is no error, as the file may be tiny; the rewind gives the readers back the
  // bytes taken here.
  if (std::ferror(file.get()) || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    error = path + ": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  const std::string kind = fileKindOf(head, size);
  std::string why;
  bool read = false;
  if (kind == "a PNG picture") {
    read = readPngStream(file.get(), limits, sink, picture, why);
  } else if (kind == "a JPEG picture") {
    read = readJpegStream(file.get(), limits, sink, picture, why);
  } else {
    why = (kind.empty() ? std::string("not") : kind + ", not") +
          " a PNG or JPEG picture; save it as a PNG first";
  }
  if (!read)
    error = path + ": " + why;
  return read;
}
