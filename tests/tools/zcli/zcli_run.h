// Runs the built zcli in a fresh folder of its own.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_folder.h"

namespace tqr::test {

class ZcliFolder {
 public:
  ProgramRun run(std::vector<std::string> arguments, Environment const& settings = {},
                 std::optional<std::string> input = std::string()) const {
    return RunProgram(ZCLI_PROGRAM, std::move(arguments), settings, std::move(input), mFolder.path());
  }
  // The run with a file-size limit, as on a disk that fills up.
  ProgramRun runLimited(std::vector<std::string> arguments, rlim_t fileSizeLimit) const {
    return RunProgram(ZCLI_PROGRAM, std::move(arguments), {}, std::string(), mFolder.path(), fileSizeLimit);
  }
  std::string path(std::string const& name) const { return mFolder / name; }

 private:
  TempFolder mFolder;
};

// The execution time varies from run to run.
inline std::string MaskTime(std::string const& text) {
  return std::regex_replace(text, std::regex("Execution time: [0-9]+ ms"), "Execution time: N ms");
}

}  // namespace tqr::test
