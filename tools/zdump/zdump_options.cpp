#include "tools/zdump/zdump_options.h"

#include "tools/options/shared_groups.h"

namespace ZCLI {
namespace {

using T = ZCLI_EValueType;
using C = ZCLI_ECompletion;
using A = ZCLI_EAction;
using M = ZCLI_EValueMode;

ZCLI_ValueList const& actionNames() {
  static ZCLI_ValueList const names{"create", "load"};
  return names;
}

ZCLI_ValueList const& dumpFormats() {
  static ZCLI_ValueList const names{"sql", "sql-external"};
  return names;
}

ZCLI_ValueList const& dumpContents() {
  static ZCLI_ValueList const names{"structure", "records", "structure-and-records"};
  return names;
}

ZCLI_OptionGroup const& engineGroup() {
  static ZCLI_OptionGroup const group{{
      {"engine", "ZCLI_ENGINE", "-e", kNativeEngineName, T::String, C::Values, A::None, M::RequiredValue,
       false, true, &engineNames(), "Engine", "didorudedi|duckdb|sqlite", "Database engine"},
  }};
  return group;
}

// The extended options share the group object, so the usage text lists them
// under the group's first heading.
ZCLI_OptionGroup const& dumpGroup() {
  static ZCLI_OptionGroup const group{
      {
          {"action", "", "", "", T::String, C::Values, A::None, M::RequiredValue, false, true, &actionNames(),
           "Dump", "create|load", "Create or load a dump", true},
          {"dump", "", "", "", T::String, C::File, A::None, M::RequiredValue, false, false, nullptr, "Dump",
           "FILE", "SQL dump file", true},
          {"format", "", "", "sql", T::String, C::Values, A::None, M::RequiredValue, false, true,
           &dumpFormats(), "Dump", "sql|sql-external", "Dump format"},
          {"content", "", "", "structure-and-records", T::String, C::Values, A::None, M::RequiredValue, false,
           true, &dumpContents(), "Dump", "structure|records|structure-and-records", "Dump content"},
          {"encoding", "", "", "UTF-8", T::String, C::None, A::None, M::RequiredValue, false, false, nullptr,
           "Dump", "ENCODING", "SQL dump encoding"},
          {"data-file", "", "", "", T::String, C::File, A::None, M::RequiredValue, false, false, nullptr,
           "Extended SQL", "FILE", "External SQL data file"},
          {"inline-max-bytes", "", "", "1024", T::UInt32, C::None, A::None, M::RequiredValue, false, false,
           nullptr, "Extended SQL", "BYTES", "Maximum data size to inline"},
          {"externalize-strings", "", "", "false", T::Boolean, C::Boolean, A::None, M::RequiredValue, false,
           false, nullptr, "Extended SQL", "true|false", "Store string data externally"},
      },
      &validateDumpOptions};
  return group;
}

}  // namespace

bool validateDumpOptions(ZCLI_Args& args, std::string& failure) {
  bool external = args.get("format") == "sql-external";
  bool extended = args.has("data-file") || args.has("inline-max-bytes") || args.has("externalize-strings");
  if (external && args.get("data-file").empty()) {
    failure = "option '--format=sql-external' requires '--data-file'";
    return false;
  }
  if (!external && extended) {
    failure =
        "options '--data-file', '--inline-max-bytes', and '--externalize-strings' require "
        "'--format=sql-external'";
    return false;
  }
  return true;
}

ZCLI_ArgsSpec const& zdumpArgsSpec() {
  static ZCLI_ArgsSpec const spec{
      "zdump",
      {&specialGroup(), &remoteGroup(), &databaseGroup(), &encryptionGroup(), &engineGroup(), &dumpGroup()},
      {{"Remote",
        "--host=<HOST> --user=<USER> --password=<PASSWORD> --database=<DATABASE> --action=<create|load> "
        "--dump=<FILE> [options]"},
       {"Local", "--database=<PATH> --action=<create|load> --dump=<FILE> [options]"}},
      nullptr};
  return spec;
}

}  // namespace ZCLI
