// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's controls are one state machine behind both hosts: the same
// key sequence, typed in the window (SDL scancodes) or on the page
// (KeyboardEvent.code), gives the same states and the same status texts.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/live/sdl_keys.h"
#include "platform/viewer/viewer_keys.h"
#include "platform/web/web_keys.h"

namespace {

// Types one key sequence into two Host objects, one fed by sdlKeyUsage() and one by webKeyUsage(),
// and expects equal states, texts and flags after it. A key's usage goes through routeKey(), which
// picks its receiver and control; viewerTick() then brings the viewer to the key's time, and
// viewerControl() acts only if the route is the viewer's. Time is always passed in as nanoseconds,
// so nothing waits, and MS converts the milliseconds of the steps. The later tests call the
// routing and viewer functions directly for single rules.
constexpr uint64_t MS = 1000000;

// One key event with what both hosts must show once it has been handled; the times are absolute
// and rise from step to step.
struct Step {
  SDL_Scancode scancode; // the window's key
  const char* code;      // the page's key
  bool pressed;
  uint64_t atMs;
  const char* status; // after the step
  int volume;
  bool paused;
  bool fast;
};

// What one host makes of a key: routed, then handed to the viewer's controls.
struct Host {
  ViewerState viewer;
  KeyRouter router;
  // The flags returned for each key, in order, with an entry even for keys that are not the
  // viewer's, so two hosts can be compared key by key.
  std::vector<unsigned> asked;

  KeyRoute key(uint16_t usage, bool pressed, bool alt, uint64_t atNs) {
    ViewerControl control = ViewerControl::None;
    const KeyRoute route = routeKey(router, usage, pressed, alt, viewer.clock.paused, control);
    unsigned flags = viewerTick(viewer, atNs);
    if (route == KeyRoute::Viewer)
      flags |= viewerControl(viewer, control, pressed, false, atNs);
    if (flags & VIEWER_SCREENSHOT)
      flags |= viewerScreenshotTaken(viewer, "/home/someone/Pictures/zebranium/zebranium-004.png",
                                     "", atNs);
    asked.push_back(flags);
    return route;
  }
};

TEST(ViewerKeys, TheWindowAndThePageGiveTheSameStatesAndTexts) {
  const std::string paused = "paused (F9 or Pause goes on)";
  const Step steps[] = {
      {SDL_SCANCODE_F7, "F7", true, 0, "volume -3 dB", -3, false, false},
      {SDL_SCANCODE_F7, "F7", false, 10, "volume -3 dB", -3, false, false},
      {SDL_SCANCODE_F8, "F8", true, 100, "volume 0 dB", 0, false, false},
      {SDL_SCANCODE_F8, "F8", true, 150, "volume 0 dB", 0, false, false}, // stays at full
      {SDL_SCANCODE_F9, "F9", true, 3000, paused.c_str(), 0, true, false},
      {SDL_SCANCODE_F7, "F7", true, 3100, "volume -3 dB", -3, true, false},
      // The notice passes; the pause shows again.
      {SDL_SCANCODE_LSHIFT, "ShiftLeft", true, 5200, paused.c_str(), -3, true, false},
      {SDL_SCANCODE_PAUSE, "Pause", true, 5300, "", -3, false, false},
      {SDL_SCANCODE_F10, "F10", true, 5400, "fast forward, 8 times as fast", -3, false, true},
      {SDL_SCANCODE_F10, "F10", false, 5600, "", -3, false, false},
      {SDL_SCANCODE_F12, "F12", true, 6000,
       "screenshot zebranium-004.png in /home/someone/Pictures/zebranium", -3, false, false},
      {SDL_SCANCODE_M, "KeyM", true, 6100, "muted", -3, false, false},
      {SDL_SCANCODE_M, "KeyM", false, 6150, "muted", -3, false, false},
      {SDL_SCANCODE_M, "KeyM", true, 6200, "volume -3 dB", -3, false, false},
      {SDL_SCANCODE_F11, "F11", true, 6300, "look: crt", -3, false, false},
  };
  Host window;
  Host page;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.code) + (s.pressed ? " down" : " up") + " at " +
                 std::to_string(s.atMs));
    window.key(sdlKeyUsage(s.scancode), s.pressed, false, s.atMs * MS);
    page.key(webKeyUsage(s.code), s.pressed, false, s.atMs * MS);
    EXPECT_EQ(viewerStatus(window.viewer), s.status);
    EXPECT_EQ(viewerStatus(page.viewer), s.status);
    for (const Host* h : {&window, &page}) {
      EXPECT_EQ(h->viewer.volumeDb, s.volume);
      EXPECT_EQ(h->viewer.clock.paused, s.paused);
      EXPECT_EQ(h->viewer.clock.fast, s.fast);
    }
  }
  EXPECT_EQ(window.asked, page.asked);
  EXPECT_EQ(window.viewer.look, PictureLook::Crt);
  // The show's clock stood still for the pause and ran fast while F10 was
  // held: 3000 ms, then 200 ms eight times over, then 400 ms.
  EXPECT_EQ(window.viewer.clock.now(6000 * MS), (3000 + 100 + 200 * 8 + 400) * MS);
}

// Each step of F7 is 3 dB: the amplitude falls by the same factor each time,
// down to -45 dB; one more step is silence, and F8 comes back from it.
TEST(ViewerKeys, TheVolumeStepsAreThreeDecibelsDownToSilence) {
  ViewerState viewer;
  const double step = std::pow(10.0, -3.0 / 20.0);
  double gain = viewerGain(viewer);
  EXPECT_DOUBLE_EQ(gain, 1.0);
  for (int i = 1; i <= 15; ++i) {
    viewerControl(viewer, ViewerControl::VolumeDown, true, false, 0);
    EXPECT_EQ(viewer.volumeDb, -3 * i);
    EXPECT_NEAR(viewerGain(viewer) / gain, step, 1e-12) << i;
    EXPECT_NEAR(20.0 * std::log10(viewerGain(viewer)), -3.0 * i, 1e-9) << i;
    gain = viewerGain(viewer);
  }
  EXPECT_EQ(viewerStatus(viewer), "volume -45 dB");
  viewerControl(viewer, ViewerControl::VolumeDown, true, false, 0);
  EXPECT_EQ(viewerStatus(viewer), "volume off");
  EXPECT_EQ(viewerGain(viewer), 0.0);
  viewerControl(viewer, ViewerControl::VolumeDown, true, false, 0);
  EXPECT_EQ(viewer.volumeDb, VOLUME_OFF) << "silence is the bottom";
  viewerControl(viewer, ViewerControl::VolumeUp, true, false, 0);
  EXPECT_EQ(viewerStatus(viewer), "volume -45 dB");
  // The page's slider lands on the nearest step.
  const struct {
    int asked, got;
  } slider[] = {{-4, -3}, {-5, -6}, {7, 0}, {-46, -45}, {-47, VOLUME_OFF}, {-90, VOLUME_OFF}};
  for (const auto& s : slider) {
    viewerSetVolume(viewer, s.asked, 0);
    EXPECT_EQ(viewer.volumeDb, s.got) << s.asked;
  }
}

TEST(ViewerKeys, SoundIsSilentWhileFastOrMutedAndFollowsTheVolumeOtherwise) {
  ViewerState viewer;
  EXPECT_EQ(viewerSetVolume(viewer, -6, 0) & VIEWER_SOUND, VIEWER_SOUND);
  const double level = viewerGain(viewer);
  EXPECT_NEAR(level, 0.501, 0.001);
  viewerControl(viewer, ViewerControl::Fast, true, false, 0);
  EXPECT_EQ(viewerGain(viewer), 0.0);
  viewerControl(viewer, ViewerControl::Fast, false, false, 0);
  EXPECT_EQ(viewerGain(viewer), level);
  EXPECT_EQ(viewerControl(viewer, ViewerControl::Mute, true, false, 0) & VIEWER_SOUND,
            VIEWER_SOUND);
  EXPECT_EQ(viewerGain(viewer), 0.0);
  EXPECT_EQ(viewerStatus(viewer), "muted");
  viewerToggleMute(viewer, 0); // the page's button is the same switch
  EXPECT_EQ(viewerStatus(viewer), "volume -6 dB");
  EXPECT_EQ(viewerGain(viewer), level);
  // A volume step while muted sounds again, at the new level.
  viewerToggleMute(viewer, 0);
  viewerControl(viewer, ViewerControl::VolumeUp, true, false, 0);
  EXPECT_FALSE(viewer.muted);
  EXPECT_EQ(viewer.volumeDb, -3);
}

// Every notice passes after two seconds; the pause's gives way to the
// status while the pause lasts, fast forward's ends with it.
TEST(ViewerKeys, NoticesPassAfterTwoSecondsAndSayWhatHappened) {
  ViewerState viewer;
  EXPECT_EQ(viewerNoticeText(viewer), "");
  EXPECT_EQ(viewerPartBegins(viewer, "Fly-through", 0), VIEWER_STATUS);
  EXPECT_EQ(viewerNoticeText(viewer), "Fly-through");
  EXPECT_EQ(viewerTick(viewer, ViewerState::NOTICE_NS - 1), 0u);
  EXPECT_EQ(viewerTick(viewer, ViewerState::NOTICE_NS), VIEWER_STATUS);
  EXPECT_EQ(viewerNoticeText(viewer), "");

  viewerControl(viewer, ViewerControl::Pause, true, false, 0);
  EXPECT_EQ(viewerNoticeText(viewer), "paused (F9 or Pause goes on)");
  viewerTick(viewer, ViewerState::NOTICE_NS);
  EXPECT_EQ(viewerNoticeText(viewer), "");
  EXPECT_EQ(viewerStatus(viewer), "paused (F9 or Pause goes on)");
  viewerControl(viewer, ViewerControl::Pause, true, false, ViewerState::NOTICE_NS);
  EXPECT_EQ(viewerStatus(viewer), "");

  EXPECT_EQ(viewerControl(viewer, ViewerControl::Fast, true, false, 0) & VIEWER_STATUS,
            VIEWER_STATUS);
  EXPECT_EQ(viewerNoticeText(viewer), "fast forward, 8 times as fast");
  EXPECT_EQ(viewerControl(viewer, ViewerControl::Fast, false, false, 1) & VIEWER_STATUS,
            VIEWER_STATUS);
  EXPECT_EQ(viewerNoticeText(viewer), "");
  // Let go after another notice came, fast forward leaves it standing.
  viewerControl(viewer, ViewerControl::Fast, true, false, 0);
  viewerControl(viewer, ViewerControl::VolumeDown, true, false, 1);
  viewerControl(viewer, ViewerControl::Fast, false, false, 2);
  EXPECT_EQ(viewerNoticeText(viewer), "volume -3 dB");

  // F11 goes through the three looks and comes back.
  std::vector<std::string> looks;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(viewerControl(viewer, ViewerControl::Look, true, false, 0),
              VIEWER_LOOK | VIEWER_STATUS);
    looks.push_back(viewerNoticeText(viewer));
  }
  EXPECT_EQ(looks, (std::vector<std::string>{"look: crt", "look: sharp", "look: smooth"}));
  EXPECT_EQ(viewer.look, PictureLook::Smooth);
}

TEST(ViewerKeys, AFailedScreenshotSaysWhy) {
  ViewerState viewer;
  EXPECT_EQ(viewerScreenshotTaken(viewer, "", "/pics/zebranium-001.png: Permission denied", 0),
            VIEWER_STATUS);
  EXPECT_EQ(viewerStatus(viewer), "no screenshot: /pics/zebranium-001.png: Permission denied");
  EXPECT_EQ(viewerNextTickNs(viewer), ViewerState::NOTICE_NS);
  EXPECT_EQ(viewerTick(viewer, ViewerState::NOTICE_NS), VIEWER_STATUS);
  EXPECT_EQ(viewerStatus(viewer), "");
  EXPECT_EQ(viewerNextTickNs(viewer), UINT64_MAX);
  // One in the current folder, or at the root, names it as such.
  viewerScreenshotTaken(viewer, "zebranium-002.png", "", 0);
  EXPECT_EQ(viewerStatus(viewer), "screenshot zebranium-002.png");
  viewerScreenshotTaken(viewer, "/zebranium-003.png", "", 0);
  EXPECT_EQ(viewerStatus(viewer), "screenshot zebranium-003.png in /");
}

TEST(KeyRouting, AltEnterIsTheHostsAndSoIsTheReleaseOfItsEnter) {
  KeyRouter router;
  ViewerControl control = ViewerControl::None;
  // Alt alone goes to the machine, because only the Enter that follows makes it the viewer's
  // combination.
  EXPECT_EQ(routeKey(router, usage::LEFT_ALT, true, true, false, control), KeyRoute::Machine);
  EXPECT_EQ(routeKey(router, usage::ENTER, true, true, false, control), KeyRoute::Viewer);
  EXPECT_EQ(control, ViewerControl::Fullscreen);
  EXPECT_EQ(routeKey(router, usage::LEFT_ALT, false, false, false, control), KeyRoute::Machine);
  // The router remembers that it took the press, so the release is dropped although Alt is already
  // up; otherwise the machine would get a release without a press.
  EXPECT_EQ(routeKey(router, usage::ENTER, false, false, false, control), KeyRoute::Dropped);
  // The next Enter is the machine's again, both ways.
  EXPECT_EQ(routeKey(router, usage::ENTER, true, false, false, control), KeyRoute::Machine);
  EXPECT_EQ(routeKey(router, usage::ENTER, false, false, false, control), KeyRoute::Machine);
  EXPECT_EQ(routeKey(router, usage::KP_ENTER, true, true, false, control), KeyRoute::Viewer);
  // The same holds when Alt is still down at the release.
  EXPECT_EQ(routeKey(router, usage::KP_ENTER, false, true, false, control), KeyRoute::Dropped);
}

TEST(KeyRouting, WhilePausedThePressesOfTheShowsKeysAreDroppedButNotTheirReleases) {
  KeyRouter router;
  ViewerControl control = ViewerControl::None;
  EXPECT_EQ(routeKey(router, usage::DOWN, true, false, true, control), KeyRoute::Dropped);
  // Releases pass even while paused, so a key held when the pause began does not stay down in the
  // machine.
  EXPECT_EQ(routeKey(router, usage::DOWN, false, false, true, control), KeyRoute::Machine);
  EXPECT_EQ(routeKey(router, usage::F9, true, false, true, control), KeyRoute::Viewer);
  EXPECT_EQ(control, ViewerControl::Pause);
  EXPECT_EQ(routeKey(router, usage::DOWN, true, false, false, control), KeyRoute::Machine);
}

TEST(KeyRouting, OnlyTheViewersKeysAreTheViewers) {
  const struct {
    uint16_t usage;
    ViewerControl control;
  } table[] = {
      {usage::F7, ViewerControl::VolumeDown}, {usage::F8, ViewerControl::VolumeUp},
      {usage::F9, ViewerControl::Pause},      {usage::PAUSE, ViewerControl::Pause},
      {usage::F10, ViewerControl::Fast},      {usage::F12, ViewerControl::Screenshot},
      {usage::F11, ViewerControl::Look},      {usage::M, ViewerControl::Mute},
      {usage::F1, ViewerControl::None},       {usage::M - 1, ViewerControl::None}, // L
      {usage::ESCAPE, ViewerControl::None},   {usage::ENTER, ViewerControl::None},
  };
  for (const auto& row : table)
    EXPECT_EQ(viewerControlForUsage(row.usage), row.control) << row.usage;
}

} // namespace
