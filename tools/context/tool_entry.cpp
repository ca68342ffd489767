#include "tools/context/tool_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/console/console_output.h"
#include "tools/console/statement_source.h"
#include "tools/output/unicode_text.h"
#include "zkernel/startup/kernel_start.h"
#include "zkernel/text/strings/zu_functions.h"
#include "zshared/foundation/system/kernel_version.h"
#include "zshared/quon/runtime/warnings.h"

namespace ZCLI {
namespace {

// The kernel lets a local statement be cancelled only for programs marked as
// one of the special applications 1 to 3.
constexpr auto kSpecialApplication = static_cast<tqr::ESpecialApp>(1);

// The kernel reads a cache size of 0 as "do not start", which left every
// run with "failed to create SQL database object": a 0 is passed as the
// smallest size, which the kernel raises to its smallest cache anyway.
uint32_t startableCacheSize(uint32_t requested) {
  return std::max<uint32_t>(requested, 1);
}

void shutdownToolLibraries() {
  tqr::ZarquineShutDownL();
  // The stop takes the kernel's strings away; what the process destroys
  // after this handler still needs them.
  tqr::ZarquineInit_imp(0, nullptr, nullptr, nullptr);
}

}  // namespace

void openMissingStandardStreams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    if (stream == 0) noteStandardInputMissing();
    // The lowest free number is this one, since the lower streams are open already.
    int const opened = ::open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != stream) {
      ::dup2(opened, stream);
      ::close(opened);
    }
  }
}

bool argumentsAreUtf8(char const* tool, int argc, char const* const* argv) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] && isValidUtf8(argv[i])) continue;
    printError(tool, i == 0 ? std::string("the program's name is not valid UTF-8")
                            : "argument " + std::to_string(i) + " is not valid UTF-8");
    return false;
  }
  return true;
}

void startToolLibraries(uint32_t cacheSize) {
  for (quon::WarningID note :
       {quon::WarningID::CLASS_ABSTRACT_METHOD_WITHOUT_SIGNATURE, quon::WarningID::CLASS_MISSING_DOC,
        quon::WarningID::CLASS_NAME_FIRST_NOT_UPPER,
        quon::WarningID::CLASS_PERSISTENT_FIELD_DEFAULT_OPTIONAL_TYPE,
        quon::WarningID::CLASS_PERSISTENT_FIELD_PUBLIC, quon::WarningID::CLASS_CLONE_NOT_OVERRIDDEN,
        quon::WarningID::CLASS_DEEP_CLONE_NOT_OVERRIDDEN})
    quon::set_warning_enabled(note, false);
  tqr::ZarquineInitL(startableCacheSize(cacheSize), nullptr, nullptr, nullptr);
  tqr::MarkLocalKernelAsSpecialApp(kSpecialApplication);
  std::atexit(shutdownToolLibraries);
}

std::string toolVersionText() {
  char const* raw = tqr::GetKernelVersionString();
  std::string version = raw ? raw : "";
  while (!version.empty() && std::string_view(" \t\r\n").find(version.back()) != std::string_view::npos)
    version.pop_back();
  return "Zarquine CLI        " + version + "\nZarquine components " + version + "\n";
}

int runToolActions(char const* tool, ZCLI_Args& args, std::function<int(ZCLI_Args&)> const& run) {
  if (args.programName.empty()) args.programName = tool;
  if (!args.error.empty()) {
    printError(tool, args.error);
    return 1;
  }
  switch (args.action) {
    case ZCLI_EAction::Usage:
    case ZCLI_EAction::Help:
      writeErr(args.usage());
      flushErr();
      return 1;
    case ZCLI_EAction::Version:
      writeOut(toolVersionText());
      flushOut();
      return 0;
    case ZCLI_EAction::DumpArgs:
      writeErr(args.dumpArgs());
      flushErr();
      return 0;
    case ZCLI_EAction::GenerateCompletion:
      writeOut(args.generateCompletion(args.actionValue));
      flushOut();
      return 0;
    case ZCLI_EAction::None:
      break;
  }
  std::string failure;
  if (!args.validate(failure)) {
    printError(tool, failure);
    return 1;
  }
  args.resetUsed();
  int status = run(args);
  writeErr(args.unusedOptionWarnings());
  flushErr();
  return status;
}

}  // namespace ZCLI
