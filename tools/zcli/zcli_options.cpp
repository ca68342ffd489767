#include "tools/zcli/zcli_options.h"

#include "tools/options/shared_groups.h"
#include "tools/output/csv_formatter.h"
#include "tools/output/output_options.h"

namespace ZCLI {
namespace {

using T = ZCLI_EValueType;
using C = ZCLI_ECompletion;
using A = ZCLI_EAction;
using M = ZCLI_EValueMode;

ZCLI_OptionGroup const& engineGroup() {
  static ZCLI_OptionGroup const group{{
      {"engine", "ZCLI_ENGINE", "-e", kNativeEngineName, T::String, C::Values, A::None, M::RequiredValue,
       false, true, &engineNames(), "Engine", "didorudedi|duckdb|sqlite", "Database engine"},
  }};
  return group;
}

ZCLI_OptionGroup const& queryGroup() {
  static ZCLI_OptionGroup const group{{
      {"command", "", "-c", "", T::String, C::None, A::None, M::RequiredValue, false, false, nullptr, "Query",
       "SQL", "SQL command to execute"},
      {"file", "", "-f", "", T::String, C::File, A::None, M::RequiredValue, false, false, nullptr, "Query",
       "FILE", "SQL file to execute"},
  }};
  return group;
}

ZCLI_OptionGroup const& aiGroup() {
  static ZCLI_OptionGroup const group{{
      {"ai-schema", "", "", "", T::String, C::None, A::None, M::NoValue, false, false, nullptr, "AI", "",
       "Write an AI schema snapshot as JSON"},
      {"ai-help", "", "", "", T::String, C::None, A::None, M::OptionalValue, false, true, nullptr, "AI",
       "TOPIC", "Write engine SQL guidance as JSON", false, true},
  }};
  return group;
}

ZCLI_OptionGroup const& outputGroup() {
  static ZCLI_OptionGroup const group{
      {
          {"format", "ZCLI_FORMAT", "", "auto", T::String, C::Values, A::None, M::RequiredValue, false, true,
           &formatNames(), "Output", "auto|wrapped|unbounded|vertical-wrapped|vertical-unbounded|csv|json",
           "Output format"},
          {"no-header", "", "", "false", T::Boolean, C::Boolean, A::None, M::RequiredValue, false, false,
           nullptr, "Output", "true|false", "Hide column headers"},
          {"separator", "", "", ",", T::String, C::None, A::None, M::RequiredValue, false, false, nullptr,
           "Output", "CHAR", "Column separator"},
          {"max-lines", "", "", "0", T::UInt32, C::None, A::None, M::RequiredValue, false, false, nullptr,
           "Output", "NUMBER", "Maximum number of lines per value (0 for unlimited)"},
          {"max-chars", "", "", "0", T::UInt32, C::None, A::None, M::RequiredValue, false, false, nullptr,
           "Output", "NUMBER", "Maximum number of characters per value (0 for unlimited)"},
          {"pager", "ZCLI_PAGER", "", "auto", T::String, C::Values, A::None, M::RequiredValue, false, true,
           &pagerModes(), "Output", "auto|on|off", "Use a pager for large outputs"},
      },
  };
  return group;
}

ZCLI_OptionGroup const& interactiveGroup() {
  static ZCLI_OptionGroup const group{{
      {"interactive", "", "", "false", T::Boolean, C::Boolean, A::None, M::RequiredValue, false, false,
       nullptr, "Interactive", "true|false", "Read commands interactively"},
  }};
  return group;
}

ZCLI_OptionGroup const& diagnosticsGroup() {
  static ZCLI_OptionGroup const group{{
      {"warnings", "", "", "", T::String, C::None, A::None, M::NoValue, false, false, nullptr, "Diagnostics",
       "", "Collect Zarquine warning messages"},
      {"tunes", "", "", "", T::String, C::None, A::None, M::NoValue, false, false, nullptr, "Diagnostics", "",
       "Collect Zarquine tune information"},
  }};
  return group;
}

// The separator's own check comes after the combination rules, so that an
// option that may not be given at all (--ai-help --separator='"') is
// reported as such rather than for its value.
bool checkZcliOptions(ZCLI_Args& args, std::string& failure) {
  return checkOptionCombinations(args, failure) && checkCsvSeparator(args, failure);
}

}  // namespace

ZCLI_ArgsSpec const& zcliArgsSpec() {
  static ZCLI_ArgsSpec const spec{
      "zcli",
      {&specialGroup(), &remoteGroup(), &databaseGroup(), &createGroup(), &localGroup(), &encryptionGroup(),
       &engineGroup(), &queryGroup(), &aiGroup(), &outputGroup(), &interactiveGroup(), &diagnosticsGroup()},
      {{"Remote",
        "--host=<HOST> --user=<USER> --password=<PASSWORD> --database=<DATABASE> [options] (--command=<SQL> "
        "| "
        "--file=<FILE>)"},
       {"Local", "--database=<PATH> [options] (--command=<SQL> | --file=<FILE>)"},
       {"AI", "--engine=<ENGINE> --ai-help[=<TOPIC>] | --database=<PATH> --ai-schema"}},
      &checkZcliOptions};
  return spec;
}

}  // namespace ZCLI
