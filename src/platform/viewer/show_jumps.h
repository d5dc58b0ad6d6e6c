// SPDX-License-Identifier: GPL-2.0-or-later
// Jumps around the show, shared by the window and the page. The show does
// the same thing every time it is given the same keys at the same times, so
// any moment of it is reached by playing it again from its start, at the
// machine's own pace and without waiting, fed the keys it saw up to that
// moment (the input log); the host then goes on live from there. A jump on
// is the program that is running played on the same way.
//
// This keeps the show's own time as the headless runner counts it (paid
// debts and waits; a key waited for comes at the time it came), the input
// log, where each part the show named began, the end of the sound setup,
// and where F5 and F6 go. Times given to a viewer (--at, a link's moment)
// count from the end of the sound setup: the same moment of the show for
// everyone, however long they took to choose a sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/viewer/input_log.h"

// Where a jump goes: a moment of the show's time, or the start of a part.
struct JumpTarget {
  static constexpr uint64_t NO_TIME = UINT64_MAX;
  uint64_t atNs = NO_TIME;
  int part = -1; // counted from 0, in the order the show names them
  // A moment this long after the end of the sound setup, which a fresh
  // program comes to on the way (a link's moment).
  uint64_t afterSetupNs = NO_TIME;
  bool valid() const { return atNs != NO_TIME || part >= 0 || afterSetupNs != NO_TIME; }
};

enum class ShowMode : uint8_t {
  Live,      // the viewer watches: real waits, the viewer's keys
  Replaying, // played to a jump's target at the machine's pace, seen by nobody
  Unwinding, // a run left behind runs out through its own Escape, seen by nobody
};

class ShowJumps {
public:
  // F5 again within this much of the real clock goes one part further back.
  static constexpr uint64_t AGAIN_NS = 1000000000ULL;

  // The parts the show names, in order.
  explicit ShowJumps(std::vector<std::string> partNames = {});

  ShowMode mode() const { return mode_; }
  bool live() const { return mode_ == ShowMode::Live; }
  // The show's own time.
  uint64_t nowNs() const { return nowNs_; }
  InputLog& log() { return log_; }
  const InputLog& log() const { return log_; }

  // ---- the show's time moving on (a debt paid, a wait)
  // Replaying: the kept keys up to the step's end reach the machine; true
  // when the target lies within the step: the host goes live at liveNs
  // (keys replayed up to there) and lives the rest of the step.
  bool replayStep(uint64_t ns, uint64_t& liveNs);
  // Live: the step of ns is over; the keys that came meanwhile reach the
  // machine within it.
  void liveStep(uint64_t ns);
  // Replaying, the show waits for a key: the next kept press comes (true), or
  // none comes before the target and the host goes live at liveNs (false).
  bool replayKeyWait(uint64_t& liveNs);
  // Live, the show has waited for a key for waitedNs of the show's clock
  // since its time stood at fromNs: true when a press has come.
  bool liveKeyWait(uint64_t fromNs, uint64_t waitedNs);

  // ---- what the show tells
  // A wait begins: the first of a run ends the sound setup.
  void waitBegins();
  bool setupDone() const { return setupEndNs_ != JumpTarget::NO_TIME; }
  uint64_t setupEndNs() const { return setupEndNs_; }
  // The next part begins now. Replaying: true when that is the target.
  bool partBegins();
  // The part playing (-1 before the first) and the show's time it began at
  // (the end of the sound setup for the first).
  int part() const { return static_cast<int>(partStarts_.size()) - 1; }
  uint64_t partStartNs(int part) const;
  int partCount() const { return static_cast<int>(partNames_.size()); }
  const std::string& partName(int part) const;
  // A part by its name (any case) or its number from 1; -1 when none.
  int partNamed(const std::string& name) const;

  // ---- jumps
  // F5 at realNs: the start of the part playing, or of the one before it
  // when pressed again within AGAIN_NS. False with the reason when there is
  // nowhere to go.
  bool backTarget(uint64_t realNs, JumpTarget& target, std::string& refusal);
  // F6: the start of the next part.
  bool onTarget(JumpTarget& target, std::string& refusal) const;
  // The start of the show after the sound setup, with the same sound choice.
  JumpTarget againTarget() const;
  // A moment given in seconds from the end of the sound setup.
  JumpTarget momentTarget(double seconds) const;

  // The program running is left behind; it runs out unseen.
  void unwind();
  // A fresh program, fed the kept keys from its start, plays to target.
  void replayAfresh(const JumpTarget& target);
  // The program running plays on to target (a jump on).
  void replayOn(const JumpTarget& target);
  // The replay is over at liveNs: live from there; the keys after it go.
  void goLive(uint64_t liveNs);
  const JumpTarget& target() const { return target_; }

  // Lines that say where the viewer jumped, for the log's file.
  const std::vector<std::string>& notes() const { return notes_; }

  // ---- a fresh program in another instance (the page makes one for each
  // jump back): what it is handed, as text
  // The kept keys, the notes and the target.
  std::string handOver(const JumpTarget& target) const;
  // Takes what handOver wrote; the fresh program then replays to its
  // target. False for text it did not write.
  bool takeOver(const std::string& text);
  // A fresh program given only the sound setup's answer (a link to a
  // moment): Page Up and Enter take "Autodetect best device", Page Down and
  // Enter "No sound", as the README says.
  void answerSetup(bool sound, const JumpTarget& target);

private:
  // The note of a jump back to target from now.
  std::string backNote(const JumpTarget& target) const;

  std::vector<std::string> partNames_;
  ShowMode mode_ = ShowMode::Live;
  uint64_t nowNs_ = 0;
  InputLog log_;
  uint64_t setupEndNs_ = JumpTarget::NO_TIME;
  std::vector<uint64_t> partStarts_;
  JumpTarget target_;
  uint64_t lastBackRealNs_ = 0;
  int lastBackPart_ = -1;
  std::vector<std::string> notes_;
};
