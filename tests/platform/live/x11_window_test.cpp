// SPDX-License-Identifier: GPL-2.0-or-later
// The window on a real X server (a private Xvfb, no window manager):
// destroyed by another client, the program ends as after a close of the
// window, status 0, with no X error; Alt+Enter covers the screen with the
// whole picture and comes back; the window carries the desktop entry's
// class and the program's icon.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/png_reader.h"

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

// A private X server without a window manager, and programs of the build
// on it.
class PrivateX {
public:
  ~PrivateX() { stop(); }

  // False when Xvfb is not there or did not start.
  bool start() {
    if (access("/usr/bin/Xvfb", X_OK) != 0)
      return false;
    int ready[2];
    if (pipe(ready) != 0)
      return false;
    server_ = fork();
    if (server_ < 0)
      return false;
    if (server_ == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 2);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
            "1024x768x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(ready[0]);
    if (number.empty())
      return false;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    return display_ != nullptr;
  }

  // Starts build/bin/program with args in folder, its standard error into
  // a file of the test's.
  void run(const std::string& program, const std::vector<std::string>& args,
           const std::string& folder = ".") {
    errors_ = testing::TempDir() + "live-x11-" + std::to_string(getpid());
    config_ = testing::TempDir() + "live-x11-config-" + std::to_string(getpid());
    program_ = fork();
    if (program_ != 0)
      return;
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_VIDEO_X11_WMCLASS");
    const int file = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    if (chdir(folder.c_str()) != 0)
      _exit(126);
    const std::string path = std::string(ZEBRANIUM_BIN_DIR) + "/" + program;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }

  // The program's window once it shows, or 0 after 15 s.
  Window window() {
    Window found = 0;
    for (int i = 0; i < 1500 && !found; ++i) {
      found = findWindow(display_, "ZeBRaNiUM");
      if (!found)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return found;
  }

  // Waits for the program to end, at most timeout; -1 when it did not.
  int wait(std::chrono::milliseconds timeout) {
    const int status = waitFor(program_, timeout);
    program_ = -1;
    return status;
  }

  std::string errors() const {
    std::ifstream in(errors_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Display* display() const { return display_; }
  const std::string& name() const { return name_; }

  void stop() {
    if (program_ > 0)
      waitFor(program_, std::chrono::milliseconds(0));
    program_ = -1;
    if (display_)
      XCloseDisplay(display_);
    display_ = nullptr;
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitFor(server_, std::chrono::milliseconds(5000));
    }
    server_ = -1;
    if (!errors_.empty())
      std::remove(errors_.c_str());
    std::error_code ec;
    if (!config_.empty())
      std::filesystem::remove_all(config_, ec);
  }

private:
  pid_t server_ = -1;
  pid_t program_ = -1;
  std::string name_;
  Display* display_ = nullptr;
  std::string errors_;
  std::string config_;
};

TEST(LiveX11, AWindowDestroyedByAnotherClientEndsAsAClose) {
  PrivateX x;
  if (!x.start())
    GTEST_SKIP() << "no private X server (Xvfb)";
  x.run("zebranium-livecheck", {"sleep"});
  const Window window = x.window();
  EXPECT_NE(window, 0u) << "the window never showed";
  if (window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // presenting by now
    XDestroyWindow(x.display(), window);
    XSync(x.display(), False);
  }
  const int status = x.wait(std::chrono::milliseconds(window ? 15000 : 0));
  const std::string text = x.errors();
  ASSERT_NE(status, -1) << "the program went on without its window";
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_EQ(WEXITSTATUS(status), 0) << text;
  EXPECT_EQ(text.find("X Error"), std::string::npos) << text;
}

// Where the window is on the screen and how large.
XWindowAttributes where(Display* display, Window window) {
  XWindowAttributes a{};
  XGetWindowAttributes(display, window, &a);
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &a.x, &a.y, &child);
  return a;
}

// Waits until the window has the size; false after 5 s.
bool becomes(Display* display, Window window, int width, int height) {
  for (int i = 0; i < 500; ++i) {
    const XWindowAttributes a = where(display, window);
    if (a.width == width && a.height == height)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Whether the window's bottom right corner shows the test picture's
// yellow edge: the picture drawn for the window as it is, all of it.
bool cornerShowsThePicture(Display* display, Window window) {
  const XWindowAttributes a = where(display, window);
  bool yellow = false;
  // The picture may still be on its way.
  for (int attempt = 0; attempt < 100 && !yellow; ++attempt) {
    XImage* image =
        XGetImage(display, window, a.width - 12, a.height - 12, 12, 12, AllPlanes, ZPixmap);
    if (!image)
      return false;
    for (int y = 0; y < 12 && !yellow; ++y) {
      for (int x = 0; x < 12 && !yellow; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        yellow = r > 100 && g > 100 && b < 60;
      }
    }
    XDestroyImage(image);
    if (!yellow)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return yellow;
}

void altEnter(const std::string& display, Window window) {
  const std::string command =
      "DISPLAY=" + display + " xdotool key --window " + std::to_string(window) + " alt+Return";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Without a window manager nothing makes a window fullscreen: the window
// itself covers the screen, and goes back where it was, each time with the
// whole picture drawn for its size.
TEST(LiveX11, AltEnterWithoutAWindowManagerCoversTheScreenAndComesBack) {
  if (std::system("command -v xdotool > /dev/null") != 0)
    GTEST_SKIP() << "xdotool is not installed";
  PrivateX x;
  if (!x.start())
    GTEST_SKIP() << "no private X server (Xvfb)";
  x.run("zebranium-livecheck", {"sleep"});
  const Window window = x.window();
  ASSERT_NE(window, 0u) << "the window never showed";
  const XWindowAttributes before = where(x.display(), window);
  EXPECT_EQ(before.width, 640);
  EXPECT_EQ(before.height, 480);
  EXPECT_TRUE(cornerShowsThePicture(x.display(), window));

  altEnter(x.name(), window);
  ASSERT_TRUE(becomes(x.display(), window, 1024, 768)) << "the window did not cover the screen";
  const XWindowAttributes full = where(x.display(), window);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_TRUE(cornerShowsThePicture(x.display(), window)) << "part of the picture is missing";

  altEnter(x.name(), window);
  ASSERT_TRUE(becomes(x.display(), window, 640, 480));
  const XWindowAttributes back = where(x.display(), window);
  EXPECT_EQ(back.x, before.x);
  EXPECT_EQ(back.y, before.y);
  EXPECT_TRUE(cornerShowsThePicture(x.display(), window));
  XDestroyWindow(x.display(), window);
  XSync(x.display(), False);
  EXPECT_NE(x.wait(std::chrono::milliseconds(15000)), -1);
}

// Docks match a window to its desktop entry by its class, and show the
// icon it carries.
TEST(LiveX11, TheWindowHasTheDesktopEntrysClassAndTheProgramsIcon) {
  PrivateX x;
  if (!x.start())
    GTEST_SKIP() << "no private X server (Xvfb)";
  x.run("zebranium", {}, ZEBRANIUM_DATA_DIR); // waits in its setup dialog
  const Window window = x.window();
  ASSERT_NE(window, 0u) << "the window never showed\n" << x.errors();

  std::ifstream entryFile(std::string(ZEBRANIUM_SOURCE_DIR) +
                          "/desktop/org.zebranium.Zebranium.desktop");
  std::string line;
  std::string wmClass;
  while (std::getline(entryFile, line))
    if (line.rfind("StartupWMClass=", 0) == 0)
      wmClass = line.substr(std::strlen("StartupWMClass="));
  EXPECT_EQ(wmClass, "org.zebranium.Zebranium");
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(x.display(), window, &hint));
  EXPECT_STREQ(hint.res_class, wmClass.c_str());
  EXPECT_STREQ(hint.res_name, wmClass.c_str());
  XFree(hint.res_name);
  XFree(hint.res_class);

  // _NET_WM_ICON: width, height, then ARGB pixels, as the 64-pixel icon the
  // build painted.
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(readPngRgba(std::string(ZEBRANIUM_BIN_DIR) + "/../icons/64x64/apps/zebranium.png",
                          width, height, rgba, error))
      << error;
  const Atom property = XInternAtom(x.display(), "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x.display(), window, property, 0, 1 << 20, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr) << "no icon";
  const auto* words = reinterpret_cast<const unsigned long*>(data);
  ASSERT_GE(count, 2u);
  EXPECT_EQ(words[0], 64u);
  EXPECT_EQ(words[1], 64u);
  ASSERT_EQ(count, 2u + 64 * 64);
  for (int i = 0; i < 64 * 64; ++i) {
    const uint8_t* p = rgba.data() + i * 4;
    using Word = unsigned long;
    const Word argb = (Word{p[3]} << 24) | (Word{p[0]} << 16) | (Word{p[1]} << 8) | p[2];
    ASSERT_EQ(words[2 + i] & 0xFFFFFFFFul, argb) << i;
  }
  XFree(data);
  XDestroyWindow(x.display(), window);
  XSync(x.display(), False);
  EXPECT_NE(x.wait(std::chrono::milliseconds(15000)), -1);
}

} // namespace
