#include "tools/zdump/zdump_entry.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include "tools/console/console_output.h"
#include "tools/context/tool_entry.h"
#include "tools/options/args.h"
#include "tools/zdump/zdump_options.h"
#include "tools/zdump/zdump_runner.h"

namespace ZCLI {
namespace {

constexpr char kTool[] = "zdump";
constexpr uint32_t kCacheSize = 10485760;

}  // namespace

void startZdumpLibraries() {
  startToolLibraries(kCacheSize);
}

int runZdump(int argc, char** argv) {
  ZCLI_Args args(zdumpArgsSpec(), argc, argv);
  scrubSecretArguments(zdumpArgsSpec(), argc, argv);
  return runToolActions(kTool, args, [](ZCLI_Args& parsed) { return ZCLI_ZdumpRunner::run(parsed); });
}

int zdumpMain(int argc, char** argv) {
  openMissingStandardStreams();
  if (!argumentsAreUtf8(kTool, argc, argv)) return 1;
  // A reader that goes away ends the output, not the program.
  std::signal(SIGPIPE, SIG_IGN);
  startZdumpLibraries();
  int status = finishOutput("zdump", runZdump(argc, argv));
  flushErr();
  return status;
}

}  // namespace ZCLI
