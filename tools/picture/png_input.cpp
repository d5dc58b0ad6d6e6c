#include "png_input.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

struct ReadState {
  std::string message;
};

void onError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  state->message = message;
  std::longjmp(png_jmpbuf(png), 1);
}

void onWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Everything that must survive a longjmp lives outside the function that
// calls setjmp.
struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t> rows;
  std::vector<png_bytep> rowPointers;
  ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool readRows(Reader& r, std::FILE* file, PngPicture& picture, ReadState& state) {
  if (setjmp(png_jmpbuf(r.png)))
    return false;
  png_init_io(r.png, file);
  png_read_info(r.png, r.info);
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  const int colourType = png_get_color_type(r.png, r.info);
  const int depth = png_get_bit_depth(r.png, r.info);
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    state.message = "pictures up to 16384 pixels a side are read";
    return false;
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  const size_t pixels = static_cast<size_t>(width) * height;

  if (picture.indexed) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(r.png, r.info, &entries, &count);
    picture.paletteEntries = count;
    for (int i = 0; i < count && i < 256; ++i)
      picture.palette[static_cast<size_t>(i)] = {entries[i].red, entries[i].green, entries[i].blue};
    std::array<uint8_t, 256> alpha{};
    alpha.fill(255);
    png_bytep trans = nullptr;
    int transCount = 0;
    if (png_get_tRNS(r.png, r.info, &trans, &transCount, nullptr))
      for (int i = 0; i < transCount && i < 256; ++i)
        alpha[static_cast<size_t>(i)] = trans[i];
    if (depth < 8)
      png_set_packing(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    r.rows.resize(pixels);
    r.rowPointers.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
      r.rowPointers[y] = r.rows.data() + static_cast<size_t>(y) * width;
    png_read_image(r.png, r.rowPointers.data());
    picture.indices = std::move(r.rows);
    picture.rgba.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t index = picture.indices[i];
      const auto& c = picture.palette[index];
      std::memcpy(&picture.rgba[i * 4], c.data(), 3);
      picture.rgba[i * 4 + 3] = alpha[index];
    }
    return true;
  }

  png_set_expand(r.png);
  png_set_strip_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  r.rows.resize(pixels * 4);
  r.rowPointers.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    r.rowPointers[y] = r.rows.data() + static_cast<size_t>(y) * width * 4;
  png_read_image(r.png, r.rowPointers.data());
  picture.rgba = std::move(r.rows);
  return true;
}

} // namespace

bool readPng(const std::string& path, PngPicture& picture, std::string& error) {
  picture = {};
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t signature[8] = {};
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    error = path + ": not a PNG file";
    return false;
  }
  ReadState state;
  Reader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
  if (reader.png)
    reader.info = png_create_info_struct(reader.png);
  if (!reader.png || !reader.info) {
    error = path + ": out of memory";
    return false;
  }
  png_set_sig_bytes(reader.png, 8);
  if (!readRows(reader, file.get(), picture, state)) {
    error = path + ": " + (state.message.empty() ? "unreadable PNG" : state.message);
    picture = {};
    return false;
  }
  return true;
}
