// SPDX-License-Identifier: GPL-2.0-or-later
// The page's facts.js, which the build reads out of the program's headers,
// holds the values the compiler gives those headers: the ten file names in
// their order, every viewer flag, every viewer control's number and the
// page's own key flag.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/viewer/viewer_keys.h"
#include "platform/web/host_web.h"
#include "shell/show_files.h"
#include "support/test_machine.h"

namespace {

// Each `export const NAME = VALUE;` line of the generated module.
std::map<std::string, std::string> pageFacts() {
  // Keeps each value as the raw text between "=" and the closing semicolon; the tests below take
  // it apart as they need.
  std::map<std::string, std::string> facts;
  // Held in a variable because the regex iterators point into the text and must not outlive it.
  const std::string text = readFileText(ZEBRANIUM_PAGE_FACTS);
  // The dot does not match a line break, so a constant is found only when it is written whole on
  // one line, long lists such as SHOW_FILES and CONTROL included.
  const std::regex line(R"(export const (\w+) = (.*);)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
       ++it)
    facts[(*it)[1]] = (*it)[2];
  return facts;
}

// Gives the contents of the double-quoted strings in a value, in the order they stand. A backslash
// has no special meaning here, which suits plain file names.
std::vector<std::string> quoted(const std::string& value) {
  std::vector<std::string> out;
  const std::regex literal("\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(value.begin(), value.end(), literal);
       it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST(PageFacts, TheShowsFilesInTheirOrder) {
  const auto facts = pageFacts();
  // ASSERT stops the test here when the name is missing; at() below would otherwise throw.
  ASSERT_TRUE(facts.count("SHOW_FILES"));
  // The vectors are compared element by element, so a file that is missing, added or out of place
  // fails.
  const std::vector<std::string> want(std::begin(SHOW_FILES), std::end(SHOW_FILES));
  EXPECT_EQ(quoted(facts.at("SHOW_FILES")), want);
}

TEST(PageFacts, TheFlagsAsTheCompilerHasThem) {
  const auto facts = pageFacts();
  // The expected numbers come from the headers themselves, so a flag may change its value without
  // an edit here; a new flag needs a row.
  const std::map<std::string, unsigned> want = {
      {"VIEWER_SOUND", VIEWER_SOUND},           {"VIEWER_STATUS", VIEWER_STATUS},
      {"VIEWER_SCREENSHOT", VIEWER_SCREENSHOT}, {"VIEWER_FULLSCREEN", VIEWER_FULLSCREEN},
      {"VIEWER_CLOCK", VIEWER_CLOCK},           {"VIEWER_JUMP_BACK", VIEWER_JUMP_BACK},
      {"VIEWER_JUMP_ON", VIEWER_JUMP_ON},       {"VIEWER_LOOK", VIEWER_LOOK},
      {"PAGE_KEY_BROWSERS", PAGE_KEY_BROWSERS}};
  for (const auto& [name, value] : want) {
    ASSERT_TRUE(facts.count(name)) << name;
    // Compared as text, so the module must hold the finished decimal number: a flag written there
    // as a shift or in hexadecimal would not match.
    EXPECT_EQ(facts.at(name), std::to_string(value)) << name;
  }
  // The loop above finds flags missing from the page; this count finds ones missing from the
  // table. PAGE_KEY_BROWSERS lacks the prefix and is left out, which makes eight of the nine rows.
  // A new VIEWER_ flag needs both a row and a higher count.
  size_t flags = 0;
  for (const auto& [name, value] : facts)
    flags += name.rfind("VIEWER_", 0) == 0 ? 1 : 0;
  EXPECT_EQ(flags, 8u) << "a flag the test does not know";
}

TEST(PageFacts, EveryViewerControlWithItsNumber) {
  const auto facts = pageFacts();
  ASSERT_TRUE(facts.count("CONTROL"));
  const std::string controls = facts.at("CONTROL");
  const std::map<std::string, ViewerControl> want = {{"None", ViewerControl::None},
                                                     {"VolumeDown", ViewerControl::VolumeDown},
                                                     {"VolumeUp", ViewerControl::VolumeUp},
                                                     {"Pause", ViewerControl::Pause},
                                                     {"Fast", ViewerControl::Fast},
                                                     {"Screenshot", ViewerControl::Screenshot},
                                                     {"Fullscreen", ViewerControl::Fullscreen},
                                                     {"JumpBack", ViewerControl::JumpBack},
                                                     {"JumpOn", ViewerControl::JumpOn},
                                                     {"Mute", ViewerControl::Mute},
                                                     {"Look", ViewerControl::Look}};
  std::map<std::string, int> got;
  // The delimiter "re" is needed: the pattern itself contains a bracket followed by a quote, which
  // would end a plain raw string early.
  const std::regex pair(R"re("(\w+)": (\d+))re");
  for (auto it = std::sregex_iterator(controls.begin(), controls.end(), pair);
       it != std::sregex_iterator(); ++it)
    got[(*it)[1]] = std::stoi((*it)[2]);
  // Equal sizes, together with every wanted name being found below, mean that the page has no
  // control the table lacks.
  ASSERT_EQ(got.size(), want.size()) << controls;
  for (const auto& [name, control] : want) {
    ASSERT_TRUE(got.count(name)) << name;
    // ViewerControl needs the cast, as a scoped enum does not turn into an int by itself.
    EXPECT_EQ(got.at(name), static_cast<int>(control)) << name;
  }
}

} // namespace
