// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/s3m_writer.h"

#include <stdexcept>

namespace {

// Lays out a Scream Tracker 3 module in one growing byte vector. The 96-byte header comes first,
// then the order list, room for the pointers and the panning table; sample headers, packed
// patterns and sample data follow in that order, starting on 16-byte paragraphs. Pointer slots and
// sample headers are reserved as zeros and filled in later, once paragraph() has told where the
// thing they point to begins. The put helpers write low byte first at offsets that must already
// exist, while whole blocks are added only at the end.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

// Copies at most room - 1 characters and writes no terminator: the zero after the text is the one
// the buffer was filled with. A room of 5 lets a four-letter tag through whole.
void putText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t room) {
  for (size_t i = 0; i < text.size() && i + 1 < room; ++i)
    out[at + i] = static_cast<uint8_t>(text[i]);
}

// Pads to the next 16-byte paragraph and answers its number.
uint32_t paragraph(std::vector<uint8_t>& out) {
  while (out.size() % 16 != 0)
    out.push_back(0);
  // A size of 100 is padded to 112 and gives 7; a size already on a boundary gains nothing.
  return static_cast<uint32_t>(out.size() / 16);
}

std::vector<uint8_t> packPattern(const S3mPattern& pattern, int channels) {
  // Two bytes are held for the packed length, which is known only at the end and counts these two
  // as well.
  std::vector<uint8_t> packed{0, 0};
  for (const auto& row : pattern.rows) {
    for (int c = 0; c < channels; ++c) {
      const S3mCell& cell = row[static_cast<size_t>(c)];
      if (cell.empty())
        continue;
      // The low five bits hold the channel and the top three say which fields follow: a note with
      // a volume on channel 4 gives 0x64. The fields must come in the order note, volume, effect.
      uint8_t what = static_cast<uint8_t>(c);
      const bool noteOrInstrument = cell.note != S3M_NO_NOTE || cell.instrument != 0;
      if (noteOrInstrument)
        what |= 0x20;
      if (cell.volume != S3M_NO_VOLUME)
        what |= 0x40;
      if (cell.effect != 0)
        what |= 0x80;
      packed.push_back(what);
      if (noteOrInstrument) {
        // Both bytes go out even if only one is set, so an instrument alone is sent with note 255.
        packed.push_back(cell.note);
        packed.push_back(cell.instrument);
      }
      if (cell.volume != S3M_NO_VOLUME)
        packed.push_back(cell.volume);
      if (cell.effect != 0) {
        if (cell.effect < 'A' || cell.effect > 'Z')
          throw std::invalid_argument("S3M effects are letters A to Z");
        packed.push_back(static_cast<uint8_t>(cell.effect - 'A' + 1));
        packed.push_back(cell.info);
      }
    }
    // A zero byte ends the row, so a row without cells still takes one byte.
    packed.push_back(0);
  }
  put16(packed, 0, static_cast<uint32_t>(packed.size()));
  return packed;
}

} // namespace

std::vector<uint8_t> encodeS3m(const S3mModule& module) {
  if (module.channels < 1 || module.channels > S3M_MAX_CHANNELS)
    throw std::invalid_argument("S3M channel count out of range");
  std::vector<uint8_t> orders = module.orders;
  if (orders.size() % 2 != 0)
    orders.push_back(S3M_ORDER_END); // the order count stays even, as ST3 writes it

  std::vector<uint8_t> out(96, 0);
  putText(out, 0, module.title, 28);
  out[28] = 0x1A;
  out[29] = 16; // ST3 module
  put16(out, 32, static_cast<uint32_t>(orders.size()));
  put16(out, 34, static_cast<uint32_t>(module.samples.size()));
  put16(out, 36, static_cast<uint32_t>(module.patterns.size()));
  put16(out, 38, 0);
  put16(out, 40, S3M_TRACKER_ST320);
  put16(out, 42, 2); // unsigned samples
  putText(out, 44, "SCRM", 5);
  out[48] = module.globalVolume;
  out[49] = module.speed;
  out[50] = module.tempo;
  out[51] = static_cast<uint8_t>(0x80 | module.masterVolume); // stereo
  out[52] = 16;                                               // ultra-click removal for 8 channels
  out[53] = 252;                                              // the panning table below is used
  for (int c = 0; c < 32; ++c) {
    uint8_t setting = 255; // unused
    // Channels 0, 1, 2, 3 get 0, 8, 1, 9: left ones use 0 to 7 and right ones 8 to 15.
    if (c < module.channels)
      setting = static_cast<uint8_t>(c % 2 == 0 ? c / 2 : 8 + c / 2); // L1 R1 L2 R2 ...
    out[static_cast<size_t>(64 + c)] = setting;
  }
  out.insert(out.end(), orders.begin(), orders.end());
  const size_t samplePointers = out.size();
  out.resize(out.size() + 2 * module.samples.size(), 0);
  const size_t patternPointers = out.size();
  out.resize(out.size() + 2 * module.patterns.size(), 0);
  for (int c = 0; c < 32; ++c) {
    const uint8_t pan = c < module.channels ? module.panning[static_cast<size_t>(c)] : 8;
    out.push_back(static_cast<uint8_t>(0x20 | (pan & 0x0F)));
  }

  std::vector<size_t> headers;
  for (size_t i = 0; i < module.samples.size(); ++i) {
    // The slot is passed as an index, not a pointer, so it stays good when paragraph() makes the
    // vector grow.
    put16(out, samplePointers + 2 * i, paragraph(out));
    headers.push_back(out.size());
    out.resize(out.size() + 80, 0);
  }
  for (size_t i = 0; i < module.patterns.size(); ++i) {
    put16(out, patternPointers + 2 * i, paragraph(out));
    const auto packed = packPattern(module.patterns[i], module.channels);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  for (size_t i = 0; i < module.samples.size(); ++i) {
    const S3mSample& s = module.samples[i];
    // The paragraph number can need 24 bits here, so the header takes it as a high byte and a low
    // word.
    const uint32_t data = paragraph(out);
    out.insert(out.end(), s.data.begin(), s.data.end());
    const size_t h = headers[i];
    out[h] = 1; // a sampled instrument
    putText(out, h + 1, s.fileName, 13);
    out[h + 13] = static_cast<uint8_t>(data >> 16);
    put16(out, h + 14, data & 0xFFFF);
    put32(out, h + 16, static_cast<uint32_t>(s.data.size()));
    put32(out, h + 20, s.loop ? s.loopStart : 0);
    put32(out, h + 24, s.loop ? s.loopEnd : 0);
    out[h + 28] = s.volume;
    out[h + 31] = s.loop ? 1 : 0;
    put32(out, h + 32, s.middleC);
    // ST3 marks each sample it holds in the sound card's memory field; with
    // a Sound Blaster that mark is 1 for every sample that has data.
    put16(out, h + 40, s.data.empty() ? 0 : 1);
    putText(out, h + 48, s.name, 28);
    putText(out, h + 76, "SCRS", 5);
  }
  paragraph(out);
  return out;
}
