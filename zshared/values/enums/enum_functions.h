// Translation between the member names, indexes and locale names of an
// enumerated type. Index 0 means no member; a name or number without a member
// raises xValueError ERR_ENUM_VALUE_INVALID (xTypeError ERR_TYPE_BAD_DEFAULT_VALUE from
// GetEnumValueAsString).
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// A member name, or the decimal number of a member; "" and "0" give 0.
uint16_t GetEnumValueAsInt(const String& text, smart_ptr<I_Type_Enumerated> type);
uint16_t GetLocaleEnumValueAsInt(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type);
// The member name for a name or number; "" and "0" come back as given.
String GetEnumValueAsString(const String& text, smart_ptr<I_Type_Enumerated> type);
// Index 0 passes; any other index must name a member.
void CheckValue(uint16_t index, smart_ptr<I_Type_Enumerated> type);
// The member's name in the locale, for a name or number.
String ConvertEnumValueTo(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type);
// The member's own name, for a name in the locale.
String ConvertEnumValueFrom(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type);

}  // namespace tqr
