// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-render --video, read back with FFmpeg's own programs: one frame per
// scanout frame, the lossless frames equal to the --frames PNGs, the sound
// at its true virtual time, and the shareable file's two streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/video_kind.h"
#include "support/test_machine.h"
#include "support/video_probe.h"

namespace {

using RenderVideo = CaptureReadingTest;

TEST_F(RenderVideo, LosslessNativeFramesAreTheFramesPngsAndTheRunsLength) {
  TempFolder out;
  const std::vector<std::string> common = {
      "--data", ZEBRANIUM_DATA_DIR, "--keys", SB16_KEYS, "--until", "5", "--trace"};
  std::vector<std::string> withVideo = common;
  withVideo.insert(withVideo.end(), {out.file("video.trace"), "--frames", out.file("frames"),
                                     "--video", out.file("run.mkv"), "--video-size", "native"});
  std::vector<std::string> without = common;
  without.insert(without.end(), {out.file("plain.trace"), "--frames", out.file("plain")});
  const ProgramRun run = runProgramOfBuild("zebranium-render", withVideo);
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
  EXPECT_EQ((*video)["sample_aspect_ratio"], "5:6"); // shown 4:3, as on the monitor
  EXPECT_EQ((*video)["nb_read_frames"], std::to_string(frames));
  EXPECT_NEAR(p.duration, static_cast<double>(frames) / 70, 0.0015);
  ASSERT_NE(p.first("audio"), nullptr);
  EXPECT_EQ((*p.first("audio"))["codec_name"], "flac");

  // Every frame, pixel for pixel.
  const std::vector<std::string> pngs =
      frameHashes("-i '" + out.file("frames") + "/frame-%06d.png'");
  ASSERT_EQ(pngs.size(), frames);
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
    EXPECT_EQ(first / channels, static_cast<size_t>(startMs * row.rate / 1000));
    // Sound for the whole length of the video: 26 s of frames and the last.
    const size_t frames = 26 * 70 + 2;
    EXPECT_EQ(sound.size() / channels, frames * static_cast<size_t>(row.rate) / 70);
    // One timeline: the WAV starts with the run, silent until the card
    // opened, and holds what the video's track holds sample for sample to
    // the run's end (26 s).
    const WavData wav = readWav(out.file("run.wav"));
    EXPECT_EQ(wav.rate, row.rate);
    EXPECT_EQ(wav.channels, row.channels);
    ASSERT_EQ(wav.samples.size(), 26 * static_cast<size_t>(row.rate) * channels);
    ASSERT_LE(wav.samples.size(), sound.size());
    EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), sound.begin()));
    size_t wavFirst = 0;
    while (wavFirst < wav.samples.size() && wav.samples[wavFirst] == 0)
      ++wavFirst;
    EXPECT_EQ(wavFirst, first);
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
  ASSERT_EQ(p.streams.size(), 3u); // and the chapters' text track
  const Stream* video = p.first("video");
  const Stream* audio = p.first("audio");
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(p.first("data"), nullptr);
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_EQ((*video)["pix_fmt"], "yuv420p");
  EXPECT_EQ((*video)["width"], "320");
  EXPECT_EQ((*video)["height"], "240");
  EXPECT_NEAR(p.duration, (4.0 * 70 + 2) / 70, 0.03);
  EXPECT_EQ((*audio)["codec_name"], "aac");
  EXPECT_EQ((*audio)["sample_rate"], "44100");
  // Each picture once, shown from a scanout frame's time for as long as the
  // screen showed it: far fewer frames than scanouts, all on the 1/70 s grid.
  const std::vector<DecodedFrame> frames = decodedFrames(out.file("share.mp4"), 320, 240);
  ASSERT_GT(frames.size(), 2u);
  EXPECT_LT(frames.size(), 4u * 70 / 2);
  for (size_t i = 0; i < frames.size(); ++i) {
    const double scanout = frames[i].at * 70;
    EXPECT_NEAR(scanout, std::round(scanout), 0.01) << i;
    if (i > 0) {
      EXPECT_GT(frames[i].at, frames[i - 1].at) << i;
    }
  }
  EXPECT_NEAR(frames.back().at + frames.back().duration, (4.0 * 70 + 2) / 70, 0.001);
  // The picture decodes: the dialog's blue fills the middle of the frame
  // shown at scanout 100.
  const DecodedFrame* shown = nullptr;
  for (const DecodedFrame& f : frames)
    if (f.at <= 100.0 / 70 + 1e-6)
      shown = &f;
  ASSERT_NE(shown, nullptr);
  const size_t centre = (120 * 320 + 40) * 3;
  EXPECT_GT(static_cast<uint8_t>(shown->rgb[centre + 2]), 100);
}

TEST_F(RenderVideo, AFileThatCannotBeHadStopsBeforeTheRun) {
  TempFolder out;
  const std::vector<std::vector<std::string>> bad = {
      {"--video", out.file("run.avi")},
      {"--video", out.path() + "/no/such/folder/run.mkv"},
      {"--video", out.file("run.mp4"), "--video-size", "321x240"},
      {"--video", out.file("run.mkv"), "--video-size", "big"},
      {"--video", "/proc/zebranium.mkv"},
      {"--trace", out.path() + "/no/such/folder/trace.txt"},
      {"--wav", "/proc/zebranium.wav"},
      {"--frames", out.file("a-file")},
      {"--frames", "/proc/zebranium-cannot-be-here"},
  };
  out.write("a-file", std::string("x"));
  for (auto args : bad) {
    SCOPED_TRACE(args[1]);
    args.insert(args.begin(), {"--data", ZEBRANIUM_DATA_DIR, "--keys", SB16_KEYS});
    const ProgramRun run = runProgramOfBuild("zebranium-render", args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "the program ran";
    EXPECT_NE(run.err.find(args[4]), std::string::npos) << run.err; // the option
    if (args.size() == 6 && args[5].find(".avi") == std::string::npos) {
      // and its file, with the system's reason
      EXPECT_NE(run.err.find(args[5] + ": "), std::string::npos) << run.err;
    }
  }
}

TEST_F(RenderVideo, AVideoToAFifoIsStreamedToItsReader) {
  TempFolder out;
  const std::string fifo = out.file("pipe.mkv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader copies what comes through into a file; the runner opens the
  // FIFO once and writes it as it goes.
  FILE* reader = popen(("cat '" + fifo + "' > '" + out.file("copy.mkv") + "'").c_str(), "r");
  ASSERT_NE(reader, nullptr);
  // The runner refuses a FIFO nobody reads yet: it starts once the reader
  // is there. The test's own end, held open, keeps the reader from seeing
  // an end before the runner's.
  int held = -1;
  for (int tries = 0; held < 0 && tries < 5000; ++tries) {
    held = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (held < 0)
      usleep(1000);
  }
  ASSERT_GE(held, 0) << "the reader never came";
  const ProgramRun run = runProgramOfBuild(
      "zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--keys", SB16_KEYS, "--until", "3",
                           "--video", fifo, "--video-size", "64x48"});
  close(held);
  pclose(reader);
  ASSERT_EQ(run.status, 3) << run.err;
  const Probe p = probe(out.file("copy.mkv"));
  ASSERT_NE(p.first("video"), nullptr);
  EXPECT_EQ((*p.first("video"))["nb_read_frames"], std::to_string(3 * 70 + 2));
  ASSERT_NE(p.first("audio"), nullptr);
}

TEST(VideoKind, TheExtensionPicksTheContainerInAnyCase) {
  EXPECT_EQ(videoContainerOf("/tmp/show.MKV"), VideoContainer::Matroska);
  EXPECT_EQ(videoContainerOf("show.mp4"), VideoContainer::Mp4);
  EXPECT_EQ(videoContainerOf("clip.WebM"), VideoContainer::WebM);
  EXPECT_EQ(videoContainerOf("clip.gif"), VideoContainer::Gif);
  EXPECT_EQ(videoContainerOf(".mp4"), VideoContainer::Unknown);
  EXPECT_EQ(videoContainerOf("show.mp4.txt"), VideoContainer::Unknown);
}

} // namespace
