// SPDX-License-Identifier: GPL-2.0-or-later
// The web host: the machine's screen on the page's canvas, waits that hand
// control back to the browser (Asyncify) and keep the period pace against the
// browser's clock, the page's keyboard, and Web Audio. The page reaches it
// only through page_contract.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/viewer/period_timeline.h"
#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/replay_sound.h"
#include "platform/viewer/screen_change.h"
#include "platform/viewer/screen_picture.h"
#include "platform/viewer/show_jumps.h"
#include "platform/viewer/sound_pacer.h"
#include "platform/viewer/tap_hold.h"
#include "platform/viewer/viewer_keys.h"
#include "platform/web/web_keys.h"

// What the page does with a key besides what the viewer asks: leave it to the
// browser (a shortcut with Ctrl or the logo key).
constexpr unsigned PAGE_KEY_BROWSERS = 256u;

// How the next program starts, told by the page before its main runs: as
// a fresh program after a jump back (what the one left behind handed over),
// at a link's moment (the sound setup answered), or as a survey of the
// show's parts (replayed to its end, unseen, never live).
struct WebStart {
  std::string handOver;
  bool answerSetup = false;
  bool sound = true;
  JumpTarget target;
  std::string partName; // the target instead, when it names one
  bool survey = false;
};
WebStart& webStartPlan();

class WebHost final : public HostBackend {
public:
  WebHost(bool tracing, std::vector<std::string> parts);

  uint64_t nowNs() override;
  void payDebt(uint64_t ns) override;
  void wait(bool sleep, int32_t amount, uint64_t ns) override;
  void poll() override;
  bool waitForKey() override;
  bool audioAvailable() override;
  bool audioOpen(int rate, int channels, AudioPull pull, void* user) override;
  void audioStart() override;
  void audioStop() override;
  void audioClose() override;
  void finish(int status) override;
  void partBegins(const char* name) override;

  // Starts as the plan says (before the program's first call).
  void begin(const WebStart& plan);
  // A jump the page asks for (its timeline): a moment, seconds after the
  // sound setup, or a part's start. 1 when it goes back (the page makes a
  // fresh program, handed handOver()), 0 when this one plays on to it, -1
  // when there is nowhere to go (the status says why).
  int jumpTo(double seconds, int part);
  // After the end: the show again with the same sound choice, for a fresh
  // program (handOver()); false without a sound setup to take it from.
  bool again();
  // What a fresh program is handed for the jump back just asked for.
  const std::string& handOver() const { return handOver_; }
  // The keys the show saw, as a --keys list for zebranium-render.
  std::string keysList() const;
  const ShowJumps& jumps() const { return jumps_; }
  bool survey() const { return survey_; }
  // Whether the program opened a sound device.
  bool sounding() const { return soundOpened_; }
  // The show's time when the program ended.
  uint64_t endNs() const { return endNs_; }

  // A key of the page: to the machine, or the viewer's; what the page must
  // do for it (VIEWER_* flags, PAGE_KEY_BROWSERS).
  unsigned key(const char* code, bool pressed, bool repeat, KeyLocks locks, bool alt, bool shortcut,
               bool onControl);
  // The page's own controls (its buttons and slider) work as the keys do.
  unsigned control(ViewerControl control, bool pressed);
  unsigned setVolume(int db);
  unsigned toggleMute();
  void keepSound(int db, bool muted);
  void keepLook(PictureLook look);
  unsigned tick();
  // Milliseconds until the status text changes by itself; -1 when it does not.
  double msToNextTick() const;
  bool keysWanted() const { return keysWanted_; }
  // F12: the pair of PNG files in the current folder; the raw one's path or "".
  const std::string& screenshot(int width, int height);
  const ViewerState& viewer() const { return viewer_; }

  // frames to be played aheadMs of the browser's clock from now: what keeps
  // the music on the show's time, the last of it at the normal pace,
  // silence while the show runs fast.
  const int16_t* pullAudio(int frames, double aheadMs);
  // The picture as the window draws it, width x height, RGBA for the canvas.
  const uint8_t* render(int width, int height);
  // As in the window: a change that leaves the picture as it was is none.
  bool changed();

  const std::string& trace() const { return trace_; }
  uint32_t waits() const { return waits_; }
  // Keeps the screen and the DAC as they stand at the start of wait number
  // n (counted from 1).
  void captureAt(uint32_t n) { captureAt_.push_back(n); }
  const std::vector<uint8_t>& captures() const { return captures_; }

private:
  static uint64_t realNs();
  void setKeysWanted(bool wanted);
  void holdWhilePaused();
  void record(bool sleep, int32_t amount);
  void sleepUntil(uint64_t deadline);
  void yieldIfDue(uint64_t now);
  void step(uint64_t ns, bool isWait, bool sleep, int32_t amount);
  bool replayThrough(uint64_t ns, uint64_t& left);
  void goLive(uint64_t liveNs);
  void showPart();
  void jumpOn(const JumpTarget& target);
  unsigned jump(bool back, uint64_t realNow);

  PeriodTimeline timeline_;
  ViewerState viewer_;
  KeyRouter router_;
  PageKeyRouter pageRouter_;
  bool keysWanted_ = false;
  ShowJumps jumps_;
  TapHold tapHold_{jumps_.log()};
  ReplaySound replaySound_;
  bool soundRunning_ = false; // the program's output is started
  bool soundOpened_ = false;
  bool survey_ = false;
  std::string handOver_;
  uint64_t endNs_ = 0;
  uint64_t replayYieldNs_ = 0;
  std::string lastScreenshot_;
  bool tracing_;
  bool finished_ = false;
  uint64_t lastYieldNs_ = 0;
  ScreenChange change_;     // the canvas's picture against the machine's
  std::string noticeShown_; // the notice over the canvas's picture
  ScreenPicture picture_;
  PictureScaler scaler_;
  std::vector<uint32_t> rgba_;
  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  int channels_ = 2;
  bool running_ = false;
  std::vector<int16_t> audioBuffer_;
  std::vector<int16_t> scratch_;
  SoundPacer pacer_;
  int rate_ = 44100;
  uint32_t waits_ = 0;
  std::string trace_;
  std::vector<uint32_t> captureAt_;
  std::vector<uint8_t> captures_;
};

// The host startWebHost installed; null before.
WebHost* webHost();
