// The Date and DateTime fields. Their values read the database's date format
// and separators; a default value is kept in the schema ("DefaultValue") as
// the decimal text of the packed number (a date: year << 9 | month << 5 |
// day in 32 bits, signed year; a date-time: the date in the high word and the
// time in the low one), so reading it back does not depend on the format.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/fld_date_time.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr {

// `Type` is kTypeDate or kTypeDateTime.
template <uint32_t Type>
class FldCalendar final : public FldDateTime_Imp {
 public:
  explicit FldCalendar(String name) : FldDateTime_Imp(std::move(name)) {}

  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  void LoadDefaultValue() override;
  void SaveDefaultValue() override;
};

using ZDate = FldCalendar<kTypeDate>;
using ZDateTime = FldCalendar<kTypeDateTime>;

extern template class FldCalendar<kTypeDate>;
extern template class FldCalendar<kTypeDateTime>;

}  // namespace tqr
