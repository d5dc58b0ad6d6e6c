// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/check/part_times.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless/headless.h"
#include "platform/headless/virtual_time.h"
#include "platform/pc/pc.h"
#include "shell/program_entry.h"

namespace {

// Takes no pictures: only the parts' beginnings, by scanout frame, each a
// line "FRAME NAME" on the pipe.
class PartSink : public VideoSink {
public:
  explicit PartSink(int fd) : fd_(fd) {}
  int textCellWidth() const override { return TEXT_CELL_WIDE; }
  bool videoFrame(const ScreenPicture&, bool, std::string&) override { return true; }
  bool videoSound(int, int, uint64_t, const int16_t*, size_t, std::string&) override {
    return true;
  }
  void videoChapter(uint64_t frame, const std::string& name) override {
    say(std::to_string(frame) + " " + name + "\n");
  }
  bool videoFinish(uint64_t, std::string&) override { return true; }
  // write() may take only part of the line, so the rest is sent in further rounds. An interrupting
  // signal leads to another try; other errors drop the rest of the line without a word.
  void say(const std::string& line) const {
    size_t done = 0;
    while (done < line.size()) {
      const ssize_t wrote = write(fd_, line.data() + done, line.size() - done);
      if (wrote < 0 && errno == EINTR)
        continue;
      if (wrote <= 0)
        return;
      done += static_cast<size_t>(wrote);
    }
  }

private:
  int fd_;
};

[[noreturn]] void playInChild(const std::string& folder, double limitSeconds, int fd) {
  // What the show prints would mix with the check's own report, so both streams go nowhere. The
  // pipe has its own descriptor and is not touched.
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) {
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
  }
  // Leaving by _exit() keeps buffers and exit handlers inherited from the parent from running a
  // second time; the parent then sees status 127 and no parts.
  if (chdir(folder.c_str()) != 0)
    _exit(127);
  PartSink sink(fd);
  HeadlessOptions options;
  options.pace = Pace::Period;
  options.keys = {{SCAN_PAGE_DOWN, 0, 200000, 100000}, {SCAN_ENTER, 0x0D, 400000, 100000}};
  options.untilSeconds = limitSeconds;
  options.video = &sink;
  options.audioOutput = false;
  startHeadlessHost(options);
  const int status = runProgram();
  sink.say("end " + std::to_string(status) + "\n");
  processExit(status & 0xFF);
}

} // namespace

bool playForPartTimes(const std::string& folder, double limitSeconds, PartTimes& times,
                      std::string& error) {
  times = {};
  int link[2];
  if (pipe(link) != 0) {
    error = std::string("cannot play the show: ") + std::strerror(errno);
    return false;
  }
  // Text still in the buffers would be copied by fork() and could come out twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    error = std::string("cannot play the show: ") + std::strerror(errno);
    close(link[0]);
    close(link[1]);
    return false;
  }
  if (child == 0) {
    close(link[0]);
    playInChild(folder, limitSeconds, link[1]);
  }
  // The parent has to close its own writing end, or read() would not report the end of the pipe
  // once the child is gone.
  close(link[1]);
  std::string said;
  char piece[4096];
  for (;;) {
    const ssize_t got = read(link[0], piece, sizeof piece);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    said.append(piece, static_cast<size_t>(got));
  }
  close(link[0]);
  int status = 0;
  // Waiting comes after reading to the end: the other way round, a child blocked on a full pipe
  // and its parent would wait for each other.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  size_t at = 0;
  while (at < said.size()) {
    const size_t end = said.find('\n', at);
    // A last line without its newline was cut off while being written and is not used.
    if (end == std::string::npos)
      break;
    const std::string line = said.substr(at, end - at);
    at = end + 1;
    const size_t space = line.find(' ');
    if (space == std::string::npos)
      continue;
    // Part lines start with a frame number, so even a part called "end" cannot be taken for this
    // line.
    if (line.compare(0, space, "end") == 0) {
      times.ended = true;
      continue;
    }
    const double frame = std::strtod(line.c_str(), nullptr);
    times.parts.push_back({line.substr(space + 1), frame / SCANOUT_RATE});
  }
  // No parts counts as a failure whatever the exit status; -1 is given for a child that did not
  // exit normally, such as one ended by a signal.
  if (times.parts.empty()) {
    error = "the show did not start (it ended with status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    return false;
  }
  return true;
}

bool partTimesMade() {
  return true;
}
