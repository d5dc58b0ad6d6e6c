// SPDX-License-Identifier: GPL-2.0-or-later
// The window on a real X server (a private Xvfb) destroyed by another
// client: the program ends as after a close of the window, status 0, with no
// X error.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A top-level window whose name starts with prefix, mapped; 0 when none.
Window findWindow(Display* display, const char* prefix) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  // XQueryTree lists only direct children of the root. The private server runs no window manager
  // to reparent windows, so the program's top-level window is among them.
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    // The order matters: name is checked for null before strncmp, and attributes is read only
    // after XGetWindowAttributes has filled it. IsViewable leaves out a window that is created but
    // not yet mapped.
    if (XFetchName(display, children[i], &name) && name &&
        std::strncmp(name, prefix, std::strlen(prefix)) == 0 &&
        XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable)
      found = children[i];
    // Xlib allocates each name, so it is freed on every pass, match or not.
    if (name)
      XFree(name);
  }
  if (children)
    XFree(children);
  return found;
}

// Waits for the child to end, at most timeout; -1 when it did not.
int waitFor(pid_t child, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  int status = 0;
  // With a timeout of 0 the loop body is not entered, and the child is killed at once.
  while (Clock::now() < end) {
    if (waitpid(child, &status, WNOHANG) == child)
      return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // SIGKILL cannot be caught, so the blocking waitpid after it returns and leaves no zombie.
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

TEST(LiveX11, AWindowDestroyedByAnotherClientEndsAsAClose) {
  if (access("/usr/bin/Xvfb", X_OK) != 0)
    GTEST_SKIP() << "Xvfb is not installed";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    close(ready[0]);
    // The write end stays open across execl, and Xvfb writes its chosen display number to it.
    const std::string fd = std::to_string(ready[1]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
          "1024x768x24", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop would never see end of file if Xvfb
  // died without writing.
  close(ready[1]);
  std::string number;
  char c = 0;
  // A server that writes "99" and a line break gives the display ":99"; end of file first leaves
  // number empty.
  while (read(ready[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(ready[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number;

  const std::string errors = testing::TempDir() + "livecheck-x11-" + std::to_string(getpid());
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // An inherited video driver setting could keep the program off the X server.
    unsetenv("SDL_VIDEODRIVER");
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    const std::string path = std::string(ZEBRANIUM_BIN_DIR) + "/zebranium-livecheck";
    execl(path.c_str(), path.c_str(), "sleep", static_cast<char*>(nullptr));
    _exit(127);
  }

  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(x, nullptr);
  Window window = 0;
  // 1500 tries with 10 ms between them give the window at least 15 s to show.
  for (int i = 0; i < 1500 && !window; ++i) {
    window = findWindow(x, "ZeBRaNiUM");
    if (!window)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(window, 0u) << "the window never showed";
  if (window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // presenting by now
    XDestroyWindow(x, window);
    // XDestroyWindow only queues the request; XSync sends it and waits until the server has
    // handled it.
    XSync(x, False);
  }
  // Without a window there is nothing to wait for, so the program is killed at once.
  const int status = waitFor(program, std::chrono::milliseconds(window ? 15000 : 0));
  XCloseDisplay(x);
  kill(server, SIGTERM);
  waitFor(server, std::chrono::milliseconds(5000));

  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(errors.c_str());
  // These checks come after both processes are ended and the file is removed, so a failure here
  // leaves nothing behind.
  ASSERT_NE(status, -1) << "the program went on without its window";
  ASSERT_TRUE(WIFEXITED(status)) << text.str();
  EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
  EXPECT_EQ(text.str().find("X Error"), std::string::npos) << text.str();
}

} // namespace
