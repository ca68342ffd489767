// The sound inputs that the fuzz entries' seeds tests write from real files
// make a starting corpus for the fuzz targets: when ZARQUINE_FUZZ_CORPUS
// names a folder, each such input is also written there, as
// <folder>/<target>/<name>, for the target to start from:
//   ZARQUINE_FUZZ_CORPUS=corpus test_kernel_indexes --gtest_filter='*FuzzEntry*'
//   fuzz_index_file corpus/fuzz_index_file
// Without it, nothing is written.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tqr::test {

inline void KeepAsFuzzSeed(char const* target, std::string const& name, std::vector<uint8_t> const& bytes) {
  char const* folder = std::getenv("ZARQUINE_FUZZ_CORPUS");
  if (!folder || !*folder) return;
  std::filesystem::path const place = std::filesystem::path(folder) / target;
  std::filesystem::create_directories(place);
  std::ofstream out(place / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tqr::test
