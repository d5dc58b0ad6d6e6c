// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's controls are one state machine behind both hosts: the same
// key sequence, typed in the window (SDL scancodes) or on the page
// (KeyboardEvent.code), gives the same states and the same status texts.
#include <gtest/gtest.h>

#include <SDL.h>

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
    // Routing sees the pause as it was before this key, so the F9 or Pause that ends a pause is
    // itself routed while paused.
    const KeyRoute route = routeKey(router, usage, pressed, alt, viewer.clock.paused, control);
    // The tick comes before the control, so an outdated notice is dropped first and cannot wipe
    // out the one this key brings.
    unsigned flags = viewerTick(viewer, atNs);
    if (route == KeyRoute::Viewer)
      flags |= viewerControl(viewer, control, pressed, false, atNs);
    // The flag asks the host for a picture; the answer is given at once with a fixed path, of
    // which the status shows only the file name.
    if (flags & VIEWER_SCREENSHOT)
      flags |= viewerScreenshotTaken(viewer, "/home/someone/Pictures/zebranium-004.png", "", atNs);
    asked.push_back(flags);
    return route;
  }
};

TEST(ViewerKeys, TheWindowAndThePageGiveTheSameStatesAndTexts) {
  // The second F8 comes with no release between, as a held key repeats. Shift is no viewer key:
  // its step matters only for the tick it brings at 5200. Going on at 5300 and pressing F10 at
  // 5400 leaves 100 ms at normal speed between them.
  const Step steps[] = {
      {SDL_SCANCODE_F7, "F7", true, 0, "volume 90%", 90, false, false},
      {SDL_SCANCODE_F7, "F7", false, 10, "volume 90%", 90, false, false},
      {SDL_SCANCODE_F8, "F8", true, 100, "volume 100%", 100, false, false},
      {SDL_SCANCODE_F8, "F8", true, 150, "volume 100%", 100, false, false}, // stays at 100
      {SDL_SCANCODE_F9, "F9", true, 3000, "paused (F9 or Pause goes on)", 100, true, false},
      {SDL_SCANCODE_F7, "F7", true, 3100, "volume 90%", 90, true, false},
      // The notice passes; the pause shows again.
      {SDL_SCANCODE_LSHIFT, "ShiftLeft", true, 5200, "paused (F9 or Pause goes on)", 90, true,
       false},
      {SDL_SCANCODE_PAUSE, "Pause", true, 5300, "", 90, false, false},
      {SDL_SCANCODE_F10, "F10", true, 5400, "", 90, false, true},
      {SDL_SCANCODE_F10, "F10", false, 5600, "", 90, false, false},
      {SDL_SCANCODE_F12, "F12", true, 6000, "screenshot zebranium-004.png", 90, false, false},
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
      EXPECT_EQ(h->viewer.volume, s.volume);
      EXPECT_EQ(h->viewer.clock.paused, s.paused);
      EXPECT_EQ(h->viewer.clock.fast, s.fast);
    }
  }
  // Equal states could still hide a flag that only one host was given, such as an extra request
  // for a screenshot.
  EXPECT_EQ(window.asked, page.asked);
  // The show's clock stood still for the pause and ran fast while F10 was
  // held: 3000 ms, then 200 ms eight times over, then 400 ms.
  EXPECT_EQ(window.viewer.clock.now(6000 * MS), (3000 + 100 + 200 * 8 + 400) * MS);
}

TEST(ViewerKeys, SoundIsSilentWhileFastOrMutedAndFollowsTheVolumeOtherwise) {
  ViewerState viewer;
  // 140 is cut to 100. The mask leaves room for other flags beside the sound one.
  EXPECT_EQ(viewerSetVolume(viewer, 140, 0) & VIEWER_SOUND, VIEWER_SOUND);
  EXPECT_EQ(viewer.volume, 100);
  viewerSetVolume(viewer, 40, 0);
  EXPECT_EQ(viewerGain(viewer), 40);
  // Fast silences the gain without touching the volume, so letting go brings back 40 with nothing
  // to restore.
  viewerControl(viewer, ViewerControl::Fast, true, false, 0);
  EXPECT_EQ(viewerGain(viewer), 0);
  viewerControl(viewer, ViewerControl::Fast, false, false, 0);
  EXPECT_EQ(viewerGain(viewer), 40);
  viewerToggleMute(viewer, 0);
  EXPECT_EQ(viewerGain(viewer), 0);
  EXPECT_EQ(viewerStatus(viewer), "muted");
  viewerToggleMute(viewer, 0);
  // Unmuting reports the volume that was kept through the mute.
  EXPECT_EQ(viewerStatus(viewer), "volume 40%");
  EXPECT_EQ(viewerGain(viewer), 40);
}

TEST(ViewerKeys, AFailedScreenshotSaysWhy) {
  ViewerState viewer;
  // An empty path with an error text reports the failure, and exact equality means that only the
  // status is flagged.
  EXPECT_EQ(viewerScreenshotTaken(viewer, "", "/pics/zebranium-001.png: Permission denied", 0),
            VIEWER_STATUS);
  EXPECT_EQ(viewerStatus(viewer), "no screenshot: /pics/zebranium-001.png: Permission denied");
  // The notice began at time 0, so its end is NOTICE_NS itself. A tick at exactly that time
  // already clears it, which lets a host sleep until the time it is told.
  EXPECT_EQ(viewerNextTickNs(viewer), ViewerState::NOTICE_NS);
  EXPECT_EQ(viewerTick(viewer, ViewerState::NOTICE_NS), VIEWER_STATUS);
  EXPECT_EQ(viewerStatus(viewer), "");
  // UINT64_MAX means that no tick is due.
  EXPECT_EQ(viewerNextTickNs(viewer), UINT64_MAX);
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

// Enter maps to no control here because its fullscreen meaning depends on Alt, which only
// routeKey() is given.
TEST(KeyRouting, OnlyTheViewersKeysAreTheViewers) {
  const struct {
    uint16_t usage;
    ViewerControl control;
  } table[] = {
      {usage::F7, ViewerControl::VolumeDown}, {usage::F8, ViewerControl::VolumeUp},
      {usage::F9, ViewerControl::Pause},      {usage::PAUSE, ViewerControl::Pause},
      {usage::F10, ViewerControl::Fast},      {usage::F12, ViewerControl::Screenshot},
      {usage::F1, ViewerControl::None},       {usage::F1 + 10, ViewerControl::None}, // F11
      {usage::ESCAPE, ViewerControl::None},   {usage::ENTER, ViewerControl::None},
  };
  for (const auto& row : table)
    EXPECT_EQ(viewerControlForUsage(row.usage), row.control) << row.usage;
}

} // namespace
