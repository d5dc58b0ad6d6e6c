// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/picture/png_input.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct ReadState {
  std::string message;
  std::string firstWarning;
  std::FILE* file = nullptr;
  bool cutShort = false; // the file ended before the picture did
};

constexpr const char* CUT_SHORT = "the file ends before its picture does (cut short)";
constexpr const char* DATA_CUT_SHORT = "the picture's data ends before its last row (cut short)";

// libpng requires that an error handler does not return. The text is copied before the jump
// because it may lie in a stack frame the jump discards.
void onError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  state->message = message;
  std::longjmp(png_jmpbuf(png), 1);
}

// libpng warns of each fault it finds in the header and then fails with
// "Invalid IHDR data"; the warning is what says which.
void onWarning(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  // Later warnings are dropped, so the one kept is the earliest.
  if (state->firstWarning.empty())
    state->firstWarning = message;
}

// libpng's own reader says only "Read Error" for a file that ends early.
void readBytes(png_structp png, png_bytep data, size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, state->file) == length)
    return;
  state->cutShort = std::feof(state->file) != 0;
  png_error(png, state->cutShort ? CUT_SHORT : "Read Error");
}

// Everything that must survive a longjmp lives outside the function that
// calls setjmp, and nothing with a destructor is made inside it.
struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t> row;  // one decoded row as libpng gives it
  std::vector<uint8_t> rgba; // the row as RGBA, for indexed files
  std::array<uint8_t, 256> alpha{};
  // Tells a picture over the pixel budget from a libpng error: both make readHeader return false,
  // but only the latter leaves a message.
  bool budgetExceeded = false;
  ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The header, checked, and the transforms that give RGBA (or indices).
bool readHeader(Reader& r, const PictureLimits& limits, SourcePicture& picture) {
  png_read_info(r.png, r.info);
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  if (static_cast<uint64_t>(width) * height > limits.maxPixels) {
    r.budgetExceeded = true;
    return false;
  }
  picture.format = "PNG";
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
  picture.indexed = png_get_color_type(r.png, r.info) == PNG_COLOR_TYPE_PALETTE;
  if (picture.indexed) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(r.png, r.info, &entries, &count);
    picture.paletteEntries = count;
    for (int i = 0; i < count && i < 256; ++i)
      picture.palette[static_cast<size_t>(i)] = {entries[i].red, entries[i].green, entries[i].blue};
    r.alpha.fill(255);
    png_bytep trans = nullptr;
    int transCount = 0;
    if (png_get_tRNS(r.png, r.info, &trans, &transCount, nullptr))
      for (int i = 0; i < transCount && i < 256; ++i)
        r.alpha[static_cast<size_t>(i)] = trans[i];
    if (png_get_bit_depth(r.png, r.info) < 8)
      png_set_packing(r.png);
  } else {
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
  }
  // No png_set_interlace_handling: an interlaced file comes pass by pass as
  // its seven smaller pictures, which needs no buffer of the whole picture.
  png_read_update_info(r.png, r.info);
  return true;
}

// One row of a pass (or of the picture) to the sink.
void passRow(Reader& r, const SourcePicture& picture, PictureRowSink& sink, int y, int first,
             int step, int count) {
  // May jump out to the setjmp in readRows, so this function must be called only from there and
  // hold nothing with a destructor.
  png_read_row(r.png, r.row.data(), nullptr);
  if (!picture.indexed) {
    sink.pixels(y, first, step, count, r.row.data(), nullptr);
    return;
  }
  for (int i = 0; i < count; ++i) {
    // Both tables have 256 places, so any byte is a valid subscript; an index past the file's own
    // palette gives opaque black.
    const uint8_t index = r.row[static_cast<size_t>(i)];
    std::memcpy(&r.rgba[static_cast<size_t>(i) * 4], picture.palette[index].data(), 3);
    r.rgba[static_cast<size_t>(i) * 4 + 3] = r.alpha[index];
  }
  sink.pixels(y, first, step, count, r.rgba.data(), r.row.data());
}

bool readRows(Reader& r, const SourcePicture& picture, PictureRowSink& sink) {
  // Set anew here because the frames of the earlier guards have returned, and jumping into one of
  // those is undefined.
  if (setjmp(png_jmpbuf(r.png)))
    return false;
  const int width = picture.width;
  const int height = picture.height;
  if (!picture.interlaced) {
    for (int y = 0; y < height; ++y)
      passRow(r, picture, sink, y, 0, 1, width);
  } else {
    for (int pass = 0; pass < 7; ++pass) {
      // Narrow pictures leave some passes empty: at width 3, pass 1 starts at column 4 and has (3
      // + 7 - 4) >> 3 = 0 columns.
      const int columns = static_cast<int>(PNG_PASS_COLS(static_cast<png_uint_32>(width), pass));
      const int rows = static_cast<int>(PNG_PASS_ROWS(static_cast<png_uint_32>(height), pass));
      // libpng skips passes without pixels.
      if (columns == 0 || rows == 0)
        continue;
      // Rows within a pass are turned into picture rows: pass 2 starts at row 4 and takes every
      // eighth, so its row 1 is picture row 12.
      for (int i = 0; i < rows; ++i)
        passRow(r, picture, sink, static_cast<int>(PNG_ROW_FROM_PASS_ROW(i, pass)),
                PNG_PASS_START_COL(pass), PNG_PASS_COL_OFFSET(pass), columns);
    }
  }
  return true;
}

bool readHeaderGuarded(Reader& r, const PictureLimits& limits, SourcePicture& picture) {
  if (setjmp(png_jmpbuf(r.png)))
    return false;
  return readHeader(r, limits, picture);
}

// The list of chunks to skip is allocated, and libpng fails that with a
// longjmp like any other error.
bool setLimitsGuarded(Reader& r, const PictureLimits& limits) {
  if (setjmp(png_jmpbuf(r.png)))
    return false;
  png_set_sig_bytes(r.png, 8);
  png_set_user_limits(r.png, limits.maxSide, limits.maxSide);
  png_set_chunk_malloc_max(r.png, limits.maxChunkBytes);
  png_set_chunk_cache_max(r.png, limits.maxChunks);
  // Of the chunks only IHDR, PLTE, tRNS, IDAT and IEND are used; libpng
  // would take the others' declared lengths whole, past the cap above (it
  // only warns), so 105 bytes that declare a gigabyte got one. They are
  // skipped unread.
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  return true;
}

bool allocateRows(Reader& r, const SourcePicture& picture) {
  if (setjmp(png_jmpbuf(r.png)))
    return false;
  // Valid only after png_read_update_info, as it then counts the transformed pixels. It is the
  // full width's size, so the shorter rows of a pass fit too.
  const size_t rowBytes = png_get_rowbytes(r.png, r.info);
  r.row.assign(rowBytes, 0);
  if (picture.indexed)
    r.rgba.assign(static_cast<size_t>(picture.width) * 4, 0);
  return true;
}

} // namespace

bool readPngStream(std::FILE* file, const PictureLimits& limits, PictureRowSink& sink,
                   SourcePicture& picture, std::string& reason) {
  picture = {};
  uint8_t signature[8] = {};
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    reason = "not a PNG file";
    return false;
  }
  ReadState state;
  state.file = file;
  Reader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
  if (reader.png)
    reader.info = png_create_info_struct(reader.png);
  if (!reader.png || !reader.info) {
    reason = "out of memory";
    return false;
  }
  png_set_read_fn(reader.png, &state, readBytes);
  if (!setLimitsGuarded(reader, limits)) {
    reason = "out of memory";
    return false;
  }

  auto failed = [&](const std::string& why) {
    reason = why;
    picture = {};
    return false;
  };
  // The image data ending before the last row, with the file whole after
  // it, is a picture cut short too.
  auto libraryReason = [&]() {
    if (state.message == "Not enough image data")
      return std::string(DATA_CUT_SHORT);
    return state.message.empty() ? std::string("unreadable PNG") : state.message;
  };
  if (!readHeaderGuarded(reader, limits, picture)) {
    if (reader.budgetExceeded)
      return failed(std::to_string(png_get_image_width(reader.png, reader.info)) + "x" +
                    std::to_string(png_get_image_height(reader.png, reader.info)) + " pixels; " +
                    pictureLimitsText(limits));
    if (state.message == "Invalid IHDR data" && !state.firstWarning.empty())
      return failed(state.firstWarning + "; " + pictureLimitsText(limits));
    return failed(libraryReason());
  }
  if (!allocateRows(reader, picture))
    return failed(libraryReason());
  sink.begin(picture);
  if (!readRows(reader, picture, sink))
    return failed(libraryReason());
  return true;
}
