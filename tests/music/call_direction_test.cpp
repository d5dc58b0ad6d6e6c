// SPDX-License-Identifier: GPL-2.0-or-later
// Which file of the show uses a symbol defined in which other file, read from
// the object files themselves: the music service calls one way down, and
// nothing below the shell reaches up into it (the sprite sequence once did,
// for loadedMusic).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A unit is a source file of the show, "music/module_file.cpp".
using Uses = std::map<std::string, std::set<std::string>>;

struct Program {
  std::set<std::string> units;
  Uses uses; // unit -> the other units whose symbols it uses
};

// ".../zebranium_show.dir/music/module_file.cpp.o" -> "music/module_file.cpp"
std::string unitOf(const std::string& object) {
  const std::string source = object.substr(0, object.size() - 2);
  const std::size_t file = source.rfind('/');
  const std::size_t folder = file == std::string::npos ? file : source.rfind('/', file - 1);
  return folder == std::string::npos ? source : source.substr(folder + 1);
}

Program readProgram() {
  std::ifstream list(ZEBRANIUM_SHOW_OBJECTS);
  std::string command = "nm -A -g";
  for (std::string object; std::getline(list, object);) {
    if (!object.empty())
      command += " '" + object + "'";
  }
  Program program;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return program;
  std::map<std::string, std::string> definedIn;
  std::vector<std::pair<std::string, std::string>> wanted;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    // "OBJECT.o:ADDRESS T symbol" or "OBJECT.o:         U symbol"
    const std::string text = line;
    const std::size_t end = text.find(".o:");
    if (end == std::string::npos)
      continue;
    const std::string unit = unitOf(text.substr(0, end + 2));
    program.units.insert(unit);
    std::istringstream rest(text.substr(end + 3));
    std::vector<std::string> words;
    for (std::string w; rest >> w;)
      words.push_back(w);
    if (words.size() == 2 && words[0] == "U")
      wanted.emplace_back(unit, words[1]);
    // Strong definitions only: inline functions and templates are weak and
    // belong to no one file.
    else if (words.size() == 3 && words[1].size() == 1 && std::strchr("TDBR", words[1][0]))
      definedIn[words[2]] = unit;
  }
  pclose(pipe);
  for (const auto& [unit, symbol] : wanted) {
    const auto at = definedIn.find(symbol);
    if (at != definedIn.end() && at->second != unit)
      program.uses[unit].insert(at->second);
  }
  return program;
}

const Program& program() {
  static const Program read = readProgram();
  return read;
}

// A circle of uses among the units under `folder`, as "a -> b -> a", or "".
std::string findCircle(const Uses& uses, const char* folder) {
  std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::string circle;
  auto visit = [&](auto& self, const std::string& unit) -> bool {
    state[unit] = 1;
    path.push_back(unit);
    const auto out = uses.find(unit);
    if (out != uses.end()) {
      for (const std::string& next : out->second) {
        if (!next.starts_with(folder))
          continue;
        if (state[next] == 1) {
          bool on = false;
          for (const std::string& p : path) {
            on = on || p == next;
            if (on)
              circle += p + " -> ";
          }
          circle += next;
          return true;
        }
        if (state[next] == 0 && self(self, next))
          return true;
      }
    }
    path.pop_back();
    state[unit] = 2;
    return false;
  };
  for (const auto& [unit, used] : uses) {
    if (unit.starts_with(folder) && state[unit] == 0 && visit(visit, unit))
      return circle;
  }
  return "";
}

} // namespace

TEST(CallDirection, TheMusicServiceCallsOnlyDownward) {
  // From the bottom up: the shared state and error word, the loader, the
  // output, the service's start.
  const std::vector<std::string> layers = {"music/music_state.cpp", "music/module_file.cpp",
                                           "music/music_output.cpp", "music/music_service.cpp"};
  const Program& p = program();
  for (const std::string& unit : layers)
    ASSERT_TRUE(p.units.count(unit)) << unit << " is not among the show's objects";
  // The reading sees the uses that must be there.
  ASSERT_TRUE(p.uses.count("music/music_output.cpp"));
  EXPECT_TRUE(p.uses.at("music/music_output.cpp").count("music/module_file.cpp"));
  EXPECT_TRUE(p.uses.at("music/music_output.cpp").count("music/music_state.cpp"));

  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto out = p.uses.find(layers[i]);
    if (out == p.uses.end())
      continue;
    for (std::size_t j = i; j < layers.size(); ++j)
      EXPECT_FALSE(out->second.count(layers[j])) << layers[i] << " uses " << layers[j];
  }
  EXPECT_EQ(findCircle(p.uses, "music/"), "");
}

TEST(CallDirection, NothingBelowTheShellUsesIt) {
  const Program& p = program();
  ASSERT_TRUE(p.uses.count("shell/program_entry.cpp"));
  ASSERT_TRUE(p.uses.at("shell/program_entry.cpp").count("shell/sound_engine.cpp"));
  ASSERT_TRUE(p.units.count("intro/sprite_sequence.cpp"));
  for (const auto& [unit, used] : p.uses) {
    if (unit.starts_with("shell/"))
      continue;
    for (const std::string& other : used)
      EXPECT_FALSE(other.starts_with("shell/")) << unit << " uses " << other;
  }
}
