// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/video_probe.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "support/test_machine.h"

// Runs ffprobe and ffmpeg as shell commands and turns what they print into structures that tests
// can compare, and walks a WAV file's chunks directly. Most readers take the whole output as one
// string and split it into lines or fixed-size frames; trackLengths reads the decoded sound
// through a pipe in blocks instead. File names go into the commands between single quotes, so a
// name must not hold one itself. Missing values mostly show as defaults such as -1, 0 or an empty
// result, which the caller has to check.
const char* const SB16_KEYS = "enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3";

// GTEST_SKIP returns at once, so ffprobe is looked for only when the data is there. A skip or a
// fatal failure here also keeps the test's body from running.
void CaptureReadingTest::SetUp() {
  if (!showDataPresent())
    GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
  ASSERT_NE(commandOutput("ffprobe -version").find("ffprobe"), std::string::npos)
      << "ffprobe (Debian's ffmpeg) is needed to read the files back";
}

std::string Stream::operator[](const std::string& key) const {
  auto it = fields.find(key);
  return it == fields.end() ? "" : it->second;
}

// The pointer leads into streams, so it holds only while this Probe lives and its vector is
// unchanged. Null when no stream has the type.
const Stream* Probe::first(const std::string& type) const {
  for (const Stream& s : streams)
    if (s["codec_type"] == type)
      return &s;
  return nullptr;
}

Probe probe(const std::string& file, bool countFrames) {
  const std::string text = commandOutput(
      std::string("ffprobe -v error ") + (countFrames ? "-count_frames " : "") +
      "-show_entries "
      "stream=codec_type,codec_name,nb_read_frames,pix_fmt,width,height,sample_rate,channels,"
      "sample_aspect_ratio:format=duration:format_tags=title -of default=nw=0 '" +
      file + "'");
  Probe p;
  std::istringstream lines(text);
  std::string line;
  Stream* current = nullptr;
  bool inFormat = false;
  while (std::getline(lines, line)) {
    if (line == "[STREAM]") {
      p.streams.emplace_back();
      // Taken afresh for each section, since growing the vector may move the streams it already
      // holds.
      current = &p.streams.back();
    } else if (line == "[FORMAT]") {
      inFormat = true;
    } else if (line.rfind("[/", 0) == 0) {
      current = nullptr;
      inFormat = false;
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      const std::string key = line.substr(0, eq);
      const std::string value = line.substr(eq + 1);
      // An open stream takes every key; the format's keys count only outside one. Without a usable
      // duration the -1 stays, and skipping N/A keeps stod from throwing.
      if (current)
        current->fields[key] = value;
      else if (inFormat && key == "duration" && value != "N/A") // a stream has none
        p.duration = std::stod(value);
      else if (inFormat && key == "TAG:title")
        p.title = value;
    }
  }
  return p;
}

std::vector<ChapterMark> chaptersOf(const std::string& file) {
  std::istringstream lines(
      commandOutput("ffprobe -v error -show_chapters -of csv=p=0 '" + file + "'"));
  // id,time_base,start,start_time,end,end_time,title
  std::vector<ChapterMark> marks;
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream parts(line);
    std::string field;
    while (std::getline(parts, field, ','))
      fields.push_back(field);
    // Keeps the indices below in range; a chapter without a title has too few fields and is left
    // out.
    if (fields.size() < 7)
      continue;
    marks.push_back({std::stod(fields[3]), std::stod(fields[5]), fields[6]});
  }
  return marks;
}

// Indices 0 and 30 give select=eq(n\,0)+eq(n\,30), which is nonzero for just those frames. The
// backslash keeps the comma from ending the filter, and passthrough keeps ffmpeg from repeating
// frames to fill the gaps. Frames come in the video's order, whatever the order of the indices,
// and a repeated index yields one frame.
std::string decodedRgb(const std::string& file, const std::vector<int>& indices) {
  std::string select;
  for (int index : indices)
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(index) + ")";
  if (!select.empty())
    select = " -vf 'select=" + select + "' -fps_mode passthrough";
  return commandOutput("ffmpeg -v error -i '" + file + "'" + select +
                       " -f rawvideo -pix_fmt rgb24 -");
}

std::vector<DecodedFrame> decodedFrames(const std::string& file, int width, int height) {
  std::vector<DecodedFrame> frames;
  std::istringstream times(commandOutput("ffprobe -v error -select_streams v -show_entries "
                                         "frame=pts_time,pkt_duration_time -of compact=p=0 '" +
                                         file + "'"));
  std::string line;
  while (std::getline(times, line)) {
    DecodedFrame f;
    const size_t at = line.find("pts_time=");
    const size_t duration = line.find("pkt_duration_time=");
    if (at == std::string::npos || duration == std::string::npos)
      continue;
    // 9 and 18 are the lengths of the two labels; atof stops at the separator after the number.
    f.at = std::atof(line.c_str() + at + 9);
    f.duration = std::atof(line.c_str() + duration + 18);
    frames.push_back(f);
  }
  const std::string rgb = commandOutput("ffmpeg -v error -i '" + file +
                                        "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  // Times and pixels come from two programs and are paired by position alone, so a differing frame
  // count or a wrong width or height gives an empty result, not shifted frames.
  if (rgb.size() != frames.size() * bytes)
    return {};
  for (size_t i = 0; i < frames.size(); ++i)
    frames[i].rgb = rgb.substr(i * bytes, bytes);
  return frames;
}

std::vector<std::string> frameHashes(const std::string& input) {
  std::istringstream lines(
      commandOutput("ffmpeg -v error " + input + " -map 0:v -pix_fmt rgb24 -f framemd5 -"));
  std::vector<std::string> hashes;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  return hashes;
}

std::vector<int16_t> decodedSound(const std::string& file) {
  const std::string bytes = commandOutput("ffmpeg -v error -i '" + file + "' -map 0:a -f s16le -");
  std::vector<int16_t> samples(bytes.size() / 2);
  // Copies the little-endian bytes as they are, which needs a little-endian machine; an odd last
  // byte is dropped.
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

WavData readWav(const std::string& path) {
  const std::vector<uint8_t> b = readFileBytes(path);
  WavData wav;
  auto le32 = [&](size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  };
  // Chunks start after the 12 bytes of the RIFF header. The condition leaves room for a chunk's
  // name and size, which le32 reads without a check of its own.
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = le32(at + 4);
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && at + 24 <= b.size()) {
      wav.channels = b[at + 10] | (b[at + 11] << 8);
      wav.rate = static_cast<int>(le32(at + 12));
    }
    // Ends the walk, so rate and channels are set only if the fmt chunk came earlier. A data chunk
    // that claims more than the file holds is passed over.
    if (std::memcmp(b.data() + at, "data", 4) == 0 && at + 8 + size <= b.size()) {
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), b.data() + at + 8, wav.samples.size() * 2);
      return wav;
    }
    // Chunks are padded to even lengths: a size of 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return wav;
}

size_t pngCount(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    n += e.path().extension() == ".png";
  return n;
}

std::string frameName(const std::string& folder, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06d.png", index);
  return folder + name;
}

TrackLengths trackLengths(const std::string& file) {
  TrackLengths lengths;
  const std::string quoted = "'" + file + "'";
  const std::string lastPacket =
      commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts,duration "
                    "-of csv=p=0 " +
                    quoted + " | tail -n 1");
  const std::string base = commandOutput(
      "ffprobe -v error -select_streams v:0 -show_entries stream=time_base -of csv=p=0 " + quoted);
  long long pts = 0, duration = 0, num = 0, den = 0;
  // The end of the last packet, turned from time base units into frames at 70 a second: pts 986
  // and duration 14 at 1/1000 make 1000 * 70 / 1000 = 70. Output that doesn't parse leaves 0.
  if (std::sscanf(lastPacket.c_str(), "%lld,%lld", &pts, &duration) == 2 &&
      std::sscanf(base.c_str(), "%lld/%lld", &num, &den) == 2 && den > 0)
    lengths.pictureFrames =
        static_cast<uint64_t>(std::llround(static_cast<double>(pts + duration) * 70.0 *
                                           static_cast<double>(num) / static_cast<double>(den)));
  const std::string audio = commandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,duration_ts "
      "-of default=nw=1 " +
      quoted);
  long long declared = -1;
  std::istringstream fields(audio);
  for (std::string line; std::getline(fields, line);) {
    if (line.rfind("sample_rate=", 0) == 0)
      lengths.rate = std::atoi(line.c_str() + 12);
    else if (line.rfind("duration_ts=", 0) == 0 && line.find("N/A") == std::string::npos)
      declared = std::atoll(line.c_str() + 12);
  }
  FILE* pipe =
      popen(("ffmpeg -v error -i " + quoted + " -map 0:a:0 -ac 1 -f s16le -").c_str(), "r");
  if (!pipe)
    return lengths;
  int16_t samples[16384];
  size_t n;
  uint64_t decoded = 0;
  while ((n = std::fread(samples, sizeof samples[0], std::size(samples), pipe)) > 0) {
    // Stops looking once a sample is found. decoded counts the blocks before this one, so index
    // 100 in the second full block is sample 16384 + 100 = 16484.
    for (size_t i = 0; i < n && lengths.firstHeard < 0; ++i)
      if (samples[i] != 0)
        lengths.firstHeard = static_cast<int64_t>(decoded + i);
    decoded += n;
  }
  pclose(pipe);
  const bool mp4 = file.size() > 4 && file.compare(file.size() - 4, 4, ".mp4") == 0;
  lengths.soundSamples = mp4 && declared >= 0 ? static_cast<uint64_t>(declared) : decoded;
  return lengths;
}

long long musicStartMs(const std::string& trace) {
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    long long t = 0;
    char kind[8] = {};
    int amount = 0;
    // The line "4200 delay 1000" gives 5200, the end of the hold; the first such line decides. %7s
    // leaves room in kind for the terminator.
    if (std::sscanf(line.c_str(), "%lld %7s %d", &t, kind, &amount) == 3 &&
        std::string(kind) == "delay" && amount == 1000)
      return t + 1000;
  }
  return -1;
}
