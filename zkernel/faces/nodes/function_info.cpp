#include "zkernel/faces/nodes/function_info.h"

#include <array>
#include <string>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

String GetCategoryTitle(uint32_t category) {
  static constexpr std::array<char16_t const*, 18> kTitles = {
      u"",
      u"Aggregation functions",
      u"Bitwise functions",
      u"DateTime functions",
      u"FlowControl functions",
      u"Link functions",
      u"List functions",
      u"Numeric functions",
      u"Operators",
      u"Predicates",
      u"Service functions",
      u"String functions",
      u"Trigonometry functions",
      u"",
      u"JSON functions",
      u"Array functions",
      u"Window functions",
      u"Extension aggregation functions",
  };
  return category < kTitles.size() ? String(kTitles[category]) : String();
}

void CheckArgumentCount(char const* displayName, uint16_t minArgs, uint16_t maxArgs, uint32_t count) {
  if (count < minArgs)
    throw xMethodError(ERR_METHOD_PARAMS_TOO_FEW, displayName, std::to_string(minArgs).c_str());
  if (maxArgs != kUnlimitedArgs && count > maxArgs)
    throw xMethodError(ERR_METHOD_PARAMS_TOO_MUCH, displayName, std::to_string(maxArgs).c_str());
}

}  // namespace tqr
