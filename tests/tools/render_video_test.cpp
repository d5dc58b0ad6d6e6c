// zebranium-render --video, read back with FFmpeg's own programs: one frame per
// scanout frame, the lossless frames equal to the --frames PNGs, the sound
// at its true virtual time, and the shareable file's two streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/video_kind.h"
#include "support/test_machine.h"

namespace {

// Six Enters half a second apart, the last at 3 s. The sound test expects a 44100 Hz stereo track
// from them, and the runs that use them end at 4 s or later, after the last key.
const char* const SB16_KEYS = "enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3";

// One missing name is enough for false, on which the fixture skips its tests instead of failing
// them.
bool showDataPresent() {
  const std::filesystem::path data(ZEBRANIUM_DATA_DIR);
  for (const char* name : {"demo.s3m", "title1.dat", "title5.dat", "title6.dat", "level01.bi2"}) {
    if (!std::filesystem::exists(data / name))
      return false;
  }
  return true;
}

// Standard output of a shell command (FFmpeg's programs, from the PATH).
std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // A pipe that cannot be opened gives the same empty string as a command that prints nothing.
  if (!pipe)
    return out;
  char buffer[65536];
  size_t n;
  // Appending by count keeps zero bytes, which raw pictures and sound are full of.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  // The command's exit status is dropped, so a failed command shows only as short or empty output.
  // Callers have to check the size or content of what they get before they use it.
  pclose(pipe);
  return out;
}

struct Stream {
  std::map<std::string, std::string> fields;
  // Unlike the map's own operator, this works on a const stream and adds nothing. A field ffprobe
  // did not report reads as "", so a comparison fails with a message instead of throwing.
  std::string operator[](const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? "" : it->second;
  }
};

struct Probe {
  std::vector<Stream> streams;
  // Stays -1 when no duration was reported, which no length check here accepts.
  double duration = -1;
  // The pointer leads into this Probe's own vector, so the Probe must be kept in a variable for as
  // long as the stream is used. Null means that the file has no stream of that type.
  const Stream* first(const std::string& type) const {
    for (const Stream& s : streams)
      if (s["codec_type"] == type)
        return &s;
    return nullptr;
  }
};

// -count_frames makes ffprobe decode the streams, so nb_read_frames is a count of frames really
// read and not a figure from the header. The answer comes as key=value lines between [STREAM] or
// [FORMAT] and its closing tag. The path is put between single quotes for the shell and must not
// contain one.
Probe probe(const std::string& file) {
  const std::string text = commandOutput(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,codec_name,nb_read_frames,pix_fmt,width,height,sample_rate,channels,"
      "sample_aspect_ratio:format=duration -of default=nw=0 '" +
      file + "'");
  Probe p;
  std::istringstream lines(text);
  std::string line;
  Stream* current = nullptr;
  bool inFormat = false;
  while (std::getline(lines, line)) {
    if (line == "[STREAM]") {
      p.streams.emplace_back();
      // Growing the vector may move its elements, so the pointer is taken afresh after each new
      // stream.
      current = &p.streams.back();
    } else if (line == "[FORMAT]") {
      inFormat = true;
    } else if (line.rfind("[/", 0) == 0) {
      current = nullptr;
      // The split is at the first '=', so a value may hold others. Lines outside both kinds of
      // section are dropped.
      inFormat = false;
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      const std::string key = line.substr(0, eq);
      const std::string value = line.substr(eq + 1);
      if (current)
        current->fields[key] = value;
      else if (inFormat && key == "duration")
        p.duration = std::stod(value);
    }
  }
  return p;
}

// 24-bit RGB of one picture file, or of frames `indices` of a video one
// after the other.
std::string decodedRgb(const std::string& file, const std::vector<int>& indices = {}) {
  // Indices {0, 100} become eq(n\,0)+eq(n\,100), a sum that is nonzero on just those frames. The
  // backslash keeps the filter parser from taking the comma as the end of a filter. Frames come
  // out in the video's order and once each, so a caller that cuts the result by position must list
  // its indices ascending and without repeats.
  std::string select;
  for (int index : indices)
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(index) + ")";
  // Passthrough hands on the chosen frames as they are; none is repeated or dropped to even out
  // the gaps between them.
  if (!select.empty())
    select = " -vf 'select=" + select + "' -vsync passthrough";
  return commandOutput("ffmpeg -v error -i '" + file + "'" + select +
                       " -f rawvideo -pix_fmt rgb24 -");
}

// The MD5 of every decoded frame as 24-bit RGB, in order (FFmpeg's framemd5).
std::vector<std::string> frameHashes(const std::string& input) {
  // The input brings its own -i, so a numbered series of pictures can be hashed just like a video.
  std::istringstream lines(
      commandOutput("ffmpeg -v error " + input + " -map 0:v -pix_fmt rgb24 -f framemd5 -"));
  std::vector<std::string> hashes;
  std::string line;
  while (std::getline(lines, line)) {
    // Lines with '#' are the header of framemd5, not frames.
    if (line.empty() || line[0] == '#')
      continue;
    // The hash is the last comma-separated field. Timestamps and sizes before it are cut off, so
    // two inputs compare by pixels alone, whatever their frame rates.
    hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  return hashes;
}

// Interleaved int16 of a video's sound track, as the track holds it.
std::vector<int16_t> decodedSound(const std::string& file) {
  // No rate or channel count is asked for, so FFmpeg converts neither and a sample's index still
  // tells its time.
  const std::string bytes = commandOutput("ffmpeg -v error -i '" + file + "' -map 0:a -f s16le -");
  std::vector<int16_t> samples(bytes.size() / 2);
  // The bytes are taken over unchanged, which gives the right values on a little-endian host.
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The samples of a WAV file's data chunk.
std::vector<int16_t> wavSamples(const std::string& path) {
  const std::vector<uint8_t> b = readFileBytes(path);
  // Chunks start after the 12 bytes of the RIFF header, each with a four-letter id and a
  // little-endian size.
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size =
        b[at + 4] | (b[at + 5] << 8) | (b[at + 6] << 16) | (static_cast<uint32_t>(b[at + 7]) << 24);
    // A data chunk that claims more bytes than the file has is not accepted, which also keeps the
    // copy inside the buffer.
    if (std::memcmp(b.data() + at, "data", 4) == 0 && at + 8 + size <= b.size()) {
      std::vector<int16_t> samples(size / 2);
      std::memcpy(samples.data(), b.data() + at + 8, samples.size() * 2);
      return samples;
    }
    // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

size_t pngCount(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    n += e.path().extension() == ".png";
  return n;
}

// Index 5 gives /frame-000005.png. The six digits must agree with the %06d pattern that the
// lossless test hands to FFmpeg.
std::string frameName(const std::string& folder, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06d.png", index);
  return folder + name;
}

class RenderVideo : public testing::Test {
protected:
  void SetUp() override {
    // Missing show data skips the test, while a missing ffprobe fails it: the shell then prints
    // nothing on standard output and the search finds no name.
    if (!showDataPresent())
      GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
    ASSERT_NE(commandOutput("ffprobe -version").find("ffprobe"), std::string::npos)
        << "ffprobe (Debian's ffmpeg) is needed to read the files back";
  }
};

TEST_F(RenderVideo, LosslessNativeFramesAreTheFramesPngsAndTheRunsLength) {
  TempFolder out;
  // The list ends with --trace on purpose: the first thing each run appends must be that option's
  // value.
  const std::vector<std::string> common = {
      "--data", ZEBRANIUM_DATA_DIR, "--keys", SB16_KEYS, "--until", "5", "--trace"};
  std::vector<std::string> withVideo = common;
  withVideo.insert(withVideo.end(), {out.file("video.trace"), "--frames", out.file("frames"),
                                     "--video", out.file("run.mkv"), "--video-size", "native"});
  std::vector<std::string> without = common;
  without.insert(without.end(), {out.file("plain.trace"), "--frames", out.file("plain")});
  const ProgramRun run = runProgramOfBuild("zebranium-render", withVideo);
  // A run cut off by --until is expected to end with 3, not 0.
  ASSERT_EQ(run.status, 3) << run.err;
  const ProgramRun plain = runProgramOfBuild("zebranium-render", without);
  ASSERT_EQ(plain.status, 3) << plain.err;

  // Writing the video changes neither the trace nor the frames.
  EXPECT_EQ(readFileText(out.file("video.trace")), readFileText(out.file("plain.trace")));
  const size_t frames = pngCount(out.file("frames"));
  ASSERT_EQ(frames, 5u * 70 + 2); // 0 .. 350, and the screen left behind
  ASSERT_EQ(pngCount(out.file("plain")), frames);

  const Probe p = probe(out.file("run.mkv"));
  const Stream* video = p.first("video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ((*video)["codec_name"], "ffv1");
  EXPECT_EQ((*video)["width"], "640");
  EXPECT_EQ((*video)["height"], "400");
  // 640 columns at 5:6 are as wide as 533.3 square pixels, and 533.3 to 400 is 4:3.
  EXPECT_EQ((*video)["sample_aspect_ratio"], "5:6"); // shown 4:3, as on the monitor
  EXPECT_EQ((*video)["nb_read_frames"], std::to_string(frames));
  // 352 frames last 5.0286 s. The tolerance allows for times rounded to milliseconds but is far
  // below one frame's 14.3 ms, so a single lost frame fails.
  EXPECT_NEAR(p.duration, static_cast<double>(frames) / 70, 0.0015);
  ASSERT_NE(p.first("audio"), nullptr);
  EXPECT_EQ((*p.first("audio"))["codec_name"], "flac");

  // Every frame, pixel for pixel.
  const std::vector<std::string> pngs =
      frameHashes("-i '" + out.file("frames") + "/frame-%06d.png'");
  ASSERT_EQ(pngs.size(), frames);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both lists of hashes.
  EXPECT_TRUE(pngs == frameHashes("-i '" + out.file("run.mkv") + "'"));

  // And byte by byte in a few: text mode (the dialog), the dimming, the first
  // title picture fading in, and the last frame.
  const std::vector<int> indices = {0, 100, 200, 240, 320, static_cast<int>(frames) - 1};
  const std::string decoded = decodedRgb(out.file("run.mkv"), indices);
  const size_t bytes = 640u * 400 * 3;
  ASSERT_EQ(decoded.size(), indices.size() * bytes);
  for (size_t i = 0; i < indices.size(); ++i) {
    SCOPED_TRACE(indices[i]);
    const std::string png = decodedRgb(frameName(out.file("frames"), indices[i]));
    ASSERT_EQ(png.size(), bytes);
    EXPECT_TRUE(png == decoded.substr(i * bytes, bytes)) << "the pixels differ";
    // The two runs' PNG counts were compared above; here the files themselves must match too.
    EXPECT_EQ(readFileBytes(frameName(out.file("frames"), indices[i])),
              readFileBytes(frameName(out.file("plain"), indices[i])));
  }
}

TEST_F(RenderVideo, TheFirstAudibleSampleSitsAtTheRipplesStart) {
  const struct {
    const char* card;
    const char* keys;
    int rate;
    int channels;
  } table[] = {
      {"Sound Blaster 16", SB16_KEYS, 44100, 2},
      {"Sound Blaster 1.0, mono",
       "up@0.5,up@1,up@1.5,up@2,enter@2.5,enter@3,enter@3.5,enter@4,enter@4.5,pgup@5,enter@5.5",
       22050, 1},
  };
  // Each card gets its own folder, so no trace or sound of the row before can be read by mistake.
  for (const auto& row : table) {
    SCOPED_TRACE(row.card);
    TempFolder out;
    // Native pace keeps every wait on a whole millisecond, so the trace's
    // times are exact.
    const ProgramRun run =
        runProgramOfBuild("zebranium-render",
                          {"--data", ZEBRANIUM_DATA_DIR, "--pace", "native", "--keys", row.keys,
                           "--until", "26", "--trace", out.file("t"), "--wav", out.file("run.wav"),
                           "--video", out.file("run.mkv"), "--video-size", "64x48"});
    ASSERT_EQ(run.status, 3) << run.err;
    // The music starts as the tint's hold of 1000 ms ends and the ripple
    // begins.
    std::istringstream trace(readFileText(out.file("t")));
    std::string line;
    long long startMs = -1;
    while (std::getline(trace, line)) {
      long long t = 0;
      char kind[8] = {};
      int amount = 0;
      // %7s leaves room for the terminator in kind's 8 bytes. The first delay of 1000 counts, and
      // its line carries the time at which the wait begins, hence the 1000 added. Without such a
      // line startMs stays -1 and the assertion below stops the row.
      if (std::sscanf(line.c_str(), "%lld %7s %d", &t, kind, &amount) == 3 &&
          std::string(kind) == "delay" && amount == 1000) {
        startMs = t + 1000;
        break;
      }
    }
    ASSERT_GT(startMs, 0) << "no tint hold in the trace";

    const Probe p = probe(out.file("run.mkv"));
    const Stream* audio = p.first("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ((*audio)["sample_rate"], std::to_string(row.rate));
    EXPECT_EQ((*audio)["channels"], std::to_string(row.channels));
    const std::vector<int16_t> sound = decodedSound(out.file("run.mkv"));
    const size_t channels = static_cast<size_t>(row.channels);
    size_t first = 0;
    while (first < sound.size() && sound[first] == 0)
      ++first;
    ASSERT_LT(first, sound.size()) << "nothing was heard";
    // Dividing by the channels turns an index of interleaved samples into a moment, the same
    // whether left or right sounds first. The product is cut to a whole sample: 10010 ms at 22050
    // Hz would be 220720.5, so 220720. The track is lossless, so no tolerance is given.
    EXPECT_EQ(first / channels, static_cast<size_t>(startMs * row.rate / 1000));
    // Sound for the whole length of the video: 26 s of frames and the last.
    const size_t frames = 26 * 70 + 2;
    // 1822 frames at 44100 Hz are 1822 * 630 = 1147860 samples a channel.
    EXPECT_EQ(sound.size() / channels, frames * static_cast<size_t>(row.rate) / 70);
    // What the card played, as --wav holds it from the device's opening to
    // the end of the run (26 s), sample for sample.
    const std::vector<int16_t> wav = wavSamples(out.file("run.wav"));
    const size_t end = 26 * static_cast<size_t>(row.rate) * channels;
    ASSERT_GT(wav.size(), 0u);
    // Needed before the subtraction below, which is unsigned and would wrap round if the WAV were
    // longer than the run.
    ASSERT_LE(wav.size(), end);
    // The WAV has no start time of its own. Since it stops with the run, its place in the track is
    // counted back from the end.
    const size_t opened = end - wav.size();
    // The compared range ends at exactly this index, so this bound keeps std::equal inside the
    // track.
    ASSERT_LE(end, sound.size());
    EXPECT_TRUE(std::equal(wav.begin(), wav.end(), sound.begin() + static_cast<long>(opened)));
    EXPECT_TRUE(std::all_of(sound.begin(), sound.begin() + static_cast<long>(opened),
                            [](int16_t v) { return v == 0; }));
  }
}

TEST_F(RenderVideo, WithoutASoundDeviceTheTrackIsSilenceForTheWholeRun) {
  TempFolder out;
  const ProgramRun run = runProgramOfBuild(
      "zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--keys", "pgdn@0.2,enter@0.4", "--until",
                           "12", "--video", out.file("quiet.mkv"), "--video-size", "64x48"});
  ASSERT_EQ(run.status, 3) << run.err;
  const Probe p = probe(out.file("quiet.mkv"));
  ASSERT_NE(p.first("audio"), nullptr);
  EXPECT_EQ((*p.first("audio"))["sample_rate"], "44100");
  EXPECT_EQ((*p.first("audio"))["channels"], "2");
  const std::vector<int16_t> sound = decodedSound(out.file("quiet.mkv"));
  // 842 frames * 630 samples * 2 channels = 1060920. The size has to be checked as well, since
  // all_of holds for an empty track too.
  EXPECT_EQ(sound.size(), (12u * 70 + 2) * 44100 / 70 * 2);
  EXPECT_TRUE(std::all_of(sound.begin(), sound.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(RenderVideo, AnMp4OpensWithItsPictureAndItsSound) {
  TempFolder out;
  const ProgramRun run = runProgramOfBuild(
      "zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--keys", SB16_KEYS, "--until", "4",
                           "--video", out.file("share.mp4"), "--video-size", "320x240"});
  ASSERT_EQ(run.status, 3) << run.err;
  const Probe p = probe(out.file("share.mp4"));
  ASSERT_EQ(p.streams.size(), 2u);
  const Stream* video = p.first("video");
  const Stream* audio = p.first("audio");
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_EQ((*video)["pix_fmt"], "yuv420p");
  EXPECT_EQ((*video)["width"], "320");
  EXPECT_EQ((*video)["height"], "240");
  EXPECT_EQ((*video)["nb_read_frames"], std::to_string(4 * 70 + 2));
  // Looser than for the lossless file: AAC comes in packets of 1024 samples, about 23 ms, so the
  // sound need not end with the last frame.
  EXPECT_NEAR(p.duration, (4.0 * 70 + 2) / 70, 0.03);
  EXPECT_EQ((*audio)["codec_name"], "aac");
  EXPECT_EQ((*audio)["sample_rate"], "44100");
  // The picture decodes: the dialog's blue fills the middle of frame 100.
  const std::string rgb = decodedRgb(out.file("share.mp4"), {100});
  ASSERT_EQ(rgb.size(), 320u * 240 * 3);
  // Row 120, column 40, three bytes a pixel; the + 2 below picks blue. Frame 100 is at 1.43 s,
  // between the second and the third Enter.
  const size_t centre = (120 * 320 + 40) * 3;
  // The cast matters where char is signed, since a strong blue would read as negative. Only a
  // lower bound is asked for, because H.264 does not keep exact colours.
  EXPECT_GT(static_cast<uint8_t>(rgb[centre + 2]), 100);
}

TEST_F(RenderVideo, AFileThatCannotBeHadStopsBeforeTheRun) {
  TempFolder out;
  // In turn: an extension with no container, a folder that does not exist, an odd width for an
  // MP4, whose yuv420p halves the colour columns, and a size that is not a size.
  const std::vector<std::vector<std::string>> bad = {
      {"--video", out.file("run.avi")},
      {"--video", out.path() + "/no/such/folder/run.mkv"},
      {"--video", out.file("run.mp4"), "--video-size", "321x240"},
      {"--video", out.file("run.mkv"), "--video-size", "big"},
  };
  // A copy, because the common arguments are put in front of it. The trace line above that
  // insertion still finds the video's path at args[1].
  for (auto args : bad) {
    SCOPED_TRACE(args[1]);
    args.insert(args.begin(), {"--data", ZEBRANIUM_DATA_DIR, "--keys", SB16_KEYS});
    const ProgramRun run = runProgramOfBuild("zebranium-render", args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "the program ran";
    // This also matches a message that names --video-size.
    EXPECT_NE(run.err.find("--video"), std::string::npos) << run.err;
  }
}

// Outside the fixture, so it runs without the show's data or FFmpeg. Only the last extension
// counts, and a name that is nothing but ".mp4" has none.
TEST(VideoKind, TheExtensionPicksTheContainerInAnyCase) {
  EXPECT_EQ(videoContainerOf("/tmp/show.MKV"), VideoContainer::Matroska);
  EXPECT_EQ(videoContainerOf("show.mp4"), VideoContainer::Mp4);
  EXPECT_EQ(videoContainerOf(".mp4"), VideoContainer::Unknown);
  EXPECT_EQ(videoContainerOf("show.mp4.txt"), VideoContainer::Unknown);
}

} // namespace
