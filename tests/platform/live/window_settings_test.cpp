// SPDX-License-Identifier: GPL-2.0-or-later
// The show's window keeps its settings: read at the start (a damaged line
// named and passed over), the viewer's changes written back a moment later
// with everything else in the file as it was, kept across runs; the start
// options go over them, --no-settings leaves the file alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/live/window_host.h"
#include "platform/live/window_host_probe.h"
#include "platform/live/window_test_fixture.h"
#include "platform/pc/pc.h"
#include "platform/viewer/viewer_settings.h"

namespace {

// Runs the window host as the show's window against a settings file in a config folder of the
// test's own. The fixture has already opened a window, with no file there, when a test's body
// begins, so a test that needs a file writes it and then restarts. Keys go in through SDL's event
// queue; results are read back from the window's title, the captured picture's size, standard
// error and the file. A change reaches the file after a short delay or when the window ends, and
// the tests use both ways.
class LiveSettingsTest : public LiveHostTest {
protected:
  // The base's start() opens the show's window only when this pointer is set, so it has to be set
  // before the first start.
  void beforeStart() override { options_ = &options; }

  std::string path() const { return (config() / "zebranium" / "settings").string(); }

  // The window already open does not take this text; it counts from the next restart. The folder
  // is made first because an output stream creates no directories.
  void writeSettings(const std::string& text) const {
    std::filesystem::create_directories(config() / "zebranium");
    std::ofstream(path(), std::ios::binary) << text;
  }

  // A file that does not exist reads as empty text.
  std::string settings() const {
    std::ifstream in(path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Opens the window again, with what it says on standard error.
  std::string restartTelling() {
    // The capture spans the old window's end as well as the new one's start.
    testing::internal::CaptureStderr();
    restart();
    return testing::internal::GetCapturedStderr();
  }

  static void tapKey(SDL_Scancode key) {
    push(SDL_KEYDOWN, key);
    push(SDL_KEYUP, key);
    pump();
  }

  // The viewer's status as the title shows it after a key.
  static std::string after(SDL_Scancode key) {
    tapKey(key);
    const std::string title = windowHostTitle();
    // Cuts at the first " - ", spaces included, so the minus in "volume -6 dB" is no cut. A title
    // without one comes back whole and shows up in the failed comparison.
    const size_t dash = title.find(" - ");
    return dash == std::string::npos ? title : title.substr(dash + 3);
  }

  // Long enough for a change to be written.
  static void letItBeWritten() { clockDelayMs(700); }

  // start() copies these through the pointer, so a change made here takes effect at the next
  // restart.
  WindowOptions options;
};

TEST_F(LiveSettingsTest, AreReadAtTheStartAndTheViewersChangesWrittenBackInTheirLines) {
  const std::string file = "# my own notes\n"
                           "volume = -9 dB\n"
                           "\n"
                           "look = crt\n"
                           "window = 800x600\n"
                           "colour = green\n";
  writeSettings(file);
  const std::string told = restartTelling();
  // The sixth line, with the note and the blank line counted.
  const std::string unknown = path() + ":6: no setting is called \"colour\"; it is kept as it is";
  EXPECT_NE(told.find(unknown), std::string::npos) << told;
  EXPECT_EQ(told.find(unknown), told.rfind(unknown)) << "told once: " << told;
  EXPECT_TRUE(pictureSized(800, 600));
  // One step of 3 dB up from the file's -9.
  EXPECT_EQ(after(SDL_SCANCODE_F8), "volume -6 dB");
  EXPECT_EQ(after(SDL_SCANCODE_F11), "look: sharp");
  EXPECT_EQ(settings(), file) << "written at once";
  letItBeWritten();
  EXPECT_EQ(settings(), "# my own notes\n"
                        "volume = -6 dB\n"
                        "\n"
                        "look = sharp\n"
                        "window = 800x600\n"
                        "colour = green\n");
}

TEST_F(LiveSettingsTest, ADamagedLineIsNamedAndPassedOverAndTheRestTaken) {
  writeSettings("volume = loud\n"
                "this line is no setting\n"
                "look = sharp\n"
                "= 5\n"
                "mute = perhaps\n");
  const std::string told = restartTelling();
  // Named in the file's order, whatever found them.
  size_t from = 0;
  // Each search begins behind the message found before it, so a message out of order counts as
  // missing. After a miss the place stays, and the later lines are still checked.
  for (const std::string& line :
       {path() + ":1: volume is \"loud\"; it can be 0 dB down to -45 dB in steps of 3, or off",
        path() + ":2: no \"=\" in \"this line is no setting\"",
        path() + ":4: \"\" is no name of a setting",
        path() + ":5: mute is \"perhaps\"; it can be yes or no"}) {
    const size_t at = told.find(line, from);
    EXPECT_NE(at, std::string::npos) << line << "\n" << told;
    from = at == std::string::npos ? from : at + line.size();
  }
  EXPECT_EQ(after(SDL_SCANCODE_F11), "look: smooth") << "the good line was taken";
  EXPECT_EQ(after(SDL_SCANCODE_F7), "volume -3 dB") << "a damaged volume leaves it full";
  letItBeWritten();
  // The volume's new value replaces its damaged line in place; the damaged mute line stays because
  // mute was not changed.
  EXPECT_EQ(settings(), "volume = -3 dB\n"
                        "this line is no setting\n"
                        "look = smooth\n"
                        "= 5\n"
                        "mute = perhaps\n");
}

TEST_F(LiveSettingsTest, AreKeptAcrossARun) {
  EXPECT_FALSE(std::filesystem::exists(path())) << "nothing written without a change";
  // Two steps down from full volume, 0 to -3 to -6 dB; F11 then takes the look from smooth to crt.
  tapKey(SDL_SCANCODE_F7);
  tapKey(SDL_SCANCODE_F7);
  tapKey(SDL_SCANCODE_M);
  tapKey(SDL_SCANCODE_F11);
  // Sized before going fullscreen, so that 900x700 is the size to be kept and returned to.
  windowHostResizeWindow(900, 700);
  push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  push(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
  pump();
  ASSERT_TRUE(windowHostFullscreen());
  restart(); // at once: the window's end writes what waits
  const std::string kept = settings();
  // Finding the text at position 0 means that the file begins with it.
  EXPECT_EQ(kept.rfind(newSettingsText(), 0), 0u) << "a new file says what it is\n" << kept;
  for (const char* line : {"volume = -6 dB\n", "mute = yes\n", "look = crt\n", "window = 900x700\n",
                           "fullscreen = yes\n"})
    EXPECT_NE(kept.find(line), std::string::npos) << line << kept;
  EXPECT_TRUE(windowHostFullscreen());
  EXPECT_EQ(after(SDL_SCANCODE_F8), "volume -3 dB");
  EXPECT_EQ(after(SDL_SCANCODE_F11), "look: sharp");
  push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  push(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
  pump();
  EXPECT_TRUE(pictureSized(900, 700)) << "out of fullscreen the window is as large as it was";
}

TEST_F(LiveSettingsTest, TheStartOptionsGoOverThemAndAreNotWritten) {
  const std::string file = "look = crt\nfullscreen = yes\nwindow = 800x600\n";
  writeSettings(file);
  options.hasWindow = true;
  options.width = 700;
  options.height = 500;
  options.hasLook = true;
  options.look = PictureLook::Sharp;
  restart();
  EXPECT_FALSE(windowHostFullscreen()) << "--window asks for a window";
  EXPECT_TRUE(pictureSized(700, 500));
  EXPECT_EQ(after(SDL_SCANCODE_F7), "volume -3 dB");
  letItBeWritten();
  // The file had no volume line, so one is added at the end; its look, window and fullscreen lines
  // keep their values in spite of the options.
  EXPECT_EQ(settings(), file + "volume = -3 dB\n") << "only what the viewer changed";
  // Clears the window size and the look, so the file's own look counts again: from crt F11 goes to
  // sharp, while from the option's sharp it would go to smooth.
  options = WindowOptions{};
  options.fullscreen = true;
  restart();
  EXPECT_TRUE(windowHostFullscreen());
  EXPECT_EQ(after(SDL_SCANCODE_F11), "look: sharp") << "the look remembered, crt";
}

TEST_F(LiveSettingsTest, NoSettingsNeitherReadsNorWritesThem) {
  const std::string file = "volume = -30 dB\nlook = crt\n";
  writeSettings(file);
  options.noSettings = true;
  restart();
  // Already at full volume, F8 stays at 0 dB; from the file's -30 it would show -27.
  EXPECT_EQ(after(SDL_SCANCODE_F8), "volume 0 dB");
  EXPECT_EQ(after(SDL_SCANCODE_F11), "look: crt") << "from smooth, not from the file's crt";
  letItBeWritten();
  // Ending the window is the other moment at which a waiting change would be written.
  restart();
  EXPECT_EQ(settings(), file);
}

TEST_F(LiveSettingsTest, AFileThatCannotBeReadIsToldAndLeftAsItIs) {
  // Makes a directory at the settings file's own path, so there is something there that is no
  // regular file.
  std::filesystem::create_directories(path());
  const std::string told = restartTelling();
  EXPECT_NE(told.find(path() + ": not a regular file; the settings are not read, nor written over"),
            std::string::npos)
      << told;
  EXPECT_EQ(after(SDL_SCANCODE_F7), "volume -3 dB");
  letItBeWritten();
  restart();
  EXPECT_TRUE(std::filesystem::is_directory(path()));
}

} // namespace
