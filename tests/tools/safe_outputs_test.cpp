// SPDX-License-Identifier: GPL-2.0-or-later
// Every output a program writes, over a file that is already there: written
// whole when the run goes well; when a write fails part way or the program
// is interrupted while it writes, the old bytes stay and no temporary file
// is left; and an option refused leaves no file at all. One row per output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files/png_files.h"
#include "support/case_name.h"
#include "support/program_faults.h"
#include "support/test_machine.h"
#include "tools/common/scene_file.h"

namespace {

struct OutputRow {
  std::string what;
  std::string program;
  std::vector<std::string> args;
  std::string output; // a file there before the run (unless newFile)
  // Arguments the program refuses once it has parsed them; the run names a
  // fresh output, which must not appear. Empty: none for this program.
  std::vector<std::string> refusedArgs = {};
  std::string refusedOutput = {};
  std::vector<std::string> environment = {};
  // A window that flies until told: SIGTERM (which closes it) once the
  // program names its output.
  bool fliesUntilTold = false;
  // The file a write that fails part way stops at, when the program writes
  // another before this one; empty: the output itself.
  std::string failsAt = {};
  // The output is not there before the run: the runner puts frames only in
  // an empty folder. What is left untouched is then its absence.
  bool newFile = false;
};

const std::string OLD_BYTES = "the bytes that were there before\n";

// The window host with SDL's dummy drivers: no display, no sound card.
const std::vector<std::string> NO_DISPLAY = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

// A scene whose first frame draws a far slope over a near square: the
// depth check writes that frame's picture.
std::vector<uint8_t> slopeOverSquare() {
  auto at = [](float x, float y, float z) { return MeshVertex{x / 20, y / 20, z / 20}; };
  SceneMesh mesh;
  mesh.vertices = {at(-20, -20, 250),  at(20, -20, 250),  at(20, 20, 250), at(-20, 20, 250),
                   at(-300, -300, 50), at(300, -300, 50), at(0, 300, 600)};
  mesh.faces = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}};
  return encodeScene(mesh);
}

// Where a row's paths lead: its inputs, its own folder among the outputs,
// the show's files.
struct Places {
  std::string inputs;
  std::string outputs;
  std::string data;
  std::string in(const std::string& name = "") const {
    return name.empty() ? inputs : inputs + "/" + name;
  }
  std::string out(const std::string& name) const { return outputs + "/" + name; }
};

std::vector<OutputRow> outputRows(const Places& at) {
  std::vector<OutputRow> table = {
      {"picture",
       "zebranium-picture",
       {at.in("in.png"), at.out("picture/title1.dat")},
       at.out("picture/title1.dat"),
       {"--see-through", at.in("in.png"), at.out("picture/new.dat")},
       at.out("picture/new.dat")},
      // Pictures 5 and 6 are both written before either replaces its
      // target; a write that fails part way fails on picture 5, the first.
      {"backdrop and sprites",
       "zebranium-sprites",
       {"--big", at.in("in.png"), at.in("in.png"), at.out("sprites/title5.dat"),
        at.out("sprites/title6.dat")},
       at.out("sprites/title5.dat"),
       {"--cell", "8x8", at.in("in.png"), at.out("sprites/new5.dat"), at.out("sprites/new6.dat")},
       at.out("sprites/new5.dat")},
      {"sprite sheet",
       "zebranium-sprites",
       {"--big", at.in("in.png"), at.in("in.png"), at.out("sheet6/title5.dat"),
        at.out("sheet6/title6.dat")},
       at.out("sheet6/title6.dat"),
       {},
       {},
       {},
       false,
       at.out("sheet6/title5.dat")},
      {"scene",
       "zebranium-scene",
       {at.in("in.obj"), at.out("scene/level01.bi2")},
       at.out("scene/level01.bi2"),
       {"--scale", "inf", at.in("in.obj"), at.out("scene/new.bi2")},
       at.out("scene/new.bi2")},
      {"scene preview",
       "zebranium-scene",
       {"--preview", at.out("preview/png/first.png"), "--data", at.data, at.in("in.obj"),
        at.out("preview/level01.bi2")},
       at.out("preview/png/first.png"),
       {"--preview", at.out("preview/png/new.png"), "--data", at.in(), at.in("in.obj"),
        at.out("preview/new.bi2")},
       at.out("preview/png/new.png")},
      {"flight",
       "zebranium-fly",
       {"--data", at.data, "--replay", at.in("replay.dat"), "--out", at.out("fly/keys.dat")},
       at.out("fly/keys.dat"),
       {"--data", at.data, "--replay", at.in(), "--out", at.out("fly/new.dat")},
       at.out("fly/new.dat"),
       NO_DISPLAY,
       true},
      {"flight map",
       "zebranium-fly",
       {"--data", at.data, "--replay", at.in("replay.dat"), "--map", at.out("map/map.png")},
       at.out("map/map.png"),
       {"--data", at.data, "--replay", at.in(), "--map", at.out("map/new.png")},
       at.out("map/new.png")},
      {"contact sheet",
       "zebranium-contactsheet",
       {at.data, at.out("sheet/sheet.png")},
       at.out("sheet/sheet.png")},
      {"depth check picture",
       "zebranium-depthcheck",
       {at.in("depth"), at.out("depth")},
       at.out("depth/frame0000.png")},
      {"generated files",
       "zebranium-assetgen",
       {at.out("assets")},
       at.out("assets/title1.dat"),
       {"--icon", at.out("assets")},
       at.out("assets/title2.dat")},
      {"icons",
       "zebranium-assetgen",
       {"--icons", at.out("icons")},
       at.out("icons/16x16/apps/zebranium.png")},
      {"version zip",
       "zebranium-pack",
       {at.in("version"), at.out("pack/version.zip")},
       at.out("pack/version.zip"),
       {at.in("wrong"), at.out("pack/new.zip")},
       at.out("pack/new.zip"),
       {"ZEBRANIUM_DATA=" + at.data}},
  };
  // The headless runner's outputs: a short run that ends by itself ("No
  // sound", Escape in the title pictures, the farewell), and a refusal
  // found once every option is read.
  const auto render = [](std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--data", ZEBRANIUM_DATA_DIR, "--keys", "pgdn@0.2,enter@0.4,esc@4:2"});
    return args;
  };
  const std::vector<OutputRow> runner = {
      {"runner video", "zebranium-render",
       render({"--video", at.out("video/run.mkv"), "--video-size", "64x48"}),
       at.out("video/run.mkv"), render({"--video", at.out("video/new.mkv"), "--video-size", "0x0"}),
       at.out("video/new.mkv")},
      {"runner sound", "zebranium-render", render({"--wav", at.out("wav/run.wav")}),
       at.out("wav/run.wav"), render({"--wav", at.out("wav/new.wav"), "--until", "0"}),
       at.out("wav/new.wav")},
      {"runner trace", "zebranium-render", render({"--trace", at.out("trace/run.trace")}),
       at.out("trace/run.trace"), render({"--trace", at.out("trace/new.trace"), "--hold", "1"}),
       at.out("trace/new.trace")},
      {"runner frame",
       "zebranium-render",
       render({"--frames", at.out("frames")}),
       at.out("frames/frame-000000.png"),
       render({"--frames", at.out("frames-new"), "--video", at.out("frames/x.gif")}),
       at.out("frames-new"),
       {},
       false,
       {},
       true},
  };
  table.insert(table.end(), runner.begin(), runner.end());
  return table;
}

// The table's rows by name, read once with stand-in places to name the cases.
std::vector<std::string> rowNames(bool (*wanted)(const OutputRow&) = nullptr) {
  std::vector<std::string> names;
  for (const OutputRow& row : outputRows({"in", "out", "data"}))
    if (!wanted || wanted(row))
      names.push_back(row.what);
  return names;
}

std::string nameOfRowCase(const testing::TestParamInfo<std::string>& row) {
  return caseName(row.param);
}

std::string nameOfSignalCase(const testing::TestParamInfo<std::tuple<std::string, int>>& row) {
  return caseName(std::get<0>(row.param)) +
         (std::get<1>(row.param) == SIGINT ? "Interrupted" : "Terminated");
}

// The inputs every row reads, and one folder per row for its output.
class Outputs {
public:
  Outputs() {
    const std::vector<uint8_t> rgb(32 * 20 * 3, 90);
    std::string error;
    if (!writePng(in.file("in.png"), 32, 20, rgb.data(), error))
      throw std::runtime_error(error);
    in.write("in.obj", std::string("v 0 0 -5\nv 1 0 -5\nv 0 1 -5\nf 1 2 3\n"));
    in.write("replay.dat", std::string("ssqqq"));
    std::filesystem::create_directories(in.file("depth"));
    in.write("depth/level01.bi2", slopeOverSquare());
    in.write("depth/keys.dat", std::string("0"));
    std::filesystem::copy_file(std::string(ZEBRANIUM_DATA_DIR) + "/title6.dat",
                               in.file("depth/title6.dat"));
    // A version whose flight differs from the show's own, and one whose
    // first picture is a PNG.
    std::filesystem::create_directories(in.file("version"));
    in.write("version/keys.dat", std::string("ssqqq"));
    std::filesystem::create_directories(in.file("wrong"));
    std::filesystem::copy_file(in.file("in.png"), in.file("wrong/title1.dat"));
  }

  // The row of that name, its paths in this fixture's folders.
  OutputRow row(const std::string& what) const {
    for (OutputRow& r : outputRows({in.path(), outputs.path(), ZEBRANIUM_DATA_DIR}))
      if (r.what == what)
        return r;
    throw std::runtime_error("no row " + what);
  }

  // The row's own folder under the outputs: a row may write anywhere in it.
  std::string folderOfRow(const OutputRow& row) const {
    const std::string relative = row.output.substr(outputs.path().size() + 1);
    return outputs.file(relative.substr(0, relative.find('/')));
  }

  // A fresh output folder for a row with its old output in it.
  void prepare(const OutputRow& row) const {
    std::error_code ec;
    std::filesystem::remove_all(folderOfRow(row), ec);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(row.output).parent_path(), ignored);
    if (!row.newFile)
      std::ofstream(row.output, std::ios::binary) << OLD_BYTES;
  }

private:
  TempFolder in;
  TempFolder outputs;
};

// What a row's folder holds and the old output's bytes, to compare after.
struct Before {
  std::string outputFolder;
  std::vector<std::string> outputFolderNames;
};

Before look(const std::string& output) {
  const std::string folder = std::filesystem::path(output).parent_path().string();
  return {folder, folderNames(folder)};
}

// The old output as it was, and nothing new beside it.
void expectUntouched(const OutputRow& row, const Before& before) {
  if (row.newFile)
    EXPECT_FALSE(std::filesystem::exists(row.output)) << row.what;
  else
    EXPECT_EQ(readFileText(row.output), OLD_BYTES) << row.what;
  EXPECT_EQ(folderNames(before.outputFolder), before.outputFolderNames) << row.what;
}

FaultSetup setupFor(const OutputRow& row, WriteFault fault) {
  FaultSetup setup;
  setup.fault = fault;
  setup.output = row.output;
  setup.environment = row.environment;
  setup.endOnceItTells = row.fliesUntilTold;
  return setup;
}

class SafeOutputs : public testing::TestWithParam<std::string> {
protected:
  const Outputs outputs;
  const OutputRow row = outputs.row(GetParam());
};

TEST_P(SafeOutputs, EveryRowWritesItsOutputWhole) {
  outputs.prepare(row);
  const Before before = look(row.output);
  const FaultyRun run = runWithWriteFault(row.program, row.args, setupFor(row, WriteFault::None));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string now = readFileText(row.output);
  EXPECT_NE(now, OLD_BYTES) << run.out << run.err;
  EXPECT_FALSE(now.empty());
  for (const std::string& name : folderNames(before.outputFolder))
    EXPECT_FALSE(isTemporaryOf(before.outputFolder + "/" + name, row.output)) << name;
}

TEST_P(SafeOutputs, AWriteThatFailsPartWayLeavesTheOldFileAndNoTemporary) {
  outputs.prepare(row);
  const Before before = look(row.output);
  const FaultyRun run =
      runWithWriteFault(row.program, row.args, setupFor(row, WriteFault::FileSizeLimit));
  EXPECT_NE(run.status, 0) << run.err;
  EXPECT_EQ(run.signal, 0) << run.err;
  // The file, and the system's reason.
  EXPECT_NE(run.err.find((row.failsAt.empty() ? row.output : row.failsAt) + ": "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  expectUntouched(row, before);
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, SafeOutputs, testing::ValuesIn(rowNames()), nameOfRowCase);

class InterruptedOutputs : public testing::TestWithParam<std::tuple<std::string, int>> {
protected:
  const Outputs outputs;
  const OutputRow row = outputs.row(std::get<0>(GetParam()));
  const int signal = std::get<1>(GetParam());
};

TEST_P(InterruptedOutputs, AnInterruptWhileWritingLeavesTheOldFileAndNoTemporary) {
  outputs.prepare(row);
  const Before before = look(row.output);
  FaultSetup setup = setupFor(row, WriteFault::InterruptAtWrite);
  setup.signal = signal;
  const FaultyRun run = runWithWriteFault(row.program, row.args, setup);
  ASSERT_TRUE(run.interrupted) << "no write of a temporary file seen: " << run.err;
  EXPECT_EQ(run.signal, signal) << run.status << " " << run.err;
  expectUntouched(row, before);
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, InterruptedOutputs,
                         testing::Combine(testing::ValuesIn(rowNames()),
                                          testing::Values(SIGINT, SIGTERM)),
                         nameOfSignalCase);

class ProtectedOutputs : public SafeOutputs {};

// A target nobody may write (for root too) is refused, not replaced.
TEST_P(ProtectedOutputs, AWriteProtectedTargetIsRefusedAndKept) {
  outputs.prepare(row);
  ASSERT_EQ(chmod(row.output.c_str(), 0444), 0);
  const Before before = look(row.output);
  const FaultyRun run = runWithWriteFault(row.program, row.args, setupFor(row, WriteFault::None));
  EXPECT_NE(run.status, 0) << run.err;
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_NE(run.err.find(row.output + ": write-protected"), std::string::npos) << run.err;
  expectUntouched(row, before);
}

// Each output with an old file to protect.
INSTANTIATE_TEST_SUITE_P(EveryOldOutput, ProtectedOutputs,
                         testing::ValuesIn(rowNames([](const OutputRow& r) { return !r.newFile; })),
                         nameOfRowCase);

class RefusedOutputs : public SafeOutputs {};

TEST_P(RefusedOutputs, ARefusedOptionLeavesNoFile) {
  outputs.prepare(row);
  const Before before = look(row.output);
  const FaultyRun run =
      runWithWriteFault(row.program, row.refusedArgs, setupFor(row, WriteFault::None));
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_FALSE(std::filesystem::exists(row.refusedOutput));
  expectUntouched(row, before);
}

INSTANTIATE_TEST_SUITE_P(EveryRefusingOutput, RefusedOutputs,
                         testing::ValuesIn(rowNames([](const OutputRow& r) {
                           return !r.refusedArgs.empty();
                         })),
                         nameOfRowCase);

// The calls that put an output in place, each made to fail in turn (the
// fault shim: the Nth write, sync, close or rename of a file in the row's
// folder; for frames, of the first frame's): the program names the file and
// the system's reason, and the old file stays with nothing new beside it.
class InjectedOutputs : public testing::TestWithParam<std::tuple<std::string, std::string>> {
protected:
  void SetUp() override {
    if (!faultShimWorks())
      GTEST_SKIP() << "the fault shim cannot be preloaded beside AddressSanitizer's runtime";
  }

  FaultyRun runFailing(long at) const {
    FaultSetup setup = setupFor(row, WriteFault::InjectedCall);
    setup.injectCall = call;
    setup.injectAt = at;
    const std::string folder = outputs.folderOfRow(row);
    if (row.newFile) {
      // Frames are written one after another: the first one's calls.
      const std::filesystem::path first(row.output);
      setup.injectUnder = {
          row.output, (first.parent_path() / ("." + first.filename().string() + ".*")).string()};
    } else {
      setup.injectUnder = {folder};
    }
    return runWithWriteFault(row.program, row.args, setup);
  }

  const Outputs outputs;
  const OutputRow row = outputs.row(std::get<0>(GetParam()));
  const std::string call = std::get<1>(GetParam());
};

// Every call when they are few, else the first six, three between and the
// last three.
std::vector<long> chosenCalls(long count) {
  std::vector<long> chosen;
  for (long n = 1; n <= count; ++n) {
    if (count <= 12 || n <= 6 || n > count - 3 || n == count / 4 || n == count / 2 ||
        n == count * 3 / 4)
      chosen.push_back(n);
  }
  return chosen;
}

TEST_P(InjectedOutputs, EachCallThatFailsLeavesTheOldFileAndNoTemporary) {
  outputs.prepare(row);
  const FaultyRun counted = runFailing(0);
  ASSERT_EQ(counted.status, 0) << counted.err;
  if (counted.calls == 0)
    GTEST_SKIP() << row.what << " makes no " << call << ": it is bulk output, not synced";
  const std::string reason = call == "write" ? "No space left on device" : "Input/output error";
  for (const long at : chosenCalls(counted.calls)) {
    SCOPED_TRACE(call + " " + std::to_string(at) + " of " + std::to_string(counted.calls));
    outputs.prepare(row);
    const Before before = look(row.output);
    const FaultyRun run = runFailing(at);
    ASSERT_TRUE(run.injected) << run.err;
    EXPECT_NE(run.status, 0) << run.err;
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_NE(run.err.find(outputs.folderOfRow(row) + "/"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    expectUntouched(row, before);
  }
}

std::string
nameOfInjectedCase(const testing::TestParamInfo<std::tuple<std::string, std::string>>& row) {
  return caseName(std::get<0>(row.param)) + caseName(std::get<1>(row.param));
}

INSTANTIATE_TEST_SUITE_P(
    EveryOutput, InjectedOutputs,
    testing::Combine(testing::ValuesIn(rowNames()),
                     testing::ValuesIn(std::vector<std::string>(std::begin(INJECTED_CALLS),
                                                                std::end(INJECTED_CALLS)))),
    nameOfInjectedCase);

} // namespace
