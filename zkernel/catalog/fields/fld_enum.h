// The enumeration fields: each record holds the item number of a value of a
// user-defined enumerated type, in 8 bits (Enum8) or 16 bits (Enum16). The
// field is bound to its type, registers with it as a dependant (so that the
// type knows who uses it), keeps the type's id in the schema, and brings
// searched values and ranges into the type (an item number, an item's text
// or another enumeration's value).
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/field_imp.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {

class ZEnum_imp : public Field_Imp {
 public:
  // The registration kind of the field's enum type among what it uses.
  static constexpr int32_t kEnumTypeUse = 8;

  void InitCloned(I_Field* source, I_Table* table) override;
  // The common properties plus "EnumType" with the enum type.
  smart_ptr<I_PropertyContainer> get_Properties() const override;
  // Bounds that have the field's type and enum type already give back the
  // range itself; otherwise a new range with the same inclusion flags.
  smart_ptr<Range> ConvertRangeToFieldType(const Range& range) const override;
  smart_ptr<I_Value> ConvertValueToFieldType(const I_Value& value) const override;
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;

  smart_ptr<I_Type_Enumerated> get_EnumType() const { return mEnumType; }

 protected:
  ZEnum_imp(String name, uint32_t acceptedType) : Field_Imp(std::move(name)), mAcceptedType(acceptedType) {}

  // The common definition, then "TypeID" with the enum type's id; a
  // temporary table's field only counts a change.
  void StoreDefinition() override;
  // "TypeID" names the enum type among the database's types; then the
  // common load.
  void LoadDefinition() override;

 private:
  // The type becomes the field's, replacing the previous one, and the field
  // registers with it as a dependant.
  void AttachToType(smart_ptr<I_Type_Enumerated> type);

  uint32_t mAcceptedType;
  smart_ptr<I_Type_Enumerated> mEnumType;
};

class ZEnum8 final : public ZEnum_imp {
 public:
  explicit ZEnum8(String name) : ZEnum_imp(std::move(name), kTypeEnum8) {}
};

class ZEnum16 final : public ZEnum_imp {
 public:
  explicit ZEnum16(String name) : ZEnum_imp(std::move(name), kTypeEnum16) {}
};

}  // namespace tqr
