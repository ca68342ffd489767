#include "tools/options/option_spec.h"

namespace ZCLI {

void ZCLI_ArgsSpec::buildIndex() const {
  if (mIndexed) return;
  for (ZCLI_OptionGroup const* group : groups)
    for (ZCLI_OptionSpec const& option : group->options) {
      mByName.emplace(std::string(option.name), &option);
      if (!option.shortName.empty()) mByShortName.emplace(std::string(option.shortName), &option);
    }
  mIndexed = true;
}

ZCLI_OptionSpec const* ZCLI_ArgsSpec::findByName(std::string_view name) const {
  buildIndex();
  auto found = mByName.find(name);
  return found == mByName.end() ? nullptr : found->second;
}

ZCLI_OptionSpec const* ZCLI_ArgsSpec::findByShortName(std::string_view shortName) const {
  buildIndex();
  auto found = mByShortName.find(shortName);
  return found == mByShortName.end() ? nullptr : found->second;
}

std::map<std::string, ZCLI_OptionSpec const*, std::less<>> const& ZCLI_ArgsSpec::byName() const {
  buildIndex();
  return mByName;
}

std::map<std::string, ZCLI_OptionSpec const*, std::less<>> const& ZCLI_ArgsSpec::byShortName() const {
  buildIndex();
  return mByShortName;
}

ZCLI_ValueList const& booleanWords() {
  static ZCLI_ValueList const list{"true", "false", "1", "0", "yes", "no"};
  return list;
}

ZCLI_ValueList const& completionBooleans() {
  static ZCLI_ValueList const list{"true", "false"};
  return list;
}

ZCLI_ValueList const& engineNames() {
  static ZCLI_ValueList const list{kNativeEngineName, "duckdb", "sqlite"};
  return list;
}

ZCLI_ValueList const& shellNames() {
  static ZCLI_ValueList const list{"bash", "zsh", "powershell"};
  return list;
}

ZCLI_ValueList const& formatNames() {
  static ZCLI_ValueList const list{"auto", "wrapped", "unbounded", "vertical-wrapped", "vertical-unbounded",
                                   "csv",  "json"};
  return list;
}

ZCLI_ValueList const& pagerModes() {
  static ZCLI_ValueList const list{"auto", "on", "off"};
  return list;
}

ZCLI_ValueList const& createModes() {
  static ZCLI_ValueList const list{"true",
                                   "false",
                                   "1",
                                   "0",
                                   "yes",
                                   "no",
                                   "kDscDatBlbInd",
                                   "kDsc_DatBlbInd",
                                   "kDsc_DatBlb_Ind",
                                   "kDsc_Dat_Blb_Ind",
                                   "kDscDatBlb_Ind",
                                   "kDscDat_Blb_Ind",
                                   "kDscDatInd_Blb",
                                   "kDsc_DatInd_Blb"};
  return list;
}

}  // namespace ZCLI
