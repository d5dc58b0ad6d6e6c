// SPDX-License-Identifier: GPL-2.0-or-later
// Names from outside reach a terminal only as printable text.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/printable_name.h"

namespace {

// Tab, line feed and carriage return come out as \t, \n and \r; other escaped bytes become \x and
// two upper-case hex digits, one escape for each byte, so the three bytes of U+202E show as
// \xE2\x80\xAE. A backslash already in the name passes unchanged, so the result is for reading,
// not for turning back into a name.
TEST(PrintableName, NonPrintingBytesAreEscapedAndTheRestStays) {
  // Some literals are split in two because a hex escape takes in every hex digit after it:
  // "\x9b2J" unsplit would read 9b2 as one escape.
  const struct {
    const char* why;
    std::string name;
    std::string shown;
  } table[] = {
      {"plain", "keys.dat", "keys.dat"},
      {"printable ASCII, quotes and backslashes too", "a b'c\\d~", "a b'c\\d~"},
      {"a title-setting escape sequence", "\x1b]0;owned\x07keys.dat", "\\x1B]0;owned\\x07keys.dat"},
      {"clearing the screen", "\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},
      {"tab, line feed, carriage return", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"delete", "a\x7f", "a\\x7F"},
      {"UTF-8 letters stay", "t\xc3\xadtulo-\xe6\x97\xa5\xf0\x9f\x8e\xb5",
       "t\xc3\xadtulo-\xe6\x97\xa5\xf0\x9f\x8e\xb5"},
      {"a C1 control in UTF-8 (CSI)",
       "a\xc2\x9b"
       "2J",
       "a\\xC2\\x9B2J"},
      {"a lone CSI byte",
       "a\x9b"
       "2J",
       "a\\x9B2J"},
      {"right-to-left override",
       "txt.\xe2\x80\xae"
       "exe",
       "txt.\\xE2\\x80\\xAEexe"},
      {"zero-width space",
       "a\xe2\x80\x8b"
       "b",
       "a\\xE2\\x80\\x8Bb"},
      {"an overlong slash",
       "a\xc0\xaf"
       "b",
       "a\\xC0\\xAFb"},
      {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"a sequence cut at the end", "ab\xe6\x97", "ab\\xE6\\x97"},
      {"Latin-1 bytes", "caf\xe9", "caf\\xE9"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(printableName(row.name), row.shown);
  }
}

} // namespace
