// The two calculated pseudo-fields every table shows: the RecID, a record's
// id (unsigned 32-bit), and the OID, which names a record across the
// database (the owning table's id in the high 32 bits, the record id in the
// low ones). They store nothing and compute their value from the record id
// they are asked about; their current value is a plain ULong or LLong value
// although their type codes are 28 and 29.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/record_id_method.h"

namespace tqr {

// Always calculated; never nullable, indexed, identity, temporary or hashed.
inline constexpr uint16_t kPseudoFieldAlwaysON = kFieldFlagMethod;
inline constexpr uint16_t kPseudoFieldAlwaysOFF =
    kFieldFlagNullable | kFieldFlagIndexed | kFieldFlagIdentity | kFieldFlagTemporary | kFieldFlagIndexHashed;

class ZRecID final : public Field_Imp {
 public:
  explicit ZRecID(String name) : Field_Imp(std::move(name)) {}

  uint32_t get_Type() const override { return kRecIDType; }
  uint16_t get_FlagsAlwaysON() const override { return kPseudoFieldAlwaysON; }
  uint16_t get_FlagsAlwaysOFF() const override { return kPseudoFieldAlwaysOFF; }
  uint32_t ReadValue(uint32_t recID) override;
  void ReadValueInto(uint32_t recID, I_Value& value) override;
  smart_ptr<I_Value> get_OriginalValue(uint32_t recID) override;
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;

  // The record itself, when it exists (and lies in the selection); no index
  // and no scan.
  smart_ptr<I_Set> FindValue(const I_Value& value, smart_ptr<const I_Set> selection,
                             int32_t preference) override;
  // The ids between the bounds that exist in the selection (every record
  // without one): an array set up to 999 ids, a bit set beyond.
  smart_ptr<I_Set> FindRange(const Range& range, smart_ptr<const I_Set> selection,
                             int32_t preference) override;
};

class ZOID final : public Field_Imp {
 public:
  explicit ZOID(String name) : Field_Imp(std::move(name)) {}

  uint32_t get_Type() const override { return kOIDType; }
  uint16_t get_FlagsAlwaysON() const override { return kPseudoFieldAlwaysON; }
  uint16_t get_FlagsAlwaysOFF() const override { return kPseudoFieldAlwaysOFF; }
  uint32_t ReadValue(uint32_t recID) override;
  void ReadValueInto(uint32_t recID, I_Value& value) override;
  smart_ptr<I_Value> get_OriginalValue(uint32_t recID) override;
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  void FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                    smart_ptr<I_PropertyContainer> properties) override;
  void InitCloned(I_Field* source, I_Table* table) override;

  int32_t get_OwnerTableID() const { return mTableID; }

 private:
  int32_t mTableID = 0;
};

}  // namespace tqr
