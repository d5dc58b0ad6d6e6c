// SPDX-License-Identifier: GPL-2.0-or-later
// Loading modules: what is refused, what is kept, and that nothing a file
// holds can crash the loader.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_run.h"
#include "music/s3m_fixture.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

// Feeds the module loader absent, foreign, cut, damaged and oversized files and checks that its
// return value, the error word and the message agree. Files are written to a temporary folder and
// loaded by path, and those that load are freed again, in the damage test after a short spell of
// playing. musicError and musicErrorMessage are globals that outlive a call, so the tests either
// reset them first or rely on the next load to do so. The memory test loads in a child process,
// because an address-space limit would otherwise hamper the tests that follow.
const char* const PACHI_MODULE = "/usr/share/pachi/music/stage1.s3m";

// A ProTracker module: 31 empty samples, one empty pattern, "M.K.".
std::vector<uint8_t> makeProTrackerModule() {
  // The header is 1084 bytes long: the four-byte tag at 1080 is its last field.
  std::vector<uint8_t> b(1084, 0);
  std::memcpy(b.data(), "not an s3m", 10);
  b[950] = 1; // song length
  b[951] = 127;
  std::memcpy(b.data() + 1080, "M.K.", 4);
  // One pattern is 64 rows of 4 channels with 4 bytes each, 1024 bytes, all zero for no notes.
  b.resize(1084 + 1024, 0);
  return b;
}

// The loader's result agrees with the error word, and a module is freed.
void expectConsistent(MusicModule* module) {
  // Takes over the module: the caller must not use the pointer afterwards. The word is checked
  // before musicFree runs, so it still reflects what the caller did.
  if (module) {
    EXPECT_EQ(musicError, MUSIC_OK);
    musicFree(module);
  } else {
    EXPECT_NE(musicError, MUSIC_OK);
  }
}

} // namespace

TEST(ModuleLoad, RefusedFilesLeaveTheErrorWordSet) {
  startTestMachine();
  TempFolder folder;
  std::vector<uint8_t> s3m = makeSteadyToneS3m();
  // 0x30 bytes reach just past the tag at 0x2C, so the tag is intact but the rest of the header is
  // gone. A loader that looked at the tag alone would let this through.
  std::vector<uint8_t> headerOnly(s3m.begin(), s3m.begin() + 0x30);
  std::vector<uint8_t> renamedTag = s3m;
  std::memcpy(renamedTag.data() + 0x2C, "SCRX", 4);
  folder.write("empty.s3m", std::vector<uint8_t>{});
  folder.write("text.s3m", std::string("This is not a module at all.\n"));
  folder.write("protracker.s3m", makeProTrackerModule());
  folder.write("header-only.s3m", headerOnly);
  folder.write("renamed-tag.s3m", renamedTag);
  std::filesystem::create_directory(folder.file("directory.s3m"));
  const std::string notS3m = ": not a Scream Tracker 3 module";
  const struct {
    std::string file;
    int32_t error;
    std::string message; // after the file name
  } table[] = {
      {folder.file("absent.s3m"), MUSIC_ERROR_FILE_MISSING, ": No such file or directory"},
      {folder.file("directory.s3m"), MUSIC_ERROR_FILE_UNREADABLE, ": not a regular file"},
      {folder.file("empty.s3m"), MUSIC_ERROR_NOT_S3M, notS3m},
      {folder.file("text.s3m"), MUSIC_ERROR_NOT_S3M, notS3m},
      // libopenmpt plays it, but it is a ProTracker module.
      {folder.file("protracker.s3m"), MUSIC_ERROR_NOT_S3M, notS3m},
      {folder.file("header-only.s3m"), MUSIC_ERROR_NOT_S3M, notS3m},
      {folder.file("renamed-tag.s3m"), MUSIC_ERROR_NOT_S3M, notS3m},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.file);
    // Several rows in a row expect the same error, so without the reset a load that set nothing
    // would pass on what the row before left behind.
    musicError = MUSIC_OK;
    musicErrorMessage[0] = '\0';
    EXPECT_EQ(musicLoad(row.file.c_str()), nullptr);
    EXPECT_EQ(musicError, row.error);
    EXPECT_EQ(std::string(musicErrorMessage), row.file + row.message);
  }
  musicError = MUSIC_OK;
  // The message is not cleared here, but the last row's text differs from the one expected, so a
  // stale message fails as well.
  EXPECT_EQ(musicLoad(nullptr), nullptr);
  EXPECT_EQ(musicError, MUSIC_ERROR_FILE_MISSING);
  EXPECT_STREQ(musicErrorMessage, "no module file named");
}

TEST(ModuleLoad, AnS3mModuleLoadsAndAFailureBeforeItDoesNotStick) {
  startTestMachine();
  TempFolder folder;
  folder.write("tone.s3m", makeSteadyToneS3m());
  musicLoad(folder.file("absent.s3m").c_str());
  // Without an error standing at this point, the MUSIC_OK after the next load would prove nothing.
  ASSERT_NE(musicError, MUSIC_OK);
  MusicModule* module = musicLoad(folder.file("tone.s3m").c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(musicError, MUSIC_OK);
  musicFree(module);
  EXPECT_EQ(musicError, MUSIC_OK);
  musicFree(nullptr);
  EXPECT_EQ(musicError, MUSIC_OK);
}

TEST(ModuleLoad, AModuleMadeWithScreamTracker) {
  if (!std::filesystem::exists(PACHI_MODULE))
    GTEST_SKIP() << PACHI_MODULE << " is absent: install the Debian package pachi-data";
  startTestMachine();
  MusicModule* module = musicLoad(PACHI_MODULE);
  // A null module does not end the test here, since musicFree accepts null.
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(musicError, MUSIC_OK);
  musicFree(module);
}

TEST(ModuleLoad, NoCutOrDamagedFileCrashesTheLoaderOrThePlayer) {
  MusicMachine machine;
  // The keys choose a sound device. Without one musicPlay would set MUSIC_ERROR_NO_DEVICE and the
  // check after it would fail.
  machine.keys = {SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER};
  ASSERT_TRUE(startMusicMachine(machine));
  TempFolder folder;
  std::vector<uint8_t> source = makeSteadyToneS3m();
  if (std::filesystem::exists(PACHI_MODULE))
    source = readFileBytes(PACHI_MODULE);
  const std::string path = folder.file("damaged.s3m");
  // Every cut of the fixture's start, then cuts and random damage further on.
  std::vector<std::vector<uint8_t>> files;
  // Cuts run from the empty file up to 0x120 bytes, 289 files if the source is that long; the
  // second bound keeps the end iterator inside a shorter one.
  for (std::size_t n = 0; n <= 0x120 && n <= source.size(); ++n)
    files.emplace_back(source.begin(), source.begin() + static_cast<long>(n));
  // The fixed seed gives the same damage on each run with the same source, so a failure can be
  // repeated.
  std::mt19937 random(1995);
  for (int i = 0; i < 60; ++i) {
    std::vector<uint8_t> damaged = source;
    // Hits go from 1 to 16 and start over: i = 15 gives 16, i = 16 gives 1. Two hits may land on
    // the same byte, so this is an upper limit on the bytes changed.
    const int hits = 1 + i % 16;
    for (int h = 0; h < hits; ++h)
      damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    // Every third file is also shortened, to between 0 and size - 1 bytes. This comes after the
    // damage, so some hits may be cut away again.
    if (i % 3 == 0)
      damaged.resize(random() % damaged.size());
    files.push_back(damaged);
  }
  int loaded = 0;
  for (const std::vector<uint8_t>& bytes : files) {
    folder.write("damaged.s3m", bytes);
    MusicModule* module = musicLoad(path.c_str());
    loaded += module != nullptr;
    if (module) {
      musicPlay(module);
      EXPECT_EQ(musicError, MUSIC_OK);
      // The output pulls sound while the clock runs; stopping at once would hardly exercise the
      // player on the damaged data.
      clockDelayMs(150);
      musicStop();
    }
    // The word is not reset between files, so a module that loads after a refused one must have
    // cleared it.
    expectConsistent(module);
  }
  // The damage leaves some modules playable and rejects the worst.
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, static_cast<int>(files.size()));
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The feature test has its
// own nested #if because a compiler without __has_feature could not parse the call.
#define ZEBRANIUM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEBRANIUM_ASAN 1
#endif
#endif

#ifndef ZEBRANIUM_ASAN
namespace {

// Bytes of address space the process holds now.
rlim_t addressSpaceInUse() {
  // The first field of statm is the whole virtual size in pages, the same quantity RLIMIT_AS
  // limits.
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm) {
    if (std::fscanf(statm, "%lu", &pages) != 1)
      pages = 0;
    std::fclose(statm);
  }
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// In a child whose address space ends `headroom` bytes past what it holds:
// 0 loaded, 1 refused with the error word set, 2 inconsistent.
int loadWithHeadroom(const std::string& path, rlim_t headroom, int32_t& error,
                     std::string* message = nullptr) {
  // What the child writes to musicError and its message stays in the child's memory, so both come
  // back through a pipe.
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    // The limit counts everything already mapped, so the headroom is added to the current size: 64
    // KB on top of 100 MB in use ends the space at 100 MB and 64 KB.
    rlimit limit = {addressSpaceInUse() + headroom, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    MusicModule* module = musicLoad(path.c_str());
    const int32_t word = musicError;
    if (write(pipeFds[1], &word, sizeof word) != sizeof word ||
        write(pipeFds[1], musicErrorMessage, sizeof musicErrorMessage) !=
            static_cast<ssize_t>(sizeof musicErrorMessage))
      _exit(3);
    // _exit skips the exit handlers and the stdio buffers inherited from the test program, which
    // would otherwise run or print twice.
    _exit(module ? (word == MUSIC_OK ? 0 : 2) : (word != MUSIC_OK ? 1 : 2));
  }
  // With its own write end still open, the parent would wait forever in read if the child died
  // before writing.
  close(pipeFds[1]);
  error = -1;
  if (read(pipeFds[0], &error, sizeof error) != sizeof error)
    error = -1;
  char text[sizeof musicErrorMessage] = {};
  if (read(pipeFds[0], text, sizeof text) == static_cast<ssize_t>(sizeof text) && message)
    *message = std::string(text, strnlen(text, sizeof text));
  close(pipeFds[0]);
  int status = 0;
  // Waiting comes after the reads, so a child held up by a full pipe can still finish.
  waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, which the callers do not accept, so a crash shows up as a
  // failed test.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace
#endif

TEST(ModuleLoad, ExhaustedMemoryIsReportedNotCrashed) {
#ifdef ZEBRANIUM_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory cannot live under an address-space limit";
#else
  startTestMachine();
  TempFolder folder;
  // 4 MB of module: the loader's copy of the file cannot fit in a little headroom.
  std::vector<uint8_t> big = makeSteadyToneS3m();
  // The zeros follow a complete module, so the file grows to 4,194,304 bytes and still loads when
  // there is room.
  big.resize(4 << 20, 0);
  folder.write("big.s3m", big);
  int32_t error = 0;
  std::string message;
  EXPECT_EQ(loadWithHeadroom(folder.file("big.s3m"), 64 << 10, error, &message), 1);
  EXPECT_EQ(error, MUSIC_ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(message, folder.file("big.s3m") + ": not enough memory for the module");
  // Whatever the limit, a clean answer: loaded, or refused with the word set.
  for (rlim_t headroom : {rlim_t{256} << 10, rlim_t{4} << 20, rlim_t{5} << 20, rlim_t{6} << 20,
                          rlim_t{8} << 20, rlim_t{12} << 20, rlim_t{16} << 20, rlim_t{64} << 20}) {
    // The limits lie on both sides of the file's 4 MB, so memory can run out at different stages
    // of the load.
    const int outcome = loadWithHeadroom(folder.file("big.s3m"), headroom, error);
    EXPECT_TRUE(outcome == 0 || outcome == 1) << "headroom " << headroom << " gave " << outcome;
  }
  // With ample room the same file must load, which shows that the refusal at 64 KB came from the
  // limit and not from the file.
  EXPECT_EQ(loadWithHeadroom(folder.file("big.s3m"), rlim_t{512} << 20, error), 0);
#endif
}
