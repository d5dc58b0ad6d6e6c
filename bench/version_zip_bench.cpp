// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a version's zip: the show's own ten files, and a bomb that
// declares 1000 bytes but expands to 3 GiB, which must be refused within a
// piece of its start (microseconds, no memory past its declared size), not
// after expanding it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/versions/version_archive.h"
#include "shell/show_files.h"
#include "support/zip_builder.h"

namespace {

const std::vector<std::string> NAMES(std::begin(SHOW_FILES), std::end(SHOW_FILES));

std::vector<uint8_t> readAll(const std::string& path) {
  std::vector<uint8_t> bytes(std::filesystem::file_size(path));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file) {
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
  }
  return bytes;
}

void BM_ReadTheShowsOwnFiles(benchmark::State& state) {
  std::vector<ZipEntrySpec> entries;
  for (const std::string& name : NAMES)
    entries.push_back(zipEntry(name, readAll(std::string(ZEBRANIUM_DATA_DIR) + "/" + name)));
  const std::vector<uint8_t> zip = buildZip(entries);
  for (auto _ : state) {
    std::vector<VersionFile> files;
    std::string error;
    if (!readVersionZip(zip.data(), zip.size(), NAMES, files, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(files.data());
  }
  state.counters["zip_bytes"] = static_cast<double>(zip.size());
}
BENCHMARK(BM_ReadTheShowsOwnFiles)->Unit(benchmark::kMillisecond);

void BM_RefuseABombThatLiesAboutItsSize(benchmark::State& state) {
  const std::vector<uint8_t> zip = buildZip({zipZeros("level01.bi2", uint64_t{3} << 30, 1000)});
  for (auto _ : state) {
    std::vector<VersionFile> files;
    std::string error;
    if (readVersionZip(zip.data(), zip.size(), NAMES, files, error))
      state.SkipWithError("the bomb was read");
    benchmark::DoNotOptimize(error.data());
  }
  state.counters["zip_bytes"] = static_cast<double>(zip.size());
  state.counters["expands_to"] = static_cast<double>(uint64_t{3} << 30);
}
BENCHMARK(BM_RefuseABombThatLiesAboutItsSize)->Unit(benchmark::kMicrosecond);

} // namespace
