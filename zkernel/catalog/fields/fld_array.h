// The Array field (value type 39): every record holds an array of a fixed
// item type and item count, stored as the array's byte image through the
// binary-ex base (fld_binary_ex.h). The item type and count are part of the
// definition ("ItemType", "ItemCount" in the schema); changing the count of
// a column with records rewrites the column through a temporary field.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

class I_FldArray : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FldArray;

  virtual bool get_Compressed() const = 0;
  // Rewrites every record; refused on a read-only database.
  virtual void put_Compressed(bool on) = 0;
  virtual uint32_t get_DimSize() const = 0;
  // Refused on a read-only database; with records, the column is rewritten.
  virtual void put_DimSize(uint32_t count) = 0;
  virtual uint32_t get_ItemsType() const = 0;
  // Refused on a read-only database; with records, the column is rewritten.
  virtual void put_ItemsType(uint32_t type) = 0;
};

class FldArray_Imp : public UnknownJoined<FldBinaryEx_Imp, I_FldArray> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_FldArray.
  bool get_Compressed() const override;
  void put_Compressed(bool on) override;
  uint32_t get_DimSize() const override;
  void put_DimSize(uint32_t count) override;
  uint32_t get_ItemsType() const override;
  void put_ItemsType(uint32_t type) override;

  // FldBinaryEx_Imp.
  void CheckValueKind(I_Value const& value) const override;
  uint32_t get_EffectiveType(I_Value const&) const override { return mItemsType; }

  // Field_Imp.
  uint32_t get_Type() const override { return kTypeArray; }
  String get_TypeString(const char* locale) const override;
  // The common properties, the segment size, the item type and the item count.
  smart_ptr<I_PropertyContainer> get_Properties() const override;
  // A default of another item representation is converted, or dropped when
  // it cannot be.
  void put_DefaultValue(smart_ptr<I_Value> value) override;
  // The array value, its item type and count from "arrayitemtype" and
  // "arrayitemcount" (the field's own where not given).
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  void InitValuesFrom(I_Field* source, smart_ptr<I_PropertyContainer> properties) override;
  void SaveFlagsToSchema() override;
  void LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const override;
  void CheckSchemaAttributes() const override;
  // The default's bytes as hexadecimal text, "NULL" for a NULL default.
  void SaveDefaultValue() override;
  void LoadDefaultValue() override;

  // Rewrites the column through a temporary array field of the item type and
  // count. This field's files are thrown out only after every value was
  // copied; on a failure they stay and the temporary files go.
  void RebuildForItems(uint32_t itemsType, uint32_t itemCount);

 protected:
  explicit FldArray_Imp(String name) : UnknownJoined(std::move(name)) {}

  // A new, uncompleted array field of this class and name.
  virtual smart_ptr<FldArray_Imp> MakeArrayField() const = 0;

 private:
  uint32_t mItemsType = 0;
  uint32_t mItemCount = 0;
};

class ZArray final : public FldArray_Imp {
 public:
  explicit ZArray(String name) : FldArray_Imp(std::move(name)) {}

 protected:
  smart_ptr<FldArray_Imp> MakeArrayField() const override;
};

}  // namespace tqr
