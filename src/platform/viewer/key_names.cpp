// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/key_names.h"

#include <cstdio>

#include "platform/pc/pc.h"

namespace {
struct Entry {
  const char* name;
  PcKey key;
};
// Read both ways: keyByName looks up the word, keyNameOf the scan code. The first match wins, so a
// second word for the same scan code could be read but would not be written.
const Entry named[] = {
    {"esc", {SCAN_ESCAPE, 0x1B}}, {"enter", {SCAN_ENTER, 0x0D}}, {"up", {SCAN_UP, 0}},
    {"down", {SCAN_DOWN, 0}},     {"pgup", {SCAN_PAGE_UP, 0}},   {"pgdn", {SCAN_PAGE_DOWN, 0}},
    {"space", {SCAN_SPACE, ' '}},
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool hexByte(const std::string& text, size_t at, uint8_t& value) {
  // Both digits must lie inside the text; value is written only when both are valid.
  if (at + 2 > text.size())
    return false;
  const int high = hexDigit(text[at]);
  const int low = hexDigit(text[at + 1]);
  if (high < 0 || low < 0)
    return false;
  value = static_cast<uint8_t>(high * 16 + low);
  return true;
}

// "xHH" or "xHH.HH"; a break code is no key.
bool rawKey(const std::string& name, PcKey& key) {
  if ((name.size() != 3 && name.size() != 6) || name[0] != 'x')
    return false;
  // Filled apart from the caller's key, which stays untouched when the name turns out to be wrong.
  PcKey k;
  if (!hexByte(name, 1, k.scanCode) || k.scanCode == 0 || (k.scanCode & SCAN_RELEASE) != 0)
    return false;
  if (name.size() == 6 && (name[3] != '.' || !hexByte(name, 4, k.ascii)))
    return false;
  key = k;
  return true;
}

} // namespace

bool keyByName(const std::string& name, PcKey& key) {
  for (const Entry& e : named) {
    if (name == e.name) {
      key = e.key;
      return true;
    }
  }
  // Comes before the hex form, so "x" alone means the letter key.
  if (name.size() == 1)
    return pcKeyForCharacter(name[0], key);
  return rawKey(name, key);
}

std::string keyNameOf(const PcKey& key) {
  const std::string word = keyNameOf(key.scanCode);
  PcKey named{};
  // The word is kept only if reading it back gives the same character. A key with a word but
  // another character, such as a shifted letter, falls through to the hex form, which keeps both
  // bytes.
  if (!word.empty() && keyByName(word, named) && named.ascii == key.ascii)
    return word;
  // The longest form, "xHH.HH", takes six characters and the terminator.
  char raw[8];
  if (key.ascii)
    std::snprintf(raw, sizeof raw, "x%02x.%02x", key.scanCode, key.ascii);
  else
    std::snprintf(raw, sizeof raw, "x%02x", key.scanCode);
  return raw;
}

std::string keyNameOf(uint8_t scanCode) {
  for (const Entry& e : named) {
    if (e.key.scanCode == scanCode)
      return e.name;
  }
  // Letters and digits are not in the table, so each is turned into its key until one has this
  // scan code; only lower-case letters are tried.
  for (const char* c = "abcdefghijklmnopqrstuvwxyz0123456789"; *c; ++c) {
    PcKey key;
    if (pcKeyForCharacter(*c, key) && key.scanCode == scanCode)
      return std::string(1, *c);
  }
  return "";
}
