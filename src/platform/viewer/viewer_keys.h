// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's own controls, the same in the window and the page: which keys
// are the machine's and which the viewer's, what each control does to the
// show's clock, its sound and its look, and the texts the host shows for it:
// the status (the window's title, the page's line under the picture) and
// the passing notice drawn over the picture. The program never sees a
// viewer's key.
#pragma once

#include <cstdint>
#include <string>

#include "platform/viewer/picture_scaler.h"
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
  Mute,       // M: the sound off and on again, the volume kept
  Look,       // F11: the next look of the picture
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
constexpr unsigned VIEWER_LOOK = 128u;     // the picture's look changed

// The volume in decibels below full, in even steps down to silence: the
// ear hears equal steps of level as equal, not equal steps of amplitude.
constexpr int VOLUME_STEP_DB = 3;
constexpr int VOLUME_LOWEST_DB = -45;
constexpr int VOLUME_OFF = VOLUME_LOWEST_DB - VOLUME_STEP_DB; // the step below: silence

struct ViewerState {
  static constexpr uint64_t NOTICE_NS = 2000000000; // a passing notice stays this long

  ViewerClock clock;
  int volumeDb = 0;   // 0 down to VOLUME_LOWEST_DB, or VOLUME_OFF
  bool muted = false; // M, the page's Mute button
  PictureLook look = PictureLook::Smooth;
  std::string notice; // a passing text ("volume -3 dB", "screenshot ..."), "" when none
  uint64_t noticeUntilNs = 0;
};

// A control pressed or released at realNs of the host's real clock.
unsigned viewerControl(ViewerState& viewer, ViewerControl control, bool pressed, bool repeat,
                       uint64_t realNs);
// The page's volume slider (the nearest step to db) and Mute button.
unsigned viewerSetVolume(ViewerState& viewer, int db, uint64_t realNs);
unsigned viewerToggleMute(ViewerState& viewer, uint64_t realNs);
// The volume and mute remembered from an earlier run: no notice.
void viewerRestoreSound(ViewerState& viewer, int db, bool muted);
// A look chosen at the start (settings, --look): no notice.
void viewerSetLook(ViewerState& viewer, PictureLook look);
// The program names the part of the show that begins.
unsigned viewerPartBegins(ViewerState& viewer, const std::string& name, uint64_t realNs);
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
// The notice drawn over the picture: the passing one, else "".
const std::string& viewerNoticeText(const ViewerState& viewer);
// "volume -6 dB", "volume off" or "muted".
std::string viewerVolumeText(const ViewerState& viewer);
// The factor the sound's amplitude is played at, 0 to 1: silent while fast
// or muted.
double viewerGain(const ViewerState& viewer);
// The factor of a volume step, 10^(db/20); 0 for VOLUME_OFF.
double volumeFactor(int db);
