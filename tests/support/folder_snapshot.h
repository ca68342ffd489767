// The bytes of every file of a folder by file name, for tests that compare a
// database's files before and after an operation.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace tqr::test {

using FolderFiles = std::map<std::string, std::vector<char>>;

inline FolderFiles SnapshotOf(std::filesystem::path const& folder) {
  FolderFiles files;
  for (std::filesystem::directory_entry const& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace tqr::test
