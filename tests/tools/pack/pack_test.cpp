// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-pack: the show's files of a folder that differ from the show's
// own, each checked for its kind, in a zip the players read; a packed zip
// plays as its folder does.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/versions/version_archive.h"
#include "shell/show_files.h"
#include "support/test_machine.h"
#include "tools/common/show_file_kind.h"
#include "tools/pack/version_pack.h"

namespace {

namespace fs = std::filesystem;

// The one list of names shared by the copying helper and by the plan, encode and read calls, so a
// file added to SHOW_FILES reaches the tests here without further change.
const std::vector<std::string> NAMES(std::begin(SHOW_FILES), std::end(SHOW_FILES));
const std::string OWN = ZEBRANIUM_DATA_DIR;
// One key script for both render runs of the folder-against-zip test, so that the data they are
// given is the only input that differs between them.
const std::string NO_SOUND = "pgdn@0.2,enter@0.4";

std::vector<uint8_t> ownFile(const std::string& name) {
  return readFileBytes(OWN + "/" + name);
}

// A copy of the show's own files in folder/NAME.
std::string copyOfTheShow(const TempFolder& folder, const std::string& name = "mine") {
  // The copy goes into a subfolder, which leaves the temporary folder itself free for zips and
  // traces. Without an overwrite option copy_file throws when the target exists, so one NAME
  // serves only once per folder; tests that change a file afterwards pass overwrite_existing or
  // write over it.
  const fs::path to = fs::path(folder.path()) / name;
  fs::create_directories(to);
  for (const std::string& file : NAMES)
    fs::copy_file(OWN + "/" + file, to / file);
  return to.string();
}

// Taken by value, so the caller's bytes stay whole. The count must not exceed the size: resize
// would then pad with zeros instead of cutting.
std::vector<uint8_t> firstBytes(std::vector<uint8_t> bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

// Folds the packed flag and the reason into one string, so a single comparison checks both. A name
// without an entry gives "no line", which fails the comparison with readable text.
std::string lineOf(const VersionPack& pack, const std::string& name) {
  for (const PackLine& line : pack.lines) {
    if (line.name == name)
      return std::string(line.packed ? "packed: " : "left out: ") + line.why;
  }
  return "no line";
}

TEST(Pack, OnlyTheFilesThatDifferFromTheShowsOwnArePacked) {
  TempFolder folder;
  const std::string mine = copyOfTheShow(folder);
  // Picture 3 becomes picture 1; the scene loses its last byte's worth of
  // faces... kept simple: the flight gets one more idle tick.
  fs::copy_file(OWN + "/title1.dat", mine + "/title3.dat", fs::copy_options::overwrite_existing);
  std::vector<uint8_t> flight = ownFile("keys.dat");
  // A leading '0' makes the stream differ from the first byte on but adds no mark, so the flight
  // still has its three and the warnings stay empty below.
  flight.insert(flight.begin(), '0');
  folder.write("mine/keys.dat", flight);
  // A missing file is no error: it gets its own line in the plan, saying that the show's own is
  // used.
  fs::remove(mine + "/demo.s3m");
  folder.write("mine/notes.txt", std::string("my version"));
  // A folder among the files is reported like any stranger, with a slash after its name.
  fs::create_directory(mine + "/pictures");
  VersionPack pack;
  std::string error;
  ASSERT_TRUE(planVersionPack(mine, OWN, NAMES, pack, error)) << error;
  ASSERT_EQ(pack.files.size(), 2u);
  EXPECT_EQ(pack.files[0].name, "title3.dat");
  EXPECT_EQ(pack.files[0].bytes, ownFile("title1.dat"));
  EXPECT_EQ(pack.files[1].name, "keys.dat");
  EXPECT_EQ(pack.files[1].bytes, flight);
  EXPECT_EQ(lineOf(pack, "title3.dat"), "packed: differs from the show's own");
  EXPECT_EQ(lineOf(pack, "title1.dat"), "left out: the same as the show's own");
  EXPECT_EQ(lineOf(pack, "level01.bi2"), "left out: the same as the show's own");
  EXPECT_EQ(lineOf(pack, "demo.s3m"), "left out: not in the folder: the show's own plays");
  EXPECT_EQ(lineOf(pack, "notes.txt"), "left out: not one of the show's files");
  EXPECT_EQ(lineOf(pack, "pictures/"), "left out: not one of the show's files");
  // One line for each name of the show, even for the removed demo.s3m, plus one each for notes.txt
  // and pictures/.
  EXPECT_EQ(pack.lines.size(), NAMES.size() + 2);
  EXPECT_TRUE(pack.warnings.empty());
}

TEST(Pack, AFileTheShowsOwnLacksIsPackedAndAFlightWithoutItsMarksWarns) {
  TempFolder own;
  // The folder standing for the show's own holds a single file, so keys.dat has nothing to be
  // compared with and must be packed for that reason.
  own.write("title1.dat", ownFile("title1.dat"));
  TempFolder folder;
  // One 'q' where three are wanted: the plan still succeeds and packs the flight, and only the
  // warning tells of the shortage.
  folder.write("keys.dat", std::string("ssssq"));
  VersionPack pack;
  std::string error;
  ASSERT_TRUE(planVersionPack(folder.path(), own.path(), NAMES, pack, error)) << error;
  ASSERT_EQ(pack.files.size(), 1u);
  EXPECT_EQ(lineOf(pack, "keys.dat"), "packed: the show's own has none");
  ASSERT_EQ(pack.warnings.size(), 1u);
  EXPECT_EQ(pack.warnings[0], folder.file("keys.dat") +
                                  ": holds 1 of the three marks (\"q\"); the scene will not end "
                                  "by itself");
}

TEST(Pack, AFolderThatCannotBePackedIsRefusedWithTheReason) {
  // A few opening bytes are all there is of either picture, so the kind has to be told from the
  // start of a file and not by decoding it.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
  // The tag of a MOD stands at offset 1080, behind the sample table and the order list; 1200 bytes
  // leave room for its four letters, and the rest may be zero.
  std::vector<uint8_t> mod(1200, 0);
  std::copy_n("M.K.", 4, mod.begin() + 1080);
  const struct {
    const char* why;
    std::string file; // the file put into the copy ("" none; "*" the folder left empty)
    std::vector<uint8_t> bytes;
    std::string said;
  } table[] = {
      {"nothing of the show's", "*", {}, "mine: holds none of the show's files (title1.dat, "},
      {"every file the same", "", {}, "every show's file in it is the same as the show's own"},
      {"a PNG named as a title picture", "title2.dat", png,
       "mine/title2.dat: not a title picture (a 256-colour PCX): it looks like a PNG picture; "
       "make one with zebranium-picture"},
      {"a JPEG named as a title picture", "title5.dat", jpeg,
       "mine/title5.dat: not a title picture (a 256-colour PCX): it looks like a JPEG picture"},
      {"a title picture cut short", "title4.dat", firstBytes(ownFile("title4.dat"), 300),
       "mine/title4.dat: not a title picture (a 256-colour PCX): it looks like a PCX picture"},
      {"an OBJ model named as the scene", "level01.bi2",
       std::vector<uint8_t>{'v', ' ', '0', ' ', '0', ' ', '0', '\n'},
       "mine/level01.bi2: not a scene file: it looks like an OBJ model; make one with "
       "zebranium-scene"},
      {"a picture named as the scene", "level01.bi2", ownFile("title1.dat"),
       "mine/level01.bi2: not a scene file: it looks like a title picture (PCX)"},
      {"a MOD named as the module", "demo.s3m", mod,
       "mine/demo.s3m: not a Scream Tracker 3 module: it looks like a tracker module of another "
       "kind"},
      {"a picture named as the flight", "keys.dat", ownFile("title1.dat"),
       "mine/keys.dat: not a flight (it looks like a title picture (PCX)); record one with "
       "zebranium-fly"},
      {"an empty flight",
       "keys.dat",
       {},
       "mine/keys.dat: not a flight (it looks like an empty file)"},
      {"a folder in a file's place", "title6.dat/", {}, "mine/title6.dat: not a regular file"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    std::string mine = folder.file("mine");
    // The folder must exist and hold something, or the refusal could be for another reason;
    // notes.txt is not one of the show's names.
    if (c.file == "*") {
      fs::create_directory(mine);
      folder.write("mine/notes.txt", std::string("n"));
    } else {
      mine = copyOfTheShow(folder);
    }
    // A trailing slash in the table asks for a folder under that name. "title6.dat/" loses its
    // slash for the removal, which has to come first, since a folder cannot be made where the
    // copied file still stands.
    if (c.file.ends_with("/")) {
      fs::remove(mine + "/" + c.file.substr(0, c.file.size() - 1));
      fs::create_directory(mine + "/" + c.file);
    } else if (!c.file.empty() && c.file != "*") {
      // Writes over the copied file. The empty flight also comes through here: its name is set and
      // only its bytes are empty, unlike the row whose name is "".
      folder.write("mine/" + c.file, c.bytes);
    }
    // The plan is given the relative name "mine", so the expected messages can begin with it and
    // need not know the temporary path. Being declared after folder, this object is destroyed
    // before it.
    ChangeFolder here(folder.path());
    VersionPack pack;
    std::string error;
    EXPECT_FALSE(planVersionPack("mine", OWN, NAMES, pack, error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

TEST(Pack, TheShowsOwnFolderAndWhatIsNoFolderAreRefused) {
  TempFolder folder;
  folder.write("file.zip", std::string("z"));
  const struct {
    std::string folder;
    std::string said;
  } table[] = {
      {OWN, OWN + ": this is the show's own folder; pack a copy in which some files are changed"},
      {folder.file("file.zip"), folder.file("file.zip") + ": not a folder"},
      {folder.file("none"), folder.file("none") + ": not a folder"},
  };
  for (const auto& c : table) {
    VersionPack pack;
    std::string error;
    EXPECT_FALSE(planVersionPack(c.folder, OWN, NAMES, pack, error));
    // A search from position 0 only finds the text at the very start; the message may go on after
    // it.
    EXPECT_EQ(error.rfind(c.said, 0), 0u) << error;
  }
}

TEST(Pack, TheZipReadsBackAsItsFilesAndOneTooBigIsRefused) {
  // title3.dat carries the bytes of title1.dat, so name and content are checked apart from each
  // other.
  const std::vector<VersionFile> files = {{"title3.dat", ownFile("title1.dat")},
                                          {"keys.dat", ownFile("keys.dat")}};
  std::vector<uint8_t> zip;
  std::string error;
  ASSERT_TRUE(encodeVersionZip(files, NAMES, zip, error)) << error;
  // The zip holds both files yet must be smaller than the first one alone, which stored bytes
  // could not achieve.
  EXPECT_LT(zip.size(), files[0].bytes.size()) << "deflated";
  std::vector<VersionFile> back;
  ASSERT_TRUE(readVersionZip(zip.data(), zip.size(), NAMES, back, error)) << error;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "title3.dat");
  EXPECT_EQ(back[0].bytes, files[0].bytes);
  EXPECT_EQ(back[1].name, "keys.dat");
  EXPECT_EQ(back[1].bytes, files[1].bytes);

  // Five files that each fit, but not together.
  std::vector<VersionFile> many;
  // Each file is exactly at the limit for one file. A single repeated byte deflates to very
  // little, so the refusal has to come from the expanded sizes, not from the size of the zip.
  for (const char* name : {"title1.dat", "title2.dat", "title3.dat", "title4.dat", "keys.dat"})
    many.push_back({name, std::vector<uint8_t>(VERSION_FILE_LIMIT, 'q')});
  EXPECT_FALSE(encodeVersionZip(many, NAMES, zip, error));
  EXPECT_EQ(error, "the zip would be refused: its files expand to more than 64 MiB, the most a "
                   "version zip may hold");
}

TEST(Pack, TheKindsOfFilesAreToldApart) {
  const struct {
    std::vector<uint8_t> bytes;
    const char* kind;
  } table[] = {
      {ownFile("title2.dat"), "a title picture (PCX)"},
      {ownFile("demo.s3m"), "a Scream Tracker 3 module"},
      {{'#', ' ', 'm', 'o', 'd', 'e', 'l', '\n'}, "an OBJ model"},
      {{'P', 'K', 3, 4, 20, 0}, "a zip file"},
      {{'G', 'I', 'F', '8', '9', 'a'}, "a GIF picture"},
      {ownFile("keys.dat"), ""},
      {ownFile("level01.bi2"), ""},
  };
  // The flight and the scene give an empty kind: their bytes alone name nothing, which is why the
  // check below is also told the file's name.
  for (const auto& c : table)
    EXPECT_EQ(describeFileKind(c.bytes), c.kind);
  // The show's own files pass their own checks.
  for (const std::string& name : NAMES) {
    // Fresh strings for each name, so that text left by one file cannot be taken for another's.
    std::string why;
    std::string warning;
    EXPECT_TRUE(checkShowFileKind(name, ownFile(name), why, warning)) << name << ": " << why;
    EXPECT_EQ(warning, "") << name;
  }
}

// The program: what it packs and leaves out on standard output, the zip
// written whole; and the zip, played by the runner, gives the folder's run.
TEST(Pack, APackedZipPlaysAsItsFolderDoes) {
  TempFolder folder;
  const std::string mine = copyOfTheShow(folder);
  fs::copy_file(OWN + "/title1.dat", mine + "/title3.dat", fs::copy_options::overwrite_existing);
  fs::copy_file(OWN + "/title2.dat", mine + "/title7.dat", fs::copy_options::overwrite_existing);
  const std::vector<std::string> environment = {"ZEBRANIUM_DATA"};
  const ProgramRun pack =
      runProgramOfBuild("zebranium-pack", {"mine", "mine.zip"}, folder.path(), environment);
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  // Two pictures were replaced above, hence the 2. What follows the comma is left open.
  EXPECT_EQ(pack.out.rfind("mine.zip: 2 of the show's files, ", 0), 0u) << pack.out;
  EXPECT_NE(pack.out.find("  packed    title3.dat   differs from the show's own\n"),
            std::string::npos)
      << pack.out;
  EXPECT_NE(pack.out.find("  left out  title1.dat   the same as the show's own\n"),
            std::string::npos)
      << pack.out;
  std::vector<VersionFile> files;
  std::string error;
  ASSERT_TRUE(readVersionZipFile(folder.file("mine.zip"), NAMES, files, error)) << error;
  ASSERT_EQ(files.size(), 2u);

  // TMPDIR points both render runs here, so whatever they leave behind shows up in the emptiness
  // check at the end.
  TempFolder temporary;
  const std::vector<std::string> runEnvironment = {"ZEBRANIUM_DATA", "TMPDIR=" + temporary.path()};
  const ProgramRun fromFolder = runProgramOfBuild(
      "zebranium-render", {"--data", "mine", "--keys", NO_SOUND, "--trace", "folder.trace"},
      folder.path(), runEnvironment);
  const ProgramRun fromZip = runProgramOfBuild(
      "zebranium-render", {"--data", "mine.zip", "--keys", NO_SOUND, "--trace", "zip.trace"},
      folder.path(), runEnvironment);
  // Both runs must have succeeded before their output and traces are compared; two failed runs
  // could agree as well.
  ASSERT_EQ(fromFolder.status, 0) << fromFolder.err;
  ASSERT_EQ(fromZip.status, 0) << fromZip.err;
  EXPECT_EQ(fromZip.out, fromFolder.out);
  // Equal traces alone would also come from two runs that both passed over the version, so the
  // text is kept for a second comparison, with the stored trace.
  const std::string trace = readFileText(folder.file("folder.trace"));
  EXPECT_EQ(readFileText(folder.file("zip.trace")), trace);
  EXPECT_NE(trace,
            readFileText(std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/shell/golden/whole_run.trace"))
      << "the version's pictures were not shown";
  EXPECT_TRUE(fs::is_empty(temporary.path())) << "the laid folder outlived the run";
}

TEST(Pack, TheProgramsRefusalsAndAnswers) {
  TempFolder folder;
  const std::string mine = copyOfTheShow(folder);
  // Three marks, and not the show's own flight: the plan has something to pack, so the row with
  // the missing output folder gets as far as writing and ends with status 1 instead of 2.
  folder.write("mine/keys.dat", std::string("ssqsqsq"));
  // An output file that is already there, to show after the loop that a refused run leaves its
  // bytes alone.
  folder.write("old.zip", std::string("old bytes"));
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    int status;
    std::string err;
  } table[] = {
      {{}, {}, 2, "usage: zebranium-pack FOLDER OUT.zip\n"},
      {{"mine"}, {}, 2, "usage: zebranium-pack FOLDER OUT.zip\n"},
      {{"mine", "a.zip", "b.zip"}, {}, 2, "usage: zebranium-pack FOLDER OUT.zip\n"},
      {{"mine", "no/such/folder/v.zip"},
       {},
       1,
       "zebranium-pack: no/such/folder/v.zip: No such file or directory\n"},
      {{"mine", "old.zip"},
       {"ZEBRANIUM_DATA=" + mine},
       2,
       "zebranium-pack: mine: this is the show's own folder; pack a copy in which some files are "
       "changed (if ZEBRANIUM_DATA names it, unset it)\n"},
  };
  for (const auto& c : table) {
    // back() on an empty vector is undefined, so the row without arguments needs a text of its
    // own.
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
    std::vector<std::string> environment = c.environment;
    // Rows without an environment pass the bare name, as the pack and render runs above do. The
    // last row gives it a value instead, which turns "mine" into the show's own folder.
    if (environment.empty())
      environment.push_back("ZEBRANIUM_DATA");
    const ProgramRun run = runProgramOfBuild("zebranium-pack", c.args, folder.path(), environment);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(readFileText(folder.file("old.zip")), "old bytes");
  const ProgramRun help = runProgramOfBuild("zebranium-pack", {"--help"}, folder.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: zebranium-pack FOLDER OUT.zip\n", 0), 0u);
  // The option stands after a folder name and no working folder is passed, so the version has to
  // be answered without packing "mine".
  const ProgramRun version = runProgramOfBuild("zebranium-pack", {"mine", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("zebranium-pack ", 0), 0u);
}

} // namespace
