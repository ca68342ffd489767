// The Time field. Its values read the database's time format; a default value
// is kept in the schema ("DefaultValue") as the plain unsigned decimal text
// of the encoded time (hour << 27 | minute << 21 | second << 15 |
// millisecond, 32 bits), never as a formatted time.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/fld_date_time.h"

namespace tqr {

class ZTime final : public FldDateTime_Imp {
 public:
  explicit ZTime(String name) : FldDateTime_Imp(std::move(name)) {}

  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  void LoadDefaultValue() override;
  void SaveDefaultValue() override;
};

}  // namespace tqr
