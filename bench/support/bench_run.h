// What the benchmarks against SQLite share around their work: the wall time
// of a step, a scratch folder for both sides' files, and the --records=N
// option taken off the command line before the benchmark library reads it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tqr::bench {

template <class Body>
double Seconds(Body body) {
  auto const start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A folder of its own below ZARQUINE_BENCH_DIR (default: the system's
// temporary folder), removed with everything in it at the end.
class Folder {
 public:
  explicit Folder(std::string const& prefix) {
    char const* base = std::getenv("ZARQUINE_BENCH_DIR");
    std::filesystem::path root =
        base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    mPath = root / (prefix + std::to_string(::getpid()));
    std::filesystem::create_directories(mPath);
  }
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(mPath, error);
  }
  Folder(Folder const&) = delete;
  Folder& operator=(Folder const&) = delete;
  std::string operator/(std::string const& name) const { return (mPath / name).string(); }

 private:
  std::filesystem::path mPath;
};

// Sets `records` from --records=N (at least 10) and answers the other
// arguments, the program's name first, for the benchmark library.
inline std::vector<char*> TakeRecordsOption(int argc, char** argv, uint32_t& records) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    constexpr char kRecords[] = "--records=";
    if (i > 0 && std::strncmp(argv[i], kRecords, sizeof kRecords - 1) == 0) {
      records = static_cast<uint32_t>(std::strtoul(argv[i] + sizeof kRecords - 1, nullptr, 10));
      if (records < 10) records = 10;
    } else {
      rest.push_back(argv[i]);
    }
  }
  return rest;
}

}  // namespace tqr::bench
