// SPDX-License-Identifier: GPL-2.0-or-later
// How long a jump in the window takes, from the key to its picture shown:
// back to each part's start from within it (a fresh program replayed from
// the start), and on to each part's start from the start of the show (the
// program playing replays on; the credits, the show's last moment, come
// with its end held). The window runs on SDL's dummy drivers, the
// whole show on a thread of its own, Autodetect chosen in its dialog (the
// music is replayed too). The resident memory after each is a counter: it
// stays flat however many jumps were made.
//
//   build/bin/jump_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/live/window_host.h"
#include "platform/live/window_host_probe.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "shell/program_entry.h"
#include "shell/show_parts.h"

namespace {

// Between the benchmark and the show's thread: a jump asked for, and what it
// took.
struct Mailbox {
  std::mutex lock;
  std::condition_variable changed;
  bool ready = false; // the show plays live after its dialog
  JumpTarget asked;   // a jump to make at the next live wait
  uint64_t jumpsBefore = 0;
  bool waiting = false; // made, its picture not seen yet
  bool done = false;
  uint64_t tookNs = 0;
};
Mailbox mailbox;

void atWait(uint64_t) {
  std::lock_guard<std::mutex> guard(mailbox.lock);
  const WindowJumpTimes times = windowHostJumpTimes();
  if (mailbox.waiting && times.count > mailbox.jumpsBefore) {
    mailbox.waiting = false;
    mailbox.done = true;
    mailbox.tookNs = times.lastNs;
    mailbox.changed.notify_all();
  }
  if (!mailbox.ready) {
    mailbox.ready = true;
    mailbox.changed.notify_all();
  }
  if (mailbox.asked.valid() && !mailbox.waiting) {
    mailbox.jumpsBefore = times.count;
    mailbox.waiting = true;
    const JumpTarget target = mailbox.asked;
    mailbox.asked = JumpTarget{};
    windowHostJumpTo(target);
  }
}

void tap(SDL_Scancode scancode) {
  for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
  }
}

// The credits have no wait: a jump to them is seen on the held screen at
// the end, which F5 leaves for the show's start.
bool againAsked = false;
void atHold() {
  std::lock_guard<std::mutex> guard(mailbox.lock);
  const WindowJumpTimes times = windowHostJumpTimes();
  if (mailbox.waiting && times.count > mailbox.jumpsBefore) {
    mailbox.waiting = false;
    mailbox.done = true;
    mailbox.tookNs = times.lastNs;
    mailbox.changed.notify_all();
  }
  if (!againAsked) {
    againAsked = true;
    tap(SDL_SCANCODE_F5);
  }
}

void playShow() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("DISPLAY");
  unsetenv("ZEBRANIUM_PACE");
  unsetenv("ZEBRANIUM_TRACE");
  WindowStart start;
  start.parts.assign(std::begin(SHOW_PARTS), std::end(SHOW_PARTS));
  char name[] = "zebranium";
  char* argv[] = {name, nullptr};
  if (!startWindowHost(1, argv, start))
    std::abort();
  windowHostSetWaitObserver(atWait);
  windowHostSetHoldObserver(atHold);
  if (chdir(ZEBRANIUM_DATA_DIR) != 0)
    std::abort();
  tap(SDL_SCANCODE_PAGEUP);
  tap(SDL_SCANCODE_RETURN);
  for (;;) {
    const int status = runProgram() & 0xFF;
    if (!windowHostRunsAgain(status)) {
      finishHost(status);
      return;
    }
    againAsked = false;
    releaseRunMemory();
  }
}

std::thread* show = nullptr;

// A jump made at the show's next live wait; its time from the key to the
// picture.
uint64_t jump(const JumpTarget& target) {
  std::unique_lock<std::mutex> guard(mailbox.lock);
  if (!show) {
    show = new std::thread(playShow);
    mailbox.changed.wait(guard, [] { return mailbox.ready; });
  }
  mailbox.done = false;
  mailbox.asked = target;
  mailbox.changed.wait(guard, [] { return mailbox.done; });
  return mailbox.tookNs;
}

double residentMiB() {
  long pages = 0;
  long resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

JumpTarget partStart(int part) {
  JumpTarget target;
  target.part = part;
  return target;
}

// From within the part, back to its start.
void BM_JumpBackToThePartsStart(benchmark::State& state) {
  const int part = static_cast<int>(state.range(0));
  state.SetLabel(SHOW_PARTS[part]);
  jump(partStart(part)); // there (on, or back), then a step into it
  for (auto _ : state)
    state.SetIterationTime(static_cast<double>(jump(partStart(part))) / 1e9);
  state.counters["resident_MiB"] = residentMiB();
}
BENCHMARK(BM_JumpBackToThePartsStart)
    ->DenseRange(0, 4)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From the show's start (the end of its dialog), on to the part's start.
void BM_JumpOnFromTheStart(benchmark::State& state) {
  const int part = static_cast<int>(state.range(0));
  state.SetLabel(SHOW_PARTS[part]);
  for (auto _ : state) {
    state.PauseTiming();
    jump(partStart(0));
    state.ResumeTiming();
    state.SetIterationTime(static_cast<double>(jump(partStart(part))) / 1e9);
  }
  state.counters["resident_MiB"] = residentMiB();
}
BENCHMARK(BM_JumpOnFromTheStart)
    ->DenseRange(1, 5)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
