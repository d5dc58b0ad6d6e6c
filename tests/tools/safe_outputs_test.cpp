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
#include <vector>

#include "platform/files/png_files.h"
#include "support/program_faults.h"
#include "support/test_machine.h"
#include "tools/common/scene_file.h"
#include "tools/generated_assets.h"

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
    in.write("depth/title6.dat", generatedFile("title6.dat"));
    // A version whose flight differs from the show's own, and one whose
    // first picture is a PNG.
    std::filesystem::create_directories(in.file("version"));
    in.write("version/keys.dat", std::string("ssqqq"));
    std::filesystem::create_directories(in.file("wrong"));
    std::filesystem::copy_file(in.file("in.png"), in.file("wrong/title1.dat"));
  }

  std::vector<OutputRow> rows() const {
    const std::string data = generatedFolder();
    std::vector<OutputRow> table = {
        {"picture",
         "zebranium-picture",
         {in.file("in.png"), out("picture/title1.dat")},
         out("picture/title1.dat"),
         {"--see-through", in.file("in.png"), out("picture/new.dat")},
         out("picture/new.dat")},
        // Pictures 5 and 6 are both written before either replaces its
        // target; a write that fails part way fails on picture 5, the first.
        {"backdrop and sprites",
         "zebranium-sprites",
         {"--big", in.file("in.png"), in.file("in.png"), out("sprites/title5.dat"),
          out("sprites/title6.dat")},
         out("sprites/title5.dat"),
         {"--cell", "8x8", in.file("in.png"), out("sprites/new5.dat"), out("sprites/new6.dat")},
         out("sprites/new5.dat")},
        {"sprite sheet",
         "zebranium-sprites",
         {"--big", in.file("in.png"), in.file("in.png"), out("sheet6/title5.dat"),
          out("sheet6/title6.dat")},
         out("sheet6/title6.dat"),
         {},
         {},
         {},
         false,
         out("sheet6/title5.dat")},
        {"scene",
         "zebranium-scene",
         {in.file("in.obj"), out("scene/level01.bi2")},
         out("scene/level01.bi2"),
         {"--scale", "inf", in.file("in.obj"), out("scene/new.bi2")},
         out("scene/new.bi2")},
        {"scene preview",
         "zebranium-scene",
         {"--preview", out("preview/png/first.png"), "--data", data, in.file("in.obj"),
          out("preview/level01.bi2")},
         out("preview/png/first.png"),
         {"--preview", out("preview/png/new.png"), "--data", in.path(), in.file("in.obj"),
          out("preview/new.bi2")},
         out("preview/png/new.png")},
        {"flight",
         "zebranium-fly",
         {"--data", data, "--replay", in.file("replay.dat"), "--out", out("fly/keys.dat")},
         out("fly/keys.dat"),
         {"--data", data, "--replay", in.path(), "--out", out("fly/new.dat")},
         out("fly/new.dat"),
         NO_DISPLAY,
         true},
        {"flight map",
         "zebranium-fly",
         {"--data", data, "--replay", in.file("replay.dat"), "--map", out("map/map.png")},
         out("map/map.png"),
         {"--data", data, "--replay", in.path(), "--map", out("map/new.png")},
         out("map/new.png")},
        {"contact sheet",
         "zebranium-contactsheet",
         {data, out("sheet/sheet.png")},
         out("sheet/sheet.png")},
        {"depth check picture",
         "zebranium-depthcheck",
         {in.file("depth"), out("depth")},
         out("depth/frame0000.png")},
        {"generated files",
         "zebranium-assetgen",
         {out("assets")},
         out("assets/title1.dat"),
         {"--icon", out("assets")},
         out("assets/title2.dat")},
        {"icons",
         "zebranium-assetgen",
         {"--icons", out("icons")},
         out("icons/16x16/apps/zebranium.png")},
        {"version zip",
         "zebranium-pack",
         {in.file("version"), out("pack/version.zip")},
         out("pack/version.zip"),
         {in.file("wrong"), out("pack/new.zip")},
         out("pack/new.zip"),
         {"ZEBRANIUM_DATA=" + data}},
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
         render({"--video", out("video/run.mkv"), "--video-size", "64x48"}), out("video/run.mkv"),
         render({"--video", out("video/new.mkv"), "--video-size", "0x0"}), out("video/new.mkv")},
        {"runner sound", "zebranium-render", render({"--wav", out("wav/run.wav")}),
         out("wav/run.wav"), render({"--wav", out("wav/new.wav"), "--until", "0"}),
         out("wav/new.wav")},
        {"runner trace", "zebranium-render", render({"--trace", out("trace/run.trace")}),
         out("trace/run.trace"), render({"--trace", out("trace/new.trace"), "--hold", "1"}),
         out("trace/new.trace")},
        {"runner frame",
         "zebranium-render",
         render({"--frames", out("frames")}),
         out("frames/frame-000000.png"),
         render({"--frames", out("frames-new"), "--video", out("frames/x.gif")}),
         out("frames-new"),
         {},
         false,
         {},
         true},
    };
    table.insert(table.end(), runner.begin(), runner.end());
    return table;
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
  std::string out(const std::string& name) const { return outputs.file(name); }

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

TEST(SafeOutputs, EveryRowWritesItsOutputWhole) {
  const Outputs outputs;
  for (const OutputRow& row : outputs.rows()) {
    SCOPED_TRACE(row.what);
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
}

TEST(SafeOutputs, AWriteThatFailsPartWayLeavesTheOldFileAndNoTemporary) {
  const Outputs outputs;
  for (const OutputRow& row : outputs.rows()) {
    SCOPED_TRACE(row.what);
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
}

TEST(SafeOutputs, AnInterruptWhileWritingLeavesTheOldFileAndNoTemporary) {
  const Outputs outputs;
  for (const int signal : {SIGINT, SIGTERM}) {
    for (const OutputRow& row : outputs.rows()) {
      SCOPED_TRACE(row.what + (signal == SIGINT ? " interrupted" : " terminated"));
      outputs.prepare(row);
      const Before before = look(row.output);
      FaultSetup setup = setupFor(row, WriteFault::InterruptAtWrite);
      setup.signal = signal;
      const FaultyRun run = runWithWriteFault(row.program, row.args, setup);
      ASSERT_TRUE(run.interrupted) << "no write of a temporary file seen: " << run.err;
      EXPECT_EQ(run.signal, signal) << run.status << " " << run.err;
      expectUntouched(row, before);
    }
  }
}

// A target nobody may write (for root too) is refused, not replaced.
TEST(SafeOutputs, AWriteProtectedTargetIsRefusedAndKept) {
  const Outputs outputs;
  for (const OutputRow& row : outputs.rows()) {
    if (row.newFile)
      continue; // nothing there to protect
    SCOPED_TRACE(row.what);
    outputs.prepare(row);
    ASSERT_EQ(chmod(row.output.c_str(), 0444), 0);
    const Before before = look(row.output);
    const FaultyRun run = runWithWriteFault(row.program, row.args, setupFor(row, WriteFault::None));
    EXPECT_NE(run.status, 0) << run.err;
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_NE(run.err.find(row.output + ": write-protected"), std::string::npos) << run.err;
    expectUntouched(row, before);
  }
}

TEST(SafeOutputs, ARefusedOptionLeavesNoFile) {
  const Outputs outputs;
  for (const OutputRow& row : outputs.rows()) {
    if (row.refusedArgs.empty())
      continue;
    SCOPED_TRACE(row.what);
    outputs.prepare(row);
    const Before before = look(row.output);
    const FaultyRun run =
        runWithWriteFault(row.program, row.refusedArgs, setupFor(row, WriteFault::None));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_FALSE(std::filesystem::exists(row.refusedOutput));
    expectUntouched(row, before);
  }
}

} // namespace
