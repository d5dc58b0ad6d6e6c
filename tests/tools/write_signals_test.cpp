// SPDX-License-Identifier: GPL-2.0-or-later
// A reader that goes away while a program writes to it: with SIGPIPE at its
// default, as a shell leaves it, the program once died of it (status 141)
// without a word. Each program ignores it and reports the failed write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/png_files.h"
#include "support/test_machine.h"

namespace {

struct Ending {
  int status = -1; // exit status, or -1 when a signal ended it
  int signal = 0;
  std::string err;
};

// Runs the program with its output `into` (standard output for "-") and
// SIGPIPE at its default; the reader takes the first bytes that come, then
// goes.
Ending runWhileTheReaderLeaves(const std::string& program, const std::vector<std::string>& args,
                               const std::string& into) {
  int errPipe[2], outPipe[2];
  if (pipe(errPipe) != 0 || pipe(outPipe) != 0)
    return {};
  // A FIFO's reader is there before the program opens it.
  const int fifo = into == "-" ? -1 : open(into.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A pipe that holds little, so that the writer is still writing when the
  // reader goes.
  fcntl(into == "-" ? outPipe[1] : fifo, F_SETPIPE_SZ, 4096);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (const int fd : {errPipe[0], errPipe[1], outPipe[0], outPipe[1]})
      close(fd);
    execProgram(std::string(ZEBRANIUM_BIN_DIR) + "/" + program, args);
  }
  close(errPipe[1]);
  close(outPipe[1]);
  const int reader = into == "-" ? outPipe[0] : fifo;
  pollfd first{reader, POLLIN, 0};
  poll(&first, 1, 60000);
  char piece[16];
  if (read(reader, piece, sizeof piece) < 0)
    piece[0] = 0;
  close(outPipe[0]);
  if (fifo >= 0)
    close(fifo);
  Ending ending;
  char buffer[4096];
  for (ssize_t got; (got = read(errPipe[0], buffer, sizeof buffer)) > 0;)
    ending.err.append(buffer, static_cast<size_t>(got));
  close(errPipe[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ending.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  ending.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  return ending;
}

TEST(WriteSignals, AReaderGoneEarlyFailsTheWriteWithItsReason) {
  TempFolder folder;
  // A picture of many colours, whose title file is bigger than the pipe.
  std::vector<uint8_t> rgb(320 * 200 * 3);
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = static_cast<uint8_t>(i * 7 + i / 960);
  std::string error;
  ASSERT_TRUE(writePng(folder.file("in.png"), 320, 200, rgb.data(), error)) << error;
  ASSERT_EQ(mkfifo(folder.file("sound.wav").c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::string into;
    int status;
  } table[] = {
      {"a tool to standard output", "zebranium-picture", {folder.file("in.png"), "-"}, "-", 1},
      {"the runner's sound into a FIFO",
       "zebranium-render",
       {"--data", ZEBRANIUM_DATA_DIR, "--keys", "pgdn@0.2,enter@0.4,esc@4:2", "--wav",
        folder.file("sound.wav")},
       folder.file("sound.wav"),
       2},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    const Ending ending = runWhileTheReaderLeaves(row.program, row.args, row.into);
    EXPECT_EQ(ending.signal, 0) << ending.err;
    EXPECT_EQ(ending.status, row.status) << ending.err;
    EXPECT_NE(ending.err.find(row.into + ": Broken pipe"), std::string::npos) << ending.err;
  }
}

} // namespace
