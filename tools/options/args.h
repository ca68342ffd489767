// The parsed command line of a tool: every option's value by long name
// (default, then its ZCLI_ environment variable, then the command line), the
// names given and the names read, the special action chosen and the first
// parse error. The tools read options only through it. Not locked: it is
// built and read on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "tools/options/option_spec.h"

namespace ZCLI {

enum class ZCLI_EEngine : int32_t { Native = 0, DuckDB = 1, SQLite = 2 };

class ZCLI_Args {
 public:
  // Never throws for bad input: that is reported through action and error.
  ZCLI_Args(ZCLI_ArgsSpec const& spec, int argc, char const* const* argv);

  std::string get(std::string_view name);
  bool has(std::string_view name);
  bool getBool(std::string_view name);
  uint16_t getUInt16(std::string_view name);
  uint32_t getUInt32(std::string_view name);
  ZCLI_EEngine engine();

  bool validate(std::string& failure);
  std::string dumpArgs();
  std::string unusedOptionWarnings() const;
  std::string usage() const;
  std::string generateCompletion(std::string_view shell) const;

  void resetUsed() { mUsed.clear(); }
  ZCLI_ArgsSpec const& spec() const { return mSpec; }

  std::string programName;
  ZCLI_EAction action = ZCLI_EAction::None;
  std::string actionValue;
  std::string error;

 private:
  bool standaloneCheck(std::string_view argument);
  bool readEnvironment();
  void readCommandLine(int argc, char const* const* argv);
  bool assign(std::string_view argument, size_t prefix, std::unordered_set<std::string>& seen);
  bool flag(std::string_view argument, std::unordered_set<std::string>& seen);

  ZCLI_ArgsSpec const& mSpec;
  std::map<std::string, std::string, std::less<>> mValues;
  std::unordered_set<std::string> mProvided;
  std::unordered_set<std::string> mUsed;
};

// The value check of one option: an empty failure when the value passes.
std::string checkOptionValue(ZCLI_OptionSpec const& option, std::string const& value);

// Options whose values are secrets: masked in the argument dump and wiped
// from the process's argument vector once parsed.
bool isSecretOption(std::string_view name);

// Overwrites the values of secret options in the process's own argument
// vector, so that the process list no longer shows them. Call after parsing.
void scrubSecretArguments(ZCLI_ArgsSpec const& spec, int argc, char** argv);

}  // namespace ZCLI
