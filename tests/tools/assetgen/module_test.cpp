// SPDX-License-Identifier: GPL-2.0-or-later
// The module: libopenmpt takes it as Scream Tracker 3.20 without warnings and
// reads back every cell as composed; xmp loads and plays it; the opening is
// not silence.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <memory>
#include <string>

#include "support/generated_assets.h"
#include "support/test_machine.h"
#include "tools/assetgen/song.h"

namespace {

// Holds the generated demo.s3m against two independent players and against the song it was
// composed from. The libopenmpt tests each load a handle of their own from the bytes in memory,
// assert it before use and leave its release to the deleter at scope end. The cell comparison and
// the effects test call composeSong() again, so they rely on it giving the same song as the
// generator wrote. The xmp test works from the file on disk and renders a wav, which sox then
// measures.
struct ModuleDeleter {
  void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
using Module = std::unique_ptr<openmpt_module, ModuleDeleter>;

// An empty pointer comes back when libopenmpt refuses the bytes, so a caller must assert the
// result before passing m.get() on.
Module loadGenerated() {
  const auto& bytes = generatedFile("demo.s3m");
  return Module(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr));
}

// The string libopenmpt returns belongs to the caller: it is copied first and freed after. A null
// answer becomes an empty string.
std::string metadata(openmpt_module* m, const char* key) {
  const char* value = openmpt_module_get_metadata(m, key);
  std::string out = value ? value : "";
  openmpt_free_string(value);
  return out;
}

// Same ownership as in metadata(). The text form is wanted for effects because S3mCell holds the
// effect's letter, which libopenmpt's raw command number is not.
std::string formatted(openmpt_module* m, int pattern, int row, int channel, int what) {
  const char* value =
      openmpt_module_format_pattern_row_channel_command(m, pattern, row, channel, what);
  std::string out = value ? value : "";
  openmpt_free_string(value);
  return out;
}

TEST(Module, LibopenmptTakesItAsScreamTracker320WithoutWarnings) {
  const Module m = loadGenerated();
  ASSERT_TRUE(m);
  EXPECT_EQ(metadata(m.get(), "type"), "s3m");
  // rfind from position 0 can match only at the very start, so this is a prefix test and text
  // after the version is allowed.
  EXPECT_EQ(metadata(m.get(), "tracker").rfind("Scream Tracker 3.20", 0), 0u)
      << metadata(m.get(), "tracker");
  EXPECT_EQ(metadata(m.get(), "warnings"), "");
  const int channels = openmpt_module_get_num_channels(m.get());
  EXPECT_GE(channels, 4);
  EXPECT_LE(channels, 8);
  EXPECT_GE(openmpt_module_get_duration_seconds(m.get()), 60.0);
}

TEST(Module, EveryCellReadsBackAsComposed) {
  const S3mModule song = composeSong();
  const Module m = loadGenerated();
  ASSERT_TRUE(m);
  // Has to stop the test on a difference, since the loop below uses the song's pattern numbers to
  // index the module.
  ASSERT_EQ(openmpt_module_get_num_patterns(m.get()), static_cast<int>(song.patterns.size()));
  int checked = 0;
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    const int pi = static_cast<int>(p);
    for (int row = 0; row < S3M_ROWS; ++row) {
      for (int ch = 0; ch < song.channels; ++ch) {
        const S3mCell& cell =
            song.patterns[p].rows[static_cast<size_t>(row)][static_cast<size_t>(ch)];
        auto get = [&](int what) {
          return openmpt_module_get_pattern_row_channel_command(m.get(), pi, row, ch, what);
        };
        // libopenmpt numbers notes from C-0 = 1, S3M octaves from C-0 = 0 with
        // one octave's offset; a cut reads as 254 and no note as 0.
        int note = 0;
        // Both special values are sorted out before the nibbles are read as octave and semitone.
        // For example 0x4A is octave 4, semitone 10: 4 * 12 + 10 + 13 = 71.
        if (cell.note == S3M_NOTE_CUT)
          note = 254;
        else if (cell.note != S3M_NO_NOTE)
          note = (cell.note >> 4) * 12 + (cell.note & 0x0F) + 13;
        ASSERT_EQ(get(OPENMPT_MODULE_COMMAND_NOTE), note) << p << ":" << row << ":" << ch;
        ASSERT_EQ(get(OPENMPT_MODULE_COMMAND_INSTRUMENT), cell.instrument);
        // The volume number alone does not tell whether a cell sets one, so the volume-effect
        // column is asked first and the number compared only when that is not 0.
        if (cell.volume == S3M_NO_VOLUME) {
          ASSERT_EQ(get(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT), 0);
        } else {
          ASSERT_NE(get(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT), 0);
          ASSERT_EQ(get(OPENMPT_MODULE_COMMAND_VOLUME), cell.volume);
        }
        const std::string effect = formatted(m.get(), pi, row, ch, OPENMPT_MODULE_COMMAND_EFFECT);
        if (cell.effect == 0) {
          ASSERT_TRUE(effect.empty() || effect == "." || effect == " ") << effect;
        } else {
          ASSERT_EQ(effect, std::string(1, cell.effect)) << p << ":" << row << ":" << ch;
          ASSERT_EQ(get(OPENMPT_MODULE_COMMAND_PARAMETER), cell.info);
        }
        ++checked;
      }
    }
  }
  // Reached only when no assertion above ended the test; the product then shows that the loops
  // really visited the whole song.
  EXPECT_EQ(checked, static_cast<int>(song.patterns.size()) * S3M_ROWS * song.channels);
}

TEST(Module, UsesTheUsualEffectsAndLoopsBackFromItsLastOrder) {
  const S3mModule song = composeSong();
  std::string used;
  for (const S3mPattern& p : song.patterns)
    for (const auto& row : p.rows)
      for (const S3mCell& c : row)
        if (c.effect != 0 && used.find(c.effect) == std::string::npos)
          used += c.effect;
  for (char e : std::string("BDGHJQ"))
    EXPECT_NE(used.find(e), std::string::npos) << "effect " << e << " unused";
  // The last order's pattern ends in a jump to an earlier order.
  const S3mPattern& last = song.patterns[song.orders.back()];
  // Only the bottom row counts, so the pattern plays through before jumping. The bounds rule out
  // order 0 and the last order itself: with 10 orders, targets 1 to 8 pass.
  bool jumps = false;
  for (const S3mCell& c : last.rows[S3M_ROWS - 1])
    jumps = jumps || (c.effect == 'B' && c.info > 0 && c.info < song.orders.size() - 1);
  EXPECT_TRUE(jumps);
}

TEST(Module, TheOpeningSecondsCarrySound) {
  const Module m = loadGenerated();
  ASSERT_TRUE(m);
  std::vector<int16_t> buffer(48000 * 2);
  double energyFirst = 0;
  for (int second = 0; second < 3; ++second) {
    // Each call carries on where the previous one stopped, so the three passes hear three
    // successive seconds. A short read would leave older samples in the buffer, hence the
    // assertion before summing.
    const size_t frames =
        openmpt_module_read_interleaved_stereo(m.get(), 48000, 48000, buffer.data());
    ASSERT_EQ(frames, 48000u);
    double sum = 0;
    // Squares are summed as double: a single loud sample gives about 1.07e9, and a few of those
    // would overflow a 32-bit int.
    for (int16_t s : buffer)
      sum += static_cast<double>(s) * s;
    const double rms = std::sqrt(sum / static_cast<double>(buffer.size()));
    EXPECT_GT(rms, 1500.0) << "second " << second << " is nearly silent";
    if (second == 0)
      energyFirst = rms;
  }
  EXPECT_LT(energyFirst, 30000.0);
}

TEST(Module, XmpLoadsAndPlaysIt) {
  const std::string path = generatedFolder() + "/demo.s3m";
  int status = 0;
  const std::string info = commandOutput("xmp --load-only '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_NE(info.find("Scream Tracker 3"), std::string::npos) << info;
  const std::string wav = generatedFolder() + "/demo.wav";
  const std::string played = commandOutput("xmp -q -o '" + wav + "' '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << played;
  // sox prints its statistics on stderr, so without 2>&1 there would be nothing to search.
  const std::string stats = commandOutput("sox '" + wav + "' -n stat 2>&1");
  const size_t at = stats.find("Length (seconds):");
  ASSERT_NE(at, std::string::npos) << stats;
  // The label is 17 characters long, so the number is parsed from just behind it; stod skips the
  // blanks. The RMS label below takes 18 in the same way.
  EXPECT_GE(std::stod(stats.substr(at + 17)), 60.0);
  const size_t rms = stats.find("RMS     amplitude:");
  ASSERT_NE(rms, std::string::npos) << stats;
  EXPECT_GT(std::stod(stats.substr(rms + 18)), 0.02);
}

} // namespace
