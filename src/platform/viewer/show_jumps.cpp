// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/show_jumps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "platform/pc/pc.h"

namespace {

// Keeps the show's own clock and steers it between replaying logged keys and running live. A jump
// back sets the clock to 0 and replays in a fresh program; a jump on keeps the clock and the part
// starts. In both, replayStep, replayKeyWait or partBegins tells that the target is reached, and
// goLive ends the replay. The setup's end and the part starts are measured anew in each fresh run.
// handOver and takeOver carry the keys, notes and target to another instance as text.
std::string lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

} // namespace

ShowJumps::ShowJumps(std::vector<std::string> partNames) : partNames_(std::move(partNames)) {}

bool ShowJumps::replayStep(uint64_t ns, uint64_t& liveNs) {
  const uint64_t to = nowNs_ + ns;
  if (target_.atNs != JumpTarget::NO_TIME && to >= target_.atNs) {
    // With the clock at 100, a step of 50 and a target of 120, liveNs is 120 and nowNs_ stays at
    // 100, as the step is not over. A target already passed gives liveNs = nowNs_.
    liveNs = std::max(nowNs_, target_.atNs);
    log_.replayTo(liveNs);
    return true;
  }
  log_.replayTo(to);
  nowNs_ = to;
  return false;
}

void ShowJumps::liveStep(uint64_t ns) {
  log_.deliver(nowNs_, nowNs_ + ns);
  nowNs_ += ns;
}

bool ShowJumps::replayKeyWait(uint64_t& liveNs) {
  uint64_t press = 0;
  if (log_.nextPress(press) && (target_.atNs == JumpTarget::NO_TIME || press <= target_.atNs)) {
    log_.replayTo(press);
    // A kept press may be older than the clock, which must not run backwards.
    nowNs_ = std::max(nowNs_, press);
    return true;
  }
  // The target lies within this wait, or the kept keys end in it: the
  // viewer takes over the wait.
  liveNs = target_.atNs != JumpTarget::NO_TIME ? std::max(nowNs_, target_.atNs) : nowNs_;
  log_.replayTo(liveNs);
  nowNs_ = liveNs;
  return false;
}

bool ShowJumps::liveKeyWait(uint64_t fromNs, uint64_t waitedNs) {
  uint64_t at = 0;
  if (!log_.deliverPress(nowNs_, fromNs + waitedNs, at))
    return false;
  nowNs_ = std::max(nowNs_, at);
  return true;
}

void ShowJumps::waitBegins() {
  // A run being left behind must not set the times of the show.
  if (setupDone() || mode_ == ShowMode::Unwinding)
    return;
  setupEndNs_ = nowNs_;
  // A target counted from the setup becomes a plain moment here: setup ending at 3 s and a target
  // 10 s after it give atNs = 13 s. Until then atNs is NO_TIME and no step can reach it.
  if (target_.afterSetupNs != JumpTarget::NO_TIME)
    target_.atNs = setupEndNs_ + target_.afterSetupNs;
}

bool ShowJumps::partBegins() {
  if (mode_ == ShowMode::Unwinding)
    return false;
  partStarts_.push_back(nowNs_);
  // The push above has already made part() the index of the part now beginning.
  return mode_ == ShowMode::Replaying && target_.part == part();
}

uint64_t ShowJumps::partStartNs(int part) const {
  if (part == 0)
    return setupEndNs_;
  if (part < 0 || part >= static_cast<int>(partStarts_.size()))
    return JumpTarget::NO_TIME;
  return partStarts_[static_cast<size_t>(part)];
}

const std::string& ShowJumps::partName(int part) const {
  // Static, because the returned reference must outlive the call.
  static const std::string none;
  if (part < 0 || part >= partCount())
    return none;
  return partNames_[static_cast<size_t>(part)];
}

int ShowJumps::partNamed(const std::string& name) const {
  const std::string wanted = lowered(name);
  for (int i = 0; i < partCount(); ++i) {
    // Numbers are compared as text: "2" finds index 1, while "02" finds it only if a part has that
    // name. The first match wins.
    if (lowered(partNames_[static_cast<size_t>(i)]) == wanted || std::to_string(i + 1) == name)
      return i;
  }
  return -1;
}

bool ShowJumps::backTarget(uint64_t realNs, JumpTarget& target, std::string& refusal) {
  if (!setupDone() || part() < 0) {
    refusal = "no jump during the sound setup: nothing is recorded yet";
    return false;
  }
  int to = part();
  // Counts from the last press's target, not from part(), which changes during a replay. Starting
  // in part 4, three presses each within a second of the last go to 4, 3 and 2; part 0 is the
  // floor.
  if (lastBackPart_ >= 0 && realNs - lastBackRealNs_ < AGAIN_NS)
    to = std::max(0, lastBackPart_ - 1);
  lastBackRealNs_ = realNs;
  lastBackPart_ = to;
  // The first part counts from the setup's end, so it is reached as a moment and not by its
  // partBegins.
  target = to == 0 ? againTarget() : JumpTarget{JumpTarget::NO_TIME, to};
  return true;
}

bool ShowJumps::onTarget(JumpTarget& target, std::string& refusal) const {
  if (!setupDone() || part() < 0) {
    refusal = "no jump during the sound setup: nothing is recorded yet";
    return false;
  }
  if (part() + 1 >= partCount()) {
    refusal = "no part after " + partName(part());
    return false;
  }
  target = JumpTarget{JumpTarget::NO_TIME, part() + 1};
  return true;
}

JumpTarget ShowJumps::againTarget() const {
  return JumpTarget{setupEndNs_, -1};
}

JumpTarget ShowJumps::momentTarget(double seconds) const {
  // Written as !(seconds >= 0) so that NaN is caught as well as negative numbers.
  if (!setupDone() || !(seconds >= 0) || !std::isfinite(seconds))
    return againTarget();
  return JumpTarget{setupEndNs_ + static_cast<uint64_t>(std::llround(seconds * 1e9)), -1};
}

void ShowJumps::unwind() {
  // From here waitBegins and partBegins ignore what the old run tells.
  mode_ = ShowMode::Unwinding;
  log_.dropWaiting();
}

namespace {

std::string targetText(const JumpTarget& target, const ShowJumps& jumps) {
  if (target.part >= 0)
    return "the start of " + jumps.partName(target.part);
  if (target.afterSetupNs != JumpTarget::NO_TIME)
    return keySeconds(target.afterSetupNs) + " s after the sound setup";
  if (target.atNs == jumps.setupEndNs())
    return "the end of the sound setup";
  // The min keeps the unsigned subtraction from wrapping: a target before the setup's end reads as
  // 0 s.
  return keySeconds(target.atNs - std::min(target.atNs, jumps.setupEndNs())) +
         " s after the sound setup";
}

} // namespace

std::string ShowJumps::backNote(const JumpTarget& target) const {
  return "at " + keySeconds(nowNs_) + " s a jump back to " + targetText(target, *this) +
         ": the keys after it went";
}

void ShowJumps::replayAfresh(const JumpTarget& target) {
  // The note reads the clock and the setup's end, so it must be made before both are reset below.
  notes_.push_back(backNote(target));
  mode_ = ShowMode::Replaying;
  target_ = target;
  nowNs_ = 0;
  log_.rewind();
  partStarts_.clear();
  setupEndNs_ = JumpTarget::NO_TIME;
}

void ShowJumps::replayOn(const JumpTarget& target) {
  notes_.push_back("at " + keySeconds(nowNs_) + " s a jump on to " + targetText(target, *this));
  mode_ = ShowMode::Replaying;
  target_ = target;
  log_.skipToEnd();
}

void ShowJumps::goLive(uint64_t liveNs) {
  mode_ = ShowMode::Live;
  log_.keepReplayed();
  log_.startFrom(liveNs);
  target_ = JumpTarget{};
}

namespace {

constexpr const char* HAND_OVER = "zebranium jump";

} // namespace

std::string ShowJumps::handOver(const JumpTarget& target) const {
  std::ostringstream out;
  out << HAND_OVER << "\n"
      << "target " << target.part << " " << target.atNs << " " << target.afterSetupNs << "\n";
  for (const std::string& note : notes_)
    out << "note " << note << "\n";
  // The receiving instance goes through takeOver, which adds no note of its own, so this jump's
  // note is written here.
  out << "note " << backNote(target) << "\n";
  // The codes are uint8_t and would be streamed as characters; int{} makes them numbers, which
  // takeOver reads back as ints.
  for (const LoggedKey& key : log_.keys())
    out << "key " << key.atNs << " " << int{key.scanCode} << " " << int{key.ascii} << " "
        << (key.pressed ? 1 : 0) << "\n";
  return out.str();
}

bool ShowJumps::takeOver(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != HAND_OVER)
    return false;
  // All is read into locals first, so text that is refused halfway leaves this object unchanged.
  JumpTarget target;
  std::vector<LoggedKey> keys;
  std::vector<std::string> notes;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "target") {
      if (!(words >> target.part >> target.atNs >> target.afterSetupNs))
        return false;
    } else if (kind == "note") {
      // "note " takes five characters; the rest is cut from the line itself to keep its spaces.
      notes.push_back(line.size() > 5 ? line.substr(5) : "");
    } else if (kind == "key") {
      LoggedKey key;
      int scan = 0;
      int ascii = 0;
      int pressed = 0;
      if (!(words >> key.atNs >> scan >> ascii >> pressed))
        return false;
      key.scanCode = static_cast<uint8_t>(scan);
      key.ascii = static_cast<uint8_t>(ascii);
      key.pressed = pressed != 0;
      keys.push_back(key);
    } else if (!kind.empty()) {
      return false;
    }
  }
  log_.keep(std::move(keys));
  notes_ = std::move(notes);
  mode_ = ShowMode::Replaying;
  target_ = target;
  nowNs_ = 0;
  partStarts_.clear();
  setupEndNs_ = JumpTarget::NO_TIME;
  return true;
}

void ShowJumps::answerSetup(bool sound, const JumpTarget& target) {
  std::vector<LoggedKey> keys;
  const uint8_t codes[] = {sound ? SCAN_PAGE_UP : SCAN_PAGE_DOWN, SCAN_ENTER};
  // Counted in grains, the first key goes down at 1 and up at 2, then Enter goes down at 3 and up
  // at 4.
  uint64_t at = InputLog::GRAIN_NS;
  for (uint8_t code : codes) {
    const uint8_t ascii = code == SCAN_ENTER ? 0x0D : 0;
    keys.push_back({at, code, ascii, true});
    keys.push_back({at + InputLog::GRAIN_NS, code, ascii, false});
    at += 2 * InputLog::GRAIN_NS;
  }
  log_.keep(std::move(keys));
  notes_.clear();
  mode_ = ShowMode::Replaying;
  target_ = target;
  nowNs_ = 0;
  partStarts_.clear();
  setupEndNs_ = JumpTarget::NO_TIME;
}
