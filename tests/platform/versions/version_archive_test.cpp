// SPDX-License-Identifier: GPL-2.0-or-later
// A version's zip read from its bytes: the show's files at its top or in one
// folder; every hostile zip refused with its reason before any file is used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/versions/version_archive.h"
#include "support/test_machine.h"
#include "support/zip_builder.h"

namespace {

// Zips are built in memory, handed to readVersionZip, and the files or the refusal that come back
// are compared with what the layout or the defect calls for. An accepted zip yields bare file
// names with their unpacked bytes, a refused one returns false with the reason in the error
// string. The later tests cover the size limit at its edge, the variant that takes a path, and the
// sentence stating the limits. NAMES is the list of permitted names that these calls share, and
// the refusal of an unknown name recites it in this order.
const std::vector<std::string> NAMES = {"title1.dat", "title3.dat", "level01.bi2", "keys.dat",
                                        "demo.s3m"};

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256 is
// (1792 + 1) mod 256 = 1. Data unpacked at an offset wrong by 256 therefore compares unequal,
// which a plain i * 7 would hide.
std::vector<uint8_t> counting(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

bool read(const std::vector<uint8_t>& zip, std::vector<VersionFile>& files, std::string& error) {
  return readVersionZip(zip.data(), zip.size(), NAMES, files, error);
}

// Four layouts of the same two files must give one identical result, so neither the compression
// nor the wrapping folder may show in what the reader returns.
TEST(VersionArchive, ReadsTheShowsFilesAtTheTopOrInOneFolder) {
  const std::vector<uint8_t> picture = counting(40000);
  const std::vector<uint8_t> flight = bytesOf("ssssaaqsssqdddq");
  const struct {
    const char* why;
    std::vector<ZipEntrySpec> entries;
  } table[] = {
      {"deflated, at the top", {zipEntry("title3.dat", picture), zipEntry("keys.dat", flight)}},
      {"stored, at the top",
       {zipEntry("title3.dat", picture, true), zipEntry("keys.dat", flight, true)}},
      {"a zip of a folder: its entry first, then its files",
       {zipEntry("mine/", {}), zipEntry("mine/title3.dat", picture),
        zipEntry("mine/keys.dat", flight)}},
      {"a folder's files without an entry of its own",
       {zipEntry("v2/title3.dat", picture), zipEntry("v2/keys.dat", flight)}},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    std::vector<VersionFile> files;
    std::string error;
    ASSERT_TRUE(read(buildZip(c.entries), files, error)) << error;
    // The third layout has three entries but still gives two files: the entry 'mine/' is accepted
    // and not listed.
    ASSERT_EQ(files.size(), 2u);
    // The folder part is gone: 'mine/title3.dat' comes back as 'title3.dat'. The order checked
    // here fits both the archive's entries and NAMES, so it does not tell which of the two the
    // reader follows.
    EXPECT_EQ(files[0].name, "title3.dat");
    EXPECT_EQ(files[0].bytes, picture);
    EXPECT_EQ(files[1].name, "keys.dat");
    EXPECT_EQ(files[1].bytes, flight);
  }
}

TEST(VersionArchive, FilesOfNoBytesAndOfManyPiecesAreRead) {
  // 3 MiB and 5 bytes, 3145733 in all, so the last piece is a short one whenever the data is
  // unpacked in round-sized blocks.
  const uint64_t pieces = (uint64_t{3} << 20) + 5;
  std::vector<VersionFile> files;
  std::string error;
  ASSERT_TRUE(
      read(buildZip({zipEntry("keys.dat", {}), zipZeros("demo.s3m", pieces)}), files, error))
      << error;
  ASSERT_EQ(files.size(), 2u);
  // An entry without bytes is still a file of the version and keeps its place in the list; it must
  // not be dropped as if it were absent.
  EXPECT_TRUE(files[0].bytes.empty());
  EXPECT_EQ(files[1].bytes, std::vector<uint8_t>(pieces, 0));
}

// Each hostile zip, made by hand, and the words its refusal must hold.
TEST(VersionArchive, EveryHostileZipIsRefusedWithItsReason) {
  const std::vector<uint8_t> flight = bytesOf("sq");
  // Takes the entry by value, lets the callback spoil one property and returns it, so a table row
  // can make its broken entry inside the buildZip call.
  auto with = [](ZipEntrySpec entry, auto change) {
    change(entry);
    return entry;
  };
  // One entry over the limit of 32. Names such as 'mine/0' are not in NAMES either, yet the row
  // expects the complaint about the count, so the count has to be checked before the names.
  std::vector<ZipEntrySpec> manyEntries;
  for (int i = 0; i < 33; ++i)
    manyEntries.push_back(zipEntry("mine/" + std::to_string(i), {}));
  // One flipped bit in the recorded checksum; the data itself is intact, so only comparing the CRC
  // after unpacking can reveal it.
  std::vector<uint8_t> lyingCrc =
      buildZip({with(zipEntry("keys.dat", flight), [](auto& e) { e.crc ^= 1; })});
  std::vector<uint8_t> damagedData =
      buildZip({with(zipEntry("title1.dat", counting(5000)), [](auto& e) {
        // XOR with a nonzero mask changes each byte it touches and leaves the length alone, so the
        // sizes give no hint of the damage.
        for (size_t i = 2; i < e.data.size(); i += 3)
          e.data[i] = static_cast<uint8_t>(e.data[i] ^ 0x5A);
      })});
  std::vector<uint8_t> cutShort = buildZip({zipEntry("keys.dat", counting(3000))});
  // A zip's directory and end record stand last, so cutting the tail takes away what a reader
  // looks for first. The zip must be longer than 200 bytes, or the unsigned subtraction would wrap
  // to a huge size.
  cutShort.resize(cutShort.size() - 200);
  // Rows about size sit just past one limit and inside the others: five files of 15 MiB make 75
  // MiB, over the 64 allowed together, though each is under 16. The two lying sizes go opposite
  // ways: 80 MiB of zeros declared as 1000 bytes, and 1000 bytes declared as 5000. In the rows for
  // a link and a FIFO the name is a permitted one, so only the file type in unixMode can refuse
  // them.
  const struct {
    const char* why;
    std::vector<uint8_t> zip;
    // A part of the message is enough: the 'KEYS.DAT' row stops before the list of names that the
    // 'notes.txt' row spells out.
    std::string said;
  } table[] = {
      {"no bytes at all", {}, "not a zip file (it is empty)"},
      {"a picture named .zip", bytesOf("\x89PNG\r\n\x1a\n and so on for a while ........."),
       "not a zip file"},
      {"text", bytesOf(std::string(300, 'z')), "not a zip file"},
      {"a zip cut short", cutShort, "not a zip file"},
      {"a path leaving its folder", buildZip({zipEntry("../keys.dat", flight)}),
       "entry '../keys.dat' leaves its folder"},
      {"a path leaving by a folder", buildZip({zipEntry("mine/../../keys.dat", flight)}),
       "entry 'mine/../../keys.dat' leaves its folder"},
      {"an absolute path", buildZip({zipEntry("/home/keys.dat", flight)}),
       "entry '/home/keys.dat' is an absolute path"},
      {"a drive letter", buildZip({zipEntry("C:/keys.dat", flight)}),
       "entry 'C:/keys.dat' is an absolute path"},
      {"backslashes", buildZip({zipEntry("mine\\keys.dat", flight)}),
       "entry 'mine\\keys.dat' is written with backslashes"},
      {"a symbolic link in a file's place",
       buildZip({with(zipEntry("keys.dat", bytesOf("/etc/passwd")),
                      [](auto& e) { e.unixMode = 0120777; })}),
       "entry 'keys.dat' is a symbolic link"},
      {"a FIFO in a file's place",
       buildZip({with(zipEntry("keys.dat", {}), [](auto& e) { e.unixMode = 010644; })}),
       "entry 'keys.dat' is no plain file"},
      {"a name that is none of the show's",
       buildZip({zipEntry("keys.dat", flight), zipEntry("notes.txt", flight)}),
       "entry 'notes.txt' is none of the show's files (title1.dat, title3.dat, level01.bi2, "
       "keys.dat, demo.s3m)"},
      // Said with its escape sequence made harmless, not sent to the terminal.
      {"a name carrying a terminal escape sequence",
       buildZip({zipEntry("\x1b]0;owned\x07keys.dat", flight)}),
       "entry '\\x1B]0;owned\\x07keys.dat' is none of the show's files"},
      {"a name in other letters", buildZip({zipEntry("KEYS.DAT", flight)}),
       "entry 'KEYS.DAT' is none of the show's files"},
      {"two folders deep", buildZip({zipEntry("a/b/keys.dat", flight)}),
       "entry 'a/b/keys.dat' lies more than one folder deep"},
      {"an empty part", buildZip({zipEntry("a//keys.dat", flight)}),
       "entry 'a//keys.dat' is not a plain path"},
      {"a file at the top beside a folder's",
       buildZip({zipEntry("keys.dat", flight), zipEntry("mine/title1.dat", flight)}),
       "entries 'keys.dat' and 'mine/title1.dat' lie in different folders"},
      {"two folders", buildZip({zipEntry("a/", {}), zipEntry("b/keys.dat", flight)}),
       "entries 'a/' and 'b/keys.dat' lie in different folders"},
      {"the same file twice",
       buildZip({zipEntry("mine/keys.dat", flight), zipEntry("mine/keys.dat", flight)}),
       "two entries have the same name"},
      {"too many entries", buildZip(manyEntries),
       "too many entries (33); a version zip holds at most 32"},
      {"only a folder", buildZip({zipEntry("mine/", {})}), "holds none of the show's files"},
      {"a file declaring more than one file may hold",
       buildZip({zipZeros("keys.dat", (size_t{16} << 20) + 1)}),
       "entry 'keys.dat' expands to 16777217 bytes; a file of a version may be at most 16 MiB"},
      {"files together past the expanded limit",
       buildZip({zipZeros("title1.dat", size_t{15} << 20), zipZeros("title3.dat", size_t{15} << 20),
                 zipZeros("level01.bi2", size_t{15} << 20), zipZeros("keys.dat", size_t{15} << 20),
                 zipZeros("demo.s3m", size_t{15} << 20)}),
       "its files expand to more than 64 MiB, the most a version zip may hold"},
      {"a bomb that declares little and expands past it",
       buildZip({zipZeros("level01.bi2", size_t{80} << 20, 1000)}),
       "entry 'level01.bi2' expands past the 1000 bytes it declares; refused as a zip bomb"},
      {"a file that declares more than it holds", buildZip({zipZeros("level01.bi2", 1000, 5000)}),
       "entry 'level01.bi2' holds fewer bytes than it declares"},
      {"a wrong CRC", lyingCrc, "entry 'keys.dat' is damaged"},
      {"damaged deflate data", damagedData, "entry 'title1.dat' is damaged"},
      {"a local header that disagrees with the directory",
       buildZip({with(zipEntry("keys.dat", flight), [](auto& e) { e.localSizeDiffers = true; })}),
       "a damaged zip file"},
      {"an encrypted entry",
       buildZip({with(zipEntry("keys.dat", flight), [](auto& e) { e.flags = 1; })}),
       "entry 'keys.dat' is encrypted"},
      {"another compression method",
       buildZip({with(zipEntry("keys.dat", flight), [](auto& e) { e.method = 12; })}),
       "entry 'keys.dat' is compressed otherwise than by deflate"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    // Starts with a leftover entry, so the check for an empty list below proves that a refusal
    // clears what the caller passed in.
    std::vector<VersionFile> files = {{"stale", {1}}};
    std::string error;
    EXPECT_FALSE(read(c.zip, files, error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    // Holds even when a good entry came first, as keys.dat does before notes.txt: a caller never
    // gets part of a refused zip.
    EXPECT_TRUE(files.empty());
  }
}

TEST(VersionArchive, AZipPastItsLimitIsRefusedBeforeItIsRead) {
  // Not even a zip: the size alone refuses it.
  const std::vector<uint8_t> big(VERSION_ZIP_LIMIT + 1, 'z');
  std::vector<VersionFile> files;
  std::string error;
  EXPECT_FALSE(read(big, files, error));
  // The limit is 16 * 1048576 = 16777216 bytes, and one more is refused with the actual size in
  // the message.
  EXPECT_EQ(error, "too big (16777217 bytes); a version zip may be at most 16 MiB");
  // At the limit it is read, and found no zip.
  EXPECT_FALSE(readVersionZip(big.data(), VERSION_ZIP_LIMIT, NAMES, files, error));
  // The limit itself is allowed, so here the bytes are looked at. The same error string is used
  // again, and the exact comparison shows that the earlier reason was replaced, not added to.
  EXPECT_EQ(error, "not a zip file");
}

TEST(VersionArchive, TheFileIsReadAsTheShowReadsItsFiles) {
  TempFolder folder;
  folder.write("v.zip", buildZip({zipEntry("keys.dat", bytesOf("sssq"))}));
  std::vector<VersionFile> files;
  std::string error;
  ASSERT_TRUE(readVersionZipFile(folder.file("v.zip"), NAMES, files, error)) << error;
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].bytes, bytesOf("sssq"));

  // The size alone matters, so the zero bytes need not form a zip; the reason equals the one for
  // bytes in memory, with the path put before it.
  folder.write("big.zip", std::vector<uint8_t>(VERSION_ZIP_LIMIT + 1));
  // Each refusal begins with the path as it was given. /dev/zero never ends, so its kind has to be
  // checked before reading: a reader that waited for the end of the file would not return.
  const struct {
    std::string path;
    std::string said;
  } table[] = {
      {folder.file("none.zip"), folder.file("none.zip") + ": No such file or directory"},
      {folder.path(), folder.path() + ": not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
      {folder.file("big.zip"),
       folder.file("big.zip") + ": too big (16777217 bytes); a version zip may be at most 16 MiB"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(readVersionZipFile(c.path, NAMES, files, error));
    EXPECT_EQ(error, c.said);
  }
}

TEST(VersionArchive, TheLimitsAreSaidInWords) {
  // The figures are written out, so a changed limit has to be changed here and in the refusals
  // expected above.
  EXPECT_EQ(versionLimitsText(),
            "a version zip may be at most 16 MiB and hold at most 32 entries, each file at most "
            "16 MiB and all together at most 64 MiB expanded");
}

} // namespace
