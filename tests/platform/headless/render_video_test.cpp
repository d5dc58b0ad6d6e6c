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
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/program_info.h"
#include "platform/headless/video_kind.h"
#include "support/test_machine.h"
#include "support/video_probe.h"

namespace {

using RenderVideo = CaptureReadingTest;

// A run to the bound with its video, the keys as the runner takes them.
ProgramRun renderVideo(const std::string& keys, const std::string& until, const std::string& video,
                       const std::string& size) {
  return runProgramOfBuild("zebranium-render",
                           {"--data", ZEBRANIUM_DATA_DIR, "--keys", keys, "--until", until,
                            "--video", video, "--video-size", size});
}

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
  ASSERT_EQ(frames, 5u * 70); // 0 .. 349: the frames that began before the bound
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
    const long long startMs = musicStartMs(readFileText(out.file("t")));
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
    // Sound for the whole length of the video: 26 s of frames.
    const size_t frames = 26 * 70;
    EXPECT_EQ(sound.size() / channels, frames * static_cast<size_t>(row.rate) / 70);
    // One timeline: the WAV starts with the run, silent until the card
    // opened, and holds what the video's track holds sample for sample to
    // the run's end (26 s).
    const WavData wav = readWav(out.file("run.wav"));
    EXPECT_EQ(wav.rate, row.rate);
    EXPECT_EQ(wav.channels, row.channels);
    ASSERT_EQ(wav.samples.size(), 26 * static_cast<size_t>(row.rate) * channels);
    ASSERT_EQ(wav.samples.size(), sound.size());
    EXPECT_TRUE(wav.samples == sound);
    size_t wavFirst = 0;
    while (wavFirst < wav.samples.size() && wav.samples[wavFirst] == 0)
      ++wavFirst;
    EXPECT_EQ(wavFirst, first);
  }
}

TEST_F(RenderVideo, ABoundBetweenFramesEndsWithTheLastFrameAndItsSound) {
  TempFolder out;
  // 26.005 s: the frame that began at 26 s is the last, and the music plays
  // to its end.
  const ProgramRun run = renderVideo(SB16_KEYS, "26.005", out.file("cut.mkv"), "64x48");
  ASSERT_EQ(run.status, 3) << run.err;
  const TrackLengths lengths = trackLengths(out.file("cut.mkv"));
  EXPECT_EQ(lengths.pictureFrames, 26u * 70 + 1);
  ASSERT_EQ(lengths.rate, 44100);
  EXPECT_EQ(lengths.soundSamples, (26u * 70 + 1) * 630);
  const std::vector<int16_t> sound = decodedSound(out.file("cut.mkv"));
  ASSERT_EQ(sound.size(), (26u * 70 + 1) * 630 * 2);
  // No dropout in its last 5 ms.
  const auto tail = sound.end() - 2 * 44100 / 200;
  EXPECT_FALSE(std::all_of(tail, sound.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(RenderVideo, WithoutASoundDeviceTheTrackIsSilenceForTheWholeRun) {
  TempFolder out;
  const ProgramRun run = renderVideo("pgdn@0.2,enter@0.4", "12", out.file("quiet.mkv"), "64x48");
  ASSERT_EQ(run.status, 3) << run.err;
  const Probe p = probe(out.file("quiet.mkv"));
  ASSERT_NE(p.first("audio"), nullptr);
  EXPECT_EQ((*p.first("audio"))["sample_rate"], "44100");
  EXPECT_EQ((*p.first("audio"))["channels"], "2");
  const std::vector<int16_t> sound = decodedSound(out.file("quiet.mkv"));
  EXPECT_EQ(sound.size(), 12u * 44100 * 2);
  EXPECT_TRUE(std::all_of(sound.begin(), sound.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(RenderVideo, AnMp4OpensWithItsPictureAndItsSound) {
  TempFolder out;
  const ProgramRun run = renderVideo(SB16_KEYS, "4", out.file("share.mp4"), "320x240");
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
  EXPECT_NEAR(p.duration, 4.0, 0.001);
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
  EXPECT_NEAR(frames.back().at + frames.back().duration, 4.0, 0.001);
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

TEST_F(RenderVideo, EachContainerShowsItsFirstPictureAndSampleAtZero) {
  for (const char* kind : {"mkv", "mp4", "webm"}) {
    SCOPED_TRACE(kind);
    TempFolder out;
    const std::string file = out.file(std::string("start.") + kind);
    const ProgramRun run = renderVideo(SB16_KEYS, "1", file, "64x48");
    ASSERT_EQ(run.status, 3) << run.err;
    // The first decoded frame of each track, its encoder's delay taken off
    // as a player takes it.
    std::istringstream frames(commandOutput(
        "ffprobe -v error -read_intervals %+#8 -show_entries frame=media_type,pts_time -of "
        "csv=p=0 '" +
        file + "'"));
    std::map<std::string, double> first;
    for (std::string line; std::getline(frames, line);) {
      const size_t comma = line.find(',');
      if (comma != std::string::npos)
        first.emplace(line.substr(0, comma), std::stod(line.substr(comma + 1)));
    }
    ASSERT_EQ(first.count("video"), 1u);
    ASSERT_EQ(first.count("audio"), 1u);
    EXPECT_EQ(first["video"], 0.0);
    EXPECT_EQ(first["audio"], 0.0);
  }
}

TEST_F(RenderVideo, ACaptureNamesItsMakerAndKeysAndTwoRunsGiveTheSameBytes) {
  const std::string maker = programVersionLine("zebranium-render");
  const struct {
    const char* kind;
    std::vector<std::string> args;
    int status;
    std::string comment;
  } table[] = {
      // Without keys the setup dialog is left at once: "Failed", then the
      // held screen.
      {"mkv", {"--video-size", "64x48", "--hold", "1"}, 255, maker + ", no --keys"},
      {"mp4", {"--keys", SB16_KEYS, "--video-size", "64x48"}, 3, maker + " --keys " + SB16_KEYS},
      {"webm",
       {"--keys", "pgdn@0.2", "--keys", "enter@0.4", "--video-size", "64x48"},
       3,
       maker + " --keys pgdn@0.2,enter@0.4"},
      {"gif", {"--keys", SB16_KEYS, "--from", "1"}, 3, maker + " --keys " + SB16_KEYS},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.kind);
    TempFolder out;
    std::string bytes[2];
    for (int n = 0; n < 2; ++n) {
      const std::string file = out.file("run" + std::to_string(n) + "." + row.kind);
      std::vector<std::string> args = {"--data", ZEBRANIUM_DATA_DIR, "--until",
                                       "3",      "--video",          file};
      args.insert(args.end(), row.args.begin(), row.args.end());
      const ProgramRun run = runProgramOfBuild("zebranium-render", args);
      ASSERT_EQ(run.status, row.status) << run.err;
      bytes[n] = readFileText(file);
      EXPECT_EQ(commandOutput("ffprobe -v error -show_entries format_tags=comment -of "
                              "default=nw=1:nk=1 '" +
                              file + "'"),
                row.comment + "\n");
    }
    EXPECT_FALSE(bytes[0].empty());
    EXPECT_TRUE(bytes[0] == bytes[1]) << "two runs differ";
  }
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

// The runner refuses a FIFO nobody reads yet: a run starts once the reader
// is there. The test's own writing end, held open until the run is over,
// keeps the reader from seeing an end before the runner's; -1 when no
// reader came within five seconds.
int writingEndOnceRead(const std::string& fifo) {
  int held = -1;
  for (int tries = 0; held < 0 && tries < 5000; ++tries) {
    held = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (held < 0)
      usleep(1000);
  }
  return held;
}

TEST_F(RenderVideo, AVideoToAFifoIsStreamedToItsReader) {
  TempFolder out;
  const std::string fifo = out.file("pipe.mkv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader copies what comes through into a file; the runner opens the
  // FIFO once and writes it as it goes.
  FILE* reader = popen(("cat '" + fifo + "' > '" + out.file("copy.mkv") + "'").c_str(), "r");
  ASSERT_NE(reader, nullptr);
  const int held = writingEndOnceRead(fifo);
  ASSERT_GE(held, 0) << "the reader never came";
  const ProgramRun run = renderVideo(SB16_KEYS, "3", fifo, "64x48");
  close(held);
  pclose(reader);
  ASSERT_EQ(run.status, 3) << run.err;
  const Probe p = probe(out.file("copy.mkv"));
  ASSERT_NE(p.first("video"), nullptr);
  EXPECT_EQ((*p.first("video"))["nb_read_frames"], std::to_string(3 * 70));
  ASSERT_NE(p.first("audio"), nullptr);
}

TEST_F(RenderVideo, AFifoWhoseReaderLeavesEarlyIsReported) {
  for (const char* option : {"--video", "--wav", "--trace"}) {
    SCOPED_TRACE(option);
    TempFolder out;
    const std::string fifo = out.file(std::string("pipe") + (option[2] == 'v' ? ".mkv" : ""));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader takes the first 4 KB and leaves.
    FILE* reader = popen(("head -c 4096 '" + fifo + "' > /dev/null").c_str(), "r");
    ASSERT_NE(reader, nullptr);
    const int held = writingEndOnceRead(fifo);
    ASSERT_GE(held, 0) << "the reader never came";
    std::vector<std::string> args = {
        "--data", ZEBRANIUM_DATA_DIR, "--keys", SB16_KEYS, "--until", "30", option, fifo};
    if (std::string(option) == "--video")
      args.insert(args.end(), {"--video-size", "64x48"});
    const ProgramRun run = runProgramOfBuild("zebranium-render", args);
    close(held);
    pclose(reader);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(std::string(option) + ": " + fifo + ": Broken pipe"), std::string::npos)
        << run.err;
  }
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
