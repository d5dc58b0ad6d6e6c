// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/picture/jpeg_input.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

namespace {

struct ErrorManager {
  jpeg_error_mgr pub{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  bool cutShort = false;  // the file ended before the picture did
  bool dataShort = false; // a marker (the end's) came where the picture's data was
};

[[noreturn]] void onError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// libjpeg warns and goes on over damaged data, filling what is missing with
// grey; the end of the file before the picture's end, and a marker where the
// rest of the picture's data should be (a file cut and given its end
// marker), are taken as failures, as a cut PNG is.
void onMessage(j_common_ptr info, int level) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
    manager->cutShort = true;
  if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
    manager->dataShort = true;
}

void silently(j_common_ptr) {}

// Everything that must survive a longjmp lives outside the functions that
// call setjmp, and nothing with a destructor is made inside them.
struct Reader {
  jpeg_decompress_struct info{};
  ErrorManager error;
  bool created = false;
  bool budgetExceeded = false;
  bool adobeCmyk = false; // CMYK stored inverted, as Adobe's programs write it
  std::vector<uint8_t> row;
  std::vector<uint8_t> rgba;
  ~Reader() {
    if (created)
      jpeg_destroy_decompress(&info);
  }
};

bool readHeader(Reader& r, std::FILE* file, const PictureLimits& limits, SourcePicture& picture) {
  if (setjmp(r.error.jump))
    return false;
  jpeg_create_decompress(&r.info);
  r.created = true;
  r.info.mem->max_memory_to_use = static_cast<long>(limits.maxDecoderBytes);
  jpeg_stdio_src(&r.info, file);
  jpeg_read_header(&r.info, TRUE);
  const uint64_t width = r.info.image_width;
  const uint64_t height = r.info.image_height;
  if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels) {
    r.budgetExceeded = true;
    return false;
  }
  picture.format = "JPEG";
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  if (r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK) {
    r.info.out_color_space = JCS_CMYK;
    r.adobeCmyk = r.info.saw_Adobe_marker != 0;
  } else {
    // libjpeg-turbo gives grey, YCbCr and RGB as RGBA straight away.
    r.info.out_color_space = JCS_EXT_RGBA;
  }
  return true;
}

bool startDecoding(Reader& r) {
  if (setjmp(r.error.jump))
    return false;
  jpeg_start_decompress(&r.info);
  r.row.assign(static_cast<size_t>(r.info.output_width) * r.info.output_components, 0);
  r.rgba.assign(static_cast<size_t>(r.info.output_width) * 4, 255);
  return true;
}

// CMYK over white paper: each ink takes its share of the light.
void cmykToRgba(const Reader& r, std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i < rgba.size() / 4; ++i) {
    const uint8_t* ink = &r.row[i * 4];
    const int k = r.adobeCmyk ? ink[3] : 255 - ink[3];
    for (size_t c = 0; c < 3; ++c) {
      const int light = r.adobeCmyk ? ink[c] : 255 - ink[c];
      rgba[i * 4 + c] = static_cast<uint8_t>((light * k + 127) / 255);
    }
    rgba[i * 4 + 3] = 255;
  }
}

bool readRows(Reader& r, PictureRowSink& sink) {
  if (setjmp(r.error.jump))
    return false;
  const int width = static_cast<int>(r.info.output_width);
  while (r.info.output_scanline < r.info.output_height && !r.error.cutShort && !r.error.dataShort) {
    const int y = static_cast<int>(r.info.output_scanline);
    JSAMPROW rows[1] = {r.row.data()};
    if (jpeg_read_scanlines(&r.info, rows, 1) != 1)
      break;
    if (r.error.cutShort || r.error.dataShort)
      break;
    if (r.info.out_color_space == JCS_CMYK) {
      cmykToRgba(r, r.rgba);
      sink.pixels(y, 0, 1, width, r.rgba.data(), nullptr);
    } else {
      sink.pixels(y, 0, 1, width, r.row.data(), nullptr);
    }
  }
  if (r.error.cutShort || r.error.dataShort || r.info.output_scanline < r.info.output_height)
    return false;
  jpeg_finish_decompress(&r.info);
  return !r.error.cutShort && !r.error.dataShort;
}

} // namespace

bool readJpegStream(std::FILE* file, const PictureLimits& limits, PictureRowSink& sink,
                    SourcePicture& picture, std::string& reason) {
  picture = {};
  Reader reader;
  reader.info.err = jpeg_std_error(&reader.error.pub);
  reader.error.pub.error_exit = onError;
  reader.error.pub.emit_message = onMessage;
  reader.error.pub.output_message = silently;
  auto failed = [&](const std::string& why) {
    reason = why;
    picture = {};
    return false;
  };
  // A file cut short reads as one that ends early, whatever libjpeg then
  // finds missing.
  auto libraryReason = [&]() {
    if (reader.error.cutShort)
      return std::string("the file ends before its picture does (cut short)");
    if (reader.error.dataShort)
      return std::string("the picture's data ends before its last row (cut short)");
    return std::string(reader.error.message[0] ? reader.error.message : "unreadable JPEG");
  };
  if (!readHeader(reader, file, limits, picture)) {
    if (reader.budgetExceeded)
      return failed(std::to_string(reader.info.image_width) + "x" +
                    std::to_string(reader.info.image_height) + " pixels; " +
                    pictureLimitsText(limits));
    return failed(libraryReason());
  }
  if (!startDecoding(reader)) {
    // Past the decoder's budget; JERR_OUT_OF_MEMORY is the system's memory
    // running out, said as libjpeg says it.
    if (reader.error.pub.msg_code == JERR_NO_BACKING_STORE)
      return failed("a " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                    " JPEG of several scans needs more than " +
                    std::to_string(limits.maxDecoderBytes >> 20) +
                    " MiB to decode; save it as a baseline JPEG or a PNG");
    return failed(libraryReason());
  }
  sink.begin(picture);
  if (!readRows(reader, sink))
    return failed(libraryReason());
  return true;
}
