// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/viewer_keys.h"

#include <algorithm>

#include "platform/pc/key_table.h"

namespace {

unsigned notify(ViewerState& viewer, std::string text, uint64_t realNs) {
  viewer.notice = std::move(text);
  viewer.noticeUntilNs = realNs + ViewerState::NOTICE_NS;
  return VIEWER_STATUS;
}

std::string volumeText(const ViewerState& viewer) {
  return viewer.muted ? "muted" : "volume " + std::to_string(viewer.volume) + "%";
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
  case usage::F12:
    return ViewerControl::Screenshot;
  default:
    return ViewerControl::None;
  }
}

KeyRoute routeKey(KeyRouter& router, uint16_t hidUsage, bool pressed, bool altHeld, bool paused,
                  ViewerControl& control) {
  control = viewerControlForUsage(hidUsage);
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
  if (!pressed && router.hostKey != 0 && hidUsage == router.hostKey) {
    router.hostKey = 0;
    return KeyRoute::Dropped;
  }
  return paused && pressed ? KeyRoute::Dropped : KeyRoute::Machine;
}

unsigned viewerControl(ViewerState& viewer, ViewerControl control, bool pressed, bool repeat,
                       uint64_t realNs) {
  if (control == ViewerControl::Fast) {
    if (pressed == viewer.clock.fast)
      return 0;
    viewer.clock.setFast(pressed, realNs);
    return VIEWER_CLOCK | VIEWER_SOUND;
  }
  if (!pressed || repeat)
    return 0;
  switch (control) {
  case ViewerControl::Pause:
    viewer.clock.togglePause(realNs);
    viewer.notice.clear();
    viewer.noticeUntilNs = 0;
    return VIEWER_CLOCK | VIEWER_SOUND | VIEWER_STATUS;
  case ViewerControl::VolumeDown:
  case ViewerControl::VolumeUp: {
    const int step =
        control == ViewerControl::VolumeUp ? ViewerState::VOLUME_STEP : -ViewerState::VOLUME_STEP;
    return viewerSetVolume(viewer, viewer.volume + step, realNs);
  }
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

unsigned viewerSetVolume(ViewerState& viewer, int percent, uint64_t realNs) {
  viewer.volume = std::clamp(percent, 0, 100);
  viewer.muted = false;
  return VIEWER_SOUND | notify(viewer, volumeText(viewer), realNs);
}

unsigned viewerToggleMute(ViewerState& viewer, uint64_t realNs) {
  viewer.muted = !viewer.muted;
  return VIEWER_SOUND | notify(viewer, volumeText(viewer), realNs);
}

unsigned viewerNotice(ViewerState& viewer, const std::string& text, uint64_t realNs) {
  return notify(viewer, text, realNs);
}

unsigned viewerScreenshotTaken(ViewerState& viewer, const std::string& path,
                               const std::string& error, uint64_t realNs) {
  if (path.empty())
    return notify(viewer, "no screenshot: " + error, realNs);
  const size_t slash = path.find_last_of('/');
  return notify(viewer, "screenshot " + path.substr(slash == std::string::npos ? 0 : slash + 1),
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
  return viewer.clock.paused ? "paused (F9 or Pause goes on)" : "";
}

int viewerGain(const ViewerState& viewer) {
  return viewer.clock.fast || viewer.muted ? 0 : viewer.volume;
}
