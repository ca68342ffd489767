#include "sql/runner/runner_program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "sql/runner/file_run.h"

namespace tqr::sqltest {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Failures told per file under --pass-rate.
constexpr int kShownFailures = 20;

struct Options {
  bool passRate = false;
  std::vector<std::string> paths;
  std::string fromEnv;
};

// The .test files of a folder, in name order; the path itself otherwise.
std::vector<std::string> Expand(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return {path};
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(path, error))
    if (entry.is_regular_file(error) && entry.path().extension() == ".test")
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return !in.bad();
}

void ShowFailures(const std::string& failures, bool all, std::ostream& out) {
  std::istringstream lines(failures);
  std::string line;
  int shown = 0;
  int left = 0;
  while (std::getline(lines, line)) {
    if (all || shown < kShownFailures) {
      out << line << '\n';
      ++shown;
    } else {
      ++left;
    }
  }
  if (left > 0) out << "... and " << left << " more failures\n";
}

std::string Percent(int part, int whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", whole == 0 ? 0.0 : 100.0 * part / whole);
  return text;
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, const EngineFactory& openEngine,
               std::ostream& out) {
  Options options;
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--pass-rate") {
      options.passRate = true;
    } else if (argument == "--files-from-env" && at + 1 < arguments.size()) {
      options.fromEnv = arguments[++at];
    } else if (argument.starts_with("--")) {
      out << "unknown option " << argument << '\n';
      return kExitUsage;
    } else {
      options.paths.push_back(argument);
    }
  }
  std::vector<std::string> files;
  for (const std::string& path : options.paths)
    for (std::string& file : Expand(path)) files.push_back(std::move(file));
  if (!options.fromEnv.empty()) {
    const char* folder = std::getenv(options.fromEnv.c_str());
    std::vector<std::string> found;
    if (folder && *folder && std::filesystem::is_directory(folder)) found = Expand(folder);
    if (found.empty() && files.empty()) {
      out << "skipped: " << options.fromEnv << " names no folder of .test files\n";
      return kExitSkipped;
    }
    files.insert(files.end(), found.begin(), found.end());
  }
  if (files.empty()) {
    out << "usage: zsql_logic_test [--pass-rate] [--files-from-env <variable>] <file or folder>...\n";
    return kExitUsage;
  }

  RunCounts total;
  bool unreadable = false;
  for (const std::string& file : files) {
    std::string text;
    if (!ReadFile(file, text)) {
      out << file << ": cannot be read\n";
      unreadable = true;
      continue;
    }
    std::unique_ptr<EngineAdapter> engine = openEngine();
    std::ostringstream failures;
    RunCounts counts = RunFile(file, text, *engine, failures);
    ShowFailures(failures.str(), !options.passRate, out);
    const int run = counts.passed + counts.failed;
    if (options.passRate)
      out << file << ": " << counts.passed << " of " << run << " records passed ("
          << Percent(counts.passed, run) << "), " << counts.skipped << " skipped\n";
    else
      out << file << ": " << counts.passed << " passed, " << counts.failed << " failed, " << counts.skipped
          << " skipped\n";
    total.passed += counts.passed;
    total.failed += counts.failed;
    total.skipped += counts.skipped;
  }
  if (options.passRate && files.size() > 1) {
    const int run = total.passed + total.failed;
    out << "all: " << total.passed << " of " << run << " records passed (" << Percent(total.passed, run)
        << ")\n";
  }
  if (unreadable) return kExitUsage;
  return !options.passRate && total.failed > 0 ? kExitFailed : 0;
}

}  // namespace tqr::sqltest
