// SPDX-License-Identifier: GPL-2.0-or-later
// Captures to share, read back with FFmpeg's programs: the held ending, a
// part of the run on the run's own timeline, the GIF in the show's palettes,
// chapters and title, and the picture as the window draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/gif_timing.h"
#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"
#include "support/test_machine.h"
#include "support/video_probe.h"

namespace {

using RenderCapture = CaptureReadingTest;

ProgramRun render(std::vector<std::string> args) {
  args.insert(args.begin(), {"--data", ZEBRANIUM_DATA_DIR});
  return runProgramOfBuild("zebranium-render", args);
}

std::vector<std::string> pngHashes(const std::string& folder) {
  return frameHashes("-i '" + folder + "/frame-%06d.png'");
}

bool allSilent(const std::vector<int16_t>& s, size_t from, size_t to) {
  return std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to),
                     [](int16_t v) { return v == 0; });
}

TEST_F(RenderCapture, TheProgramsLastScreenIsHeldInSilenceAndTheRunIsUnchanged) {
  TempFolder out;
  // Escape while the music plays: the farewell, then the end.
  const std::string keys = std::string(SB16_KEYS) + ",esc@26:3";
  const ProgramRun run = render({"--keys", keys, "--trace", out.file("held.trace"), "--frames",
                                 out.file("frames"), "--wav", out.file("run.wav"), "--video",
                                 out.file("held.mkv"), "--video-size", "native", "--hold", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  const ProgramRun plain = render({"--keys", keys, "--trace", out.file("plain.trace")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(run.out, plain.out);
  EXPECT_EQ(readFileText(out.file("held.trace")), readFileText(out.file("plain.trace")));

  const std::vector<std::string> pngs = pngHashes(out.file("frames"));
  const std::vector<std::string> video = frameHashes("-i '" + out.file("held.mkv") + "'");
  ASSERT_GT(pngs.size(), 26u * 70);
  ASSERT_EQ(video.size(), pngs.size() + 2 * 70);
  EXPECT_TRUE(std::equal(pngs.begin(), pngs.end(), video.begin()));
  for (size_t i = pngs.size(); i < video.size(); ++i)
    ASSERT_EQ(video[i], pngs.back()) << "held frame " << i;

  // The sound: the music up to the Escape, silence while the ending is held.
  const std::vector<int16_t> sound = decodedSound(out.file("held.mkv"));
  const size_t runEnd = pngs.size() * 630 * 2; // 44100 / 70 frames of two channels each
  ASSERT_EQ(sound.size(), video.size() * 630 * 2);
  EXPECT_FALSE(allSilent(sound, 25 * 44100 * 2, 26 * 44100 * 2));
  EXPECT_TRUE(allSilent(sound, runEnd, sound.size()));
  // The WAV is the run's, without the hold.
  const WavData wav = readWav(out.file("run.wav"));
  ASSERT_LE(wav.samples.size(), runEnd);
  EXPECT_GT(wav.samples.size(), runEnd - 630 * 2 * 2);
  EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), sound.begin()));

  // A shareable file lasts the run and the hold too.
  const ProgramRun mp4 = render({"--keys", "pgdn@0.2,enter@0.4,esc@6", "--video",
                                 out.file("held.mp4"), "--video-size", "320x240"});
  ASSERT_EQ(mp4.status, 0) << mp4.err;
  const std::vector<DecodedFrame> frames = decodedFrames(out.file("held.mp4"), 320, 240);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_GT(frames.back().duration, 5.0); // the farewell, once, its time and the hold
  EXPECT_NEAR(probe(out.file("held.mp4"), false).duration,
              frames.back().at + frames.back().duration, 0.03);
}

TEST_F(RenderCapture, APartHoldsItsFramesAndTheSoundOfTheRunsOwnTimeline) {
  TempFolder out;
  // The ripple with its music, from a time between two scanout frames.
  const ProgramRun run = render({"--keys", SB16_KEYS, "--frames", out.file("frames"), "--wav",
                                 out.file("run.wav"), "--video", out.file("part.mkv"),
                                 "--video-size", "native", "--from", "24.51", "--to", "26"});
  ASSERT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("--to bound of 26 s"), std::string::npos) << run.err;

  const size_t first = 1716; // the first scanout at or after 24.51 s (24.514)
  const std::vector<std::string> pngs = pngHashes(out.file("frames"));
  ASSERT_EQ(pngs.size(), 26u * 70); // the frames that began before --to, and no more
  const std::vector<std::string> video = frameHashes("-i '" + out.file("part.mkv") + "'");
  ASSERT_EQ(video.size(), pngs.size() - first); // nothing before --from
  EXPECT_TRUE(std::equal(video.begin(), video.end(), pngs.begin() + first));

  // The part's sound is the WAV's from the part's first frame to the bound:
  // the music to its last sample, no silence after it.
  const WavData wav = readWav(out.file("run.wav"));
  ASSERT_EQ(wav.rate, 44100);
  ASSERT_EQ(wav.samples.size(), 26u * 44100 * 2);
  const std::vector<int16_t> sound = decodedSound(out.file("part.mkv"));
  ASSERT_EQ(sound.size(), video.size() * 630 * 2);
  const size_t start = first * 630 * 2;
  ASSERT_EQ(sound.size(), wav.samples.size() - start);
  EXPECT_TRUE(
      std::equal(sound.begin(), sound.end(), wav.samples.begin() + static_cast<long>(start)));
  EXPECT_FALSE(allSilent(sound, sound.size() - 630 * 2, sound.size())); // the music plays on

  // The part lies in one stage, whose chapter starts with it.
  const std::vector<ChapterMark> chapters = chaptersOf(out.file("part.mkv"));
  ASSERT_EQ(chapters.size(), 1u);
  EXPECT_EQ(chapters[0].title, "Sprite sequence");
  EXPECT_DOUBLE_EQ(chapters[0].start, 0.0);
  EXPECT_NEAR(chapters[0].end, static_cast<double>(video.size()) / 70, 1e-6);
}

TEST_F(RenderCapture, AGifShowsTheNativeFramesInTheShowsOwnPalettes) {
  TempFolder out;
  // The dimmed text, the switch to mode 13h and the first picture fading in.
  const ProgramRun run = render({"--keys", SB16_KEYS, "--frames", out.file("frames"), "--video",
                                 out.file("clip.gif"), "--from", "3", "--to", "5.5"});
  ASSERT_EQ(run.status, 3) << run.err;
  const size_t first = 3 * 70;
  const size_t frames = pngCount(out.file("frames")) - first;
  ASSERT_EQ(frames, 55u * 70 / 10 - first); // the frames that began before 5.5 s

  const std::vector<DecodedFrame> gif = decodedFrames(out.file("clip.gif"), 640, 400);
  ASSERT_GT(gif.size(), 20u);
  std::map<int64_t, size_t> frameAt; // hundredths -> the part's frame starting then
  for (size_t k = 0; k < frames; ++k)
    frameAt[gifCentiseconds(k)] = k;
  std::set<std::string> pictures;
  for (size_t i = 0; i < gif.size(); ++i) {
    SCOPED_TRACE(i);
    const auto at = static_cast<int64_t>(gif[i].at * 100 + 0.5);
    if (i > 0) {
      EXPECT_GE(at - static_cast<int64_t>(gif[i - 1].at * 100 + 0.5), GIF_SHORTEST_DELAY);
    }
    // Each frame is the scanout frame whose time it starts at, colour for
    // colour; the last may wait for its delay, and is the last frame.
    const size_t k = i + 1 == gif.size() ? frames - 1 : frameAt.at(at);
    const std::string png = decodedRgb(frameName(out.file("frames"), static_cast<int>(first + k)));
    ASSERT_TRUE(gif[i].rgb == png) << "frame " << k << " differs";
    pictures.insert(gif[i].rgb);
  }
  EXPECT_GT(pictures.size(), 20u); // text, and the fade's steps
  // The delays add up to the part's true length.
  EXPECT_NEAR(gif.back().at + gif.back().duration,
              static_cast<double>(gifCentiseconds(frames)) / 100, 1e-6);

  // A longer part is refused with its limit, before anything is written.
  const ProgramRun longer =
      render({"--keys", SB16_KEYS, "--video", out.file("long.gif"), "--from", "3", "--to", "34"});
  EXPECT_EQ(longer.status, 2);
  EXPECT_NE(longer.err.find("at most 30 s"), std::string::npos) << longer.err;
  EXPECT_FALSE(std::filesystem::exists(out.file("long.gif")));
  EXPECT_EQ(longer.out, "");
}

struct TraceWait {
  double at = 0;
  bool sleep = false;
  int amount = 0;
  std::string mode;
};

std::vector<TraceWait> traceWaits(const std::string& trace) {
  std::vector<TraceWait> waits;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    long long ms = 0;
    char kind[8] = {}, mode[4] = {};
    int amount = 0;
    if (std::sscanf(line.c_str(), "%lld %7s %d %3s", &ms, kind, &amount, mode) == 4)
      waits.push_back({static_cast<double>(ms) / 1000, std::string(kind) == "sleep", amount, mode});
  }
  return waits;
}

TEST_F(RenderCapture, ChaptersNameTheStagesAndTheTitleNamesTheShow) {
  TempFolder out;
  const char* const stages[] = {"Start-up",    "Title pictures",  "Sprite sequence",
                                "Fly-through", "Closing picture", "Credits"};
  // The whole show losslessly; the shareable kinds to the scene's start.
  const struct {
    const char* name;
    const char* size;
    const char* until;
    size_t chapters;
  } table[] = {
      {"show.mkv", "native", nullptr, 6},
      {"show.mp4", "320x240", "32", 4},
      {"show.webm", "320x240", "32", 4},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const std::string file = out.file(row.name);
    std::vector<std::string> args = {"--keys",  SB16_KEYS, "--trace",      out.file("t"),
                                     "--video", file,      "--video-size", row.size};
    if (row.until)
      args.insert(args.end(), {"--until", row.until});
    const ProgramRun run = render(args);
    ASSERT_EQ(run.status, row.until ? 3 : 0) << run.err;
    const Probe p = probe(file, false);
    EXPECT_EQ(p.title, "ZeBRaNiUM");
    const std::vector<ChapterMark> chapters = chaptersOf(file);
    ASSERT_EQ(chapters.size(), row.chapters);
    for (size_t i = 0; i < chapters.size(); ++i) {
      EXPECT_EQ(chapters[i].title, stages[i]);
      if (i > 0) {
        EXPECT_NEAR(chapters[i].start, chapters[i - 1].end, 1e-3);
      }
    }
    EXPECT_DOUBLE_EQ(chapters[0].start, 0.0);
    EXPECT_NEAR(chapters.back().end, p.duration, 0.02);
    // Where the stages begin by the waits: the first in mode 13h (the first
    // picture's fade), the scene's first 60 ms tick, and the end of the
    // closing picture's last wait (the credits page does not wait).
    const std::vector<TraceWait> waits = traceWaits(readFileText(out.file("t")));
    ASSERT_FALSE(waits.empty());
    const auto graphics =
        std::find_if(waits.begin(), waits.end(), [](const TraceWait& w) { return w.mode == "13"; });
    ASSERT_NE(graphics, waits.end());
    EXPECT_NEAR(chapters[1].start, graphics->at, 0.05);
    const auto tick = std::find_if(waits.begin(), waits.end(),
                                   [](const TraceWait& w) { return !w.sleep && w.amount == 60; });
    ASSERT_NE(tick, waits.end());
    EXPECT_NEAR(chapters[3].start, tick->at, 0.05);
    EXPECT_LT(chapters[2].start, 24.55); // the music starts in the sprite sequence
    EXPECT_GT(chapters[3].start, 28.59); // and ends before the scene
    if (row.until)
      continue;
    const TraceWait& last = waits.back();
    EXPECT_NEAR(chapters[5].start, last.at + (last.sleep ? last.amount : last.amount / 1000.0),
                0.05);
  }
}

// The 320x200 screen of a --frames PNG in mode 13h, back as indices in a
// palette of its colours.
void pictureOfFrame(const std::string& rgb640, ScreenPicture& picture) {
  picture.width = 320;
  picture.height = 200;
  picture.pixels.resize(320 * 200);
  std::map<uint32_t, uint8_t> index;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(rgb640.data()) +
                      (static_cast<size_t>(y) * 2 * 640 + static_cast<size_t>(x) * 2) * 3;
      const uint32_t colour = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      auto found = index.find(colour);
      if (found == index.end()) {
        const auto i = static_cast<uint8_t>(index.size());
        found = index.emplace(colour, i).first;
        picture.colours[i] = colour;
      }
      picture.pixels[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] = found->second;
    }
  }
  picture.colourCount = 256;
  picture.rows = picture.pixels.data();
}

size_t colourCount(const std::string& rgb) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    colours.insert((uint32_t{static_cast<uint8_t>(rgb[i])} << 16) |
                   (uint32_t{static_cast<uint8_t>(rgb[i + 1])} << 8) |
                   static_cast<uint8_t>(rgb[i + 2]));
  return colours.size();
}

// The scaler's own tests hold its sizes (1600x1200 the sharp one, in whole
// copies); the capture draws its frames with it.
TEST_F(RenderCapture, TheCapturedPictureIsTheWindowsOwnPicture) {
  TempFolder out;
  // A title picture on the screen, in the lossless file.
  const ProgramRun run = render({"--keys", SB16_KEYS, "--frames", out.file("frames"), "--video",
                                 out.file("1440x1080.mkv"), "--video-size", "1440x1080", "--from",
                                 "12", "--to", "12.01"});
  ASSERT_EQ(run.status, 3) << run.err;
  const std::string png = decodedRgb(frameName(out.file("frames"), 12 * 70));
  ASSERT_EQ(png.size(), 640u * 400 * 3);
  ScreenPicture picture;
  pictureOfFrame(png, picture);
  const size_t colours = colourCount(png);
  ASSERT_GT(colours, 16u);

  // The window's and the page's own picture at that size, with the last
  // step's mixed colours.
  const std::string shown = decodedRgb(out.file("1440x1080.mkv"), {0});
  std::vector<uint8_t> window;
  drawPictureRgb(picture, 1440, 1080, window);
  ASSERT_EQ(shown.size(), window.size());
  EXPECT_TRUE(std::memcmp(shown.data(), window.data(), window.size()) == 0);
  EXPECT_GT(colourCount(shown), colours);
}

// --look: the frames in the window's other looks, as the window draws them.
TEST_F(RenderCapture, TheLookOfTheFramesIsTheWindowsLook) {
  TempFolder out;
  for (const char* look : {"sharp", "crt"}) {
    const ProgramRun run = render(
        {"--keys", SB16_KEYS, "--frames", out.file(std::string("frames-") + look), "--video",
         out.file(std::string(look) + ".mkv"), "--look", look, "--from", "12", "--to", "12.01"});
    ASSERT_EQ(run.status, 3) << run.err;
  }
  ScreenPicture picture;
  pictureOfFrame(decodedRgb(frameName(out.file("frames-sharp"), 12 * 70)), picture);
  for (PictureLook look : {PictureLook::Sharp, PictureLook::Crt}) {
    SCOPED_TRACE(pictureLookName(look));
    const std::string shown =
        decodedRgb(out.file(std::string(pictureLookName(look)) + ".mkv"), {0});
    std::vector<uint8_t> window;
    drawPictureRgb(picture, 1440, 1080, window, look);
    ASSERT_EQ(shown.size(), window.size());
    EXPECT_TRUE(std::memcmp(shown.data(), window.data(), window.size()) == 0);
  }
  // The screen's own pixels take no look.
  const ProgramRun gif =
      render({"--keys", SB16_KEYS, "--video", out.file("clip.gif"), "--look", "crt", "--to", "1"});
  EXPECT_EQ(gif.status, 2);
  EXPECT_NE(gif.err.find("--look: the native frames"), std::string::npos) << gif.err;
}

} // namespace
