// zcli's entry: the kernel started before the command line is parsed, the
// special actions that replace a run (usage, help, version, argument dump,
// completion script), and the choice of the run mode.
#include <csignal>
#include <cstdlib>
#include <string>

#include "tools/console/console_output.h"
#include "tools/console/statement_source.h"
#include "tools/context/tool_entry.h"
#include "tools/guidance/ai_help.h"
#include "tools/options/args.h"
#include "tools/sqlite/sqlite_engine.h"
#include "tools/zcli/zcli_entry.h"
#include "tools/zcli/zcli_options.h"
#include "tools/zcli/zcli_runner.h"

namespace ZCLI {
namespace {

constexpr uint32_t kDefaultCacheSize = 10485760;
// The kernel lets a local statement be cancelled only for programs marked as
// one of the special applications 1 to 3.

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The kernel starts before the arguments are parsed, so the cache size is
// read here the way the parser will read it: the command line first, then
// ZCLI_CACHE_SIZE; a value the parser will refuse leaves the default.
uint32_t cacheSizeBeforeParsing(int argc, char const* const* argv) {
  ZCLI_OptionSpec const* option = zcliArgsSpec().findByName("cache-size");
  auto accepted = [&](std::string const& value) -> std::optional<uint32_t> {
    if (value.empty() || !checkOptionValue(*option, value).empty()) return std::nullopt;
    return static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
  };
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i] ? argv[i] : "";
    size_t equals = argument.find('=');
    if (!argument.starts_with('-') || equals == std::string::npos) continue;
    size_t prefix = argument.size() > 1 && argument[1] == '-' ? 2 : 1;
    if (equals < prefix) continue;
    std::string name = argument.substr(prefix, equals - prefix);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (lowerAscii(name) != "cache-size") continue;
    return accepted(argument.substr(equals + 1)).value_or(kDefaultCacheSize);
  }
  char const* environment = std::getenv("ZCLI_CACHE_SIZE");
  return accepted(environment ? environment : "").value_or(kDefaultCacheSize);
}

void startLibraries(int argc, char const* const* argv) {
  startToolLibraries(cacheSizeBeforeParsing(argc, argv));
  tqr::zsql::InstallSqliteEngine();
}

int runAIHelp(ZCLI_Args& args) {
  std::string topic = args.get("ai-help");
  std::optional<std::string> document = buildAIHelpJson(args.engine(), topic);
  if (!document) {
    printError("zcli", "unknown AI help topic '" + topic + "'");
    return 1;
  }
  writeOut(*document);
  flushOut();
  return 0;
}

}  // namespace

int printToolError(std::string_view message) {
  printError("zcli", message);
  return 1;
}

std::string versionText() {
  return toolVersionText();
}

int dispatchMode(ZCLI_Args& args) {
  if (args.has("ai-help")) return runAIHelp(args);
  if (args.has("ai-schema")) return ZCLI_ZcliRunner::runAISchema(args);
  if (args.getBool("interactive")) return ZCLI_ZcliRunner::runInteractive(args);
  ZCLI_StatementSource source = readStatementSource(args);
  switch (source.status) {
    case ZCLI_ESourceStatus::Text:
      return ZCLI_ZcliRunner::runText(args, source.text);
    case ZCLI_ESourceStatus::Failed:
      return 1;
    case ZCLI_ESourceStatus::None:
      break;
  }
  return ZCLI_ZcliRunner::runInteractive(args);
}

int runMain(int argc, char** argv) {
  startLibraries(argc, argv);
  ZCLI_Args args(zcliArgsSpec(), argc, argv);
  scrubSecretArguments(zcliArgsSpec(), argc, argv);
  return runToolActions("zcli", args, [](ZCLI_Args& parsed) {
    // The start of the kernel read the cache size before the arguments were parsed.
    parsed.has("cache-size");
    return dispatchMode(parsed);
  });
}

int convertArguments(int argc, char** argv) {
  openMissingStandardStreams();
  // Arguments that are not well-formed UTF-8 end the run before anything starts.
  if (!argumentsAreUtf8("zcli", argc, argv)) return 1;
  // A reader that goes away ends the output, not the program.
  std::signal(SIGPIPE, SIG_IGN);
  return runMain(argc, argv);
}

}  // namespace ZCLI

int main(int argc, char** argv) {
  int status = ZCLI::finishOutput("zcli", ZCLI::convertArguments(argc, argv));
  ZCLI::flushErr();
  return status;
}
