// SPDX-License-Identifier: GPL-2.0-or-later
// The setup dialog: key sequences in, chosen device and settings out; what
// it draws; how it leaves the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/card_probe.h"
#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_state.h"
#include "music/setup_dialog.h"
#include "music/setup_dialog_screen.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

// Tests the sound setup dialog at three levels. The key tests feed a SetupDialog directly and read
// its status and chosen settings, without starting a machine. The screen tests draw a dialog on a
// headless machine's text screen and read the cells back. The run tests queue timed keys, let
// musicSetupDialog do the whole job, and look at musicError, musicService and the host output. A
// dialog is opened from a CardProbe before it takes keys, and drawn again after a key before the
// screen is compared.
constexpr uint8_t UP = SCAN_UP;
constexpr uint8_t DOWN = SCAN_DOWN;
constexpr uint8_t PGUP = SCAN_PAGE_UP;
constexpr uint8_t PGDN = SCAN_PAGE_DOWN;
constexpr uint8_t ENTER = SCAN_ENTER;
constexpr uint8_t ESC = SCAN_ESCAPE;

// The list holds only its null end, so the probe sees no variables and the default card line
// decides. The tests count their key moves from that card, the Sound Blaster 16.
CardProbe defaultProbe() {
  char* none[] = {nullptr};
  CardProbe probe;
  probeSoundCards(none, true, probe); // BLASTER=A220 I5 D1 H5 T6
  return probe;
}

// One key sequence and what it must lead to. `status` is what the last key returns; `chosen` is
// compared only when that is DIALOG_CHOSEN, and -1 in it marks a setting the device does not ask
// for.
struct KeyCase {
  const char* why;
  std::vector<uint8_t> keys;
  int status;
  SoundSetup chosen;
};

} // namespace

TEST(SetupDialogKeys, KeySequencesToTheChosenDeviceAndSettings) {
  // In the row where every setting moves, Enter picks the device, Down takes the port from 220h to
  // 230h, Up the IRQ from 5 to 4, Page Up the DMA to its first entry, 0, Up the rate from 44100 to
  // 38000, and Page Up the mode to mono. An Enter closes each list, and the last one ends the
  // dialog.
  const KeyCase table[] = {
      {"Enter through every list of the highlighted Sound Blaster 16",
       {ENTER, ENTER, ENTER, ENTER, ENTER, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SB_16, 0x220, 5, 5, 44100, OUTPUT_STEREO_OVERSAMPLING}},
      {"autodetect takes the probed card and asks nothing more",
       {PGUP, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SB_16, 0x220, 5, 5, 44100, OUTPUT_STEREO_OVERSAMPLING}},
      {"seven ups from the highlight reach autodetect",
       {UP, UP, UP, UP, UP, UP, UP, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SB_16, 0x220, 5, 5, 44100, OUTPUT_STEREO_OVERSAMPLING}},
      {"every setting moved",
       {ENTER, DOWN, ENTER, UP, ENTER, PGUP, ENTER, UP, ENTER, PGUP, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SB_16, 0x230, 4, 0, 38000, OUTPUT_MONO}},
      {"last entries",
       {ENTER, PGDN, ENTER, PGDN, ENTER, PGDN, ENTER, PGDN, ENTER, PGDN, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SB_16, 0x260, 15, 7, 44100, OUTPUT_STEREO_OVERSAMPLING}},
      {"No sound asks nothing more",
       {PGDN, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_NONE, -1, -1, -1, -1, -1}},
      {"the speaker asks only rate and mode",
       {DOWN, ENTER, PGUP, ENTER, PGUP, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SPEAKER, -1, -1, -1, 8000, OUTPUT_MONO}},
      {"the UltraSound asks port, IRQ and DMA only",
       {UP, UP, UP, UP, UP, ENTER, ENTER, ENTER, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_ULTRASOUND, 0x240, 11, 1, -1, -1}},
      {"InterWave: Up stops at the top, Down moves back",
       {PGUP, UP, UP, DOWN, ENTER, ENTER, ENTER, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_INTERWAVE, 0x240, 11, 1, -1, -1}},
      {"Down stops at the bottom",
       {PGDN, DOWN, DOWN, UP, ENTER, ENTER, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SPEAKER, -1, -1, -1, 16000, OUTPUT_MONO_OVERSAMPLING}},
      {"a Sound Blaster 1.0 starts its lists at 22050 Hz and mono oversampling",
       {UP, UP, UP, UP, ENTER, ENTER, ENTER, ENTER, ENTER, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SB_10, 0x220, 5, 1, 22050, OUTPUT_MONO_OVERSAMPLING}},
      {"a Sound Blaster 1.0 lists every rate and mode, up to 44100 Hz stereo oversampling",
       {UP, UP, UP, UP, ENTER, ENTER, ENTER, ENTER, PGDN, ENTER, PGDN, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SB_10, 0x220, 5, 1, 44100, OUTPUT_STEREO_OVERSAMPLING}},
      {"the speaker's lists reach 44100 Hz and stereo too",
       {DOWN, ENTER, PGDN, ENTER, DOWN, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SPEAKER, -1, -1, -1, 44100, OUTPUT_STEREO_OVERSAMPLING}},
      {"Sound Blaster Pro: stereo at 22050 Hz",
       {UP, ENTER, ENTER, ENTER, ENTER, ENTER, DOWN, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SB_PRO, 0x220, 5, 1, 22050, OUTPUT_STEREO_OVERSAMPLING}},
      {"other keys do nothing",
       {SCAN_SPACE, 0x1E, 0x3B, PGDN, SCAN_SPACE, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_NONE, -1, -1, -1, -1, -1}},
      {"Escape in the device list cancels",
       {ESC},
       DIALOG_CANCELLED,
       {DEVICE_SB_16, 0x220, 5, 5, 44100, OUTPUT_STEREO_OVERSAMPLING}},
      {"Escape in a settings list returns to the devices, on the same device",
       {ENTER, ENTER, ESC, DOWN, ENTER, ENTER, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SPEAKER, -1, -1, -1, 16000, OUTPUT_MONO_OVERSAMPLING}},
      {"choices made before Escape are forgotten",
       {ENTER, PGUP, ENTER, ESC, ENTER, ENTER, ENTER, ENTER, ENTER, ENTER},
       DIALOG_CHOSEN,
       {DEVICE_SB_16, 0x220, 5, 5, 44100, OUTPUT_STEREO_OVERSAMPLING}},
      {"Escape twice: back, then cancel",
       {ENTER, ENTER, ENTER, ESC, ESC},
       DIALOG_CANCELLED,
       {DEVICE_SB_16, 0x220, 5, 5, 44100, OUTPUT_STEREO_OVERSAMPLING}},
  };
  for (const KeyCase& c : table) {
    SCOPED_TRACE(c.why);
    SetupDialog dialog;
    openSetupDialog(dialog, defaultProbe());
    // The rows count their steps from this device: seven Ups reach autodetect at the top. Another
    // starting point would shift them all.
    ASSERT_EQ(dialog.highlight, DEVICE_SB_16);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      // With six keys, the first five must return DIALOG_OPEN and only the sixth the row's status,
      // so a dialog that closes early is caught at that key.
      const int status = pressDialogKey(dialog, c.keys[i]);
      // Nothing ends before the last key of the sequence.
      ASSERT_EQ(status, i + 1 < c.keys.size() ? DIALOG_OPEN : c.status) << "key " << i;
    }
    if (c.status != DIALOG_CHOSEN)
      continue;
    EXPECT_EQ(dialog.setup.device, c.chosen.device);
    EXPECT_EQ(dialog.setup.port, c.chosen.port);
    EXPECT_EQ(dialog.setup.irq, c.chosen.irq);
    EXPECT_EQ(dialog.setup.dma, c.chosen.dma);
    EXPECT_EQ(dialog.setup.rate, c.chosen.rate);
    EXPECT_EQ(dialog.setup.outputMode, c.chosen.outputMode);
  }
}

TEST(SetupDialogKeys, HighlightStartsOnTheFirstFoundDeviceAndKeysAfterTheEndAreIgnored) {
  char ultrasound[] = "ULTRASND=240,1,1,11,7";
  char* env[] = {ultrasound, nullptr};
  CardProbe probe;
  probeSoundCards(env, true, probe);
  SetupDialog dialog;
  openSetupDialog(dialog, probe);
  EXPECT_EQ(dialog.highlight, DEVICE_ULTRASOUND);
  char* none[] = {nullptr};
  // The same probe is filled again, this time from an empty list with the flag off, and no card is
  // found. An UltraSound left over from the first call would show up in the next highlight.
  probeSoundCards(none, false, probe);
  openSetupDialog(dialog, probe);
  EXPECT_EQ(dialog.highlight, DEVICE_NONE);
  EXPECT_EQ(pressDialogKey(dialog, PGUP), DIALOG_OPEN);
  EXPECT_EQ(pressDialogKey(dialog, ENTER), DIALOG_CHOSEN); // autodetect: No sound
  EXPECT_EQ(dialog.setup.device, DEVICE_NONE);
  // The finished dialog keeps its result: Escape here returns the earlier DIALOG_CHOSEN, not
  // DIALOG_CANCELLED.
  EXPECT_EQ(pressDialogKey(dialog, ESC), DIALOG_CHOSEN);
}

namespace {

std::string rowText(int row, int from, int count) {
  std::string s;
  for (int c = from; c < from + count; ++c)
    s += static_cast<char>(textCellCharacter(row, c));
  return s;
}

} // namespace

TEST(SetupDialogScreen, DeviceListInAFramedBoxWithTheHighlightBar) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_TEXT);
  SetupDialog dialog;
  openSetupDialog(dialog, defaultProbe());
  drawSetupDialog(dialog);
  const DialogBox box = dialogBox(dialog);
  // In the order of the device constants, because the loop index serves as list position and
  // device number alike; Sound Blaster 16 is entry 7.
  const char* names[] = {"Autodetect best device", "AMD InterWave",
                         "Gravis UltraSound",      "Sound Blaster 1.0 or clone",
                         "Sound Blaster 1.5",      "Sound Blaster 2.0",
                         "Sound Blaster Pro",      "Sound Blaster 16",
                         "Internal Speaker",       "No sound"};
  for (int i = 0; i < DEVICE_COUNT; ++i) {
    const int row = box.firstItemRow + i;
    const std::string line = textRow(row);
    EXPECT_NE(line.find(names[i]), std::string::npos) << line;
    const uint8_t expected = i == DEVICE_SB_16 ? DIALOG_ATTRIBUTE_HIGHLIGHT : DIALOG_ATTRIBUTE_ITEM;
    const int at = static_cast<int>(line.find(names[i]));
    EXPECT_EQ(textCellAttribute(row, at), expected) << names[i];
  }
  // Double-line corners, the title in the top edge, the screen's title bar.
  const int right = box.left + box.width - 1;
  const int bottom = box.top + box.height - 1;
  EXPECT_EQ(textCellCharacter(box.top, box.left), 0xC9);
  EXPECT_EQ(textCellCharacter(box.top, right), 0xBB);
  EXPECT_EQ(textCellCharacter(bottom, box.left), 0xC8);
  EXPECT_EQ(textCellCharacter(bottom, right), 0xBC);
  EXPECT_NE(textRow(box.top).find("Select sound device"), std::string::npos);
  EXPECT_NE(textRow(0).find("Sound Setup"), std::string::npos);
  EXPECT_NE(textRow(TEXT_ROWS - 1).find("Esc Cancel"), std::string::npos);
  EXPECT_EQ(textCursorRow(), box.firstItemRow + DEVICE_SB_16);

  // A settings list: its values, highlighted where probing put it.
  pressDialogKey(dialog, SCAN_ENTER);
  drawSetupDialog(dialog);
  const DialogBox portBox = dialogBox(dialog);
  EXPECT_NE(textRow(portBox.top).find("Base port"), std::string::npos);
  const char* ports[] = {"210h", "220h", "230h", "240h", "250h", "260h"};
  // Entry 1, 220h, is the port the probe found, so the bar must sit there and on no other entry.
  for (int i = 0; i < 6; ++i) {
    const int row = portBox.firstItemRow + i;
    EXPECT_EQ(rowText(row, portBox.left + 4, 4), ports[i]);
    EXPECT_EQ(textCellAttribute(row, portBox.left + 4),
              i == 1 ? DIALOG_ATTRIBUTE_HIGHLIGHT : DIALOG_ATTRIBUTE_ITEM);
  }
  EXPECT_NE(textRow(TEXT_ROWS - 1).find("Esc Back"), std::string::npos);
  // Row top + height is the first one below the box; the summary stands one further down, leaving
  // a row between.
  EXPECT_NE(textRow(portBox.top + portBox.height + 1).find("Sound Blaster 16"), std::string::npos);

  // The next list names what was chosen so far under the box.
  pressDialogKey(dialog, SCAN_DOWN);
  pressDialogKey(dialog, SCAN_ENTER);
  drawSetupDialog(dialog);
  const DialogBox irqBox = dialogBox(dialog);
  EXPECT_NE(textRow(irqBox.top).find("Interrupt (IRQ)"), std::string::npos);
  EXPECT_NE(textRow(irqBox.top + irqBox.height + 1).find("Sound Blaster 16, 230h"),
            std::string::npos);
}

// Each card's rate and mode lists in full, lit where the card starts: the
// best it plays.
TEST(SetupDialogScreen, RateAndModeListsInFullOnEveryCardThatShowsThem) {
  const char* rates[] = {"8000 Hz",  "11025 Hz", "16000 Hz", "22050 Hz",
                         "32000 Hz", "38000 Hz", "44100 Hz"};
  const char* modes[] = {"Mono", "Stereo", "Mono oversampling", "Stereo oversampling"};
  // litRate and litMode are positions in the two lists above: 3 and 2 for the Sound Blaster 1.0
  // mean 22050 Hz and mono oversampling.
  const struct {
    int device;
    int litRate, litMode;
  } table[] = {
      {DEVICE_SB_10, 3, 2},  {DEVICE_SB_15, 3, 2}, {DEVICE_SB_20, 6, 2},
      {DEVICE_SB_PRO, 3, 3}, {DEVICE_SB_16, 6, 3}, {DEVICE_SPEAKER, 2, 2},
  };
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_TEXT);
  for (const auto& c : table) {
    SCOPED_TRACE(SOUND_DEVICES[c.device].name);
    SetupDialog dialog;
    openSetupDialog(dialog, defaultProbe());
    dialog.highlight = c.device;
    pressDialogKey(dialog, ENTER);
    // Enter accepts port, IRQ and DMA as they stand. The speaker asks for none of these and is
    // already at the rate list. The assertion ends the loop if the dialog closes before a rate
    // list appears.
    while (dialog.list != SETTING_RATE)
      ASSERT_EQ(pressDialogKey(dialog, ENTER), DIALOG_OPEN);
    for (int setting : {SETTING_RATE, SETTING_MODE}) {
      ASSERT_EQ(dialog.list, setting);
      drawSetupDialog(dialog);
      const DialogBox box = dialogBox(dialog);
      const int count = setting == SETTING_RATE ? 7 : 4;
      const int lit = setting == SETTING_RATE ? c.litRate : c.litMode;
      // The box is four rows taller than its entries: 11 for the seven rates, 8 for the four
      // modes. An extra entry would show here, while the loop below looks only at the expected
      // ones.
      ASSERT_EQ(box.height, count + 4);
      for (int i = 0; i < count; ++i) {
        const int row = box.firstItemRow + i;
        const std::string want = setting == SETTING_RATE ? rates[i] : modes[i];
        // One cell more than the label is read and must be blank, so a stray character right
        // behind it fails.
        EXPECT_EQ(rowText(row, box.left + 4, static_cast<int>(want.size()) + 1), want + " ");
        EXPECT_EQ(textCellAttribute(row, box.left + 4),
                  i == lit ? DIALOG_ATTRIBUTE_HIGHLIGHT : DIALOG_ATTRIBUTE_ITEM);
      }
      // Enter accepts the lit entry: from the rate list this opens the mode list, from the mode
      // list it ends the dialog.
      pressDialogKey(dialog, ENTER);
    }
    EXPECT_EQ(dialog.status, DIALOG_CHOSEN);
  }
}

namespace {

// Brings a new machine to the point just before the dialog; musicSetupDialog is left to the
// caller. The machine comes first because musicInit is handed the process environment set up for
// it. Inheritance is off, so a BLASTER line on the host cannot change which card is found.
void startWithKeys(const std::vector<uint8_t>& keys, const std::vector<std::string>& environment,
                   bool audioOutput = true) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.inheritEnvironment = false;
  options.environment = environment;
  options.audioOutput = audioOutput;
  for (std::size_t i = 0; i < keys.size(); ++i)
    options.keys.push_back(keyAt(keys[i], 0.5 + 0.5 * static_cast<double>(i)));
  startTestMachine(options);
  musicInit(processEnvironment());
}

// Each cell is a character byte followed by an attribute byte, so cell i sits at 2 * i. Mode and
// cursor are checked as well, because blank cells alone would not reveal a cursor left low on the
// screen.
bool screenIsClearedText() {
  const uint8_t* text = machineTextMemory();
  for (int i = 0; i < TEXT_ROWS * TEXT_COLUMNS; ++i) {
    if (text[2 * i] != ' ' || text[2 * i + 1] != TEXT_ATTRIBUTE_DEFAULT)
      return false;
  }
  return biosVideoMode() == VIDEO_MODE_TEXT && textCursorRow() == 0 && textCursorColumn() == 0;
}

} // namespace

TEST(SetupDialogRun, EndsOnAClearedTextScreenWhateverTheOutcome) {
  // A `device` of -1 marks the rows where no device may be ready afterwards. When keys are missing
  // or run out, the dialog must end as cancelled instead of waiting for more.
  const struct {
    const char* why;
    std::vector<uint8_t> keys;
    std::vector<std::string> environment;
    bool audioOutput;
    int32_t error;
    int device;
  } table[] = {
      {"chosen",
       {SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER},
       {},
       true,
       MUSIC_OK,
       DEVICE_SB_16},
      {"autodetect with a Sound Blaster Pro set",
       {SCAN_PAGE_UP, SCAN_ENTER},
       {"BLASTER=A220 I7 D1 T4"},
       true,
       MUSIC_OK,
       DEVICE_SB_PRO},
      {"cancelled", {SCAN_ESCAPE}, {}, true, MUSIC_ERROR_CANCELLED, -1},
      {"no key ever comes: as Escape", {}, {}, true, MUSIC_ERROR_CANCELLED, -1},
      {"input ends inside a settings list",
       {SCAN_ENTER, SCAN_ENTER},
       {},
       true,
       MUSIC_ERROR_CANCELLED,
       -1},
      {"the card cannot start without host output",
       {SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER},
       {"BLASTER=A220 I5 D1 H5 T6"},
       false,
       MUSIC_ERROR_DEVICE_FAILED,
       -1},
      {"No sound starts without host output", {SCAN_ENTER}, {}, false, MUSIC_OK, DEVICE_NONE},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    // Starts over for each row, machine and music service alike, so that a row is judged on its
    // own keys and environment.
    startWithKeys(c.keys, c.environment, c.audioOutput);
    musicSetupDialog();
    EXPECT_EQ(musicError, c.error);
    EXPECT_TRUE(screenIsClearedText());
    // No sound counts as a device too: its row expects deviceReady even though the host gives no
    // output.
    if (c.device >= 0) {
      EXPECT_EQ(musicService.setup.device, c.device);
      EXPECT_TRUE(musicService.deviceReady);
    } else {
      EXPECT_FALSE(musicService.deviceReady);
    }
  }
}

// The host output opens at what the card plays of the choice.
TEST(SetupDialogRun, TheChosenCardOpensTheHostOutputAtItsRateAndChannels) {
  // The rows tell apart what was asked for and what is played. For the speaker, two Downs move
  // from 16000 past 22050 to 32000 Hz, yet the output must open at 16000. The Sound Blaster Pro
  // reaches 44100 Hz in mono but only 22050 Hz in stereo.
  const struct {
    const char* why;
    std::vector<uint8_t> keys;
    int rate, channels;
  } table[] = {
      {"Sound Blaster Pro, port, IRQ and DMA as found, 16000 Hz, mono",
       {SCAN_UP, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_UP, SCAN_ENTER, SCAN_PAGE_UP,
        SCAN_ENTER},
       16000,
       1},
      {"Sound Blaster Pro asked for 44100 Hz stereo oversampling plays 22050 Hz stereo",
       {SCAN_UP, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_PAGE_DOWN, SCAN_ENTER,
        SCAN_PAGE_DOWN, SCAN_ENTER},
       22050,
       2},
      {"Sound Blaster Pro asked for 44100 Hz mono plays it",
       {SCAN_UP, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_PAGE_DOWN, SCAN_ENTER,
        SCAN_PAGE_UP, SCAN_ENTER},
       44100,
       1},
      {"Sound Blaster 1.0 asked for 44100 Hz stereo plays 22050 Hz mono",
       {SCAN_UP, SCAN_UP, SCAN_UP, SCAN_UP, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER,
        SCAN_PAGE_DOWN, SCAN_ENTER, SCAN_UP, SCAN_UP, SCAN_ENTER},
       22050,
       1},
      {"the speaker asked for 32000 Hz plays 16000 Hz",
       {SCAN_DOWN, SCAN_ENTER, SCAN_DOWN, SCAN_DOWN, SCAN_ENTER, SCAN_ENTER},
       16000,
       1},
      {"six Enters: the Sound Blaster 16 at 44100 Hz stereo",
       {SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER},
       44100,
       2},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    startWithKeys(c.keys, {});
    musicSetupDialog();
    ASSERT_EQ(musicError, MUSIC_OK);
    EXPECT_EQ(headlessAudioRate(), c.rate);
    EXPECT_EQ(headlessAudioChannels(), c.channels);
  }
}
