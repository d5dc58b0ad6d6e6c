// The sound the machine played, as a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16-bit PCM, interleaved frames. False with "PATH: reason"; an existing file
// then stays as it was.
bool writeWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& frames,
              std::string& error);
