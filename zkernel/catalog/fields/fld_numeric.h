// The integer and money field classes. Their values are those of the common
// implementation (a plain number of the column's type); what sets the classes
// apart is which flags they may carry and, for Byte, the kind of index.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/field_imp.h"

namespace tqr {

// Short and UShort fields are this class itself.
class ZField_Numeric_imp : public Field_Imp {
 public:
  explicit ZField_Numeric_imp(String name) : Field_Imp(std::move(name)) {}
};

// One value per byte: a byte index unless the field is unique.
class ZByte final : public ZField_Numeric_imp {
 public:
  explicit ZByte(String name) : ZField_Numeric_imp(std::move(name)) {}
  using Field_Imp::get_IndexKind;
  int32_t get_IndexKind(bool forceNotUnique) const override;
};

// The integer widths that can number records, and so may be identity fields.
class ZField_Identity_Imp : public ZField_Numeric_imp {
 public:
  explicit ZField_Identity_Imp(String name) : ZField_Numeric_imp(std::move(name)) {}
  uint16_t get_FlagsAlwaysOFF() const override { return kFieldFlagIndexHashed; }
};

#define TQR_IDENTITY_FIELD(Name)                                         \
  class Name final : public ZField_Identity_Imp {                        \
   public:                                                               \
    explicit Name(String name) : ZField_Identity_Imp(std::move(name)) {} \
  };

TQR_IDENTITY_FIELD(ZMedium)
TQR_IDENTITY_FIELD(ZUMedium)
TQR_IDENTITY_FIELD(ZLong)
TQR_IDENTITY_FIELD(ZULong)
TQR_IDENTITY_FIELD(ZLLong)
TQR_IDENTITY_FIELD(ZULLong)
TQR_IDENTITY_FIELD(ZMoney)

#undef TQR_IDENTITY_FIELD

}  // namespace tqr
