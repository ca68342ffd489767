#include "tools/options/args.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tools/output/unicode_text.h"

namespace ZCLI {
namespace {

std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

bool foldsValue(ZCLI_OptionSpec const& option) {
  return option.foldCase || option.valueType == ZCLI_EValueType::Boolean;
}

std::string joined(ZCLI_ValueList const& list) {
  std::string text;
  for (std::string_view entry : list) {
    if (!text.empty()) text += '/';
    text += entry;
  }
  return text;
}

// The standard unsigned conversion's reading: white space, one sign, digits;
// a minus negates modulo 2^32. Answers false when nothing fits.
bool readUnsigned(std::string const& value, uint32_t& number) {
  errno = 0;
  char* end = nullptr;
  unsigned long long read = std::strtoull(value.c_str(), &end, 10);
  if (end == value.c_str() || *end != '\0' || errno == ERANGE) return false;
  size_t start = value.find_first_not_of(" \t\n\v\f\r");
  bool negative = start != std::string::npos && value[start] == '-';
  unsigned long long magnitude = negative ? (0 - read) : read;
  if (magnitude > 0xFFFFFFFFull) return false;
  number = static_cast<uint32_t>(negative ? (0ull - magnitude) : magnitude);
  return true;
}

std::string_view trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string checkOptionValue(ZCLI_OptionSpec const& option, std::string const& value) {
  if (value.empty()) return {};
  std::string expected;
  if (option.allowedValues) {
    for (std::string_view entry : *option.allowedValues)
      if (entry == value) return {};
    expected = "one of " + joined(*option.allowedValues);
  } else {
    uint32_t number = 0;
    switch (option.valueType) {
      case ZCLI_EValueType::String:
        return {};
      case ZCLI_EValueType::UInt16:
        if (readUnsigned(value, number) && number < 65536) return {};
        expected = "a 16-bit unsigned integer (0-65535)";
        break;
      case ZCLI_EValueType::UInt32:
        if (readUnsigned(value, number)) return {};
        expected = "a 32-bit unsigned integer";
        break;
      case ZCLI_EValueType::Boolean:
        for (std::string_view entry : booleanWords())
          if (entry == value) return {};
        expected = "a boolean value (" + joined(booleanWords()) + ")";
        break;
    }
  }
  return "option '--" + std::string(option.name) + "' requires " + expected + ", got '" + value + "'";
}

bool isSecretOption(std::string_view name) {
  return name == "password" || name == "data-key" || name == "struct-key" || name == "sqlite-encryption-key";
}

ZCLI_Args::ZCLI_Args(ZCLI_ArgsSpec const& spec, int argc, char const* const* argv) : mSpec(spec) {
  for (auto const& [name, option] : mSpec.byName())
    if (option->action == ZCLI_EAction::None) mValues.emplace(name, std::string(option->defaultValue));
  if (argc >= 1 && argv[0]) programName = argv[0];
  if (argc == 2 && argv[1] && standaloneCheck(argv[1])) return;
  if (!readEnvironment()) return;
  readCommandLine(argc, argv);
}

bool ZCLI_Args::standaloneCheck(std::string_view argument) {
  for (auto const& [name, option] : mSpec.byName()) {
    if (option->action == ZCLI_EAction::None || !option->standalone) continue;
    std::string longForm = "--" + name;
    if (option->valueMode == ZCLI_EValueMode::NoValue) {
      if (argument == longForm || (!option->shortName.empty() && argument == option->shortName)) {
        action = option->action;
        return true;
      }
      continue;
    }
    std::string prefix = longForm + "=";
    if (!argument.starts_with(prefix)) continue;
    std::string value(argument.substr(prefix.size()));
    if (foldsValue(*option)) value = lowerAscii(value);
    std::string failure = checkOptionValue(*option, value);
    if (failure.empty()) {
      actionValue = value;
      action = option->action;
    } else {
      error = failure;
    }
    return true;
  }
  return false;
}

bool ZCLI_Args::readEnvironment() {
  for (auto const& [name, option] : mSpec.byName()) {
    if (option->action != ZCLI_EAction::None || option->envVar.empty()) continue;
    char const* text = std::getenv(std::string(option->envVar).c_str());
    if (!text || !*text) continue;
    // Named, never shown: the value may be a password or a key.
    if (!isValidUtf8(text)) {
      error = "environment variable '" + std::string(option->envVar) + "' is not valid UTF-8";
      return false;
    }
    std::string value = foldsValue(*option) ? lowerAscii(text) : std::string(text);
    if (std::string failure = checkOptionValue(*option, value); !failure.empty()) {
      error = failure;
      return false;
    }
    mValues[name] = value;
    mProvided.insert(name);
  }
  return true;
}

void ZCLI_Args::readCommandLine(int argc, char const* const* argv) {
  std::unordered_set<std::string> seen;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i] ? argv[i] : "";
    if (!argument.starts_with('-') || argument == "-") {
      action = ZCLI_EAction::Usage;
      return;
    }
    size_t prefix = argument.size() > 1 && argument[1] == '-' ? 2 : 1;
    if (argument.find('=') != std::string_view::npos) {
      if (!assign(argument, prefix, seen)) return;
    } else if (prefix == 1) {
      action = ZCLI_EAction::Usage;
      return;
    } else if (!flag(argument, seen)) {
      action = ZCLI_EAction::Usage;
      return;
    }
  }
}

bool ZCLI_Args::assign(std::string_view argument, size_t prefix, std::unordered_set<std::string>& seen) {
  size_t equals = argument.find('=');
  std::string name(trimTrailingBlanks(argument.substr(prefix, equals - prefix)));
  if (prefix == 1)
    if (ZCLI_OptionSpec const* aliased = mSpec.findByShortName("-" + name)) name = aliased->name;
  name = lowerAscii(name);
  ZCLI_OptionSpec const* option = mSpec.findByName(name);
  if (!option || option->action != ZCLI_EAction::None || option->valueMode == ZCLI_EValueMode::NoValue) {
    action = ZCLI_EAction::Usage;
    return false;
  }
  if (!seen.insert(name).second) {
    error = "duplicate option '" + name + "'";
    return false;
  }
  std::string value(argument.substr(equals + 1));
  if (foldsValue(*option)) value = lowerAscii(value);
  if (std::string failure = checkOptionValue(*option, value); !failure.empty()) {
    error = failure;
    return false;
  }
  mValues[name] = value;
  mProvided.insert(name);
  return true;
}

bool ZCLI_Args::flag(std::string_view argument, std::unordered_set<std::string>& seen) {
  std::string name(argument.substr(2));
  ZCLI_OptionSpec const* option = mSpec.findByName(name);
  if (!option || option->valueMode == ZCLI_EValueMode::RequiredValue || option->standalone) return false;
  if (!seen.insert(name).second) {
    error = "duplicate option '" + name + "'";
    return false;
  }
  mProvided.insert(name);
  action = option->action;
  return true;
}

std::string ZCLI_Args::get(std::string_view name) {
  mUsed.emplace(name);
  auto found = mValues.find(name);
  return found == mValues.end() ? std::string() : found->second;
}

bool ZCLI_Args::has(std::string_view name) {
  mUsed.emplace(name);
  return mProvided.contains(std::string(name));
}

bool ZCLI_Args::getBool(std::string_view name) {
  std::string value = get(name);
  return value == "1" || value == "true" || value == "yes";
}

uint16_t ZCLI_Args::getUInt16(std::string_view name) {
  return static_cast<uint16_t>(getUInt32(name));
}

uint32_t ZCLI_Args::getUInt32(std::string_view name) {
  std::string value = get(name);
  if (value.empty()) return 0;
  uint32_t number = 0;
  if (!readUnsigned(value, number))
    throw std::out_of_range("option '--" + std::string(name) + "' is no number");
  return number;
}

ZCLI_EEngine ZCLI_Args::engine() {
  std::string value = get("engine");
  if (value == "duckdb") return ZCLI_EEngine::DuckDB;
  if (value == "sqlite") return ZCLI_EEngine::SQLite;
  return ZCLI_EEngine::Native;
}

bool ZCLI_Args::validate(std::string& failure) {
  bool bypassed = false;
  for (auto const& [name, option] : mSpec.byName())
    if (option->bypassesRequired && has(name)) {
      bypassed = true;
      break;
    }
  for (ZCLI_OptionGroup const* group : mSpec.groups) {
    for (ZCLI_OptionSpec const& option : group->options)
      if (option.action == ZCLI_EAction::None && option.required && !bypassed && get(option.name).empty()) {
        failure = "missing required option '--" + std::string(option.name) + "'";
        return false;
      }
    if (group->rule && !group->rule(*this, failure)) return false;
  }
  return !mSpec.rule || mSpec.rule(*this, failure);
}

std::string ZCLI_Args::dumpArgs() {
  std::string text = "# Parsed arguments:\n";
  for (auto const& [name, option] : mSpec.byName()) {
    if (option->action != ZCLI_EAction::None) continue;
    std::string value = get(name);
    if (value.empty()) continue;
    text += name + "=" + (isSecretOption(name) ? std::string("***") : value) + "\n";
  }
  return text;
}

std::string ZCLI_Args::unusedOptionWarnings() const {
  std::string text;
  for (auto const& [name, option] : mSpec.byName())
    if (mProvided.contains(name) && !mUsed.contains(name))
      text += std::string(mSpec.toolName) + ": warning: option '--" + name + "' was provided but not used\n";
  return text;
}

void scrubSecretArguments(ZCLI_ArgsSpec const& spec, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    std::string_view argument = argv[i];
    size_t equals = argument.find('=');
    if (!argument.starts_with('-') || equals == std::string_view::npos) continue;
    size_t prefix = argument.size() > 1 && argument[1] == '-' ? 2 : 1;
    if (equals < prefix) continue;
    std::string name(trimTrailingBlanks(argument.substr(prefix, equals - prefix)));
    if (prefix == 1)
      if (ZCLI_OptionSpec const* aliased = spec.findByShortName("-" + name)) name = aliased->name;
    if (isSecretOption(lowerAscii(name))) std::memset(argv[i] + equals + 1, 0, argument.size() - equals - 1);
  }
}

}  // namespace ZCLI
