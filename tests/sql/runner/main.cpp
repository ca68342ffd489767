// zsql_logic_test: runs sqllogictest files on the kernel (runner_program.h
// gives the command line). A first argument --fts-test-engine installs the
// tests' small full-text engine (support/fts_test_engine.h: a query finds
// the records one of whose indexed texts holds it) for the whole run.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "sql/runner/kernel_engine.h"
#include "sql/runner/runner_program.h"
#include "support/fts_test_engine.h"
#include "zkernel/startup/kernel_start.h"

namespace {

constexpr uint32_t kCacheSize = 16 * 1024 * 1024;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  bool const withFtsEngine = !arguments.empty() && arguments.front() == "--fts-test-engine";
  if (withFtsEngine) arguments.erase(arguments.begin());
  tqr::ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr);
  int exitCode = 0;
  {
    std::optional<tqr::test::InstalledFtsEngine> ftsEngine;
    if (withFtsEngine) ftsEngine.emplace();
    exitCode = tqr::sqltest::RunProgram(
        arguments, [] { return std::make_unique<tqr::sqltest::KernelEngine>(); }, std::cout);
  }
  tqr::ZarquineShutDown();
  // The stop takes the strings away; what the program destroys after its
  // run still needs them.
  tqr::ZarquineInit_imp(0, nullptr, nullptr, nullptr);
  return exitCode;
}
