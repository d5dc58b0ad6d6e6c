// SPDX-License-Identifier: GPL-2.0-or-later
// README's recipe "Your own pictures, scene and flight", run as it stands on
// material of the kind a user brings: a photograph-like PNG and JPEG of odd
// sizes, a pixel-art sprite sheet with alpha, a small OBJ town. The commands
// that open a window for a person (the flight, the show) are left to the
// person; the show itself is run on the headless runner in the folder the
// recipe made.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "display/title_pictures.h"
#include "intro/sprite_cells.h"
#include "support/generated_assets.h"
#include "support/test_machine.h"
#include "support/test_pictures.h"
#include "tools/common/pcx_file.h"

namespace {

// The recipe's commands: the lines of the first sh block after its heading,
// comments and blank lines left out.
std::vector<std::string> recipeCommands() {
  const std::string readme = readFileText(std::string(ZEBRANIUM_SOURCE_DIR) + "/README.md");
  const size_t heading = readme.find("### Your own pictures, scene and flight");
  EXPECT_NE(heading, std::string::npos) << "README.md has no recipe";
  const size_t begin = readme.find("```sh\n", heading);
  const size_t end = readme.find("```\n", begin + 6);
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  std::vector<std::string> commands;
  if (heading == std::string::npos || begin == std::string::npos || end == std::string::npos)
    return commands;
  std::istringstream lines(readme.substr(begin + 6, end - begin - 6));
  for (std::string line; std::getline(lines, line);) {
    const size_t comment = line.find('#');
    if (comment != std::string::npos)
      line.erase(comment);
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    if (!line.empty())
      commands.push_back(line);
  }
  return commands;
}

// Three figures of pixel art on a see-through sheet, one to a cell.
RgbaPicture pixelArtSheet(int cellWidth, int cellHeight) {
  RgbaPicture sheet{3 * cellWidth, cellHeight,
                    std::vector<uint8_t>(static_cast<size_t>(3 * cellWidth * cellHeight) * 4, 0)};
  const uint8_t colours[3][3] = {{230, 40, 40}, {40, 90, 230}, {250, 210, 30}};
  for (int cell = 0; cell < 3; ++cell)
    for (int y = 0; y < cellHeight; ++y)
      for (int x = 0; x < cellWidth; ++x) {
        const int dx = 2 * x - cellWidth + 1, dy = 2 * y - cellHeight + 1;
        const bool inside =
            cell == 0   ? dx * dx + dy * dy < cellWidth * cellWidth * 2 / 3
            : cell == 1 ? std::abs(dx) < cellWidth * 2 / 3 && std::abs(dy) < cellHeight * 2 / 3
                        : std::abs(dx) < (y + 1) * 2 && y > 1;
        if (!inside)
          continue;
        uint8_t* p = sheet.at(cell * cellWidth + x, y);
        const bool outline = (x + y) % 5 == 0;
        for (size_t c = 0; c < 3; ++c)
          p[c] = outline ? 20 : colours[cell][c];
        p[3] = 255;
      }
  return sheet;
}

// A ground and a few houses ahead of the viewer, y up, the front along -z.
std::string smallTown() {
  std::string obj = "# a small town\nv -40 0 10\nv 40 0 10\nv 40 0 -90\nv -40 0 -90\nf 1 2 3 4\n";
  int base = 4;
  for (int house = 0; house < 4; ++house) {
    const double x0 = -25 + house * 14, z0 = -30 - house * 12, h = 6 + house * 3;
    for (int corner = 0; corner < 8; ++corner)
      obj += "v " + std::to_string(x0 + (corner & 1) * 8) + " " +
             std::to_string((corner & 2) ? h : 0.0) + " " +
             std::to_string(z0 - ((corner & 4) ? 8 : 0)) + "\n";
    const int faces[6][4] = {{1, 2, 4, 3}, {5, 7, 8, 6}, {1, 5, 6, 2},
                             {3, 4, 8, 7}, {1, 3, 7, 5}, {2, 6, 8, 4}};
    for (const auto& f : faces)
      obj += "f " + std::to_string(base + f[0]) + " " + std::to_string(base + f[1]) + " " +
             std::to_string(base + f[2]) + " " + std::to_string(base + f[3]) + "\n";
    base += 8;
  }
  return obj;
}

// The cell size a command gives its sheet, 16x16 when it names none.
void cellSizeIn(const std::vector<std::string>& words, int& width, int& height) {
  width = height = 16;
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == "--cell")
      std::sscanf(words[i + 1].c_str(), "%dx%d", &width, &height);
}

TEST(ReadmeRecipe, RunsAsItStandsOnThirdPartyMaterial) {
  const std::vector<std::string> commands = recipeCommands();
  ASSERT_FALSE(commands.empty());
  ASSERT_EQ(commands[0], "cp -r build/data mine && cd mine");
  TempFolder root;
  const std::string mine = root.file("mine");
  std::filesystem::copy(generatedFolder(), mine);

  // What the recipe reads, made where it reads it.
  for (const std::string& command : commands) {
    const std::vector<std::string> words = wordsOf(command);
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string& w = words[i];
      const std::string path = mine + "/" + w;
      if (w == "holiday.png")
        writeRgbaPng(path, photographLikePicture(853, 479, 7));
      else if (w == "backdrop.jpg")
        writeJpeg(path, photographLikePicture(1001, 667, 11), 85);
      else if (w == "city.obj")
        root.write("mine/" + w, smallTown());
      else if (w == "sprites.png") {
        int width = 0, height = 0;
        cellSizeIn(words, width, height);
        writeRgbaPng(path, pixelArtSheet(width, height));
      }
    }
  }

  bool ranTheShow = false;
  for (size_t n = 1; n < commands.size(); ++n) {
    SCOPED_TRACE(commands[n]);
    std::vector<std::string> words = wordsOf(commands[n]);
    ASSERT_EQ(words[0].rfind("../build/bin/", 0), 0u) << "not a program of the build";
    std::string program = words[0].substr(13);
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (program == "zebranium-fly")
      continue; // a flight is flown by a person
    if (program == "zebranium") {
      // The show in a window: here the same show on the headless runner,
      // from the folder, with "No sound" chosen.
      ASSERT_TRUE(args.empty());
      program = "zebranium-render";
      args = {"--keys", "pgdn@0.5,enter@1"};
      ranTheShow = true;
    }
    const ProgramRun run =
        runProgramFile(std::string(ZEBRANIUM_BIN_DIR) + "/" + program, args, mine);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(ranTheShow);

  // What the recipe made is what the show reads: picture 1 the holiday,
  // picture 5 the backdrop with black bars the tint leaves black, picture 6
  // a drawing in each of the show's three squares.
  IndexedImage one;
  ASSERT_TRUE(decodePcx(readFileBytes(mine + "/title1.dat"), one));
  EXPECT_NE(readFileBytes(mine + "/title1.dat"), generatedFile("title1.dat"));
  IndexedImage five;
  ASSERT_TRUE(decodePcx(readFileBytes(mine + "/title5.dat"), five));
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(five.at(x, 0), 0) << x;
    EXPECT_EQ(five.at(x, 199), 0) << x;
    EXPECT_GE(five.at(x, 100), 100) << x;
  }
  EXPECT_EQ(five.palette[0], (Rgb{0, 0, 0}));
  IndexedImage six;
  ASSERT_TRUE(decodePcx(readFileBytes(mine + "/title6.dat"), six));
  for (const SpriteCut& cut : {BIG_SPRITE_CUT, SCROLL_SPRITE_CUT, SCENE_SPRITE_CUT}) {
    int drawn = 0;
    for (int y = 0; y < cut.side; ++y)
      for (int x = 0; x < cut.side; ++x)
        drawn += six.at(cut.column + x, y) != 0;
    EXPECT_GT(drawn, cut.side * cut.side / 4) << "column " << cut.column;
  }
  EXPECT_NE(readFileBytes(mine + "/level01.bi2"), generatedFile("level01.bi2"));
}

} // namespace
