// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the runner's captures back with FFmpeg's own programs (from the
// PATH): streams, frames, sound, chapters; and the runner's WAV and PNGs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The Sound Blaster 16 the setup dialog finds, chosen with Enter six times.
extern const char* const SB16_KEYS;

// The runner's captures read back: skipped without the show's data, failed
// without ffprobe.
class CaptureReadingTest : public testing::Test {
protected:
  void SetUp() override;
};

struct Stream {
  std::map<std::string, std::string> fields;
  std::string operator[](const std::string& key) const;
};

struct Probe {
  std::vector<Stream> streams;
  double duration = -1;
  std::string title;
  const Stream* first(const std::string& type) const;
};

// countFrames: decode the video to count its frames (nb_read_frames).
Probe probe(const std::string& file, bool countFrames = true);

struct ChapterMark {
  double start = 0;
  double end = 0;
  std::string title;
};
std::vector<ChapterMark> chaptersOf(const std::string& file);

// 24-bit RGB of one picture file, or of decoded frames `indices` of a video
// one after the other.
std::string decodedRgb(const std::string& file, const std::vector<int>& indices = {});

// Every decoded video frame with its showing time in seconds, as 24-bit RGB.
struct DecodedFrame {
  double at = 0;
  double duration = 0;
  std::string rgb;
};
std::vector<DecodedFrame> decodedFrames(const std::string& file, int width, int height);

// The MD5 of every decoded frame as 24-bit RGB, in order (FFmpeg's framemd5);
// input is ffmpeg's input arguments.
std::vector<std::string> frameHashes(const std::string& input);

// Interleaved int16 of a video's sound track, as the track holds it.
std::vector<int16_t> decodedSound(const std::string& file);

// How long a capture's tracks are: the picture in scanout frames, to the
// end of its last frame; the sound in samples at its rate, as the file
// declares it (.mp4, whose decoder keeps the encoder's padding) or as it
// decodes (every sample a player hears); and the first sample heard, -1 for
// none. Read through pipes, so an hour's capture costs no memory.
struct TrackLengths {
  uint64_t pictureFrames = 0;
  int rate = 0;
  uint64_t soundSamples = 0;
  int64_t firstHeard = -1;
};
TrackLengths trackLengths(const std::string& file);

// Where the music starts in a trace (--trace): as the tint's hold of 1000 ms
// ends and the ripple begins; -1 when the trace has no such hold.
long long musicStartMs(const std::string& trace);

// The samples of a WAV file's data chunk, and its rate and channels.
struct WavData {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;
};
WavData readWav(const std::string& path);

size_t pngCount(const std::string& folder);
std::string frameName(const std::string& folder, int index);
