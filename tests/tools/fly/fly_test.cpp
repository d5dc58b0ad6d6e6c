// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-fly's recorder: key events become one command byte per tick from
// the first key on, a replayed stream plays at once and the flight goes on
// from its end, and the stream it writes flies the scene exactly as it was
// seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "platform/headless/headless.h"
#include "platform/pc/key_table.h"
#include "platform/pc/pc.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"
#include "support/generated_assets.h"
#include "support/program_faults.h"
#include "support/test_machine.h"
#include "tools/common/flight_recorder.h"
#include "tools/fly/flight_keys.h"
#include "tools/fly/flight_session.h"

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

// The show's scene loop over a stream, from the cleared back buffer its
// stage starts with: the last frame, and how many were drawn.
std::vector<uint8_t> showsLastFrame(const std::string& scenePath, const std::vector<uint8_t>& bytes,
                                    int* frames = nullptr) {
  buildTrigTables(1);
  SceneModel model{};
  EXPECT_EQ(loadScene(model, scenePath.c_str(), -20), 0) << sceneLoadError;
  std::vector<uint8_t> buffer(64000, 0);
  backBuffer = buffer.data();
  SceneMotion motion{};
  bool draw = true;
  int drawn = 0;
  for (size_t i = 0;; ++i) {
    if (draw) {
      transformVertices(model, motion);
      drawFaces(model);
      motion.moveX = motion.moveY = motion.moveZ = 0.0f;
      ++drawn;
    }
    if (i == bytes.size())
      break;
    draw = applyCommand(model, motion, bytes[i]);
  }
  backBuffer = nullptr;
  freeScene(model);
  if (frames)
    *frames = drawn;
  return buffer;
}

std::vector<uint8_t> screenNow() {
  return {machineVideoMemory(), machineVideoMemory() + 64000};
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

TEST(FlightStream, ThePartBeforeTheThirdMarkIsWhatTheShowPlaysOnTo) {
  EXPECT_EQ(bytesBeforeThirdMark(bytesOf("")), 0u);
  EXPECT_EQ(bytesBeforeThirdMark(bytesOf("ssq4q")), 5u);
  EXPECT_EQ(bytesBeforeThirdMark(bytesOf("qqq")), 2u);
  EXPECT_EQ(bytesBeforeThirdMark(bytesOf("sqsqsq66")), 5u);
  EXPECT_EQ(bytesBeforeThirdMark(generatedFile("keys.dat")), generatedFile("keys.dat").size() - 1);
}

class Recorder : public ::testing::Test {
protected:
  struct Seen {
    FlightStatus status;
    uint64_t atUs = 0;
    std::vector<uint8_t> screen;
  };

  void SetUp() override {
    startTestMachine(Pace::Native);
    setup.scenePath = generatedFolder() + "/level01.bi2";
    setup.palette = scenePalette(generatedFolder() + "/title5.dat");
    setup.onStatus = [this](const FlightStatus& s) {
      seen.push_back({s, clockNowUs(), screenNow()});
    };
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
  // The status told when the flight waits for its first key.
  const Seen* waitingForTheFirstKey() const {
    for (const Seen& s : seen)
      if (s.status.waiting)
        return &s;
    return nullptr;
  }

  FlightSetup setup;
  std::vector<Seen> seen;
};

TEST_F(Recorder, RecordingStartsAtTheFirstKeyWithTheSceneShownBeforeIt) {
  // Ticks read the keys at 0, 60, 120 ... ms of virtual time.
  press(SCAN_ENTER, 0.010);       // no command: the flight has not begun
  press(SCAN_UP, 0.100, 0.300);   // down over the ticks at 120 .. 360: the first byte
  press(SCAN_SPACE, 0.590, 0.02); // a mark at 600
  press(LEFT, 0.610, 0.02);       // tapped between ticks: counted at 660
  press(SCAN_ESCAPE, 0.900);      // ends the flight at 960
  const FlightResult result = fly();
  EXPECT_EQ(text(result.bytes), "sssss000q4000") << "no idle ticks before the first key";
  EXPECT_EQ(result.status.ticks, 13);
  EXPECT_EQ(result.status.marks, 1);
  EXPECT_EQ(result.recorded, 13u);
  EXPECT_FALSE(result.thirdMark);

  // Before any key: the first frame as the show's scene stage shows it, in
  // the scene's palette.
  const Seen* waiting = waitingForTheFirstKey();
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(waiting->status.ticks, 0);
  EXPECT_EQ(waiting->atUs, 0u);
  EXPECT_TRUE(waiting->screen == showsLastFrame(setup.scenePath, {}))
      << "the first frame is not on the screen before the first key";
  EXPECT_TRUE(std::equal(setup.palette.components, setup.palette.components + 768, machineDac()));
  EXPECT_EQ(flightTitle(waiting->status),
            "zebranium-fly: tick 0, marks 0 (recording starts at the first key)");

  // Then one status per recorded tick.
  ASSERT_EQ(seen.size(), 15u); // the start, waiting, 13 ticks
  EXPECT_EQ(seen[2].status.ticks, 1);
  EXPECT_FALSE(seen[2].status.waiting);
  EXPECT_EQ(seen[2].atUs, 180000u) << "the first byte is the tick at 120 ms";
  EXPECT_EQ(seen[10].status.marks, 1);
  EXPECT_EQ(flightTitle(seen[10].status), "zebranium-fly: tick 9, marks 1");
  EXPECT_EQ(seen.back().status.ticks, 13);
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
  int frames = 0;
  EXPECT_TRUE(screenNow() == showsLastFrame(setup.scenePath, result.bytes, &frames))
      << "the last frame flown differs from the stream's replay";
  EXPECT_GT(frames, 20);
  const std::string bytes = text(result.bytes);
  for (const char c : std::string("s6a53"))
    EXPECT_NE(bytes.find(c), std::string::npos) << c << " in " << bytes;
}

TEST_F(Recorder, AFinishedFlightReplayedGoesOnPastItsThirdMark) {
  const std::vector<uint8_t>& finished = generatedFile("keys.dat");
  setup.replay = finished;
  press(SCAN_UP, 0.100, 0.230); // after the replay, which takes no time at all
  press(SCAN_SPACE, 0.450);     // the new third mark: the flight ends
  press(SCAN_DOWN, 0.600, 0.3); // never read
  const FlightResult result = fly();

  // The first part is the replayed file byte for byte, less its third mark.
  ASSERT_GT(result.bytes.size(), finished.size());
  EXPECT_TRUE(std::equal(finished.begin(), finished.end() - 1, result.bytes.begin()))
      << "the replayed part differs from the file";
  EXPECT_EQ(finished.back(), 'q');
  const std::string added =
      text({result.bytes.begin() + static_cast<long>(finished.size() - 1), result.bytes.end()});
  EXPECT_EQ(added, "ssss00q");
  EXPECT_EQ(result.replayed, finished.size() - 1);
  EXPECT_EQ(result.recorded, 7u);
  EXPECT_TRUE(result.replayCutShort);
  EXPECT_TRUE(result.thirdMark);
  EXPECT_EQ(result.status.marks, 3);
  EXPECT_EQ(result.status.ticks, static_cast<int>(result.bytes.size()));

  // The replay waited no tick, yet every frame was drawn: what it shows at
  // its end is the show's frame after the same bytes.
  const Seen* waiting = waitingForTheFirstKey();
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(waiting->atUs, 0u) << "the replay waited for its ticks";
  EXPECT_EQ(waiting->status.ticks, static_cast<int>(finished.size() - 1));
  EXPECT_EQ(waiting->status.marks, 2);
  EXPECT_EQ(flightTitle(seen.front().status), "zebranium-fly: tick 0, marks 0 (replaying)");
  const std::vector<uint8_t> played(finished.begin(), finished.end() - 1);
  EXPECT_TRUE(waiting->screen == showsLastFrame(setup.scenePath, played))
      << "the replay's last frame differs from the show's";
  EXPECT_TRUE(screenNow() == showsLastFrame(setup.scenePath, result.bytes));
  // The flight ended at the mark: the keys after it were never read.
  EXPECT_LT(clockNowUs(), 600000u);
}

TEST_F(Recorder, AReplayIsPlayedAsTheShowPlaysItThenRecordingGoesOn) {
  struct Case {
    const char* what;
    std::string replay;
    bool fly;           // Down held over the ticks at 180 and 240, Space at 360
    std::string result; // the stream written
    int marks;
    bool cutShort;
  };
  const std::vector<Case> cases = {
      {"fewer than three marks", "ss4", true, "ss4xx0q", 1, false},
      {"bytes past the third mark", "sqsqq66s", true, "sqsqxx0q", 3, true},
      {"nothing recorded: the replay as it was", "sqsqq66s", false, "sqsqq66s", 2, false},
      {"no replay and nothing recorded", "", false, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startTestMachine(Pace::Native);
    seen.clear();
    setup.replay = bytesOf(c.replay);
    if (c.fly) {
      press(SCAN_DOWN, 0.170, 0.1);
      press(SCAN_SPACE, 0.310);
    }
    press(SCAN_ESCAPE, 0.400);
    const FlightResult result = fly();
    EXPECT_EQ(text(result.bytes), c.result);
    EXPECT_EQ(result.status.marks, c.marks);
    EXPECT_EQ(result.replayCutShort, c.cutShort);
    EXPECT_EQ(result.thirdMark, c.marks == 3);
  }
}

TEST_F(Recorder, EscapeDuringTheReplayKeepsTheReplayAsItWas) {
  setup.replay = generatedFile("keys.dat");
  press(SCAN_ESCAPE, 0.0); // there before the replay starts
  const FlightResult result = fly();
  EXPECT_EQ(result.replayed, 0u);
  EXPECT_EQ(result.recorded, 0u);
  EXPECT_TRUE(result.bytes == setup.replay);
  EXPECT_EQ(waitingForTheFirstKey(), nullptr) << "the flight went on after Escape";
}

TEST_F(Recorder, TheThirdMarkEndsTheFlightAsInTheShow) {
  press(SCAN_SPACE, 0.05, 0.5); // held over many ticks: one mark
  press(SCAN_SPACE, 0.65);
  press(scanOf('q'), 0.85);
  press(SCAN_UP, 0.95, 0.3); // after the end: never read
  const FlightResult result = fly();
  EXPECT_TRUE(result.thirdMark);
  EXPECT_EQ(text(result.bytes), "q000000000q000q");
  EXPECT_EQ(result.status.marks, 3);
}

TEST(FlyTool, RefusesUnknownOptionsAndUnusableFilesBeforeAnyWindow) {
  const ProgramRun help = runProgramOfBuild("zebranium-fly", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Space marks"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--map FILE.png"), std::string::npos) << help.out;
  const ProgramRun bad = runProgramOfBuild("zebranium-fly", {"--wings"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--wings"), std::string::npos) << bad.err;
  const ProgramRun noScene = runProgramOfBuild("zebranium-fly", {"--scene", "/nonexistent/s.bi2"});
  EXPECT_EQ(noScene.status, 2);
  EXPECT_NE(noScene.err.find("/nonexistent/s.bi2"), std::string::npos) << noScene.err;
  const ProgramRun missing = runProgramOfBuild("zebranium-fly", {"--replay", "/nonexistent/k.dat"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("/nonexistent/k.dat"), std::string::npos) << missing.err;
  // What is no flight or no scene is named for what it is, with the tool that
  // makes the right kind.
  TempFolder folder;
  folder.write("picture.png", std::string("\x89PNG\r\n\x1a\n...", 12));
  folder.write("model.obj", std::string("# a model\nv 0 0 -5\nv 1 0 -5\nv 0 1 -5\nf 1 2 3\n"));
  const ProgramRun png = runProgramOfBuild(
      "zebranium-fly", {"--data", generatedFolder(), "--replay", folder.file("picture.png")});
  EXPECT_EQ(png.status, 2);
  EXPECT_NE(png.err.find(folder.file("picture.png") +
                         ": not a flight (it looks like a PNG picture); record one with "
                         "zebranium-fly; --replay plays a command stream (keys.dat)"),
            std::string::npos)
      << png.err;
  const ProgramRun obj = runProgramOfBuild(
      "zebranium-fly", {"--data", generatedFolder(), "--scene", folder.file("model.obj")});
  EXPECT_EQ(obj.status, 2);
  EXPECT_NE(obj.err.find(folder.file("model.obj") +
                         ": not a scene file: it looks like an OBJ model; make one with "
                         "zebranium-scene"),
            std::string::npos)
      << obj.err;
  const ProgramRun noMap = runProgramOfBuild(
      "zebranium-fly", {"--data", generatedFolder(), "--map", "/nonexistent/map.png"});
  EXPECT_EQ(noMap.status, 2);
  EXPECT_NE(noMap.err.find("/nonexistent/map.png: No such file or directory"), std::string::npos)
      << noMap.err;
}

TEST(FlyTool, AnInterruptDuringTheFlightClosesTheWindowAndKeepsTheFlight) {
  // Written only once the flight is over: an interrupt (Ctrl-C, SIGTERM)
  // reaches the window, which closes, and the flight so far is kept. No key
  // comes here, so what was flown is the replay.
  TempFolder folder;
  folder.write("replay.dat", std::string("ss4qxq"));
  FaultSetup setup;
  setup.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  setup.endOnceItTells = true; // once the window is up
  setup.output = folder.file("keys.dat");
  const FaultyRun run = runWithWriteFault(
      "zebranium-fly",
      {"--data", generatedFolder(), "--replay", folder.file("replay.dat"), "--out", setup.output},
      setup);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFileText(setup.output), "ss4qxq");
  EXPECT_NE(run.out.find("6 bytes (the replay as it was"), std::string::npos) << run.out;
}

TEST(FlyTool, WithoutAKeyNothingIsWritten) {
  TempFolder folder;
  FaultSetup setup;
  setup.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  setup.endOnceItTells = true; // once the window is up
  setup.output = folder.file("keys.dat");
  const FaultyRun run = runWithWriteFault(
      "zebranium-fly", {"--data", generatedFolder(), "--out", setup.output}, setup);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("not written, nothing was flown"), std::string::npos) << run.out;
  EXPECT_TRUE(folderNames(folder.path()).empty());
}

} // namespace
