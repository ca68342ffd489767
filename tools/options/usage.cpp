// The usage text, generated from the catalogue so that it always matches it.
#include "tools/options/args.h"

#ifndef ZCLI_DOCUMENTATION_URL
#define ZCLI_DOCUMENTATION_URL ""
#endif
#ifndef ZCLI_SQL_REFERENCE_URL
#define ZCLI_SQL_REFERENCE_URL ""
#endif

namespace ZCLI {
namespace {

std::string optionLine(ZCLI_OptionSpec const& option) {
  std::string line = "  ";
  if (!option.shortName.empty()) line += std::string(option.shortName) + ", ";
  line += "--" + std::string(option.name);
  if (option.valueMode == ZCLI_EValueMode::RequiredValue) line += "=<" + std::string(option.metavar) + ">";
  if (option.valueMode == ZCLI_EValueMode::OptionalValue) line += "[=<" + std::string(option.metavar) + ">]";
  return line + " " + std::string(option.help) + "\n";
}

}  // namespace

std::string ZCLI_Args::usage() const {
  std::string text = "Usage:\n";
  for (auto const& [mode, synopsis] : mSpec.synopses) {
    text += "  ";
    if (!mode.empty()) text += std::string(mode) + ": ";
    text += programName;
    if (!synopsis.empty()) text += " " + std::string(synopsis);
    text += "\n";
  }
  for (bool special : {false, true}) {
    std::string_view lastHeading;
    for (ZCLI_OptionGroup const* group : mSpec.groups) {
      bool headed = false;
      for (ZCLI_OptionSpec const& option : group->options) {
        if ((option.action != ZCLI_EAction::None) != special) continue;
        if (!headed && option.group != lastHeading) {
          text += "\n" + std::string(option.group) + ":\n";
          lastHeading = option.group;
        }
        headed = true;
        text += optionLine(option);
      }
    }
  }
  text += "\nDocumentation:\n";
  text += std::string("  General: ") + ZCLI_DOCUMENTATION_URL + "\n";
  text += std::string("  SQL reference: ") + ZCLI_SQL_REFERENCE_URL + "\n";
  return text;
}

}  // namespace ZCLI
