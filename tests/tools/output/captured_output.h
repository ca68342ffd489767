// What the tools' standard-output buffer writes while a piece of code runs,
// caught in a file in place of standard output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/temp_folder.h"
#include "tools/console/console_output.h"

namespace tqr::test {

inline std::string CapturedOutput(std::function<void()> const& run) {
  TempFolder folder;
  std::string path = folder / "out.txt";
  ZCLI::flushOut();
  std::fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  FILE* file = std::fopen(path.c_str(), "wb");
  ::dup2(::fileno(file), STDOUT_FILENO);
  run();
  ZCLI::flushOut();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::fclose(file);
  std::vector<unsigned char> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace tqr::test
