// The common base of the date, time and date-time fields: a searched value
// or range given as text is parsed the way the field's own values parse
// text (their date and time format), other values are assigned.
#pragma once

#include "zkernel/catalog/fields/field_imp.h"

namespace tqr {

class FldDateTime_Imp : public Field_Imp {
 public:
  smart_ptr<I_Value> ConvertValueToFieldType(const I_Value& value) const override;
  // A missing bound stays missing; the inclusion flags are kept.
  smart_ptr<Range> ConvertRangeToFieldType(const Range& range) const override;

 protected:
  using Field_Imp::Field_Imp;
};

}  // namespace tqr
