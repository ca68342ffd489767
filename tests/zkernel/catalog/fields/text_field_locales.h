// The text field kinds whose values carry a locale (String, VarChar, Text),
// the collation attribute the locale tests turn, and the helpers they read a
// field's locale and make its values with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

#include "zkernel/catalog/fields/field_imp.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

// The collator's strength attribute: at the secondary level case is ignored,
// at the tertiary (the default) it counts.
constexpr int32_t kStrength = 5;
constexpr int32_t kSecondary = 1;
constexpr int32_t kTertiary = 2;

struct TextKind {
  char const* mName;
  uint32_t mType;
};

inline constexpr TextKind kTextKinds[] = {
    {"String", kTypeString}, {"VarChar", kTypeVarChar}, {"Text", kTypeText}};

inline void PrintTo(TextKind const& kind, std::ostream* out) {
  *out << kind.mName;
}

inline std::string TextKindName(::testing::TestParamInfo<TextKind> const& info) {
  return info.param.mName;
}

inline I_Localizable& LocaleOf(Field_Imp& field) {
  auto* locale = static_cast<I_Localizable*>(field.QueryInterface(kIID_Localizable));
  if (!locale) throw std::logic_error("a text field without a locale face");
  return *locale;
}

// A value of the field's kind, and so of its locale, holding `text`.
inline smart_ptr<I_Value> TextOf(Field_Imp& field, char16_t const* text) {
  smart_ptr<I_Value> value = field.get_Value()->Clone(false);
  value->put_String(String(text));
  return value;
}

}  // namespace tqr::test
