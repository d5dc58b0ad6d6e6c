// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/screen.h"
#include "display/title_pictures.h"
#include "geometry/scene_file_bytes.h"
#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "platform/pc/pc.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"
#include "player/scene_stage.h"
#include "support/test_machine.h"

namespace {

using Image = std::vector<uint8_t>;

constexpr int SHEET_LEFT = 105;

// Sheet pixel of the scene sprite's block (column c, row r of the 22 x 22 block):
// colours 10..14, with 0 (transparent) on every seventh diagonal.
uint8_t sheetPixel(int c, int r) {
  return static_cast<uint8_t>((c + r) % 7 == 0 ? 0 : 10 + (c * 3 + r) % 5);
}

// A rectangle of two faces in front of the viewer: screen columns 20..299 and
// rows 20..179 at depth 0, split along its diagonal into colours 2 and 3.
std::vector<uint8_t> rectangleScene() {
  return sceneFileBytes({{-7, -4, 0}, {7, -4, 0}, {-7, 4, 0}, {7, 4, 0}}, {{0, 1, 2}, {1, 3, 2}});
}

class SceneStageTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    folder = std::make_unique<TempFolder>();
    inFolder = std::make_unique<ChangeFolder>(folder->path());
    sheet = std::make_unique<Picture>();
    std::fill(std::begin(sheet->pixels), std::end(sheet->pixels), uint8_t{40});
    for (int r = 0; r < 22; ++r) {
      for (int c = 0; c < 22; ++c) {
        sheet->pixels[r * 320 + SHEET_LEFT + c] = sheetPixel(c, r);
      }
    }
    palette = std::make_unique<Palette>();
    std::fill(std::begin(palette->components), std::end(palette->components), uint8_t{50});
    titlePictures[6] = sheet.get();
    titlePalettes[6] = palette.get();
    buildTrigTables(1);
    folder->write("level01.bi2", rectangleScene());
  }
  void TearDown() override {
    titlePictures[6] = nullptr;
    titlePalettes[6] = nullptr;
    inFolder.reset();
  }

  void startMachine() {
    HeadlessOptions options;
    options.pace = Pace::Native;
    options.inheritEnvironment = false;
    startTestMachine(options);
    enterGraphicsMode();
  }

  // Escape, when given, is pressed that many seconds after the stage starts.
  uint8_t run(const std::string& commands, double escapeAfter = 0.0) {
    folder->write("keys.dat", commands);
    start();
    if (escapeAfter > 0.0) {
      headlessScheduleKey(keyAt(SCAN_ESCAPE, static_cast<double>(startUs) / 1e6 + escapeAfter));
    }
    return runScene();
  }

  // Entering the graphics mode may wait too; only the stage's waits count.
  void start() {
    startMachine();
    waitsBefore = headlessWaits().size();
    startUs = clockNowUs();
  }

  static Image screen() { return Image(machineVideoMemory(), machineVideoMemory() + 64000); }

  std::vector<int32_t> waits() const {
    std::vector<int32_t> amounts;
    for (const WaitRecord& w : std::vector<WaitRecord>(
             headlessWaits().begin() + static_cast<long>(waitsBefore), headlessWaits().end())) {
      EXPECT_FALSE(w.sleep);
      amounts.push_back(w.amount);
    }
    return amounts;
  }

  // The first frame alone: an empty stream, Escape at once.
  Image firstFrame() {
    folder->write("keys.dat", std::string());
    start();
    machineSetKeyboardLatch(SCAN_ESCAPE);
    EXPECT_EQ(runScene(), 1);
    return screen();
  }

  static void stamp(Image& image, int left, int top) {
    for (int y = 0; y < 110; ++y) {
      for (int x = 0; x < 110; ++x) {
        const uint8_t p = sheetPixel(x / 5, y / 5);
        if (p != 0 && left + x < 320) {
          image[static_cast<size_t>((top + y) * 320 + left + x)] = p;
        }
      }
    }
  }

  std::unique_ptr<TempFolder> folder;
  std::unique_ptr<ChangeFolder> inFolder;
  std::unique_ptr<Picture> sheet;
  std::unique_ptr<Palette> palette;
  size_t waitsBefore = 0;
  uint64_t startUs = 0;
};

TEST_F(SceneStageTest, EscapeHeldAtTheStartShowsTheFirstFrameAndStops) {
  const Image frame = firstFrame();
  EXPECT_TRUE(waits().empty());
  EXPECT_EQ(frame[30 * 320 + 30], 2);
  EXPECT_EQ(frame[170 * 320 + 290], 3);
  EXPECT_EQ(frame[100 * 320 + 299], 3);
  EXPECT_EQ(frame[100 * 320 + 300], 0);
  // Uncovered pixels show the cleared buffer, and row 0 is never drawn.
  EXPECT_EQ(frame[5 * 320 + 5], 0);
  EXPECT_EQ(frame[19 * 320 + 100], 0);
  EXPECT_EQ(frame[20 * 320 + 100], 2);
}

TEST_F(SceneStageTest, ThreeMarksStampTwiceAndFadeOut) {
  Image expected = firstFrame();
  EXPECT_EQ(run("qqq"), 0);
  const std::vector<int32_t> amounts = waits();
  ASSERT_GT(amounts.size(), 6u);
  EXPECT_EQ(std::vector<int32_t>(amounts.begin(), amounts.begin() + 5),
            (std::vector<int32_t>{COMMAND_TICK_MS, MARK_HOLD_MS, COMMAND_TICK_MS, MARK_HOLD_MS,
                                  COMMAND_TICK_MS}));
  // Then only the fade's steps, which start from palette 6 and end dimmed:
  // 50 steps for its components of 50, where the DAC's 63s would take 63.
  for (size_t i = 5; i < amounts.size(); ++i) {
    EXPECT_NE(amounts[i], COMMAND_TICK_MS) << i;
  }
  EXPECT_EQ(amounts.size(), 5u + 50u);
  const uint8_t* dac = machineDac();
  EXPECT_TRUE(std::all_of(dac, dac + 768, [](uint8_t c) { return c <= 1; }));
  // No frame between the marks: the second stamp lies over the first.
  stamp(expected, 70, 50);
  stamp(expected, 100, 50);
  EXPECT_EQ(screen(), expected);
}

TEST_F(SceneStageTest, AnEmptyStreamIdlesInTicksUntilEscape) {
  const Image frame = firstFrame();
  EXPECT_EQ(run("", 1.0), 1);
  const std::vector<int32_t> amounts = waits();
  EXPECT_GE(amounts.size(), 16u);
  EXPECT_LE(amounts.size(), 18u);
  EXPECT_TRUE(
      std::all_of(amounts.begin(), amounts.end(), [](int32_t a) { return a == COMMAND_TICK_MS; }));
  EXPECT_EQ(screen(), frame);
}

TEST_F(SceneStageTest, EscapeIsNoticedWithinATickOfIdleBytes) {
  EXPECT_EQ(run(std::string(200, '2'), 0.5), 1);
  const uint64_t now = clockNowUs() - startUs;
  EXPECT_GE(now, 500000u);
  EXPECT_LT(now, 500000u + 61000u);
  // Every tick is one 60 ms wait and nothing else passes time.
  EXPECT_EQ(waits().size() * 60000, now);
}

TEST_F(SceneStageTest, AMoveAfterAMarkDrawsOverTheSprite) {
  const Image frame = firstFrame();
  EXPECT_EQ(run("qs", 1.0), 1);
  const std::vector<int32_t> amounts = waits();
  ASSERT_GE(amounts.size(), 3u);
  EXPECT_EQ(amounts[0], COMMAND_TICK_MS);
  EXPECT_EQ(amounts[1], MARK_HOLD_MS);
  EXPECT_EQ(amounts[2], COMMAND_TICK_MS);
  const Image shown = screen();
  // The viewer stepped 100 nearer: the rectangle grew, and no sprite is left.
  EXPECT_NE(shown, frame);
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](uint8_t p) { return p < 10; }));
  EXPECT_EQ(shown[15 * 320 + 15], 2);
}

TEST_F(SceneStageTest, OnlyMovesAndTurnsDrawFrames) {
  // A turn then idle bytes: one new frame, the scene shifted right.
  const Image frame = firstFrame();
  EXPECT_EQ(run("4" + std::string(5, 'S'), 1.0), 1);
  const Image turned = screen();
  EXPECT_NE(turned, frame);
  EXPECT_EQ(turned[100 * 320 + 21], 3 - 1); // still inside on the left
  EXPECT_EQ(run(std::string(5, 'S') + "q", 1.0), 1);
  Image marked = frame;
  stamp(marked, 70, 50);
  EXPECT_EQ(screen(), marked);
}

size_t openFiles() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

// Both ways out, the third mark and Escape, give back the back buffer and
// close the command stream.
TEST_F(SceneStageTest, BothWaysOutReleaseTheBufferAndCloseTheStream) {
  const size_t before = openFiles();
  EXPECT_EQ(run("qqq"), 0);
  EXPECT_EQ(backBuffer, nullptr);
  EXPECT_EQ(openFiles(), before);
  EXPECT_EQ(run("s" + std::string(50, '2'), 0.5), 1);
  EXPECT_EQ(backBuffer, nullptr);
  EXPECT_EQ(openFiles(), before);
}

struct Refusal {
  const char* name;
  std::vector<uint8_t> scene;
  bool keys;
  const char* message;
};

TEST_F(SceneStageTest, ADefectiveSceneOrMissingStreamEndsTheProgram) {
  const Refusal refusals[] = {
      {"corner out of range", sceneFileBytes({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}}), true,
       "level01.bi2: face 0 names vertex 2 of 2"},
      {"short scene", {3, 0, 0, 0}, true, "level01.bi2: ends inside vertex 0 of 3"},
      {"no stream", rectangleScene(), false, "keys.dat: No such file or directory"},
  };
  for (const Refusal& r : refusals) {
    folder->write("level01.bi2", r.scene);
    std::remove("keys.dat");
    if (r.keys) {
      folder->write("keys.dat", std::string("qqq"));
    }
    EXPECT_EXIT(
        {
          start();
          runScene();
        },
        ::testing::ExitedWithCode(255), r.message)
        << r.name;
  }
  std::remove("level01.bi2");
  folder->write("keys.dat", std::string("qqq"));
  EXPECT_EXIT(
      {
        start();
        runScene();
      },
      ::testing::ExitedWithCode(255), "level01.bi2: No such file or directory");
}

} // namespace

namespace {

constexpr const char* SETUP_KEYS = "enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3";

void copyShow(const TempFolder& show) {
  for (const auto& entry : std::filesystem::directory_iterator(ZEBRANIUM_DATA_DIR)) {
    std::filesystem::copy_file(entry.path(), show.file(entry.path().filename().string()));
  }
}

struct TraceLine {
  std::string kind;
  int amount = 0;
  uint64_t screen = 0;
  uint64_t dac = 0;
};

// The trace lines after stage 2's closing one-second sleep.
std::vector<TraceLine> sceneTrace(const std::string& path) {
  std::istringstream in(readFileText(path));
  std::vector<TraceLine> lines;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long long t = 0;
    std::string mode;
    std::string screen;
    std::string dac;
    TraceLine l;
    fields >> t >> l.kind >> l.amount >> mode >> screen >> dac;
    l.screen = std::stoull(screen, nullptr, 16);
    l.dac = std::stoull(dac, nullptr, 16);
    if (l.kind == "sleep" && l.amount == 1) {
      lines.clear();
      continue;
    }
    lines.push_back(l);
  }
  return lines;
}

// The first frame of the built scene, drawn here from a cleared buffer.
Image firstSceneFrame(const std::string& sceneFile) {
  buildTrigTables(1);
  SceneModel model{};
  EXPECT_EQ(loadScene(model, sceneFile.c_str(), -20), 0) << sceneLoadError;
  Image frame(64000, 0);
  backBuffer = frame.data();
  transformVertices(model, SceneMotion{0.0f, 0.0f, 0.0f, 0, 0, 0});
  drawFaces(model);
  backBuffer = nullptr;
  freeScene(model);
  return frame;
}

// The 22 x 22 block at column 105 of picture 6, each pixel 5 x 5, colour 0 left out.
void stampSheet(Image& image, const Picture& sheet, int left, int top) {
  for (int y = 0; y < 110; ++y) {
    for (int x = 0; x < 110; ++x) {
      const uint8_t p = sheet.pixels[(y / 5) * 320 + 105 + x / 5];
      if (p != 0) {
        image[static_cast<size_t>((top + y) * 320 + left + x)] = p;
      }
    }
  }
}

uint64_t hashOf(const Image& image) {
  return fnv1a64(image.data(), image.size());
}

TEST(SceneStageRun, ThreeMarksOnTheRunnersTrace) {
  if (!showDataPresent()) {
    GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
  }
  TempFolder show;
  copyShow(show);
  show.write("keys.dat", std::string("qqq"));
  const ProgramRun run =
      runProgramOfBuild("zebranium-render", {"--data", show.path(), "--pace", "native", "--keys",
                                             SETUP_KEYS, "--trace", show.file("t")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<TraceLine> lines = sceneTrace(show.file("t"));
  ASSERT_GE(lines.size(), 7u);

  Picture sheet;
  Palette sheetPalette;
  ASSERT_EQ(decodeTitlePicture(sheet, sheetPalette, show.file("title6.dat").c_str()), 0);
  Image frame = firstSceneFrame(show.file("level01.bi2"));
  const uint64_t first = hashOf(frame);
  stampSheet(frame, sheet, 70, 50);
  const uint64_t once = hashOf(frame);
  stampSheet(frame, sheet, 100, 50);
  const uint64_t twice = hashOf(frame);

  const struct {
    int amount;
    uint64_t screen;
  } expected[] = {{COMMAND_TICK_MS, first},
                  {MARK_HOLD_MS, once},
                  {COMMAND_TICK_MS, once},
                  {MARK_HOLD_MS, twice},
                  {COMMAND_TICK_MS, twice}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(lines[i].kind, "delay") << i;
    EXPECT_EQ(lines[i].amount, expected[i].amount) << i;
    EXPECT_EQ(lines[i].screen, expected[i].screen) << i;
  }
  // The fade's first step shows palette 6 itself, over the stamped frame.
  EXPECT_EQ(lines[5].screen, twice);
  EXPECT_EQ(lines[5].dac, fnv1a64(sheetPalette.components, PALETTE_BYTES));
  EXPECT_NE(lines[4].dac, lines[6].dac);
}

TEST(SceneStageRun, AnEmptyStreamIdlesUntilEscape) {
  if (!showDataPresent()) {
    GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
  }
  TempFolder show;
  copyShow(show);
  show.write("keys.dat", std::string());
  const ProgramRun run = runProgramOfBuild(
      "zebranium-render", {"--data", show.path(), "--pace", "native", "--keys",
                           std::string(SETUP_KEYS) + ",esc@40", "--trace", show.file("t")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<TraceLine> lines = sceneTrace(show.file("t"));
  const uint64_t first = hashOf(firstSceneFrame(show.file("level01.bi2")));
  ASSERT_GE(lines.size(), 20u);
  // Nothing but ticks with the first frame on the screen, and no later stage.
  for (const TraceLine& l : lines) {
    ASSERT_EQ(l.kind, "delay");
    ASSERT_EQ(l.amount, COMMAND_TICK_MS);
    ASSERT_EQ(l.screen, first);
  }
}

// The whole program on the headless runner, with the built show but a broken
// scene file: it reaches stage 3 and ends there with the defect named.
TEST(SceneStageRun, ABrokenSceneEndsTheShowWithItsDefect) {
  if (!showDataPresent()) {
    GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
  }
  TempFolder show;
  copyShow(show);
  show.write("level01.bi2",
             sceneFileBytes({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}, {2, 1, 5}}));
  const ProgramRun run = runProgramOfBuild("zebranium-render",
                                           {"--data", show.path(), "--pace", "native", "--keys",
                                            "enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3",
                                            "--trace", show.file("trace")});
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.err.find("level01.bi2: face 1 names vertex 5 of 3\n"), std::string::npos)
      << run.err;
  // Stages 1 and 2 ran; the scene never ticked.
  const std::string trace = readFileText(show.file("trace"));
  EXPECT_NE(trace.find(" sleep 1 "), std::string::npos);
  EXPECT_EQ(trace.find(" delay 60 "), std::string::npos);
}

} // namespace
