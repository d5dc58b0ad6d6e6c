// SPDX-License-Identifier: GPL-2.0-or-later
// Every tool opens its inputs as the show opens its own files: a FIFO, a
// device or a folder where a file is named is refused at once, by name,
// rather than waited on or read without end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/png_files.h"
#include "support/generated_assets.h"
#include "support/program_faults.h"
#include "support/test_machine.h"

namespace {

// One way of handing a program a bad input. The test first puts a FIFO, a device link or a folder
// at `input` in a fresh folder, then calls `args`, which writes the good files the program also
// needs beside it and returns the command line.
struct InputRow {
  std::string what;
  std::string program;
  // The arguments, given the folder the row may use and the hostile input's
  // path in it.
  std::function<std::vector<std::string>(const TempFolder&, const std::string&)> args;
  // Some rows pass the program only the folder, so there this has to be the very name the program
  // looks up, such as title1.dat.
  std::string input; // its name in the folder
  // NAME=value settings for the run; rows that need none leave it out.
  std::vector<std::string> environment = {};
};

void copyGenerated(const TempFolder& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    folder.write(name, generatedFile(name));
}

// Writes a plain 32x20 picture, every channel 90, as in.png. The ASSERT needs a void function, so
// it sits here and not in the row lambdas, which return the arguments; when it fails it leaves
// only this helper.
void writePicture(const TempFolder& folder) {
  const std::vector<uint8_t> rgb(32 * 20 * 3, 90);
  std::string error;
  ASSERT_TRUE(writePng(folder.file("in.png"), 32, 20, rgb.data(), error)) << error;
}

std::vector<InputRow> inputRows() {
  // SDL's dummy drivers let the flying program start on a machine with no screen or sound device.
  const std::vector<std::string> noDisplay = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  return {
      {"picture", "zebranium-picture",
       [](const TempFolder& f, const std::string& in) {
         return std::vector<std::string>{in, f.file("out.dat")};
       },
       "in.png"},
      {"palette to keep", "zebranium-picture",
       [](const TempFolder& f, const std::string& in) {
         // With a good in.png as the picture, the palette file is the one input left to refuse.
         writePicture(f);
         return std::vector<std::string>{"--keep-palette", in, f.file("in.png"), f.file("o.dat")};
       },
       "from.dat"},
      {"backdrop", "zebranium-sprites",
       [](const TempFolder& f, const std::string& in) {
         return std::vector<std::string>{in, f.file("5.dat"), f.file("6.dat")};
       },
       "backdrop.png"},
      {"sprite sheet", "zebranium-sprites",
       [](const TempFolder& f, const std::string& in) {
         writePicture(f);
         return std::vector<std::string>{
             "--sheet", in, "--cell", "8x8", f.file("in.png"), f.file("5.dat"), f.file("6.dat")};
       },
       "sheet.png"},
      {"sprite", "zebranium-sprites",
       [](const TempFolder& f, const std::string& in) {
         writePicture(f);
         return std::vector<std::string>{"--stamp", in, f.file("in.png"), f.file("5.dat"),
                                         f.file("6.dat")};
       },
       "stamp.png"},
      {"shades", "zebranium-sprites",
       [](const TempFolder& f, const std::string& in) {
         writePicture(f);
         return std::vector<std::string>{"--shades", in, f.file("in.png"), f.file("5.dat"),
                                         f.file("6.dat")};
       },
       "title5.dat"},
      {"model", "zebranium-scene",
       [](const TempFolder& f, const std::string& in) {
         return std::vector<std::string>{in, f.file("out.bi2")};
       },
       "in.obj"},
      {"colours of the preview", "zebranium-scene",
       [](const TempFolder& f, const std::string&) {
         // A valid model of one triangle, so the refusal has to come from title5.dat, which the
         // program finds through --data; that is why the path argument goes unused.
         f.write("in.obj", std::string("v 0 0 -5\nv 1 0 -5\nv 0 1 -5\nf 1 2 3\n"));
         return std::vector<std::string>{"--preview", f.file("first.png"), "--data",
                                         f.path(),    f.file("in.obj"),    f.file("out.bi2")};
       },
       "title5.dat"},
      {"flight to replay", "zebranium-fly",
       [](const TempFolder& f, const std::string& in) {
         return std::vector<std::string>{"--data", generatedFolder(), "--replay",
                                         in,       "--out",           f.file("keys.dat")};
       },
       "replay.dat", noDisplay},
      {"scene to fly", "zebranium-fly",
       [](const TempFolder& f, const std::string& in) {
         return std::vector<std::string>{"--scene", in, "--out", f.file("keys.dat")};
       },
       "level01.bi2", noDisplay},
      {"title pictures", "zebranium-contactsheet",
       [](const TempFolder& f, const std::string&) {
         // title1.dat is left out because the bad entry already stands under that name, and
         // copying it would aim the write at that entry.
         copyGenerated(f, {"title2.dat", "title3.dat"});
         return std::vector<std::string>{f.path(), f.file("sheet.png")};
       },
       "title1.dat"},
      {"flight to check", "zebranium-depthcheck",
       [](const TempFolder& f, const std::string&) {
         copyGenerated(f, {"title6.dat", "level01.bi2"});
         return std::vector<std::string>{f.path()};
       },
       "keys.dat"},
      {"scene to check", "zebranium-depthcheck",
       [](const TempFolder& f, const std::string&) {
         copyGenerated(f, {"title6.dat", "keys.dat"});
         return std::vector<std::string>{f.path()};
       },
       "level01.bi2"},
  };
}

TEST(UntrustedInputs, AFifoADeviceOrAFolderIsRefusedAtOnceByName) {
  struct Kind {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  // A FIFO without a writer blocks a plain open for reading, and /dev/zero never reaches an end,
  // so a program that skips the check hangs or reads on. The link reaches a device without the
  // rights that making a device node takes.
  const Kind kinds[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
  };
  // 13 rows by 3 kinds make 39 runs.
  for (const InputRow& row : inputRows()) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(row.what + " as a " + kind.what);
      // A new folder for each pair, since mkfifo and the link both fail on a name that already
      // exists.
      TempFolder folder;
      const std::string input = folder.file(row.input);
      kind.make(input);
      const std::vector<std::string> args = row.args(folder, input);
      FaultSetup setup;
      setup.environment = row.environment;
      const FaultyRun run = runWithWriteFault(row.program, args, setup);
      EXPECT_NE(run.status, 0) << run.err;
      // Death by a signal must not pass for a refusal, though its status may be nonzero too.
      EXPECT_EQ(run.signal, 0) << run.err;
      // The message has to carry the full path, even where the program was given only the folder
      // and joined the name itself.
      EXPECT_NE(run.err.find(input + ": not a regular file"), std::string::npos) << run.err;
    }
  }
}

} // namespace
