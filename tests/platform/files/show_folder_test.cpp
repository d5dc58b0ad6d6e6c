// SPDX-License-Identifier: GPL-2.0-or-later
// Where the show's files are read from: the current folder, ZEBRANIUM_DATA,
// the installed folder beside the program, the build's data folder, or none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/show_folder.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// One of these names is enough for a folder to count. The rows below use a different one in each
// place, so none has a special role.
const std::vector<std::string> NAMES = {"title1.dat", "keys.dat", "demo.s3m"};

// The expected winner. After NONE, the places stand in the order in which they are tried.
enum Place { NONE, HERE, MINE, INSTALLED, BUILD_TREE };
// What the current folder holds in a row; OTHER_FILES puts in a file that is not in NAMES.
enum Here { EMPTY, A_FILE, A_FOLDER_IN_ITS_PLACE, OTHER_FILES };

// Where an early place should win, the later ones are mostly filled as well, so a wrong order
// would give another folder instead of passing by luck.
TEST(ShowFolder, TheFirstPlaceHoldingTheFilesInOrder) {
  const struct {
    const char* why;
    Here here;
    bool setting;
    bool installed;
    bool buildTree;
    bool executableKnown;
    Place expected;
  } table[] = {
      {"the current folder holding one of them wins over every other place", A_FILE, true, true,
       true, true, HERE},
      {"a folder in a file's place still makes a version", A_FOLDER_IN_ITS_PLACE, true, true, true,
       true, HERE},
      {"ZEBRANIUM_DATA is taken as it stands, even holding nothing", OTHER_FILES, true, true, true,
       true, MINE},
      {"the installed folder comes before the build's", EMPTY, false, true, true, true, INSTALLED},
      {"the build's data folder beside bin/", EMPTY, false, false, true, true, BUILD_TREE},
      {"nothing anywhere", EMPTY, false, false, false, true, NONE},
      {"no known program file, no place beside it", OTHER_FILES, false, true, true, false, NONE},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    // A new root for each row, so files laid for one cannot decide the next.
    TempFolder root;
    const fs::path base = root.path();
    const fs::path here = base / "here";
    const fs::path mine = base / "mine";
    const fs::path program = base / "games" / "zebranium";
    // Joined to the program's folder, then tidied of any "." and ".." steps by text alone, since
    // the folder may not exist yet.
    const fs::path installed = (program.parent_path() / installedShowFolder()).lexically_normal();
    // The program lies in base/games, so this is a folder named data beside the program's own
    // folder.
    const fs::path buildTree = base / "data";
    // mine is created but never given a file, which lets the ZEBRANIUM_DATA row show that its
    // contents are not checked.
    for (const fs::path& folder : {here, mine, program.parent_path()})
      fs::create_directories(folder);
    root.write("games/zebranium", std::string("#!/bin/false\n"));
    if (c.here == A_FILE)
      root.write("here/keys.dat", std::string("k"));
    if (c.here == A_FOLDER_IN_ITS_PLACE)
      fs::create_directory(here / "demo.s3m");
    if (c.here == OTHER_FILES)
      root.write("here/notes.txt", std::string("n"));
    if (c.installed) {
      fs::create_directories(installed);
      // root.write takes names below the root, so the full path is turned back into a relative
      // one.
      root.write(fs::relative(installed / "title1.dat", base).string(), std::string("t"));
    }
    if (c.buildTree) {
      fs::create_directories(buildTree);
      root.write("data/demo.s3m", std::string("m"));
    }
    ShowPlaces places;
    places.current = here.string();
    places.setting = c.setting ? mine.string() : "";
    places.executable = c.executableKnown ? program.string() : "";
    const std::string found = findShowFolder(NAMES, places);
    switch (c.expected) {
    case NONE:
      EXPECT_EQ(found, "");
      break;
    case HERE:
      // The current folder and the setting come back exactly as they were given, so plain strings
      // are compared.
      EXPECT_EQ(found, here.string());
      break;
    case MINE:
      EXPECT_EQ(found, mine.string());
      break;
    case INSTALLED:
      // The places found from the program's path come back in canonical form. The expected path is
      // made canonical too, or a link in the temporary folder's path would make equal folders look
      // different.
      EXPECT_EQ(fs::path(found), fs::weakly_canonical(installed));
      break;
    case BUILD_TREE:
      EXPECT_EQ(fs::path(found), fs::weakly_canonical(buildTree));
      break;
    }
  }
}

// The folder gains one entry at a time, so each answer can be put down to the entry just added.
TEST(ShowFolder, AnyOneOfTheNamesOfAnyKindMakesAVersion) {
  TempFolder folder;
  EXPECT_FALSE(holdsShowFiles(folder.path(), NAMES));
  folder.write("title2.dat", std::string("not one of the names"));
  EXPECT_FALSE(holdsShowFiles(folder.path(), NAMES));
  // The link points at nothing, so a test that follows links would call keys.dat missing.
  fs::create_symlink(folder.file("gone"), folder.file("keys.dat"));
  EXPECT_TRUE(holdsShowFiles(folder.path(), NAMES)); // a dangling link stands there too
  // A folder that does not exist gives a plain false, not an exception.
  EXPECT_FALSE(holdsShowFiles(folder.file("no-such-folder"), NAMES));
}

} // namespace
