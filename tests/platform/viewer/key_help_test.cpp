// SPDX-License-Identifier: GPL-2.0-or-later
// One list of keys for every host: every key the viewer's state machine
// takes is in it, and the window's title is made from it.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/key_table.h"
#include "platform/viewer/key_help.h"
#include "platform/viewer/viewer_keys.h"

namespace {

// The viewer's keys by the names the list gives them.
const char* keyName(uint16_t hid) {
  switch (hid) {
  case usage::F7:
    return "F7";
  case usage::F8:
    return "F8";
  case usage::F5:
    return "F5";
  case usage::F6:
    return "F6";
  case usage::F9:
    return "F9";
  case usage::PAUSE:
    return "Pause";
  case usage::F10:
    return "F10";
  case usage::F11:
    return "F11";
  case usage::F12:
    return "F12";
  case usage::M:
    return "M";
  default:
    return nullptr;
  }
}

bool listedAsViewers(const std::string& name) {
  for (const KeyHelp& key : keyHelp()) {
    if (key.viewer && std::string(key.keys).find(name) != std::string::npos)
      return true;
  }
  return false;
}

TEST(KeyHelp, EveryKeyTheViewerTakesIsListedAsTheViewers) {
  for (int hid = 0; hid < 0x100; ++hid) {
    if (viewerControlForUsage(static_cast<uint16_t>(hid)) == ViewerControl::None)
      continue;
    const char* name = keyName(static_cast<uint16_t>(hid));
    ASSERT_NE(name, nullptr) << "usage " << hid << " is a viewer's key without a name here";
    EXPECT_TRUE(listedAsViewers(name)) << name;
  }
  // Alt+Enter is the router's, not a usage of its own.
  KeyRouter router;
  ViewerControl control = ViewerControl::None;
  ASSERT_EQ(routeKey(router, usage::ENTER, true, true, false, control), KeyRoute::Viewer);
  EXPECT_EQ(control, ViewerControl::Fullscreen);
  EXPECT_TRUE(listedAsViewers("Alt+Enter"));
}

TEST(KeyHelp, TheShowsKeysAreTheDialogsAndEscape) {
  std::string show;
  for (const KeyHelp& key : keyHelp()) {
    EXPECT_NE(std::string(key.what), "") << key.keys;
    if (!key.viewer) {
      EXPECT_STREQ(key.title, "") << key.keys;
      show += std::string(key.keys) + ";";
    }
  }
  EXPECT_EQ(show, "Up/Down;Page Up/Page Down;Enter;Escape;");
}

TEST(KeyHelp, TheWindowsTitleNamesTheViewersKeysInTheListsOrder) {
  EXPECT_EQ(viewerKeysTitle(),
            "F5/F6 parts, F7/F8 volume, M mute, F9 pause, F10 hold fast, F11 look, F12 "
            "screenshot, Alt+Enter fullscreen");
}

} // namespace
