// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/song.h"

#include <stdexcept>
#include <string>

#include "tools/assetgen/instruments.h"

namespace {

// Composes a looping tune as pattern data. A pattern is built in layers: drums, bass, chords and
// melody write into their own channels of the 64 rows, and bass and chords read the same four
// chords, one a bar, so they agree. Tunes are text that parseNote() turns into notes. echo() reads
// the lead back from the pattern, so it must run after melody(). composeSong() adds settings and
// instruments, and its order list names patterns by the order they were pushed.
struct Chord {
  int root;   // semitone, C = 0
  int octave; // of the root in the chord channel
  bool minor;
};

constexpr Chord AM{9, 3, true};
constexpr Chord DM{2, 4, true};
constexpr Chord F{5, 3, false};
constexpr Chord C{0, 4, false};
constexpr Chord G{7, 3, false};
constexpr Chord E{4, 3, false};

using Bars = std::array<const char*, 4>;

// Sixteen three-letter cells a bar: "A-4", "C#5", "..." for nothing, "^^^" to cut.
uint8_t parseNote(const std::string& cell) {
  if (cell == "^^^")
    return S3M_NOTE_CUT;
  // Names take two characters, so the offset found is twice the semitone; an odd offset is a match
  // across two names, such as "-D". "A-4" is found at 18, which is semitone 9, and gives 0x49.
  static const std::string names = "C-C#D-D#E-F-F#G-G#A-A#B-";
  const size_t at = names.find(cell.substr(0, 2));
  if (at == std::string::npos || at % 2 != 0)
    throw std::invalid_argument("bad note " + cell);
  return s3mNote(cell[2] - '0', static_cast<int>(at / 2));
}

S3mCell& cell(S3mPattern& p, int row, int channel) {
  return p.rows[static_cast<size_t>(row)][static_cast<size_t>(channel)];
}

void melody(S3mPattern& p, int channel, const Bars& bars, uint8_t instrument, bool vibrato) {
  // -1 means no note is sounding; a cut sets it back, so no vibrato is put on silence.
  int lastNoteRow = -1;
  for (int bar = 0; bar < 4; ++bar) {
    const std::string text = bars[static_cast<size_t>(bar)];
    for (int step = 0; step < 16; ++step) {
      const std::string token = text.substr(static_cast<size_t>(step * 4), 3);
      const int row = bar * 16 + step;
      if (token == "...") {
        // Held notes start to sing after a beat.
        if (vibrato && lastNoteRow >= 0 && row - lastNoteRow >= 3) {
          // A note on row 0 followed by one on row 4 gets vibrato on row 3 only, and notes two
          // rows apart get none.
          cell(p, row, channel).effect = 'H';
          cell(p, row, channel).info = 0x33;
        }
        continue;
      }
      S3mCell& c = cell(p, row, channel);
      c.note = parseNote(token);
      if (c.note != S3M_NOTE_CUT)
        c.instrument = instrument;
      lastNoteRow = c.note == S3M_NOTE_CUT ? -1 : row;
    }
  }
}

// The tracker echo: the lead again, three rows later and quieter.
void echo(S3mPattern& p, int from, int to, int delay, uint8_t volume) {
  // Notes whose echo would land past row 63 are dropped, not carried into the next pattern.
  for (int row = 0; row + delay < S3M_ROWS; ++row) {
    const S3mCell& source = cell(p, row, from);
    if (source.note == S3M_NO_NOTE)
      continue;
    S3mCell& c = cell(p, row + delay, to);
    // Only note and instrument are taken over, not the lead's effects. A cut is copied too, so the
    // echo stops as many rows after the lead as it started.
    c.note = source.note;
    c.instrument = source.instrument;
    if (source.note != S3M_NOTE_CUT)
      c.volume = volume;
  }
}

// The chord as a fast arpeggio on one channel: J needs repeating every row.
void chords(S3mPattern& p, const std::array<Chord, 4>& bars, uint8_t volume) {
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& ch = bars[static_cast<size_t>(bar)];
    for (int step = 0; step < 16; ++step) {
      S3mCell& c = cell(p, bar * 16 + step, CHANNEL_CHORD);
      if (step == 0) {
        c.note = s3mNote(ch.octave, ch.root);
        c.instrument = INSTRUMENT_PAD;
        c.volume = volume;
      }
      c.effect = 'J';
      // The two digits are semitones above the root: 3 and 7 make the minor chord, 4 and 7 the
      // major. A minor thus runs through A, C and E.
      c.info = ch.minor ? 0x37 : 0x47;
    }
  }
}

void bass(S3mPattern& p, const std::array<Chord, 4>& bars, bool driving) {
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& ch = bars[static_cast<size_t>(bar)];
    for (int step = 0; step < 16; step += driving ? 2 : 4) {
      S3mCell& c = cell(p, bar * 16 + step, CHANNEL_BASS);
      // Driving bass jumps up an octave on steps 6 and 14; the slow one plays only steps 0, 4, 8
      // and 12, so it is not softened below either.
      const bool up = driving && (step % 8 == 6);
      c.note = s3mNote(up ? 3 : 2, ch.root);
      c.instrument = INSTRUMENT_BASS;
      if (step % 4 != 0)
        c.volume = 44; // off-beats a little softer
    }
  }
}

void drums(S3mPattern& p, bool full, bool fill) {
  for (int row = 0; row < S3M_ROWS; ++row) {
    const int step = row % 16;
    if (step % 4 == 0 && (full || step % 8 == 0)) {
      cell(p, row, CHANNEL_KICK) = {s3mNote(4, 0), INSTRUMENT_KICK, S3M_NO_VOLUME, 0, 0};
    }
    if (full && (step == 4 || step == 12)) {
      cell(p, row, CHANNEL_SNARE) = {s3mNote(4, 0), INSTRUMENT_SNARE, S3M_NO_VOLUME, 0, 0};
    }
    if (step % 4 == 2) {
      cell(p, row, CHANNEL_HATS) = {s3mNote(4, 0), INSTRUMENT_OPEN_HAT, S3M_NO_VOLUME, 0, 0};
    } else if (full && step % 2 == 1) {
      cell(p, row, CHANNEL_HATS) = {s3mNote(4, 0), INSTRUMENT_HIHAT, 28, 0, 0};
    }
  }
  if (fill) {
    // A snare roll over the last bar's end: retriggered every third tick.
    for (int row = 56; row < 64; ++row) {
      // The roll replaces the snare already set on row 60, so it must come after the loop above.
      // It swells from volume 24 on row 56 to 59 on row 63.
      S3mCell& c = cell(p, row, CHANNEL_SNARE);
      c = {s3mNote(4, 0), INSTRUMENT_SNARE, static_cast<uint8_t>(24 + (row - 56) * 5), 'Q', 0x03};
    }
  }
}

const Bars TUNE_A = {
    "A-4 ... ... ... E-5 ... ... ... D-5 ... C-5 ... B-4 ... C-5 ...",
    "A-4 ... ... ... ... ... ... ... F-4 ... A-4 ... C-5 ... ... ...",
    "G-4 ... ... ... E-5 ... ... ... D-5 ... C-5 ... D-5 ... E-5 ...",
    "D-5 ... ... ... ... ... B-4 ... ... ... G-4 ... B-4 ... D-5 ...",
};
const Bars TUNE_A2 = {
    "A-4 ... ... ... E-5 ... ... ... D-5 ... C-5 ... B-4 ... C-5 ...",
    "A-4 ... ... ... ... ... ... ... F-4 ... A-4 ... C-5 ... F-5 ...",
    "E-5 ... ... ... G-5 ... ... ... E-5 ... D-5 ... C-5 ... D-5 ...",
    "B-4 ... ... ... C-5 ... B-4 ... G-4 ... ... ... E-4 ... G-4 ...",
};
const Bars TUNE_B = {
    "F-5 ... ... ... E-5 ... D-5 ... A-4 ... ... ... D-5 ... F-5 ...",
    "E-5 ... ... ... C-5 ... ... ... A-4 ... C-5 ... E-5 ... ... ...",
    "F-5 ... ... ... G-5 ... F-5 ... E-5 ... D-5 ... C-5 ... ... ...",
    "B-4 ... ... ... ... ... G#4 ... ... ... E-4 ... G#4 ... B-4 ...",
};
// The cut on row 60 ends the held E-5, and its echo lands on row 63. Without it the note could
// ring on into the breakdown, where the lead has nothing until row 48.
const Bars TUNE_B2 = {
    "F-5 ... ... ... E-5 ... D-5 ... A-4 ... ... ... D-5 ... F-5 ...",
    "E-5 ... ... ... C-5 ... ... ... A-4 ... C-5 ... E-5 ... A-5 ...",
    "A-5 ... G-5 ... F-5 ... E-5 ... D-5 ... C-5 ... D-5 ... E-5 ...",
    "E-5 ... ... ... ... ... ... ... ... ... ... ... ^^^ ... ... ...",
};
const Bars BELLS_C = {
    "A-5 ... E-5 ... A-5 ... C-6 ... B-5 ... A-5 ... E-5 ... ... ...",
    "F-5 ... C-5 ... F-5 ... A-5 ... G-5 ... F-5 ... C-5 ... ... ...",
    "G-5 ... E-5 ... G-5 ... C-6 ... B-5 ... G-5 ... E-5 ... ... ...",
    "D-5 ... B-4 ... D-5 ... G-5 ... F#5 ... D-5 ... B-4 ... ... ...",
};

const std::array<Chord, 4> VERSE = {AM, F, C, G};
const std::array<Chord, 4> BRIDGE = {DM, AM, F, E};

S3mPattern verse(const Bars& tune, bool fill) {
  S3mPattern p;
  drums(p, true, fill);
  bass(p, VERSE, true);
  chords(p, VERSE, 30);
  melody(p, CHANNEL_LEAD, tune, INSTRUMENT_LEAD, true);
  echo(p, CHANNEL_LEAD, CHANNEL_ECHO, 3, 18);
  return p;
}

S3mPattern bridge(const Bars& tune, bool fill) {
  S3mPattern p;
  drums(p, true, fill);
  bass(p, BRIDGE, true);
  chords(p, BRIDGE, 30);
  melody(p, CHANNEL_LEAD, tune, INSTRUMENT_LEAD, true);
  echo(p, CHANNEL_LEAD, CHANNEL_ECHO, 3, 18);
  // The bridge slides into its first note.
  S3mCell& first = cell(p, 0, CHANNEL_LEAD);
  // G slides to the cell's note from the pitch the lead last had instead of striking it afresh.
  // The note stays as melody() wrote it.
  first.effect = 'G';
  first.info = 0x20;
  return p;
}

S3mPattern breakdown() {
  S3mPattern p;
  drums(p, false, false);
  bass(p, VERSE, false);
  chords(p, VERSE, 22);
  // The bells borrow the echo channel, which is free because this pattern does not call echo().
  melody(p, CHANNEL_ECHO, BELLS_C, INSTRUMENT_BELL, false);
  // The lead fades in on a long note over the last bar.
  S3mCell& swell = cell(p, 48, CHANNEL_LEAD);
  // D with 0x20 raises the volume by 2 on each tick but a row's first: 10 a row at speed 6, so the
  // swell goes from 8 to the limit of 64 in six rows.
  swell = {s3mNote(5, 4), INSTRUMENT_LEAD, 8, 'D', 0x20};
  for (int row = 49; row < 64; ++row)
    cell(p, row, CHANNEL_LEAD) = {S3M_NO_NOTE, 0, S3M_NO_VOLUME, 'D', 0x20};
  return p;
}

} // namespace

S3mModule composeSong() {
  S3mModule m;
  m.title = "zebranium";
  m.channels = SONG_CHANNELS;
  // A tick lasts 2.5 / tempo seconds, so a row takes 6 * 2.5 / 125 = 0.12 s, a pattern 7.68 s and
  // the nine orders about 69 s.
  m.speed = 6;
  m.tempo = 125;
  m.globalVolume = 64;
  m.masterVolume = 48;
  m.panning = {7, 8, 10, 6, 4, 11, 12, 8};
  m.samples = synthesiseInstruments();

  m.patterns.push_back(verse(TUNE_A, false));  // 0: the tune from the first row
  m.patterns.push_back(verse(TUNE_A2, true));  // 1
  m.patterns.push_back(bridge(TUNE_B, false)); // 2
  m.patterns.push_back(bridge(TUNE_B2, true)); // 3
  m.patterns.push_back(breakdown());           // 4
  S3mPattern last = verse(TUNE_A2, true);      // 5: back to the start of the loop
  // B takes a place in the order list, not a pattern number: 1 is the second entry. The jump needs
  // its own copy of this pattern because pattern 1 also plays early in the song, where it must run
  // on. Row 63 has no kick to disturb.
  S3mCell& jump = cell(last, 63, CHANNEL_KICK);
  jump.effect = 'B';
  jump.info = 1;
  m.patterns.push_back(last);
  m.orders = {0, 1, 2, 3, 4, 0, 2, 3, 5};
  return m;
}
