// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's own controls, the same in the window and the page: which keys
// are the machine's and which the viewer's, what each control does to the
// show's clock and sound, and the status text the host shows for it (the
// window in its title, the page under the picture). The program never sees
// a viewer's key.
#pragma once

#include <cstdint>
#include <string>

#include "platform/viewer/viewer_clock.h"

enum class ViewerControl : uint8_t {
  None,
  VolumeDown, // F7
  VolumeUp,   // F8
  Pause,      // F9 or Pause: pauses and goes on
  Fast,       // F10, held: the show's clock runs FAST_RATE times as fast, silent
  Screenshot, // F12
  Fullscreen, // Alt+Enter
  JumpBack,   // F5: to the start of the part playing (show_jumps.h)
  JumpOn,     // F6: to the start of the next part
};

// The viewer's control of a key (a USB HID usage), or None.
ViewerControl viewerControlForUsage(uint16_t usage);

// Where a key event goes.
enum class KeyRoute : uint8_t {
  Machine, // to the keyboard controller
  Viewer,  // to viewerControl
  Dropped, // nothing receives it
};

struct KeyRouter {
  uint16_t hostKey = 0; // the Enter of Alt+Enter, whose release is the host's too
};

// Routes a key event; for Viewer, control says which. While paused the
// machine's key presses are dropped (their releases still reach it, so no
// key stays down).
KeyRoute routeKey(KeyRouter& router, uint16_t usage, bool pressed, bool altHeld, bool paused,
                  ViewerControl& control);

// What a control asks of the host; several may come at once.
constexpr unsigned VIEWER_SOUND = 1u;      // the gain or the pause of the sound changed
constexpr unsigned VIEWER_STATUS = 2u;     // the status text changed
constexpr unsigned VIEWER_SCREENSHOT = 4u; // take a screenshot, then viewerScreenshotTaken
constexpr unsigned VIEWER_FULLSCREEN = 8u; // toggle fullscreen
constexpr unsigned VIEWER_CLOCK = 16u;     // the show's clock was paused, resumed, sped or slowed
constexpr unsigned VIEWER_JUMP_BACK = 32u; // jump back (ShowJumps::backTarget)
constexpr unsigned VIEWER_JUMP_ON = 64u;   // jump on (ShowJumps::onTarget)

struct ViewerState {
  static constexpr int VOLUME_STEP = 10;            // per cent
  static constexpr uint64_t NOTICE_NS = 2000000000; // a passing notice stays this long

  ViewerClock clock;
  int volume = 100;   // per cent
  bool muted = false; // the page's mute button
  std::string notice; // a passing text ("volume 90%", "screenshot ..."), "" when none
  uint64_t noticeUntilNs = 0;
};

// A control pressed or released at realNs of the host's real clock.
unsigned viewerControl(ViewerState& viewer, ViewerControl control, bool pressed, bool repeat,
                       uint64_t realNs);
// The page's volume slider and mute button.
unsigned viewerSetVolume(ViewerState& viewer, int percent, uint64_t realNs);
unsigned viewerToggleMute(ViewerState& viewer, uint64_t realNs);
// A passing notice of the host's own (a jump refused, ...).
unsigned viewerNotice(ViewerState& viewer, const std::string& text, uint64_t realNs);
// The screenshot the host took: the raw picture's path, or "" and why not.
unsigned viewerScreenshotTaken(ViewerState& viewer, const std::string& path,
                               const std::string& error, uint64_t realNs);
// A passing notice ends; VIEWER_STATUS when the text changed.
unsigned viewerTick(ViewerState& viewer, uint64_t realNs);
// When the status text changes by itself next; UINT64_MAX when it does not.
uint64_t viewerNextTickNs(const ViewerState& viewer);

// The status text: a passing notice, else "paused (F9 or Pause goes on)"
// while paused, else "".
std::string viewerStatus(const ViewerState& viewer);
// The level the sound plays at, 0 to 100 per cent: silent while fast or muted.
int viewerGain(const ViewerState& viewer);
