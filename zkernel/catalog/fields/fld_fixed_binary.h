// The binary fields: FixedBinary (every record holds a byte string of one
// length, kept in the column file as a length-prefixed item, see
// zkernel/access/columns/fld_storage_master.h policyFileYes_Len2) and, in
// fld_var_binary.h, VarBinary. What both share lives in FldBinary_Imp: the
// "maxlen" property, the stored "MaxLength", the hashed or ordered index
// kinds, and that only identity is refused.
#pragma once

#include <atomic>
#include <cstdint>

#include "zkernel/catalog/fields/field_imp.h"

namespace tqr {

class FldBinary_Imp : public Field_Imp {
 public:
  // The common properties plus "maxlen" (the field's maximal length).
  smart_ptr<I_PropertyContainer> get_Properties() const override;
  // A binary field may be indexed, unique and hashed; only identity is refused.
  uint16_t get_FlagsAlwaysOFF() const override { return kFieldFlagIdentity; }
  // Hashed: 6 (hash) when forced or not unique, else 7 (unique hash);
  // otherwise 3 (non-unique) when forced or not unique, else 2 (unique).
  int32_t get_IndexKind(bool forceNotUnique) const override;
  // The common flags, then the stored "MaxLength" as "maxlen".
  void LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const override;
  // The common check, then the stored "MaxLength" against get_MaxLength.
  void CheckSchemaAttributes() const override;
  // Assigning no bytes makes a binary value NULL; a field keeps an empty
  // value apart from NULL, as INSERT ... VALUES stores it: a result table's
  // copy of a query's rows, INSERT ... SELECT and UPDATE alike.
  void put_Value(smart_ptr<I_Value> value) override;

  using Field_Imp::get_IndexKind;

 protected:
  using Field_Imp::Field_Imp;

  // The common definition, then "MaxLength"; a temporary table's field only
  // counts a change.
  void StoreDefinition() override;
  // The length asked for by a "maxlen" property, else `fallback`.
  static uint32_t MaxLenOf(I_PropertyContainer* properties, uint32_t fallback);
};

class ZFixedBinary final : public FldBinary_Imp {
 public:
  static constexpr uint32_t kDefaultLength = 40;

  explicit ZFixedBinary(String name) : FldBinary_Imp(std::move(name)) {}

  // The length every value has.
  uint32_t get_MaxLength() const override;
  // Values of the length from "maxlen" (16 bits), 40 without it.
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  // The common diagnosis, then the column file: its length must be a whole
  // number of items (of an encrypted column, also the items of the records
  // in whole cipher blocks) and every record must read back.
  bool DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) override;
  smart_ptr<Field_Imp> MakeSameField() const override;

  // The format upgrade of a column whose items are two bytes longer than
  // now. With n the field's length and S = n + 2 the current item, the
  // older item of record r lay at (r - 1) x (S + 2) and held:
  //   bytes 0-1          data length L (u16, file byte order), L <= n
  //   bytes 2 .. n + 1   the data, its first L bytes the value
  //   bytes n + 2, n + 3 unused
  // that is the current item with two bytes after it. Only the file's
  // length for the table's physical record count c tells the layouts
  // apart: c x S now, c x (S + 2) then. An encrypted column's file may
  // also be longer, in whole cipher blocks: the items' bytes up to the next
  // multiple of 8, as the page cipher writes a page, or c x E, as the
  // column storage sizes the file (E the block size it gives an item of S,
  // or of S + 2, bytes). Where E is the same for both sizes, such a file
  // may be of either layout.
  enum class EItemLayout : uint8_t {
    kCurrent,
    kOlder,
    // The length fits both layouts: which one the file has is not known.
    kEither,
  };
  // The layout the column's data file has by its length; with the older
  // one, every item of a live record that is not NULL is also checked.
  // Throws xInternalError ERR_INTERNAL_DATA_CORRUPTED when the length fits
  // neither layout or an older item is longer than the field.
  EItemLayout CheckItemLayout();
  // Every older item becomes the current one, in place and front to back
  // (an item never lands past the older one it comes from), a chunk of
  // items at a time; the file then has the length the column storage
  // gives c items. Its pages go to the journal as any write's do.
  void ConvertOlderItems();

 private:
  uint32_t mLength = kDefaultLength;
};

}  // namespace tqr
