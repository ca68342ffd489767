#include "tools/output/output_options.h"

#include "tools/console/console_output.h"
#include "zshared/foundation/enums/enum_names.h"

namespace ZCLI {
namespace {

bool isDatabaseModeName(std::string const& value) {
  return !value.empty() && tqr::String2DatabaseMode(value.c_str()) != static_cast<tqr::DbMode>(-1);
}

std::string const kNativeOnly = "'--engine=" + std::string(kNativeEngineName) + "'";

}  // namespace

bool checkOptionCombinations(ZCLI_Args& args, std::string& failure) {
  bool native = args.engine() == ZCLI_EEngine::Native;
  if (std::string create = args.get("create"); isDatabaseModeName(create) && !native) {
    failure = "option '--create=" + create + "' is supported only for " + kNativeOnly;
    return false;
  }
  if (args.has("read-only") && args.has("host")) {
    failure = "option '--read-only' is not supported with '--host'";
    return false;
  }
  if (args.has("read-only") && args.has("create")) {
    failure = "option '--read-only' cannot be combined with --create";
    return false;
  }
  bool warnings = args.has("warnings");
  if ((warnings || args.has("tunes")) && !native) {
    failure = "option '--" + std::string(warnings ? "warnings" : "tunes") + "' is supported only with " +
              kNativeOnly;
    return false;
  }
  if (args.getBool("interactive") && !args.get("command").empty()) {
    failure = "--interactive cannot be combined with --command";
    return false;
  }
  if (args.getBool("interactive") && !args.get("file").empty()) {
    failure = "--interactive cannot be combined with --file";
    return false;
  }
  if (args.has("ai-schema"))
    for (char const* name : {"command", "file", "interactive", "format", "no-header", "separator",
                             "max-lines", "max-chars", "pager", "warnings", "tunes"})
      if (args.has(name)) {
        failure = "--ai-schema cannot be combined with --" + std::string(name);
        return false;
      }
  if (args.has("ai-help"))
    for (char const* name : {"ai-schema", "host", "user", "password", "database", "create", "read-only",
                             "command", "file", "interactive", "format", "no-header", "separator",
                             "max-lines", "max-chars", "pager", "warnings", "tunes"})
      if (args.has(name)) {
        failure = "--ai-help cannot be combined with --" + std::string(name);
        return false;
      }
  return true;
}

ZCLI_EOutputFormat outputFormat(ZCLI_Args& args) {
  std::string format = args.get("format");
  if (format == "wrapped") return ZCLI_EOutputFormat::Wrapped;
  if (format == "unbounded") return ZCLI_EOutputFormat::Unbounded;
  if (format == "vertical-wrapped") return ZCLI_EOutputFormat::VerticalWrapped;
  if (format == "vertical-unbounded") return ZCLI_EOutputFormat::VerticalUnbounded;
  if (format == "csv") return ZCLI_EOutputFormat::CSV;
  if (format == "json") return ZCLI_EOutputFormat::JSON;
  return ZCLI_EOutputFormat::Auto;
}

bool isMachineFormat(ZCLI_EOutputFormat format) {
  return format == ZCLI_EOutputFormat::CSV || format == ZCLI_EOutputFormat::JSON;
}

ZCLI_EPagerMode pagerMode(ZCLI_Args& args) {
  std::string const pager = args.get("pager");
  return pager == "off" ? ZCLI_EPagerMode::Off : pager == "on" ? ZCLI_EPagerMode::On : ZCLI_EPagerMode::Auto;
}

ZCLI_OutputScope::ZCLI_OutputScope(ZCLI_EPagerMode pager) : mode(pager) {
  if (mode == ZCLI_EPagerMode::On) startPager();
}

ZCLI_OutputScope::~ZCLI_OutputScope() {
  if (mode != ZCLI_EPagerMode::On) return;
  if (std::string const failure = closePager(); !failure.empty()) printError("zcli", failure);
}

void printAffectedCount(uint64_t count) {
  writeOut(std::to_string(count) + (count == 1 ? " row affected\n" : " rows affected\n"));
  flushOut();
}

void printExecutionTime(std::chrono::steady_clock::time_point start) {
  auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  writeOut("Execution time: " + std::to_string(elapsed.count() / 1000000) + " ms\n");
  flushOut();
}

std::string normalizeLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      result += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

void printDiagnostics(tqr::smart_ptr<tqr::zsql::MessageList> const& list, std::string_view prefix) {
  if (!list || list->get_Count() == 0) return;
  for (uint32_t i = 1; i <= list->get_Count(); ++i) {
    tqr::String const& item = list->get_ItemAt(i);
    std::string text = normalizeLineBreaks(item.isEmpty() ? "" : item.getBufferUtf8());
    writeErr(std::string(prefix) + text + (text.ends_with('\n') ? "" : "\n"));
  }
  flushErr();
}

}  // namespace ZCLI
