// zebranium-fly's recorder: key events become one command byte per tick,
// idle ticks included, and the stream it writes flies the scene exactly as
// it was seen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flight_keys.h"
#include "flight_session.h"
#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "platform/headless/headless.h"
#include "platform/pc/key_table.h"
#include "platform/pc/pc.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"
#include "support/program_faults.h"
#include "support/test_machine.h"
#include "tools/generated_assets.h"

namespace {

constexpr uint8_t LEFT = 0x4B;
constexpr uint8_t RIGHT = 0x4D;

uint8_t scanOf(char c) {
  PcKey key;
  EXPECT_TRUE(pcKeyForCharacter(c, key)) << c;
  return key.scanCode;
}

std::string text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(FlightKeys, EachTickGivesTheHeldTappedOrMarkingKeysByte) {
  const uint8_t released = SCAN_RELEASE;
  struct Case {
    const char* what;
    TickKeys keys;
    uint8_t byte;
    bool escape;
  };
  const std::vector<Case> cases = {
      {"nothing", {{}, 0}, '0', false},
      {"Up held", {{}, SCAN_UP}, 's', false},
      {"Up held, pressed this tick", {{SCAN_UP}, SCAN_UP}, 's', false},
      {"Down held", {{}, SCAN_DOWN}, 'x', false},
      {"Left tapped within the tick", {{LEFT}, static_cast<uint8_t>(LEFT | released)}, '4', false},
      {"Right held", {{}, RIGHT}, '6', false},
      {"Page Up held", {{}, SCAN_PAGE_UP}, '5', false},
      {"Page Down held", {{}, SCAN_PAGE_DOWN}, '8', false},
      {"Up let go", {{}, static_cast<uint8_t>(SCAN_UP | released)}, '0', false},
      {"Space pressed while Up is held", {{SCAN_SPACE}, SCAN_UP}, 'q', false},
      {"Space still held", {{}, SCAN_SPACE}, '0', false},
      {"Space repeating while held",
       {{SCAN_SPACE, SCAN_SPACE}, SCAN_SPACE, SCAN_SPACE},
       '0',
       false},
      {"Space pressed again after a release",
       {{SCAN_SPACE}, SCAN_SPACE, static_cast<uint8_t>(SCAN_SPACE | released)},
       'q',
       false},
      {"Up repeating while held", {{SCAN_UP, SCAN_UP}, SCAN_UP, SCAN_UP}, 's', false},
      {"two taps: the last counts",
       {{SCAN_UP, LEFT}, static_cast<uint8_t>(LEFT | released)},
       '4',
       false},
      {"Escape held", {{}, SCAN_ESCAPE}, '0', true},
      {"Escape tapped", {{SCAN_ESCAPE}, static_cast<uint8_t>(SCAN_ESCAPE | released)}, '0', true},
      {"Enter means nothing", {{SCAN_ENTER}, SCAN_ENTER}, '0', false},
  };
  for (const Case& k : cases) {
    const TickCommand tick = commandForTick(k.keys);
    EXPECT_EQ(tick.byte, k.byte) << k.what;
    EXPECT_EQ(tick.escape, k.escape) << k.what;
  }
  // The command letters and digits stand for themselves; others for nothing.
  for (const char c : std::string("sxadre465813q"))
    EXPECT_EQ(commandForKey(scanOf(c)), c) << c;
  for (const char c : std::string("wz0279bfg"))
    EXPECT_EQ(commandForKey(scanOf(c)), 0) << c;
}

class Recorder : public ::testing::Test {
protected:
  void SetUp() override {
    startTestMachine(Pace::Native);
    setup.scenePath = generatedFolder() + "/level01.bi2";
    setup.palette = scenePalette(generatedFolder() + "/title5.dat");
    setup.onTick = [this](const FlightStatus& s) { statuses.push_back(s); };
  }
  void press(uint8_t scan, double at, double hold = 0.05) {
    headlessScheduleKey(keyAt(scan, at, hold));
  }
  FlightResult fly() {
    FlightResult result;
    std::string error;
    EXPECT_TRUE(flyScene(setup, result, error)) << error;
    return result;
  }

  FlightSetup setup;
  std::vector<FlightStatus> statuses;
};

TEST_F(Recorder, ScriptedKeysBecomeTheBytesOfEveryTick) {
  // Ticks read the keys at 0, 60, 120 ... ms of virtual time.
  press(SCAN_UP, 0.100, 0.300);   // down over the ticks at 120 .. 360
  press(SCAN_SPACE, 0.590, 0.02); // a mark at 600
  press(LEFT, 0.610, 0.02);       // tapped between ticks: counted at 660
  press(SCAN_ESCAPE, 0.900);      // ends the flight at 960
  const FlightResult result = fly();
  EXPECT_EQ(text(result.bytes), "00sssss000q4000");
  EXPECT_EQ(result.status.ticks, 15);
  EXPECT_EQ(result.status.marks, 1);
  EXPECT_FALSE(result.thirdMark);
  ASSERT_EQ(statuses.size(), 15u);
  EXPECT_EQ(statuses[9].marks, 0);
  EXPECT_EQ(statuses[10].marks, 1);
  EXPECT_EQ(statuses.back().ticks, 15);
  EXPECT_EQ(flightTitle(statuses[10]), "zebranium-fly: tick 11, marks 1");
}

TEST_F(Recorder, TheStreamReplaysTheFlightAsItWasSeen) {
  press(SCAN_UP, 0.05, 0.5);
  press(RIGHT, 0.70, 0.4);
  press(scanOf('a'), 1.2, 0.15);
  press(SCAN_PAGE_UP, 1.5, 0.2);
  press(scanOf('3'), 1.8, 0.1);
  press(SCAN_ESCAPE, 2.2);
  const FlightResult result = fly();
  ASSERT_GT(result.bytes.size(), 30u);
  std::vector<uint8_t> seen(machineVideoMemory(), machineVideoMemory() + 64000);

  // The show's scene loop over the written bytes, from the same empty buffer.
  buildTrigTables(1);
  SceneModel model{};
  ASSERT_EQ(loadScene(model, setup.scenePath.c_str(), -20), 0) << sceneLoadError;
  std::vector<uint8_t> buffer(64000, 0);
  backBuffer = buffer.data();
  SceneMotion motion{};
  bool draw = true;
  int frames = 0;
  for (size_t i = 0;; ++i) {
    if (draw) {
      transformVertices(model, motion);
      drawFaces(model);
      motion.moveX = motion.moveY = motion.moveZ = 0.0f;
      ++frames;
    }
    if (i == result.bytes.size())
      break;
    draw = applyCommand(model, motion, result.bytes[i]);
  }
  backBuffer = nullptr;
  freeScene(model);
  EXPECT_GT(frames, 20);
  EXPECT_TRUE(seen == buffer) << "the last frame flown differs from the stream's replay";
  const std::string bytes = text(result.bytes);
  for (const char c : std::string("s6a53"))
    EXPECT_NE(bytes.find(c), std::string::npos) << c << " in " << bytes;
}

TEST_F(Recorder, ReplaysAStreamAndGoesOnRecordingFromItsEnd) {
  setup.replay = {'s', 's', '4'};
  press(SCAN_DOWN, 0.01, 0.02); // during the replay: not recorded
  press(SCAN_DOWN, 0.170, 0.1); // held at 180 and 240
  press(SCAN_ESCAPE, 0.300);    // ends at 300
  const FlightResult result = fly();
  EXPECT_EQ(text(result.bytes), "ss4xx");
  ASSERT_EQ(statuses.size(), 5u);
  EXPECT_TRUE(statuses[0].replaying);
  EXPECT_TRUE(statuses[1].replaying);
  EXPECT_FALSE(statuses[2].replaying);
  EXPECT_EQ(flightTitle(statuses[1]), "zebranium-fly: tick 2, marks 0 (replaying)");
}

TEST_F(Recorder, TheThirdMarkEndsTheFlightAsInTheShow) {
  press(SCAN_SPACE, 0.05, 0.5); // held over many ticks: one mark
  press(SCAN_SPACE, 0.65);
  press(scanOf('q'), 0.85);
  press(SCAN_UP, 0.95, 0.3); // after the end: never read
  const FlightResult result = fly();
  EXPECT_TRUE(result.thirdMark);
  EXPECT_EQ(text(result.bytes), "0q000000000q000q");
  EXPECT_EQ(result.status.marks, 3);
}

TEST(FlyTool, RefusesUnknownOptionsAndUnreadableFilesBeforeAnyWindow) {
  const ProgramRun help = runProgramOfBuild("zebranium-fly", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Space marks"), std::string::npos) << help.out;
  const ProgramRun bad = runProgramOfBuild("zebranium-fly", {"--wings"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--wings"), std::string::npos) << bad.err;
  const ProgramRun noScene = runProgramOfBuild("zebranium-fly", {"--scene", "/nonexistent/s.bi2"});
  EXPECT_EQ(noScene.status, 2);
  EXPECT_NE(noScene.err.find("/nonexistent/s.bi2"), std::string::npos) << noScene.err;
  const ProgramRun missing = runProgramOfBuild("zebranium-fly", {"--replay", "/nonexistent/k.dat"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("/nonexistent/k.dat"), std::string::npos) << missing.err;
}

TEST(FlyTool, AnInterruptDuringTheFlightClosesTheWindowAndKeepsTheFlight) {
  // Written only once the flight is over: an interrupt (Ctrl-C, SIGTERM)
  // reaches the window, which closes, and the ticks flown so far are kept.
  TempFolder folder;
  FaultSetup setup;
  setup.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  setup.terminateAfterMs = 700;
  setup.output = folder.file("keys.dat");
  const FaultyRun run = runWithWriteFault(
      "zebranium-fly", {"--data", generatedFolder(), "--out", setup.output}, setup);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string bytes = readFileText(setup.output);
  EXPECT_GE(bytes.size(), 3u) << run.out;
  EXPECT_EQ(bytes, std::string(bytes.size(), '0')) << "nothing but idle ticks was flown";
  EXPECT_NE(run.out.find(std::to_string(bytes.size()) + " ticks flown"), std::string::npos)
      << run.out;
}

} // namespace
