// SPDX-License-Identifier: GPL-2.0-or-later
// The WAV written while the sound plays: its header sizes once it is done,
// nothing at the target before, and an existing file kept on cancel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/headless/wav_file.h"
#include "support/test_machine.h"

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(WavStream, TheHeaderGetsItsSizesWhenTheFileIsDone) {
  TempFolder folder;
  const std::string path = folder.file("out.wav");
  WavStream wav;
  std::string error;
  ASSERT_TRUE(wav.open(path, error)) << error;
  ASSERT_TRUE(wav.setFormat(22050, 1, error)) << error;
  ASSERT_TRUE(wav.writeSilence(5000, error)) << error; // more than one chunk of silence
  const int16_t samples[] = {1, -2, 300, -32768};
  ASSERT_TRUE(wav.write(samples, 4, error)) << error;
  EXPECT_EQ(wav.frames(), 5004u);
  EXPECT_FALSE(std::filesystem::exists(path)); // only once it is whole
  ASSERT_TRUE(wav.finish(error)) << error;

  const std::vector<uint8_t> b = readFileBytes(path);
  ASSERT_EQ(b.size(), 44u + 5004 * 2);
  EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
  EXPECT_EQ(le32(b, 4), 36u + 5004 * 2);
  EXPECT_EQ(le32(b, 24), 22050u);
  EXPECT_EQ(b[22], 1); // mono
  EXPECT_EQ(le32(b, 40), 5004u * 2);
  EXPECT_EQ(b[44 + 4999 * 2], 0);
  EXPECT_EQ(b[44 + 5000 * 2], 1);
  EXPECT_EQ(b[44 + 5001 * 2], 0xFE);
  EXPECT_EQ(b[44 + 5001 * 2 + 1], 0xFF);
  EXPECT_EQ(b[44 + 5003 * 2 + 1], 0x80);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WavStream, ACancelledFileLeavesTheOldOneAndNoTemporary) {
  TempFolder folder;
  folder.write("old.wav", std::string("old bytes"));
  WavStream wav;
  std::string error;
  ASSERT_TRUE(wav.open(folder.file("old.wav"), error)) << error;
  ASSERT_TRUE(wav.setFormat(44100, 2, error)) << error;
  ASSERT_TRUE(wav.writeSilence(44100, error)) << error;
  wav.cancel();
  EXPECT_EQ(readFileText(folder.file("old.wav")), "old bytes");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WavStream, AFifoIsWrittenDirectlyWithTheSizesOfAStream) {
  TempFolder folder;
  const std::string fifo = folder.file("pipe.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader on the other end, there before the writer (a FIFO nobody reads
  // is refused): the header and the frames come through it.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WavStream wav;
  std::string error;
  ASSERT_TRUE(wav.open(fifo, error)) << error;
  ASSERT_TRUE(wav.setFormat(8000, 2, error)) << error;
  const int16_t samples[] = {7, 7};
  ASSERT_TRUE(wav.write(samples, 1, error)) << error;
  ASSERT_TRUE(wav.finish(error)) << error;
  std::vector<uint8_t> b(64);
  const ssize_t got = read(reader, b.data(), b.size());
  close(reader);
  b.resize(got > 0 ? static_cast<size_t>(got) : 0);
  ASSERT_EQ(b.size(), 48u);
  EXPECT_EQ(le32(b, 40), 0xFFFFFFFFu); // a stream's length is not known
  EXPECT_EQ(b[44], 7);
}

} // namespace
