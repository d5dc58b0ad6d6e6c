// SPDX-License-Identifier: GPL-2.0-or-later
// The music keeps the show's time. A sound device asks for frames at its own
// pace, the real one; the show's clock may run fast (fast forward) or stand
// (pause). This decides how many frames each request takes from the
// program, so that the position in the music follows the show's clock: at
// the normal pace exactly what the device plays; while the clock runs fast,
// as many as the show's time has moved on (rendered and dropped: the viewer
// hears silence then); on the return to the normal pace, whatever brings the
// music back to where the show is, and then the frames to play.
#pragma once

#include <cstdint>

class SoundPacer {
public:
  // One request never takes more than this from the program (a long fast
  // forward is caught up over several requests).
  static constexpr uint64_t MOST_FRAMES_TAKEN = 1 << 17;

  // The output starts at the show's time showNs, at rate frames a second,
  // with `taken` frames taken from the program before (a jump's replay took
  // them: the music goes on from there).
  void start(uint64_t showNs, int rate, uint64_t taken = 0);

  // A request for `frames` frames to be played from the show's time showNs
  // on, the show's clock running `clockRate` times the real one (0: paused).
  // Returns how many frames to take from the program, at most
  // MOST_FRAMES_TAKEN; at the normal pace the device plays the last `frames`
  // of them (fewer: silence first), else none.
  uint64_t take(int frames, uint64_t showNs, uint64_t clockRate);

  // Frames taken since the start: the position in the music.
  uint64_t taken() const { return taken_; }
  int rate() const { return rate_; }

private:
  int64_t framesAt(uint64_t showNs) const;

  int rate_ = 44100;
  uint64_t taken_ = 0;
  int64_t lead_ = 0; // frames taken ahead of the show's time, as the normal pace leaves it
  uint64_t lastClockRate_ = 1;
  bool behind_ = false; // the last request was cut to MOST_FRAMES_TAKEN
};
