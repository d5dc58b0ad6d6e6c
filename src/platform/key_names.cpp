/*
 * Turns key names and single characters into a make code paired with an ASCII byte. keyByName
 * searches its own table first and hands a one-character name to keyForCharacter, which looks
 * letters up, as their codes do not follow the alphabet, and computes the digits 1 to 9.
 */
#include "platform/key_names.h"

#include "platform/pc.h"

namespace {
// Set-1 make codes of a to z.
constexpr uint8_t LETTER_SCAN[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
} // namespace

bool keyForCharacter(char c, NamedKey& key) {
  if (c >= 'a' && c <= 'z') {
    key = {LETTER_SCAN[c - 'a'], static_cast<uint8_t>(c)};
    return true;
  }
  if (c >= '1' && c <= '9') {
    // Codes run upward from '1' at 0x02, so '5' gives 0x06.
    key = {static_cast<uint8_t>(0x02 + (c - '1')), static_cast<uint8_t>(c)};
    return true;
  }
  if (c == '0') {
    key = {0x0B, '0'};
    return true;
  }
  return false;
}

bool keyByName(const std::string& name, NamedKey& key) {
  struct Entry {
    const char* name;
    NamedKey key;
  };
  static const Entry named[] = {
      {"esc", {SCAN_ESCAPE, 0x1B}}, {"enter", {SCAN_ENTER, 0x0D}}, {"up", {SCAN_UP, 0}},
      {"down", {SCAN_DOWN, 0}},     {"pgup", {SCAN_PAGE_UP, 0}},   {"pgdn", {SCAN_PAGE_DOWN, 0}},
      {"space", {SCAN_SPACE, ' '}},
  };
  for (const Entry& e : named) {
    if (name == e.name) {
      key = e.key;
      return true;
    }
  }
  // The size test comes first, so an empty name is simply false.
  return name.size() == 1 && keyForCharacter(name[0], key);
}
