// SPDX-License-Identifier: GPL-2.0-or-later
// The whole contract between the program and the page: what the program
// asks of the page (the Module.zebranium* functions page/main.js gives it),
// and the web* functions the page calls. The build reads this file for the
// page's type checks (program-exports.d.ts), so a function here and its
// use in the page cannot drift apart.
#include <emscripten.h>

#include <algorithm>
#include <string>

#include "platform/pc/machine.h"
#include "platform/viewer/key_help.h"
#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/viewer_keys.h"
#include "platform/web/host_web.h"
#include "platform/web/page_calls.h"

// ---- what the program asks of the page ----------------------------------------------

// clang-format off
EM_ASYNC_JS(void, webJsSleep, (double ms), { await Module.zebraniumSleep(ms); });
EM_ASYNC_JS(void, webJsWaitInput, (double ms), { await Module.zebraniumWaitInput(ms); });
EM_JS(int, webJsAudioAvailable, (), { return Module.zebraniumAudio.available() ? 1 : 0; });
EM_JS(int, webJsAudioOpen, (int rate, int channels), {
  return Module.zebraniumAudio.open(rate, channels) ? 1 : 0;
});
EM_JS(void, webJsAudioStart, (), { Module.zebraniumAudio.start(); });
EM_JS(void, webJsAudioStop, (), { Module.zebraniumAudio.stop(); });
EM_JS(void, webJsAudioClose, (), { Module.zebraniumAudio.close(); });
EM_JS(void, webJsEnded, (int status), { Module.zebraniumEnded(status); });
EM_JS(void, webJsKeysWanted, (int wanted), { Module.zebraniumKeysWanted(wanted); });
EM_JS(void, webJsStatusChanged, (), { Module.zebraniumStatusChanged(); });
EM_ASYNC_JS(void, webJsHalt, (), { await new Promise(() => {}); });
EM_JS(int, webJsWritePng, (const char* path, int width, int height, int channels,
                           const uint8_t* pixels, const uint8_t* palette, int colours), {
  return Module.zebraniumWritePng(UTF8ToString(path), width, height, channels,
    HEAPU8.slice(pixels, pixels + width * height * channels),
    palette ? HEAPU8.slice(palette, palette + colours * 3) : null) ? 1 : 0;
});
// clang-format on

void pageSleep(double ms) {
  webJsSleep(ms);
}
void pageWaitInput(double ms) {
  webJsWaitInput(ms);
}
bool pageAudioAvailable() {
  return webJsAudioAvailable() != 0;
}
bool pageAudioOpen(int rate, int channels) {
  return webJsAudioOpen(rate, channels) != 0;
}
void pageAudioStart() {
  webJsAudioStart();
}
void pageAudioStop() {
  webJsAudioStop();
}
void pageAudioClose() {
  webJsAudioClose();
}
void pageEnded(int status) {
  webJsEnded(status);
}
void pageKeysWanted(bool wanted) {
  webJsKeysWanted(wanted ? 1 : 0);
}
void pageStatusChanged() {
  webJsStatusChanged();
}
void pageHalt() {
  webJsHalt();
}
bool pageWritePng(const std::string& path, int width, int height, int channels,
                  const uint8_t* pixels, const uint8_t* palette, int colours) {
  return webJsWritePng(path.c_str(), width, height, channels, pixels, palette, colours) != 0;
}

// ---- what the page calls ------------------------------------------------------------

namespace {
int layout[4] = {};
std::string startText; // what webStartText's caller writes
} // namespace

extern "C" {

// The KeyboardEvent.code of the next webKey, written here by the page.
EMSCRIPTEN_KEEPALIVE char* webKeyCode() {
  static char code[32];
  return code;
}

// A key event of the page; what the page must do (VIEWER_* flags,
// PAGE_KEY_BROWSERS).
EMSCRIPTEN_KEEPALIVE unsigned webKey(int pressed, int repeat, int shift, int caps, int num, int alt,
                                     int shortcut, int onControl) {
  WebHost* web = webHost();
  if (!web)
    return PAGE_KEY_BROWSERS;
  KeyLocks locks;
  locks.shift = shift != 0;
  locks.capsLock = caps != 0;
  locks.numLock = num != 0;
  char* code = webKeyCode();
  code[31] = 0;
  return web->key(code, pressed != 0, repeat != 0, locks, alt != 0, shortcut != 0, onControl != 0);
}

// The page is being left: as closing the window, Escape held and every wait
// returning at once.
EMSCRIPTEN_KEEPALIVE void webClose() {
  if (webHost())
    closeInput();
}

// The viewer's controls from the page's buttons: the ViewerControl values.
EMSCRIPTEN_KEEPALIVE unsigned webViewerControl(int control, int pressed) {
  WebHost* web = webHost();
  if (!web || control <= 0 || control > static_cast<int>(ViewerControl::JumpOn))
    return 0;
  return web->control(static_cast<ViewerControl>(control), pressed != 0);
}
// The volume slider: decibels, 0 down to the step of silence.
EMSCRIPTEN_KEEPALIVE unsigned webViewerSetVolume(int db) {
  return webHost() ? webHost()->setVolume(db) : 0;
}
EMSCRIPTEN_KEEPALIVE unsigned webViewerToggleMute() {
  return webHost() ? webHost()->toggleMute() : 0;
}
// The volume and mute the page kept from an earlier run, taken as they
// were, without a notice.
EMSCRIPTEN_KEEPALIVE void webViewerKeep(int db, int muted) {
  if (webHost())
    webHost()->keepSound(db, muted != 0);
}
// The picture's look (PictureLook's numbers: sharp, smooth, crt), and the
// one the page kept from an earlier run, taken quietly.
EMSCRIPTEN_KEEPALIVE int webViewerLook() {
  return webHost() ? static_cast<int>(webHost()->viewer().look) : 1;
}
EMSCRIPTEN_KEEPALIVE void webViewerKeepLook(int look) {
  if (webHost() && look >= 0 && look <= static_cast<int>(PictureLook::Crt))
    webHost()->keepLook(static_cast<PictureLook>(look));
}
// A passing notice ends: VIEWER_STATUS when the text changed.
EMSCRIPTEN_KEEPALIVE unsigned webViewerTick() {
  return webHost() ? webHost()->tick() : 0;
}
EMSCRIPTEN_KEEPALIVE const char* webViewerStatus() {
  static std::string status;
  status = webHost() ? viewerStatus(webHost()->viewer()) : std::string();
  return status.c_str();
}
// The level to play at (per cent of the amplitude), the volume in
// decibels, whether the show is paused, and whether it runs fast.
EMSCRIPTEN_KEEPALIVE double webViewerGain() {
  return webHost() ? viewerGain(webHost()->viewer()) * 100.0 : 100.0;
}
EMSCRIPTEN_KEEPALIVE int webViewerVolume() {
  return webHost() ? webHost()->viewer().volumeDb : 0;
}
EMSCRIPTEN_KEEPALIVE int webViewerPaused() {
  return webHost() && webHost()->viewer().clock.paused ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int webViewerMuted() {
  return webHost() && webHost()->viewer().muted ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int webViewerFast() {
  return webHost() && webHost()->viewer().clock.fast ? 1 : 0;
}
// When to ask webViewerTick next, in ms from now; -1: not until a control.
EMSCRIPTEN_KEEPALIVE double webViewerNextTickMs() {
  return webHost() ? webHost()->msToNextTick() : -1.0;
}
// Whether the text screen waits for keys now (told as it changes through
// Module.zebraniumKeysWanted).
EMSCRIPTEN_KEEPALIVE int webKeysWanted() {
  return webHost() && webHost()->keysWanted() ? 1 : 0;
}
// Every key of the show and the viewer, a line each: "show" or "viewer",
// the keys and what they do, separated by tabs.
EMSCRIPTEN_KEEPALIVE const char* webKeyHelp() {
  static std::string lines;
  lines.clear();
  for (const KeyHelp& key : keyHelp()) {
    lines += key.viewer ? "viewer\t" : "show\t";
    lines += key.keys;
    lines += '\t';
    lines += key.what;
    lines += '\n';
  }
  return lines.c_str();
}
// F12: zebranium-NNN.png (the raw picture in its palette) and
// zebranium-NNN-shown.png (width x height, as shown) in the current folder;
// the raw one's path, or "" (the status says why).
EMSCRIPTEN_KEEPALIVE const char* webScreenshot(int width, int height) {
  return webHost() ? webHost()->screenshot(width, height).c_str() : "";
}
// Port 0x60 as it stands once the keys on their way to the machine (which
// arrive as the show's time moves) have arrived.
EMSCRIPTEN_KEEPALIVE int webKeyboardLatch() {
  return webHost() ? webHost()->jumps().log().latch() : machineKeyboardLatch();
}

EMSCRIPTEN_KEEPALIVE int webChanged() {
  return webHost() && webHost()->changed() ? 1 : 0;
}

// The picture at width x height, RGBA, as the window draws it.
EMSCRIPTEN_KEEPALIVE const uint8_t* webRender(int width, int height) {
  return webHost() ? webHost()->render(width, height) : nullptr;
}

// Where the picture goes in an output of width x height device pixels, as in
// the window: x, y, w, h of the 4:3 rectangle.
EMSCRIPTEN_KEEPALIVE const int* webLayout(int width, int height) {
  const PictureRect r = letterboxRect(width, height);
  layout[0] = r.x;
  layout[1] = r.y;
  layout[2] = r.w;
  layout[3] = r.h;
  return layout;
}

// frames of interleaved int16 from the music service (silence while stopped).
EMSCRIPTEN_KEEPALIVE const int16_t* webPullAudio(int frames, double aheadMs) {
  return webHost() ? webHost()->pullAudio(frames, aheadMs) : nullptr;
}

// The machine's mode and memory as they stand (the page mirrors the text
// screen for screen readers); for the page's tests also the wait trace (KIND
// N MODE SCREEN DAC per line, as the headless runner writes it less the
// time), the number of waits so far and the screens kept at chosen waits.
EMSCRIPTEN_KEEPALIVE const char* webTrace() {
  return webHost() ? webHost()->trace().c_str() : "";
}
EMSCRIPTEN_KEEPALIVE uint32_t webWaits() {
  return webHost() ? webHost()->waits() : 0;
}
EMSCRIPTEN_KEEPALIVE int webVideoMode() {
  return biosVideoMode();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* webVideoMemory() {
  return machineVideoMemory();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* webTextMemory() {
  return machineTextMemory();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* webDac() {
  return machineDac();
}
EMSCRIPTEN_KEEPALIVE void webCaptureAt(uint32_t wait) {
  if (webHost())
    webHost()->captureAt(wait);
}
// Each capture: mode flag (1 for 13h), 64000 bytes of screen, 768 of DAC.
EMSCRIPTEN_KEEPALIVE const uint8_t* webCaptures() {
  return webHost() ? webHost()->captures().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE uint32_t webCaptureBytes() {
  return webHost() ? static_cast<uint32_t>(webHost()->captures().size()) : 0;
}

// ---- jumps ----------------------------------------------------------------------------
// Before the program's main: how it starts. A fresh program after a jump
// back takes what the one left behind handed over (written into
// webStartText), a link's moment answers the sound setup (sound 1:
// Autodetect, 0: No sound) and goes to a part (from 0) or to seconds after
// the setup, a survey plays the show to its end unseen.
EMSCRIPTEN_KEEPALIVE char* webStartText(int bytes) {
  startText.assign(static_cast<size_t>(bytes > 0 ? bytes : 0) + 1, '\0');
  return startText.data();
}
EMSCRIPTEN_KEEPALIVE void webStartHandedOver() {
  webStartPlan().handOver = startText.c_str();
}
// The part by its name or number (written into webStartText), else seconds.
EMSCRIPTEN_KEEPALIVE void webStartAt(int sound, double seconds) {
  WebStart& plan = webStartPlan();
  plan.answerSetup = true;
  plan.sound = sound != 0;
  plan.partName = startText.c_str();
  plan.target = JumpTarget{};
  plan.target.afterSetupNs = static_cast<uint64_t>(std::max(0.0, seconds) * 1e9);
}
EMSCRIPTEN_KEEPALIVE void webStartSurvey() {
  webStartPlan().survey = true;
}
// What the page's timeline asks: 1 when the page makes a fresh program for
// it (handed webHandOver()), 0 when this one plays on to it, -1 when there is
// nowhere to go.
EMSCRIPTEN_KEEPALIVE int webJumpTo(double seconds, int part) {
  return webHost() ? webHost()->jumpTo(seconds, part) : -1;
}
// After the end: the show again with the same sound choice (?loop); false
// when the run had no sound setup to take it from.
EMSCRIPTEN_KEEPALIVE int webAgain() {
  return webHost() && webHost()->again() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* webHandOver() {
  return webHost() ? webHost()->handOver().c_str() : "";
}
// The keys the show saw, as a --keys list (the page's download).
EMSCRIPTEN_KEEPALIVE const char* webKeysList() {
  static std::string text;
  text = webHost() ? webHost()->keysList() : std::string();
  return text.c_str();
}
// Where the show is, in ms after the end of the sound setup (-1 before it);
// the part playing (-1 before the first) and where each began (-1 when not
// yet); whether the page shows it live (not replaying it to a jump's
// target); whether it opened a sound device.
EMSCRIPTEN_KEEPALIVE double webShowMs() {
  const WebHost* web = webHost();
  if (!web || !web->jumps().setupDone())
    return -1.0;
  const uint64_t at =
      web->survey() || web->jumps().live() ? web->jumps().nowNs() : web->jumps().setupEndNs();
  return static_cast<double>(at - std::min(at, web->jumps().setupEndNs())) / 1e6;
}
EMSCRIPTEN_KEEPALIVE int webPart() {
  return webHost() ? webHost()->jumps().part() : -1;
}
EMSCRIPTEN_KEEPALIVE int webPartCount() {
  return webHost() ? webHost()->jumps().partCount() : 0;
}
EMSCRIPTEN_KEEPALIVE const char* webPartName(int part) {
  return webHost() ? webHost()->jumps().partName(part).c_str() : "";
}
EMSCRIPTEN_KEEPALIVE double webPartStartMs(int part) {
  const WebHost* web = webHost();
  if (!web || !web->jumps().setupDone())
    return -1.0;
  const uint64_t at = web->jumps().partStartNs(part);
  if (at == JumpTarget::NO_TIME)
    return -1.0;
  return static_cast<double>(at - std::min(at, web->jumps().setupEndNs())) / 1e6;
}
EMSCRIPTEN_KEEPALIVE int webLive() {
  return webHost() && webHost()->jumps().live() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int webSounding() {
  return webHost() && webHost()->sounding() ? 1 : 0;
}
// The show's end, in ms after the end of its sound setup (a survey's).
EMSCRIPTEN_KEEPALIVE double webEndMs() {
  const WebHost* web = webHost();
  if (!web || !web->jumps().setupDone())
    return -1.0;
  const uint64_t at = web->endNs();
  return static_cast<double>(at - std::min(at, web->jumps().setupEndNs())) / 1e6;
}
}
