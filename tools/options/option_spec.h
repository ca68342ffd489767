// A tool's option catalogue: constant records grouped under headings, from
// which parsing, the environment, value checks, required options, the usage
// text and the completion scripts are all derived. Nothing else in the tools
// names an option's properties.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZCLI {

class ZCLI_Args;

enum class ZCLI_EValueType : int32_t { String = 0, Boolean = 1, UInt16 = 2, UInt32 = 3 };
enum class ZCLI_ECompletion : int32_t { None = 0, Values = 1, Boolean = 2, File = 3 };
enum class ZCLI_EAction : int32_t {
  None = 0,
  Usage = 1,
  Help = 2,
  Version = 3,
  DumpArgs = 4,
  GenerateCompletion = 5
};
enum class ZCLI_EValueMode : int32_t { NoValue = 0, OptionalValue = 1, RequiredValue = 2 };

using ZCLI_ValueList = std::vector<std::string_view>;

struct ZCLI_OptionSpec {
  std::string_view name;
  std::string_view envVar;
  std::string_view shortName;
  std::string_view defaultValue;
  ZCLI_EValueType valueType = ZCLI_EValueType::String;
  ZCLI_ECompletion completion = ZCLI_ECompletion::None;
  ZCLI_EAction action = ZCLI_EAction::None;
  ZCLI_EValueMode valueMode = ZCLI_EValueMode::RequiredValue;
  bool standalone = false;
  bool foldCase = false;
  ZCLI_ValueList const* allowedValues = nullptr;
  std::string_view group;
  std::string_view metavar;
  std::string_view help;
  bool required = false;
  bool bypassesRequired = false;

  bool takesValue() const { return valueMode != ZCLI_EValueMode::NoValue; }
};

// A check of option combinations: fills the failure text and answers false.
using ZCLI_Rule = bool (*)(ZCLI_Args& args, std::string& failure);

struct ZCLI_OptionGroup {
  std::vector<ZCLI_OptionSpec> options;
  ZCLI_Rule rule = nullptr;
};

struct ZCLI_ArgsSpec {
  using Synopses = std::vector<std::pair<std::string_view, std::string_view>>;
  ZCLI_ArgsSpec(std::string_view tool, std::vector<ZCLI_OptionGroup const*> catalogue, Synopses lines,
                ZCLI_Rule globalRule)
      : toolName(tool), groups(std::move(catalogue)), synopses(std::move(lines)), rule(globalRule) {}

  // The fixed name the tool prints in warnings and completion scripts.
  std::string_view toolName;
  std::vector<ZCLI_OptionGroup const*> groups;
  Synopses synopses;
  ZCLI_Rule rule = nullptr;

  // Built on first use; every look-up and every walk in name order asks for it.
  void buildIndex() const;
  ZCLI_OptionSpec const* findByName(std::string_view name) const;
  ZCLI_OptionSpec const* findByShortName(std::string_view shortName) const;
  // Byte order of the long names.
  std::map<std::string, ZCLI_OptionSpec const*, std::less<>> const& byName() const;
  std::map<std::string, ZCLI_OptionSpec const*, std::less<>> const& byShortName() const;

 private:
  mutable bool mIndexed = false;
  mutable std::map<std::string, ZCLI_OptionSpec const*, std::less<>> mByName;
  mutable std::map<std::string, ZCLI_OptionSpec const*, std::less<>> mByShortName;
};

// The value lists the catalogues share.
ZCLI_ValueList const& booleanWords();
ZCLI_ValueList const& completionBooleans();
ZCLI_ValueList const& engineNames();
ZCLI_ValueList const& shellNames();
ZCLI_ValueList const& formatNames();
ZCLI_ValueList const& pagerModes();
ZCLI_ValueList const& createModes();

// The native engine's one name, as options, documents and messages spell it.
inline constexpr std::string_view kNativeEngineName = "didorudedi";

}  // namespace ZCLI
