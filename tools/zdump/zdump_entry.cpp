#include "tools/zdump/zdump_entry.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include "tools/console/console_output.h"
#include "tools/options/args.h"
#include "tools/output/unicode_text.h"
#include "tools/zdump/zdump_options.h"
#include "tools/zdump/zdump_runner.h"
#include "zkernel/startup/kernel_start.h"
#include "zkernel/text/strings/zu_functions.h"
#include "zshared/foundation/system/kernel_version.h"
#include "zshared/quon/runtime/warnings.h"

namespace ZCLI {
namespace {

constexpr char kTool[] = "zdump";
constexpr uint32_t kCacheSize = 10485760;
// The kernel lets a local statement be cancelled only for programs marked as
// one of the special applications 1 to 3.
constexpr auto kSpecialApplication = static_cast<tqr::ESpecialApp>(1);

void shutdownLibraries() {
  tqr::ZarquineShutDownL();
  // The stop takes the kernel's strings away; what the process destroys
  // after this handler still needs them.
  tqr::ZarquineInit_imp(0, nullptr, nullptr, nullptr);
}

int printToolError(std::string const& message) {
  printError(kTool, message);
  return 1;
}

}  // namespace

void startZdumpLibraries() {
  // The object system's notes on class definitions are for script authors.
  for (quon::WarningID note :
       {quon::WarningID::CLASS_ABSTRACT_METHOD_WITHOUT_SIGNATURE, quon::WarningID::CLASS_MISSING_DOC,
        quon::WarningID::CLASS_NAME_FIRST_NOT_UPPER,
        quon::WarningID::CLASS_PERSISTENT_FIELD_DEFAULT_OPTIONAL_TYPE,
        quon::WarningID::CLASS_PERSISTENT_FIELD_PUBLIC, quon::WarningID::CLASS_CLONE_NOT_OVERRIDDEN,
        quon::WarningID::CLASS_DEEP_CLONE_NOT_OVERRIDDEN})
    quon::set_warning_enabled(note, false);
  tqr::ZarquineInitL(kCacheSize, nullptr, nullptr, nullptr);
  tqr::MarkLocalKernelAsSpecialApp(kSpecialApplication);
  std::atexit(shutdownLibraries);
}

int runZdump(int argc, char** argv) {
  ZCLI_Args args(zdumpArgsSpec(), argc, argv);
  scrubSecretArguments(zdumpArgsSpec(), argc, argv);
  if (args.programName.empty()) args.programName = kTool;
  if (!args.error.empty()) return printToolError(args.error);
  switch (args.action) {
    case ZCLI_EAction::Usage:
    case ZCLI_EAction::Help:
      writeErr(args.usage());
      flushErr();
      return 1;
    case ZCLI_EAction::Version: {
      char const* raw = tqr::GetKernelVersionString();
      std::string version = raw ? raw : "";
      while (!version.empty() && std::string_view(" \t\r\n").find(version.back()) != std::string_view::npos)
        version.pop_back();
      writeOut("Zarquine CLI        " + version + "\nZarquine components " + version + "\n");
      flushOut();
      return 0;
    }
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
  if (!args.validate(failure)) return printToolError(failure);
  args.resetUsed();
  int status = ZCLI_ZdumpRunner::run(args);
  writeErr(args.unusedOptionWarnings());
  flushErr();
  return status;
}

int zdumpMain(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (!argv[i] || !isValidUtf8(argv[i])) return 1;
  // A reader that goes away ends the output, not the program.
  std::signal(SIGPIPE, SIG_IGN);
  startZdumpLibraries();
  int status = runZdump(argc, argv);
  flushOut();
  flushErr();
  return status;
}

}  // namespace ZCLI
