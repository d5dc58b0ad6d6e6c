// SPDX-License-Identifier: GPL-2.0-or-later
// The cleanups an interrupt runs: each once, in the order given, then the
// process ends by the signal itself; a signal the process ignored stays
// ignored; a full table says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/files/interrupt_cleanup.h"
#include "support/test_machine.h"

namespace {

// Where the child's cleanups write their marks (write(2) only, as a
// handler may).
int marks = -1;

template <char MARK> void mark() {
  const char c = MARK;
  if (write(marks, &c, 1) != 1)
    _exit(99);
}

struct Ending {
  int status = -1; // exit status, -1 when a signal ended it
  int signal = 0;
  std::string marks;
};

// Runs body in a child whose marks go to a file; returns how it ended.
template <typename Body> Ending inChild(Body body) {
  const TempFolder folder;
  const std::string file = folder.file("marks");
  const pid_t pid = fork();
  if (pid == 0) {
    marks = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (marks < 0)
      _exit(98);
    body();
    _exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  Ending ending;
  ending.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  ending.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  ending.marks = readFileText(file);
  return ending;
}

class InterruptCleanup : public testing::TestWithParam<int> {};

TEST_P(InterruptCleanup, RunsEveryCleanupOnceThenEndsByTheSignal) {
  const int signal = GetParam();
  const Ending ending = inChild([signal] {
    if (!addInterruptCleanup(mark<'a'>) || !addInterruptCleanup(mark<'b'>) ||
        !addInterruptCleanup(mark<'a'>)) // given twice, run once
      _exit(97);
    raise(signal);
    _exit(96); // not reached: the signal ends the process
  });
  EXPECT_EQ(ending.signal, signal) << "status " << ending.status;
  // Cleanups this test program added before the fork may run too; these
  // two run once each, in their order.
  EXPECT_EQ(ending.marks, "ab");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptCleanup, testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST(InterruptCleanupTable, ASignalTheProcessIgnoresStaysIgnored) {
  const Ending ending = inChild([] {
    std::signal(SIGHUP, SIG_IGN);
    if (!addInterruptCleanup(mark<'h'>))
      _exit(97);
    raise(SIGHUP);
    mark<'z'>(); // still running
    _exit(7);
  });
  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.status, 7);
  EXPECT_EQ(ending.marks, "z");
}

TEST(InterruptCleanupTable, AFullTableRefusesAndTheCleanupsItHoldsStillRun) {
  const Ending ending = inChild([] {
    void (*const all[])() = {mark<'0'>, mark<'1'>, mark<'2'>, mark<'3'>, mark<'4'>,
                             mark<'5'>, mark<'6'>, mark<'7'>, mark<'8'>};
    int added = 0;
    while (added < 9 && addInterruptCleanup(all[added]))
      ++added;
    if (added == 9)
      _exit(95); // never full
    const char count = static_cast<char>('0' + added);
    if (write(marks, &count, 1) != 1)
      _exit(99);
    raise(SIGTERM);
  });
  ASSERT_EQ(ending.signal, SIGTERM) << "status " << ending.status;
  ASSERT_FALSE(ending.marks.empty());
  const int added = ending.marks[0] - '0';
  EXPECT_GE(added, 1);
  std::string expected(1, ending.marks[0]);
  for (int i = 0; i < added; ++i)
    expected += static_cast<char>('0' + i);
  EXPECT_EQ(ending.marks, expected);
}

} // namespace
