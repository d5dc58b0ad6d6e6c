// SPDX-License-Identifier: GPL-2.0-or-later
// The runner's command line: every bad input is refused with a reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/headless/runner_options.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

// Checks the headless runner's command line by calling its two parsers directly, parseKeyList for
// a list of scripted keys and parseRunnerOptions for a whole line, so no run is started. Both
// return whether the input was accepted, fill a result the caller passes in, and put the reason
// for a refusal in an error string. Every parseRunnerOptions call gets a fresh RunnerOptions, so
// no value from an earlier line can satisfy a later check. Real temporary folders are used because
// some answers depend on what is on disk, such as links, missing files and folders.
TEST(RenderKeys, ParsesNamesTimesAndHolds) {
  std::vector<ScriptedKey> keys;
  std::string error;
  // An item is a key, '@' and its time in seconds, then optionally ':' and the seconds it is held.
  // Both are stored in microseconds: esc@40:2 is pressed at 40000000 and held for 2000000.
  ASSERT_TRUE(parseKeyList("enter@0.5,esc@40:2,q@1.25,7@3", keys, error)) << error;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].scanCode, SCAN_ENTER);
  EXPECT_EQ(keys[0].atUs, 500000u);
  EXPECT_EQ(keys[0].holdUs, 100000u);
  EXPECT_EQ(keys[1].scanCode, SCAN_ESCAPE);
  EXPECT_EQ(keys[1].atUs, 40000000u);
  EXPECT_EQ(keys[1].holdUs, 2000000u);
  // A single letter or digit is a key name by itself. 0x10 is the PC make code of Q, and 7 gives
  // 0x08 because the digit row starts with 1 at 0x02.
  EXPECT_EQ(keys[2].scanCode, 0x10);
  EXPECT_EQ(keys[2].ascii, 'q');
  EXPECT_EQ(keys[3].scanCode, 0x08);
}

// Any key by its make code, with the character it gives: what the window
// writes for keys without a name.
TEST(RenderKeys, ParsesKeysByTheirMakeCode) {
  std::vector<ScriptedKey> keys;
  std::string error;
  // After the x come two hex digits in either case, then optionally a dot and the character, also
  // as two hex digits: x1e.41 is make code 0x1E giving 0x41, 'A'. Without the dot part the
  // character is 0, as for x2a.
  ASSERT_TRUE(parseKeyList("x2a@1,x1e.41@2,x3B@3", keys, error)) << error;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].scanCode, 0x2A);
  EXPECT_EQ(keys[0].ascii, 0);
  EXPECT_EQ(keys[1].scanCode, 0x1E);
  EXPECT_EQ(keys[1].ascii, 'A');
  EXPECT_EQ(keys[2].scanCode, 0x3B);
}

TEST(RenderKeys, RefusesMalformedItems) {
  // Besides missing parts and unknown names, the list holds empty items (a trailing or doubled
  // comma) and times that are not plain numbers. nan needs its own case because every ordering
  // comparison with it is false, so a check for negative times alone would let it pass. x00 is no
  // key, and x9e has the high bit that marks a release (0x1E + 0x80). The character after the dot
  // must be exactly two digits, so .4 and .411 both fail.
  const char* bad[] = {"",         "enter",    "enter@",  "@1",       "shift@1",        "enter@-1",
                       "enter@x",  "enter@1:", "esc@1:y", "enter@1,", "enter@1,,esc@2", "enter@nan",
                       "EN@1",     "x9@1",     "xzz@1",   "x00@1",    "x9e@1",          "x1e.4@1",
                       "x1e-41@1", "x1e.411@1"};
  for (const char* list : bad) {
    std::vector<ScriptedKey> keys;
    std::string error;
    EXPECT_FALSE(parseKeyList(list, keys, error)) << list;
    // The list is passed without its option, so parseKeyList itself has to put --keys into the
    // message.
    EXPECT_NE(error.find("--keys"), std::string::npos) << list;
  }
}

// --keys @FILE: the list in a file, as the window's --keys-out writes it.
TEST(RenderKeys, ReadsAListFromAFile) {
  TempFolder folder;
  // One file holds each form the reader must take: a comment line, an empty line, a comment after
  // an item, two items joined by a comma, and a line ending in CR LF. A line end separates items
  // just as a comma does.
  folder.write("keys.txt", std::string("# the keys the show saw\n"
                                       "pgdn@0.5:0.1\n"
                                       "\n"
                                       "enter@1:0.096 # the dialog's last\n"
                                       "esc@40.25,x2a@41\r\n"));
  RunnerOptions fromFile;
  std::string error;
  ASSERT_TRUE(parseRunnerOptions({"--keys", "@" + folder.file("keys.txt")}, fromFile, error))
      << error;
  std::vector<ScriptedKey> inline_;
  // The same four keys written inline give the expected values, so the test holds the two ways of
  // passing a list to one result.
  ASSERT_TRUE(parseKeyList("pgdn@0.5:0.1,enter@1:0.096,esc@40.25,x2a@41", inline_, error));
  // The sizes must match before the loop, which indexes both lists by the inline one's length.
  ASSERT_EQ(fromFile.host.keys.size(), inline_.size());
  for (size_t i = 0; i < inline_.size(); ++i) {
    EXPECT_EQ(fromFile.host.keys[i].scanCode, inline_[i].scanCode) << i;
    EXPECT_EQ(fromFile.host.keys[i].atUs, inline_[i].atUs) << i;
    EXPECT_EQ(fromFile.host.keys[i].holdUs, inline_[i].holdUs) << i;
  }
  folder.write("comments.txt", std::string("# nothing but this\n\n"));
  // The first line is good and the second is not: one bad item refuses the whole file.
  folder.write("bad.txt", std::string("enter@1\nnokey@2\n"));
  const struct {
    std::string arg;
    std::string error;
  } refused[] = {
      {"@", "--keys: '@' needs a file name after it"},
      {"@" + folder.file("none.txt"),
       "--keys @" + folder.file("none.txt") + ": No such file or directory"},
      {"@" + folder.path(), "--keys @" + folder.path() + ": not a regular file"},
      {"@" + folder.file("comments.txt"),
       "--keys @" + folder.file("comments.txt") + ": no keys in it"},
      {"@" + folder.file("bad.txt"), "--keys: unknown key 'nokey'"},
  };
  for (const auto& c : refused) {
    RunnerOptions options;
    EXPECT_FALSE(parseRunnerOptions({"--keys", c.arg}, options, error)) << c.arg;
    // rfind from position 0 can match only at the start, so this is a prefix test and more text
    // may follow. The string is shared by all rows, whose expected starts all differ, so each
    // refusal must replace the message before it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(RunnerOptions, RefusesUnknownOptionsMissingValuesAndBadValues) {
  TempFolder folder;
  // This is the only entry the folder may hold at the end, which is why the count after the loop
  // is 1.
  folder.write("file", std::string("x"));
  // Options that depend on each other appear in both orders, since a size may be read before the
  // file name that decides whether it is allowed. 4098x3072 is even, so only the 4096 edge limit
  // can refuse it, while 641x480 fails for .mp4 and .webm because of its odd width. A .gif is
  // measured from --from to the end of the part: 10 to 40.01 is 30.01 s and 14 to 45 is 31 s, both
  // over 30, and with no end given there is no length to accept. A part from 5 to 5 is empty and
  // refused too.
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"},
      {"--data"},
      {"--data", ""},
      {"--pace", "fast"},
      {"--until", "0"},
      {"--until", "soon"},
      {"--trace", "-"},
      {"--wav", ""},
      {"--video"},
      {"--video", folder.file("show.avi")},
      {"--video", folder.file("show")},
      {"--video", "-"},
      {"--video-size", "1440", "--video", folder.file("a.mkv")},
      {"--video-size", "x1080", "--video", folder.file("a.mkv")},
      {"--video-size", "1440x", "--video", folder.file("a.mkv")},
      {"--video-size", "8x8", "--video", folder.file("a.mkv")},
      {"--video-size", "99999x1080", "--video", folder.file("a.mkv")},
      {"--video-size", "4098x3072", "--video", folder.file("a.mkv")},
      {"--video-size", "-640x480", "--video", folder.file("a.mkv")},
      {"--video", folder.file("odd.mp4"), "--video-size", "641x480"},
      {"--video-size", "640x479", "--video", folder.file("odd.mp4")},
      {"--video", folder.file("odd.webm"), "--video-size", "641x480"},
      // The part of the run a video holds.
      {"--video-size", "640x480"},
      {"--from", "3"},
      {"--hold", "1"},
      {"--to", "3"},
      {"--video", folder.file("a.mkv"), "--from", "-1"},
      {"--video", folder.file("a.mkv"), "--from", "later"},
      {"--video", folder.file("a.mkv"), "--to", "0"},
      {"--video", folder.file("a.mkv"), "--hold", "x"},
      {"--video", folder.file("a.mkv"), "--hold", "3600.5"},
      {"--video", folder.file("a.mkv"), "--from", "5", "--to", "5"},
      {"--video", folder.file("a.mkv"), "--from", "9", "--until", "8"},
      // A .gif: 30 s at most, and only the native frames.
      {"--video", folder.file("a.gif")},
      {"--video", folder.file("a.gif"), "--from", "10"},
      {"--video", folder.file("a.gif"), "--to", "30.5"},
      {"--video", folder.file("a.gif"), "--from", "10", "--to", "40.01"},
      {"--video", folder.file("a.gif"), "--until", "45", "--from", "14"},
      {"--video", folder.file("a.gif"), "--to", "5", "--video-size", "320x200"},
      // The look of the enlarged frames.
      {"--look", "crt"},
      {"--video", folder.file("a.mkv"), "--look", "vga"},
      {"--video", folder.file("a.mkv"), "--look"},
      {"--video", folder.file("a.mkv"), "--video-size", "native", "--look", "sharp"},
  };
  for (const auto& args : bad) {
    std::string line;
    for (const std::string& a : args)
      line += a + " ";
    RunnerOptions options;
    std::string error;
    EXPECT_FALSE(parseRunnerOptions(args, options, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
  // Parsing makes no file and no folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(RunnerOptions, AGifLongerThanThirtySecondsIsRefusedByItsLimit) {
  RunnerOptions options;
  std::string error;
  // 41 - 10 is 31 s, one over the limit.
  EXPECT_FALSE(parseRunnerOptions({"--video", "/tmp/clip.gif", "--from", "10", "--to", "41"},
                                  options, error));
  EXPECT_NE(error.find("at most 30 s"), std::string::npos) << error;
  RunnerOptions fits;
  // 40 - 10 is exactly 30 s and passes: the limit is inclusive and applies to the part's length,
  // not to the time at which it ends.
  EXPECT_TRUE(
      parseRunnerOptions({"--video", "/tmp/clip.gif", "--from", "10", "--to", "40"}, fits, error))
      << error;
}

TEST(RunnerOptions, TheLongestHoldIsAnHourAndItsRefusalSaysSo) {
  // 3600.5 lies just past the limit and the others far past it; exactly 3600 is accepted below.
  for (const char* hold : {"3600.5", "10000", "9999999"}) {
    SCOPED_TRACE(hold);
    RunnerOptions options;
    std::string error;
    EXPECT_FALSE(parseRunnerOptions({"--video", "/tmp/held.mp4", "--hold", hold}, options, error));
    EXPECT_NE(error.find("--hold"), std::string::npos) << error;
    EXPECT_NE(error.find("3600 s"), std::string::npos) << error;
  }
  RunnerOptions hour;
  std::string error;
  ASSERT_TRUE(parseRunnerOptions({"--video", "/tmp/held.mp4", "--hold", "3600"}, hour, error))
      << error;
  EXPECT_DOUBLE_EQ(hour.host.videoHoldSeconds, 3600.0);
}

TEST(RunnerOptions, TwoOutputsInOneFileAreRefused) {
  TempFolder folder;
  folder.write("old.wav", std::string("x"));
  // A symbolic and a hard link give old.wav two more names. The hard link's path shows nothing of
  // this, so comparing path text cannot find it; the files' identity has to be compared.
  std::filesystem::create_symlink(folder.file("old.wav"), folder.file("link.wav"));
  std::filesystem::create_hard_link(folder.file("old.wav"), folder.file("hard.wav"));
  // The folder must exist for sub/../run.out to lead back to run.out.
  std::filesystem::create_directory(folder.file("sub"));
  // run.out, run.mkv and out.mp4 do not exist yet, so those rows must be matched by path alone,
  // with sub/.. and ./ reduced to the same name. The link rows name a file that does exist. The
  // --frames row shows that a folder and a file may not share a name either.
  const struct {
    const char* first;
    std::string firstPath;
    const char* second;
    std::string secondPath;
  } table[] = {
      {"--trace", folder.file("run.out"), "--wav", folder.file("run.out")},
      {"--trace", folder.file("run.mkv"), "--video", folder.file("run.mkv")},
      {"--frames", folder.file("out.mp4"), "--video", folder.file("out.mp4")},
      {"--trace", folder.file("sub/../run.out"), "--wav", folder.file("./run.out")},
      {"--trace", folder.file("link.wav"), "--wav", folder.file("old.wav")},
      {"--trace", folder.file("hard.wav"), "--wav", folder.file("old.wav")},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.first) + " " + row.firstPath + " " + row.second + " " +
                 row.secondPath);
    RunnerOptions options;
    std::string error;
    EXPECT_FALSE(
        parseRunnerOptions({row.first, row.firstPath, row.second, row.secondPath}, options, error));
    // The message starts with the later option and names the earlier one that already has the
    // file, for example --wav: followed further on by "already the --trace output".
    EXPECT_EQ(error.find(std::string(row.second) + ": "), 0u) << error;
    EXPECT_NE(error.find(std::string("already the ") + row.first + " output"), std::string::npos)
        << error;
  }
  // The null device keeps nothing, so it takes them all; distinct files are
  // fine.
  RunnerOptions discarded;
  std::string error;
  EXPECT_TRUE(parseRunnerOptions({"--trace", "/dev/null", "--wav", "/dev/null"}, discarded, error))
      << error;
  RunnerOptions apart;
  EXPECT_TRUE(parseRunnerOptions({"--trace", folder.file("run.trace"), "--wav",
                                  folder.file("run.wav"), "--frames", folder.file("frames")},
                                 apart, error))
      << error;
}

TEST(RunnerOptions, ThePartOfTheRunAndItsHold) {
  RunnerOptions options;
  std::string error;
  ASSERT_TRUE(parseRunnerOptions({"--video", "/tmp/part.mkv"}, options, error)) << error;
  EXPECT_DOUBLE_EQ(options.host.videoHoldSeconds, 5.0); // the ending held by default
  EXPECT_DOUBLE_EQ(options.host.videoFromSeconds, 0.0);
  // 0 means that no bound was given. It cannot be mistaken for a real one, because --until 0 and
  // --to 0 are refused.
  EXPECT_DOUBLE_EQ(options.host.untilSeconds, 0.0);

  // The part's end bounds the run unless --until comes first.
  RunnerOptions part;
  // The earlier of the two ends wins: of 60 and 31 the run is bounded at 31, and untilOption
  // records that --to set it.
  ASSERT_TRUE(parseRunnerOptions(
      {"--until", "60", "--video", "/tmp/part.webm", "--from", "22.5", "--to", "31", "--hold", "0"},
      part, error))
      << error;
  EXPECT_DOUBLE_EQ(part.host.videoFromSeconds, 22.5);
  EXPECT_DOUBLE_EQ(part.host.untilSeconds, 31.0);
  EXPECT_EQ(part.host.untilOption, "--to");
  EXPECT_DOUBLE_EQ(part.host.videoHoldSeconds, 0.0);
  RunnerOptions until;
  // Here --until is the earlier, 20 against 31, so it keeps both the bound and the name.
  ASSERT_TRUE(
      parseRunnerOptions({"--until", "20", "--video", "/tmp/p.mp4", "--to", "31"}, until, error))
      << error;
  EXPECT_DOUBLE_EQ(until.host.untilSeconds, 20.0);
  EXPECT_EQ(until.host.untilOption, "--until");
}

TEST(RunnerOptions, TakesEveryOption) {
  TempFolder folder;
  RunnerOptions options;
  std::string error;
  ASSERT_TRUE(parseRunnerOptions({"--data", "/tmp", "--keys", "enter@0.5", "--until", "90",
                                  "--pace", "native", "--frames", folder.file("frames"), "--trace",
                                  folder.file("t.txt"), "--wav", folder.file("o.wav")},
                                 options, error))
      << error;
  EXPECT_EQ(options.dataDir, "/tmp");
  EXPECT_EQ(options.host.keys.size(), 1u);
  EXPECT_DOUBLE_EQ(options.host.untilSeconds, 90.0);
  EXPECT_EQ(options.host.pace, Pace::Native);
  EXPECT_EQ(options.host.framesDir, folder.file("frames"));
  EXPECT_EQ(options.host.tracePath, folder.file("t.txt"));
  // Without --video the path stays empty, while the size still holds its default, a 4:3 picture.
  EXPECT_TRUE(options.videoPath.empty());
  EXPECT_EQ(options.videoWidth, 1440);
  EXPECT_EQ(options.videoHeight, 1080);
  // The outputs are made as the run starts, not here.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(RunnerOptions, HelpAndVersionStopTheParsingAndNoDataFolderMeansFindIt) {
  RunnerOptions plain;
  std::string error;
  ASSERT_TRUE(parseRunnerOptions({"--keys", "esc@1"}, plain, error)) << error;
  EXPECT_EQ(plain.ask, ProgramAsk::Run);
  // An empty folder name means that none was given; an explicit --data with an empty value is
  // refused instead.
  EXPECT_EQ(plain.dataDir, "");
  // The first request for help or the version ends the parsing. The unknown --frobnicate after -h
  // is therefore never reached, and --version before --help answers with the version. Options
  // ahead of the request are still read, as --keys is in the third row.
  const struct {
    std::vector<std::string> args;
    ProgramAsk ask;
  } table[] = {
      {{"--help"}, ProgramAsk::Help},
      {{"-h", "--frobnicate"}, ProgramAsk::Help},
      {{"--keys", "esc@1", "--version"}, ProgramAsk::Version},
      {{"--version", "--help"}, ProgramAsk::Version},
  };
  for (const auto& c : table) {
    RunnerOptions options;
    EXPECT_TRUE(parseRunnerOptions(c.args, options, error)) << c.args.back() << error;
    EXPECT_EQ(options.ask, c.ask) << c.args.back();
  }
}

TEST(RunnerOptions, TakesTheVideoAndItsSize) {
  TempFolder folder;
  RunnerOptions sized;
  std::string error;
  // The extension counts in any case, so .MP4 is taken as .mp4 and its even size is accepted.
  ASSERT_TRUE(parseRunnerOptions({"--video", folder.file("show.MP4"), "--video-size", "1280x960"},
                                 sized, error))
      << error;
  EXPECT_EQ(sized.videoPath, folder.file("show.MP4"));
  EXPECT_FALSE(sized.videoNative);
  EXPECT_EQ(sized.videoWidth, 1280);
  EXPECT_EQ(sized.videoHeight, 960);
  RunnerOptions native;
  // native is a word in place of the two numbers and sets a flag of its own. It is given before
  // --video here, so the order does not matter.
  ASSERT_TRUE(parseRunnerOptions({"--video-size", "native", "--video", folder.file("a.mkv")},
                                 native, error))
      << error;
  EXPECT_TRUE(native.videoNative);
  // The largest edges.
  RunnerOptions largest;
  // 4096 is allowed on both edges, the counterpart of the refused 4098.
  EXPECT_TRUE(parseRunnerOptions({"--video", folder.file("a.mp4"), "--video-size", "4096x4096"},
                                 largest, error))
      << error;
  // An odd size is fine for the lossless file.
  RunnerOptions odd;
  EXPECT_TRUE(
      parseRunnerOptions({"--video", folder.file("a.mkv"), "--video-size", "641x401"}, odd, error))
      << error;
}

} // namespace
