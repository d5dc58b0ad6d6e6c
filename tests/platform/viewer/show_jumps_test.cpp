// SPDX-License-Identifier: GPL-2.0-or-later
// Where F5 and F6 go, which parts a name means, and a replay that stops
// where its target lies within a step of the show's time.
#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "platform/viewer/show_jumps.h"
#include "support/test_machine.h"

namespace {

constexpr uint64_t MS = 1000000;
constexpr uint64_t S = 1000 * MS;

const std::vector<std::string> PARTS = {"Start-up",    "Title pictures",  "Sprite sequence",
                                        "Fly-through", "Closing picture", "Credits"};

// A run: the setup over at 2 s, then parts 1 to `upTo` at 10 s apart.
ShowJumps runTo(int upTo) {
  ShowJumps jumps(PARTS);
  jumps.partBegins();
  jumps.liveStep(2 * S);
  jumps.waitBegins();
  for (int part = 1; part <= upTo; ++part) {
    jumps.liveStep(10 * S);
    jumps.partBegins();
  }
  jumps.liveStep(3 * S);
  return jumps;
}

TEST(ShowJumps, NothingToJumpToDuringTheSoundSetup) {
  ShowJumps jumps(PARTS);
  jumps.partBegins();
  jumps.liveStep(5 * MS);
  JumpTarget target;
  std::string refusal;
  EXPECT_FALSE(jumps.backTarget(0, target, refusal));
  EXPECT_EQ(refusal, "no jump during the sound setup: nothing is recorded yet");
  refusal.clear();
  EXPECT_FALSE(jumps.onTarget(target, refusal));
  EXPECT_EQ(refusal, "no jump during the sound setup: nothing is recorded yet");
  jumps.waitBegins();
  EXPECT_EQ(jumps.setupEndNs(), 5 * MS);
  EXPECT_TRUE(jumps.onTarget(target, refusal));
}

TEST(ShowJumps, F5GoesToThePartsStartAndAgainWithinASecondToTheOneBefore) {
  ShowJumps jumps = runTo(3);
  const struct {
    uint64_t realNs; // when F5 is pressed
    int part;        // where it goes; 0 is the setup's end
  } presses[] = {{10 * S, 3},
                 {10 * S + 400 * MS, 2},
                 {11 * S + 300 * MS, 1},
                 {12 * S + 200 * MS, 0},
                 {12 * S + 900 * MS, 0},
                 {20 * S, 3}};
  for (const auto& press : presses) {
    JumpTarget target;
    std::string refusal;
    ASSERT_TRUE(jumps.backTarget(press.realNs, target, refusal)) << refusal;
    if (press.part == 0) {
      EXPECT_EQ(target.part, -1);
      EXPECT_EQ(target.atNs, 2 * S) << "the start after the sound setup";
    } else {
      EXPECT_EQ(target.part, press.part) << press.realNs;
    }
  }
}

TEST(ShowJumps, F6GoesToTheNextPartAndNoneFollowsTheLast) {
  JumpTarget target;
  std::string refusal;
  ASSERT_TRUE(runTo(1).onTarget(target, refusal));
  EXPECT_EQ(target.part, 2);
  EXPECT_FALSE(runTo(5).onTarget(target, refusal));
  EXPECT_EQ(refusal, "no part after Credits");
}

TEST(ShowJumps, APartByItsNameInAnyCaseOrItsNumber) {
  const ShowJumps jumps(PARTS);
  const struct {
    const char* name;
    int part;
  } cases[] = {{"Fly-through", 3}, {"fly-through", 3}, {"FLY-THROUGH", 3}, {"4", 3},
               {"1", 0},           {"6", 5},           {"credits", 5},     {"7", -1},
               {"0", -1},          {"fly", -1},        {"", -1},           {"Flythrough", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(jumps.partNamed(c.name), c.part) << c.name;
}

TEST(ShowJumps, AMomentCountsFromTheEndOfTheSoundSetup) {
  const ShowJumps jumps = runTo(1);
  EXPECT_EQ(jumps.momentTarget(0).atNs, 2 * S);
  EXPECT_EQ(jumps.momentTarget(12.5).atNs, 14 * S + 500 * MS);
  EXPECT_EQ(jumps.againTarget().atNs, 2 * S);
}

// A fresh program fed the kept keys: they reach the machine at their times
// until the step the target lies in, which goes live at the target; the keys
// after it go.
TEST(ShowJumps, AReplayGoesLiveWhereItsTargetLiesWithinAStep) {
  startTestMachine();
  ShowJumps jumps(PARTS);
  jumps.partBegins();
  jumps.log().push(SCAN_ENTER, 0x0D, true);
  jumps.liveStep(1 * S);
  jumps.waitBegins();
  jumps.log().push(0x1E, 'a', true);
  jumps.liveStep(4 * S);
  jumps.log().push(0x30, 'b', true);
  jumps.liveStep(4 * S);
  ASSERT_EQ(jumps.log().keys().size(), 3u);

  startTestMachine();
  jumps.replayAfresh(jumps.momentTarget(3));
  EXPECT_EQ(jumps.mode(), ShowMode::Replaying);
  EXPECT_EQ(jumps.nowNs(), 0u);
  uint64_t liveNs = 0;
  EXPECT_FALSE(jumps.replayStep(3 * S, liveNs));
  EXPECT_EQ(jumps.nowNs(), 3 * S);
  EXPECT_TRUE(jumps.replayStep(4 * S, liveNs)) << "the target, 4 s, lies within 3 to 7 s";
  EXPECT_EQ(liveNs, 4 * S);
  jumps.goLive(liveNs);
  jumps.liveStep(4 * S);
  EXPECT_EQ(jumps.nowNs(), 7 * S);
  EXPECT_EQ(jumps.log().keys().size(), 2u) << "b, pressed after the target, went";
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_ENTER);
  EXPECT_EQ(keyScanCode(keyboardPoll()), 0x1E);
  EXPECT_EQ(keyboardPoll(), KEY_NONE);
  ASSERT_EQ(jumps.notes().size(), 1u);
  EXPECT_EQ(jumps.notes()[0],
            "at 9 s a jump back to 3 s after the sound setup: the keys after it went");
}

// A replay meets a wait for a key: the next kept press comes, or the target
// lies within the wait and the viewer takes it over at the target.
TEST(ShowJumps, AReplayedKeyWaitTakesTheNextKeptPressOrGoesLiveAtTheTarget) {
  startTestMachine();
  ShowJumps jumps(PARTS);
  jumps.partBegins();
  ASSERT_FALSE(jumps.liveKeyWait(0, 700 * MS));
  jumps.log().push(SCAN_PAGE_DOWN, 0, true);
  ASSERT_TRUE(jumps.liveKeyWait(0, 700 * MS));
  EXPECT_EQ(jumps.nowNs(), 700 * MS);
  jumps.waitBegins();
  jumps.liveStep(1 * S);

  startTestMachine();
  jumps.replayAfresh(jumps.momentTarget(0.5));
  uint64_t liveNs = 0;
  EXPECT_TRUE(jumps.replayKeyWait(liveNs));
  EXPECT_EQ(jumps.nowNs(), 700 * MS);
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_PAGE_DOWN);
  EXPECT_FALSE(jumps.replayKeyWait(liveNs)) << "no press is kept after it";
  EXPECT_EQ(liveNs, 1200 * MS);
  EXPECT_EQ(jumps.nowNs(), 1200 * MS);
}

// The page's fresh program for a jump back: what the one left behind hands
// over is the keys, the notes and the target, and the fresh one replays them.
TEST(ShowJumps, AFreshProgramElsewhereTakesOverTheKeysTheNotesAndTheTarget) {
  startTestMachine();
  ShowJumps old = runTo(2);
  old.log().push(SCAN_PAGE_DOWN, 0, true);
  old.log().push(0x1E, 'A', false);
  old.liveStep(5 * MS);
  JumpTarget target;
  target.part = 2;
  const std::string text = old.handOver(target);

  ShowJumps fresh(PARTS);
  EXPECT_FALSE(fresh.takeOver("not a hand-over\n"));
  EXPECT_FALSE(fresh.takeOver("zebranium jump\nkey 1 2\n"));
  EXPECT_TRUE(fresh.live());
  ASSERT_TRUE(fresh.takeOver(text));
  EXPECT_EQ(fresh.mode(), ShowMode::Replaying);
  EXPECT_EQ(fresh.target().part, 2);
  EXPECT_EQ(fresh.nowNs(), 0u);
  ASSERT_EQ(fresh.log().keys().size(), old.log().keys().size());
  for (size_t i = 0; i < old.log().keys().size(); ++i) {
    EXPECT_EQ(fresh.log().keys()[i].atNs, old.log().keys()[i].atNs);
    EXPECT_EQ(fresh.log().keys()[i].scanCode, old.log().keys()[i].scanCode);
    EXPECT_EQ(fresh.log().keys()[i].ascii, old.log().keys()[i].ascii);
    EXPECT_EQ(fresh.log().keys()[i].pressed, old.log().keys()[i].pressed);
  }
  ASSERT_EQ(fresh.notes().size(), 1u);
  EXPECT_EQ(fresh.notes()[0],
            "at 25.005 s a jump back to the start of Sprite sequence: the keys after it went");
}

// A link's moment: the sound setup answered, the target counted from its
// end once the fresh program comes to it.
TEST(ShowJumps, ALinksMomentCountsFromTheSetupTheFreshProgramComesTo) {
  startTestMachine();
  ShowJumps jumps(PARTS);
  JumpTarget moment;
  moment.afterSetupNs = 40 * S;
  jumps.answerSetup(true, moment);
  ASSERT_EQ(jumps.log().keys().size(), 4u);
  EXPECT_EQ(jumps.log().keys()[0].scanCode, SCAN_PAGE_UP);
  EXPECT_EQ(jumps.log().keys()[2].scanCode, SCAN_ENTER);
  uint64_t liveNs = 0;
  EXPECT_TRUE(jumps.replayKeyWait(liveNs));
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_PAGE_UP);
  EXPECT_TRUE(jumps.replayKeyWait(liveNs));
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_ENTER);
  EXPECT_FALSE(jumps.replayStep(2 * S, liveNs)) << "no time to go to before the setup's end";
  jumps.waitBegins();
  EXPECT_EQ(jumps.target().atNs, jumps.setupEndNs() + 40 * S);
  EXPECT_FALSE(jumps.replayStep(30 * S, liveNs));
  EXPECT_TRUE(jumps.replayStep(30 * S, liveNs));
  EXPECT_EQ(liveNs, jumps.setupEndNs() + 40 * S);

  ShowJumps silent(PARTS);
  silent.answerSetup(false, JumpTarget{});
  EXPECT_EQ(silent.log().keys()[0].scanCode, SCAN_PAGE_DOWN);
}

} // namespace
