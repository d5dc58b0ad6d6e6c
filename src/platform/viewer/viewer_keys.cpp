// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/viewer_keys.h"

#include <algorithm>
#include <cmath>

#include "platform/pc/key_table.h"

namespace {

// Turns key events and control presses into changes of a ViewerState and returns VIEWER_ bits that
// tell the host what to act on. A key event goes through routeKey first, and only what it routes
// to Viewer belongs in viewerControl. Passing texts share one notice: notify replaces it and sets
// its end, and viewerTick removes it once that time is reached. Times passed in are real
// nanoseconds, not the show's, so a notice runs out even while the show is paused.
const std::string PAUSED = "paused (F9 or Pause goes on)";
const std::string FAST = "fast forward, 8 times as fast";

unsigned notify(ViewerState& viewer, std::string text, uint64_t realNs) {
  viewer.notice = std::move(text);
  viewer.noticeUntilNs = realNs + ViewerState::NOTICE_NS;
  return VIEWER_STATUS;
}

unsigned clearNotice(ViewerState& viewer) {
  const bool had = !viewer.notice.empty();
  viewer.notice.clear();
  viewer.noticeUntilNs = 0;
  return had ? VIEWER_STATUS : 0;
}

// The nearest step at or above silence.
int volumeStep(int db) {
  if (db >= 0)
    return 0;
  if (db <= VOLUME_OFF)
    return VOLUME_OFF;
  const int below = -db;
  // Rounds the positive amount, since integer division truncates towards zero: -4 gives (4 + 1) /
  // 3 * 3 = 3, so -3, while -5 gives 6, so -6. -47 already rounds to 48, which is VOLUME_OFF.
  return -((below + VOLUME_STEP_DB / 2) / VOLUME_STEP_DB * VOLUME_STEP_DB);
}

} // namespace

ViewerControl viewerControlForUsage(uint16_t hidUsage) {
  switch (hidUsage) {
  case usage::F5:
    return ViewerControl::JumpBack;
  case usage::F6:
    return ViewerControl::JumpOn;
  case usage::F7:
    return ViewerControl::VolumeDown;
  case usage::F8:
    return ViewerControl::VolumeUp;
  case usage::F9:
  case usage::PAUSE:
    return ViewerControl::Pause;
  case usage::F10:
    return ViewerControl::Fast;
  case usage::F11:
    return ViewerControl::Look;
  case usage::F12:
    return ViewerControl::Screenshot;
  case usage::M:
    return ViewerControl::Mute;
  default:
    return ViewerControl::None;
  }
}

KeyRoute routeKey(KeyRouter& router, uint16_t hidUsage, bool pressed, bool altHeld, bool paused,
                  ViewerControl& control) {
  control = viewerControlForUsage(hidUsage);
  // Releases go to the viewer as well as presses, paused or not; Fast needs its release to end.
  if (control != ViewerControl::None)
    return KeyRoute::Viewer;
  const bool enter = hidUsage == usage::ENTER || hidUsage == usage::KP_ENTER;
  if (pressed && enter && altHeld) {
    // Alt+Enter belongs to the host, not to the machine, and so does the
    // release of its Enter.
    router.hostKey = hidUsage;
    control = ViewerControl::Fullscreen;
    return KeyRoute::Viewer;
  }
  // The release is known by the remembered Enter and not by Alt, which may have been let go first.
  if (!pressed && router.hostKey != 0 && hidUsage == router.hostKey) {
    router.hostKey = 0;
    return KeyRoute::Dropped;
  }
  return paused && pressed ? KeyRoute::Dropped : KeyRoute::Machine;
}

unsigned viewerControl(ViewerState& viewer, ViewerControl control, bool pressed, bool repeat,
                       uint64_t realNs) {
  if (control == ViewerControl::Fast) {
    // A repeated press, or a release with no press before it, changes nothing and must not renew
    // the notice.
    if (pressed == viewer.clock.fast)
      return 0;
    viewer.clock.setFast(pressed, realNs);
    const unsigned asked = VIEWER_CLOCK | VIEWER_SOUND;
    if (pressed)
      return asked | notify(viewer, FAST, realNs);
    // Only its own notice is taken away; a volume text that has replaced it meanwhile stays for
    // its full time.
    return asked | (viewer.notice == FAST ? clearNotice(viewer) : 0);
  }
  if (!pressed || repeat)
    return 0;
  switch (control) {
  case ViewerControl::Pause:
    viewer.clock.togglePause(realNs);
    // The pause text is a notice too and leaves the picture after NOTICE_NS, while viewerStatus
    // goes on giving it until the pause ends.
    if (viewer.clock.paused)
      notify(viewer, PAUSED, realNs);
    else
      clearNotice(viewer);
    return VIEWER_CLOCK | VIEWER_SOUND | VIEWER_STATUS;
  case ViewerControl::VolumeDown:
  case ViewerControl::VolumeUp: {
    const bool up = control == ViewerControl::VolumeUp;
    int db = viewer.volumeDb;
    // The ends need no check here, as viewerSetVolume brings 0 + 3 back to 0 and -48 - 3 back to
    // VOLUME_OFF.
    if (up)
      db = db == VOLUME_OFF ? VOLUME_LOWEST_DB : db + VOLUME_STEP_DB;
    else
      db -= VOLUME_STEP_DB;
    return viewerSetVolume(viewer, db, realNs);
  }
  case ViewerControl::Mute:
    return viewerToggleMute(viewer, realNs);
  case ViewerControl::Look:
    viewer.look = nextPictureLook(viewer.look);
    return VIEWER_LOOK |
           notify(viewer, std::string("look: ") + pictureLookName(viewer.look), realNs);
  case ViewerControl::Screenshot:
    return VIEWER_SCREENSHOT;
  case ViewerControl::JumpBack:
    return VIEWER_JUMP_BACK;
  case ViewerControl::JumpOn:
    return VIEWER_JUMP_ON;
  case ViewerControl::Fullscreen:
    return VIEWER_FULLSCREEN;
  default:
    return 0;
  }
}

unsigned viewerSetVolume(ViewerState& viewer, int db, uint64_t realNs) {
  viewer.volumeDb = volumeStep(db);
  // Choosing a volume also unmutes, and has to do so before the text is built, which would
  // otherwise read "muted".
  viewer.muted = false;
  return VIEWER_SOUND | notify(viewer, viewerVolumeText(viewer), realNs);
}

unsigned viewerToggleMute(ViewerState& viewer, uint64_t realNs) {
  viewer.muted = !viewer.muted;
  return VIEWER_SOUND | notify(viewer, viewerVolumeText(viewer), realNs);
}

void viewerRestoreSound(ViewerState& viewer, int db, bool muted) {
  viewer.volumeDb = volumeStep(db);
  viewer.muted = muted;
}

void viewerSetLook(ViewerState& viewer, PictureLook look) {
  viewer.look = look;
}

unsigned viewerPartBegins(ViewerState& viewer, const std::string& name, uint64_t realNs) {
  return notify(viewer, name, realNs);
}

unsigned viewerNotice(ViewerState& viewer, const std::string& text, uint64_t realNs) {
  return notify(viewer, text, realNs);
}

unsigned viewerScreenshotTaken(ViewerState& viewer, const std::string& path,
                               const std::string& error, uint64_t realNs) {
  if (path.empty())
    return notify(viewer, "no screenshot: " + error, realNs);
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return notify(viewer, "screenshot " + path, realNs);
  // "/shots/a.png" becomes "screenshot a.png in /shots". For "/a.png" the slash is at 0 and the
  // folder before it would be empty, so "/" is written instead.
  return notify(viewer,
                "screenshot " + path.substr(slash + 1) + " in " +
                    (slash == 0 ? std::string("/") : path.substr(0, slash)),
                realNs);
}

unsigned viewerTick(ViewerState& viewer, uint64_t realNs) {
  if (viewer.notice.empty() || realNs < viewer.noticeUntilNs)
    return 0;
  viewer.notice.clear();
  viewer.noticeUntilNs = 0;
  return VIEWER_STATUS;
}

uint64_t viewerNextTickNs(const ViewerState& viewer) {
  return viewer.notice.empty() ? UINT64_MAX : viewer.noticeUntilNs;
}

std::string viewerStatus(const ViewerState& viewer) {
  if (!viewer.notice.empty())
    return viewer.notice;
  return viewer.clock.paused ? PAUSED : "";
}

const std::string& viewerNoticeText(const ViewerState& viewer) {
  // Refers to the state's own string, so a caller that compares it later needs a copy.
  return viewer.notice;
}

std::string viewerVolumeText(const ViewerState& viewer) {
  if (viewer.muted)
    return "muted";
  if (viewer.volumeDb == VOLUME_OFF)
    return "volume off";
  return "volume " + std::to_string(viewer.volumeDb) + " dB";
}

double volumeFactor(int db) {
  // -6 gives about 0.5 and 0 gives 1. The formula alone would leave about 0.004 at -48, so silence
  // is a case of its own.
  return db <= VOLUME_OFF ? 0.0 : std::pow(10.0, db / 20.0);
}

double viewerGain(const ViewerState& viewer) {
  // Fast silences here without touching muted or volumeDb, so its release brings back the earlier
  // gain.
  return viewer.clock.fast || viewer.muted ? 0.0 : volumeFactor(viewer.volumeDb);
}
