// SPDX-License-Identifier: GPL-2.0-or-later
// Every program's manual page lists exactly the options its --help names,
// and its synopsis the kinds of file the usage names: a new option without
// its page fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// Compares two descriptions of each program: what it prints for --help and what its page in
// docs/man says. The files in that folder become the test cases, one per page. For each, readHelp
// and readPage cut the two texts down to the places where a name counts as offered, matches pulls
// the names out by pattern, and the resulting sets must be equal. A last test feeds both readers
// short texts written by hand, with option names placed where they must not be picked up.
const fs::path MAN_FOLDER = fs::path(ZEBRANIUM_SOURCE_DIR) / "docs" / "man";

std::vector<std::string> manualPages() {
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(MAN_FOLDER))
    pages.push_back(entry.path().filename().string());
  std::sort(pages.begin(), pages.end());
  return pages;
}

// A set drops repeats and order, so an option named twice in the usage still equals one tag on the
// page.
std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it)
    found.insert(it->str());
  return found;
}

// The match ends at the first character outside a-z, 0-9 and the dash: "--cells B,S,T" gives
// "--cells". A short option such as -h is not matched.
const std::regex LONG_OPTION("--[a-z][a-z0-9-]*");
// A dot and two to four characters up to a word boundary: ".png" and ".s3m" match, while ".scene"
// gives nothing because a letter follows the fourth.
const std::regex FILE_KIND("\\.[a-z][a-z0-9]{1,3}\\b");

struct Help {
  std::string usage;   // the usage lines
  std::string options; // each option line's options, before its description
};

// The usage: "usage: ..." and the lines that go on with it (an indented
// "[" or the program's name again); an option line: an indented "--".
Help readHelp(const std::string& text) {
  Help help;
  std::istringstream lines(text);
  bool inUsage = false;
  for (std::string line; std::getline(lines, line);) {
    // npos for an empty or blank line, so start is checked before it is used as an index.
    const size_t start = line.find_first_not_of(' ');
    if (line.rfind("usage:", 0) == 0) {
      inUsage = true;
    } else if (!(inUsage && start != std::string::npos && start > 0 &&
                 (line[start] == '[' || line.compare(start, 9, "zebranium") == 0))) {
      // Once a line fails to continue the usage, a later indented "[" does not reopen it; only a
      // new "usage:" does.
      inUsage = false;
    }
    if (inUsage) {
      help.usage += line + "\n";
    } else if (start != std::string::npos && start > 0 && line.compare(start, 2, "--") == 0) {
      // Two blanks end the options: "  --one N      one, as --three says" keeps "--one N", so the
      // --three in the description is not counted.
      const size_t gap = line.find("  ", start);
      help.options +=
          line.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
      // The pattern accepts dashes inside a name, so without the line break "--one" followed by
      // "--four" would be read as the single option "--one--four".
      help.options += "\n";
    }
  }
  return help;
}

struct Page {
  std::string synopsis;
  std::string optionTags; // the tag line of each .TP in OPTIONS, roff's \- as -
};

Page readPage(const std::string& roff) {
  Page page;
  std::istringstream lines(roff);
  std::string section;
  bool tagNext = false;
  for (std::string line; std::getline(lines, line);) {
    std::string plain;
    for (size_t i = 0; i < line.size(); ++i) {
      // Turns "\-\-one" into "--one", which LONG_OPTION can match; other backslashes stay as they
      // are.
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
        plain += '-';
        ++i;
      } else {
        plain += line[i];
      }
    }
    if (plain.rfind(".SH ", 0) == 0) {
      section = plain.substr(4);
      continue;
    }
    // A ".br" request itself fits FILE_KIND and would be reported as a kind of file, so those
    // lines are left out.
    if (section == "SYNOPSIS" && plain.rfind(".br", 0) != 0)
      page.synopsis += plain + "\n";
    if (section == "OPTIONS") {
      if (tagNext)
        page.optionTags += plain + "\n";
      // Set only after the current line has been handled, so it applies to the line after .TP; the
      // description lines that follow reset it.
      tagNext = plain == ".TP";
    }
  }
  return page;
}

class ManualPage : public testing::TestWithParam<std::string> {};

TEST_P(ManualPage, ListsExactlyTheOptionsOfTheProgramsHelp) {
  const std::string file = GetParam();
  const std::string program = file.substr(0, file.rfind('.'));
  // SDL's dummy video driver lets the programs run where there is no display.
  const ProgramRun run = runProgramOfBuild(program, {"--help"}, ".", {"SDL_VIDEODRIVER=dummy"});
  ASSERT_EQ(run.status, 0) << program << ": " << run.err;
  const Help help = readHelp(run.out);
  ASSERT_FALSE(help.usage.empty()) << run.out;
  const Page page = readPage(readFileText((MAN_FOLDER / file).string()));

  // An option counts as offered if it is in the usage or in an option line, since --help may
  // appear in the usage alone.
  std::set<std::string> offered = matches(help.usage, LONG_OPTION);
  const std::set<std::string> described = matches(help.options, LONG_OPTION);
  offered.insert(described.begin(), described.end());
  EXPECT_EQ(matches(page.optionTags, LONG_OPTION), offered)
      << file << "'s OPTIONS against " << program << " --help:\n"
      << run.out;
  EXPECT_EQ(matches(page.synopsis, FILE_KIND), matches(help.usage, FILE_KIND))
      << file << "'s SYNOPSIS against the usage:\n"
      << help.usage;
}

// Test names may hold only letters, digits and underscores, so a dash or dot becomes "_". The cast
// matters because isalnum is undefined for negative char values.
std::string pageCaseName(const testing::TestParamInfo<std::string>& page) {
  std::string name;
  for (const char c : page.param)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ManualPage, testing::ValuesIn(manualPages()), pageCaseName);

// The unindented "Writes FILE" line ends the usage, so neither its --data nor its .zip may turn up
// in the results.
TEST(ManualPages, TheHelpReaderFindsOptionsOnlyWhereTheyAreOffered) {
  const Help help = readHelp("usage: zebranium-x [--one N] FILE.png\n"
                             "                   [--two]\n"
                             "       zebranium-x --help | --version\n"
                             "Writes FILE; `zebranium --data FILE.zip` plays it.\n"
                             "  --one N      one, as --three says\n"
                             "               and more\n"
                             "  --four, --five  four\n");
  EXPECT_EQ(matches(help.usage, LONG_OPTION),
            (std::set<std::string>{"--one", "--two", "--help", "--version"}));
  EXPECT_EQ(matches(help.options, LONG_OPTION),
            (std::set<std::string>{"--one", "--four", "--five"}));
  EXPECT_EQ(matches(help.usage, FILE_KIND), (std::set<std::string>{".png"}));
  const Page page = readPage(".SH SYNOPSIS\n.B zebranium-x\n.I FILE.png\n.br\n"
                             ".SH DESCRIPTION\nSee \\-\\-three.\n"
                             ".SH OPTIONS\n.TP\n.BI \\-\\-one \" N\"\none, not \\-\\-six\n"
                             ".TP\n.BR \\-\\-help \", \" \\-h\nhelp\n.SH SEE ALSO\n");
  EXPECT_EQ(matches(page.optionTags, LONG_OPTION), (std::set<std::string>{"--one", "--help"}));
  EXPECT_EQ(matches(page.synopsis, FILE_KIND), (std::set<std::string>{".png"}));
}

} // namespace
