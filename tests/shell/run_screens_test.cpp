// SPDX-License-Identifier: GPL-2.0-or-later
// What the screen shows when the program ends, by path.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/pc/pc.h"
#include "platform/viewer/key_names.h"
#include "shell/program_entry.h"
#include "support/test_machine.h"

namespace {

// Runs the whole program inside the test process on a headless machine and then inspects what it
// left behind: video mode, text rows, cell attributes or video memory. Each test has its own copy
// of the show's files, so it may remove one. A test passes its scripted keys to run, which starts
// a fresh machine, enters the folder and returns the program's status. The screen is read from
// that machine afterwards, so the checks must come before the next call of run.
class ProgramScreens : public testing::Test {
protected:
  void SetUp() override {
    for (const auto& e : std::filesystem::directory_iterator(ZEBRANIUM_DATA_DIR)) {
      std::filesystem::copy(e.path(), folder.file(e.path().filename().string()));
    }
  }

  int run(std::vector<ScriptedKey> keys, bool audioOutput = true) {
    HeadlessOptions options;
    options.pace = Pace::Native;
    // Keeps variables of the shell the tests were started from out of the run, so that a BLASTER
    // set there cannot change the outcome.
    options.inheritEnvironment = false;
    options.audioOutput = audioOutput;
    // Without a host output nothing is assumed: the card is set, as in DOS.
    if (!audioOutput)
      options.environment = {"BLASTER=A220 I5 D1 H5 T6"};
    options.keys = std::move(keys);
    startTestMachine(options);
    // The program opens its files by bare name, such as demo.s3m, so into has to live until
    // runProgram has returned.
    ChangeFolder into(folder.path());
    return runProgram();
  }

  // Page Down moves to the last device, "No sound", and Enter takes it without further lists.
  static std::vector<ScriptedKey> noSound() {
    return {keyAt(SCAN_PAGE_DOWN, 0.2), keyAt(SCAN_ENTER, 0.4)};
  }

  TempFolder folder;
};

TEST_F(ProgramScreens, CancelledDialogLeavesOnlyFailedOnTheClearedScreen) {
  EXPECT_EQ(run({keyAt(SCAN_ESCAPE, 0.5)}), -1);
  EXPECT_EQ(biosVideoMode(), VIDEO_MODE_TEXT);
  // textRow gives all 80 columns, blanks included: 6 letters and 74 blanks.
  EXPECT_EQ(textRow(0), "Failed" + std::string(74, ' '));
  for (int row = 1; row < TEXT_ROWS; ++row)
    EXPECT_EQ(textRow(row), std::string(80, ' ')) << row;
}

// The cause of a failed sound step is the host's note on its standard error:
// it never reaches the screen, where DOS left only "Failed".
TEST_F(ProgramScreens, SoundStepFailuresNameTheirCauseOnStandardErrorOnly) {
  // Enter at 0.5, 1.0 and so on up to 3.0, accepting whatever each list of the dialog stands on.
  std::vector<ScriptedKey> sixEnters;
  for (int i = 0; i < 6; ++i)
    sixEnters.push_back(keyAt(SCAN_ENTER, 0.5 + 0.5 * i));
  const struct {
    const char* why;
    std::vector<ScriptedKey> keys;
    bool audioOutput;
    bool removeModule;
    std::string err;
  } table[] = {
      {"cancelled", {keyAt(SCAN_ESCAPE, 0.5)}, true, false, "Sound setup cancelled\n"},
      {"the Sound Blaster 16 cannot start without a sound output", sixEnters, false, false,
       "Sound Blaster 16: the sound output did not open at 44100 Hz stereo: this machine has no "
       "sound output\n"},
      {"a Sound Blaster Pro asked for 44100 Hz stereo fails at what it plays",
       {keyAt(SCAN_UP, 0.5), keyAt(SCAN_ENTER, 1), keyAt(SCAN_ENTER, 1.5), keyAt(SCAN_ENTER, 2),
        keyAt(SCAN_ENTER, 2.5), keyAt(SCAN_PAGE_DOWN, 3), keyAt(SCAN_ENTER, 3.5),
        keyAt(SCAN_ENTER, 4)},
       false,
       false,
       "Sound Blaster Pro: the sound output did not open at 22050 Hz stereo: this machine has no "
       "sound output\n"},
      {"the module missing", noSound(), true, true, "demo.s3m: No such file or directory\n"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    // The folder is shared by all rows and the module is not put back, so the row that removes it
    // has to stay last.
    if (c.removeModule)
      std::filesystem::remove(folder.file("demo.s3m"));
    // The capture encloses the run alone. Both streams must be collected before the next row, as
    // googletest allows one capture of a stream at a time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run(c.keys, c.audioOutput);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, -1);
    // Standard output keeps the banner and the step's name, while the screen checked below shows
    // only "Failed".
    EXPECT_EQ(out, "\n\n  -*-*-*-*-*-*-*-*-*- ZeBRaNiUM -*-*-*-*-*-*-*-*-*- \n\n"
                   "  Sound engine....................Failed\n");
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(biosVideoMode(), VIDEO_MODE_TEXT);
    EXPECT_EQ(textRow(0), "Failed" + std::string(74, ' '));
    for (int row = 1; row < TEXT_ROWS; ++row)
      EXPECT_EQ(textRow(row), std::string(80, ' ')) << row;
  }
}

TEST_F(ProgramScreens, CompleteRunShowsTheCreditsWithTheFarewellOnRowSixteen) {
  EXPECT_EQ(run(noSound()), 0);
  EXPECT_EQ(biosVideoMode(), VIDEO_MODE_TEXT);
  const std::string blank(80, ' ');
  // Pads to 80 columns with the text starting at column 20, counted from one: "Coder:" gets 19
  // blanks before and 55 after. A text over 61 characters would make the unsigned subtraction
  // wrap.
  auto at20 = [](const std::string& s) {
    return std::string(19, ' ') + s + std::string(61 - s.size(), ' ');
  };
  // Indexed from zero, so the farewell at index 15 is row sixteen; its 15 blanks, 26 characters
  // and 39 blanks make 80.
  const std::string expected[25] = {blank,
                                    blank,
                                    blank,
                                    blank,
                                    blank,
                                    at20("Coder:"),
                                    at20("Tarnwick"),
                                    blank,
                                    at20("GFX:"),
                                    at20("bRiMo"),
                                    blank,
                                    blank,
                                    blank,
                                    blank,
                                    blank,
                                    std::string(15, ' ') + "Never fear the penguins..." +
                                        std::string(39, ' '),
                                    blank,
                                    blank,
                                    blank,
                                    blank,
                                    blank,
                                    blank,
                                    blank,
                                    blank,
                                    blank};
  for (int row = 0; row < TEXT_ROWS; ++row)
    EXPECT_EQ(textRow(row), expected[row]) << row + 1;
  // Row and column count from zero: (5, 19) is the "C" of "Coder:", and (15, 15) below is the "N"
  // of the farewell.
  EXPECT_EQ(textCellAttribute(5, 19), 0x0A); // light green
  EXPECT_EQ(textCellAttribute(15, 15), 0x07);
}

TEST_F(ProgramScreens, EscapeInTheFirstStageLeavesGraphicsModeWithTheFarewellDrawnOnIt) {
  std::vector<ScriptedKey> keys = noSound();
  // Comes well after the dialog's last key at 0.4, so this Escape reaches the show and does not
  // cancel the sound setup; the status is therefore 0, not -1.
  keys.push_back(keyAt(SCAN_ESCAPE, 3.0));
  EXPECT_EQ(run(keys), 0);
  EXPECT_EQ(biosVideoMode(), VIDEO_MODE_GRAPHICS);
  // Four line breaks from the top left, fifteen blanks: the sentence starts in
  // character cell (4, 15) of the 40x25 grid, colour 7.
  const uint8_t* screen = machineVideoMemory();
  // A cell is 8x8 pixels at one byte each, 320 to a line: row 4 covers y 32..39 and column 15
  // covers x 120..127, so the first byte read is 32 * 320 + 120 = 10360.
  int lit = 0;
  for (int y = 32; y < 40; ++y) {
    for (int x = 15 * 8; x < 16 * 8; ++x)
      lit += screen[y * 320 + x] == 7;
  }
  // A lower bound leaves the exact shape of the letter open while asking for more than a single
  // 8-pixel line.
  EXPECT_GT(lit, 8); // the 'N'
  int blankCell = 0;
  for (int y = 32; y < 40; ++y) {
    for (int x = 14 * 8; x < 15 * 8; ++x)
      blankCell += screen[y * 320 + x] == 0;
  }
  // All 8 * 8 pixels are colour 0, so the sentence does not start a cell too early.
  EXPECT_EQ(blankCell, 64); // the blank before it
}

} // namespace
