// SPDX-License-Identifier: GPL-2.0-or-later
// The whole show on the headless runner with --wav: the module is heard
// only while stage 2 plays it, at the rate and channels of the chosen card.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace {

// Runs the complete show once per sound card with its dialog keys, has the runner write a WAV
// file, and judges the samples in it. readWav walks the file's chunks and fills a Wav with the
// format and the 16-bit samples. The test then compares the format with the table row, finds the
// first and last nonzero frame, and measures the silence outside them and the level between them.
struct Wav {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;
};

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
  // The top byte is widened first: shifted by 24 as a plain int, 0x80 or more would reach the sign
  // bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

bool readWav(const std::string& path, Wav& wav) {
  const std::vector<uint8_t> b = readFileBytes(path);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return false;
  // Chunks other than the two handled here are stepped over. Each has an eight-byte header, and a
  // size running past the file's end fails the read.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = le32(b, at + 4);
    const std::size_t body = at + 8;
    if (body + size > b.size())
      return false;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      wav.channels = b[body + 2] | (b[body + 3] << 8);
      wav.rate = static_cast<int>(le32(b, body + 4));
      wav.bits = b[body + 14] | (b[body + 15] << 8);
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), b.data() + body, wav.samples.size() * 2);
    }
    // Chunks are padded to an even length, so a size of 5 moves on by 6 bytes.
    at = body + size + (size & 1);
  }
  // A file without a data chunk passes here with no samples; the test's ASSERT_LT then fails on 0
  // < 0.
  return wav.rate > 0 && wav.channels > 0;
}

} // namespace

TEST(RenderSound, TheModuleIsHeardOnlyDuringStageTwoAtTheChosenCardsFormat) {
  if (!showDataPresent())
    GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR << ": build the data first";
  const struct {
    const char* card;
    const char* keys;
    int rate;
    int channels;
    int lowBitsMask; // bits the card does not have
  } table[] = {
      {"Sound Blaster 16", "enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3", 44100, 2, 0},
      {"Sound Blaster 1.0, mono",
       "up@0.5,up@1,up@1.5,up@2,enter@2.5,enter@3,enter@3.5,enter@4,enter@4.5,pgup@5,enter@5.5",
       22050, 1, 0xFF},
      {"Internal Speaker", "down@0.5,enter@1,enter@1.5,enter@2", 16000, 1, 0x3FF},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.card);
    TempFolder out;
    const ProgramRun run =
        runProgramOfBuild("zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--keys", row.keys,
                                               "--wav", out.file("show.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Never fear the penguins..."), std::string::npos);
    Wav wav;
    ASSERT_TRUE(readWav(out.file("show.wav"), wav));
    EXPECT_EQ(wav.rate, row.rate);
    EXPECT_EQ(wav.channels, row.channels);
    EXPECT_EQ(wav.bits, 16);
    const std::size_t frames = wav.samples.size() / static_cast<std::size_t>(wav.channels);
    // Starting from opposite ends, these two stay in the wrong order when no sample is nonzero.
    std::size_t first = frames;
    std::size_t last = 0;
    for (std::size_t i = 0; i < wav.samples.size(); ++i) {
      if (wav.samples[i] != 0) {
        const std::size_t frame = i / static_cast<std::size_t>(wav.channels);
        first = std::min(first, frame);
        last = frame;
      }
      // 0xFF demands multiples of 256, as from an 8-bit card; 0x3FF leaves only the top six bits;
      // 0 allows any value.
      ASSERT_EQ(wav.samples[i] & row.lowBitsMask, 0);
    }
    ASSERT_LT(first, last) << "nothing was heard";
    // Silent through the dialog, the title pictures and after the ripple.
    const double rate = wav.rate;
    EXPECT_GT(static_cast<double>(first) / rate, 5.0);
    EXPECT_GT(static_cast<double>(frames - last) / rate, 5.0);
    // Sound all through the stretch in between, tenth by tenth.
    const std::size_t tenth = static_cast<std::size_t>(wav.rate / 10);
    EXPECT_GT(last - first, 10 * tenth);
    int quiet = 0;
    for (std::size_t at = first; at + tenth <= last; at += tenth) {
      double sum = 0;
      for (std::size_t i = at * wav.channels; i < (at + tenth) * wav.channels; ++i)
        sum += static_cast<double>(wav.samples[i]) * wav.samples[i];
      quiet += std::sqrt(sum / static_cast<double>(tenth * wav.channels)) < 100.0;
    }
    // Two weak tenths are tolerated, wherever they fall.
    EXPECT_LE(quiet, 2);
  }
}
