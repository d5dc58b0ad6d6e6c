// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/key_names.h"

#include "platform/pc/pc.h"

namespace {
struct Entry {
  const char* name;
  PcKey key;
};
// Both lookups walk this table, so an entry added here works in both directions.
const Entry named[] = {
    {"esc", {SCAN_ESCAPE, 0x1B}}, {"enter", {SCAN_ENTER, 0x0D}}, {"up", {SCAN_UP, 0}},
    {"down", {SCAN_DOWN, 0}},     {"pgup", {SCAN_PAGE_UP, 0}},   {"pgdn", {SCAN_PAGE_DOWN, 0}},
    {"space", {SCAN_SPACE, ' '}},
};
} // namespace

bool keyByName(const std::string& name, PcKey& key) {
  for (const Entry& e : named) {
    if (name == e.name) {
      key = e.key;
      return true;
    }
  }
  // The size test also keeps name[0] from being read for an empty name.
  return name.size() == 1 && pcKeyForCharacter(name[0], key);
}

std::string keyNameOf(uint8_t scanCode) {
  for (const Entry& e : named) {
    if (e.key.scanCode == scanCode)
      return e.name;
  }
  // Inverts the character lookup by trying each letter and digit until one gives this scan code.
  for (const char* c = "abcdefghijklmnopqrstuvwxyz0123456789"; *c; ++c) {
    PcKey key;
    if (pcKeyForCharacter(*c, key) && key.scanCode == scanCode)
      return std::string(1, *c);
  }
  return "";
}
