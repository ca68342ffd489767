// The String and VarChar field classes. A String column keeps each value in a
// fixed-size item of its maximal length; a VarChar column keeps each record's
// text with its real length in a VarChar file (at most 2044 characters). Both
// hold a UTF-16 String value of the maximal length and ask for the string
// index kinds.
//
// Both may have a storage encoding of their own ("Encoding" at creation, or
// put_StorageEncoding later): their records then hold the text in that
// encoding (stored_text.h), and the encoding goes with the field's
// definition.
//
// Item of a String column, for record r at (r - 1) x S in its data file (N
// the maximal length in UTF-16 units), never byte-swapped:
//   no storage converter  S = 2N: the units in the machine's order, then a
//                         zero unit when shorter than N units
//   UTF-16BE, UTF-16LE    S = 2N: the units in the named order, then a zero
//                         unit when shorter
//   any other encoding    S = N x W (W: the encoding's widest character in
//                         bytes): the text's bytes, zero bytes after them
// A NULL record is marked in the null map. An encoding whose text may hold
// zero bytes (UTF-32) cannot end an item and is refused for a String column.
//
// Changing the encoding of a field that holds records first converts every
// record without writing, so that a text the new encoding cannot hold
// refuses the change before anything changes; then it rewrites the records
// (a String column into new items of the new size) in the same change as
// the definition, so that a crash leaves the old encoding with the old bytes
// or the new with the new.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zkernel/catalog/fields/fld_string.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

class VarCharFile;
struct StoredTexts;

class ZString : public FldStringField<Field_Imp, FieldLocalizable> {
 public:
  static constexpr uint32_t kDefaultMaxLength = 20;
  // Every record's item takes the whole length, and each value a buffer of
  // it: a String column is refused a length beyond what a type's length
  // holds, xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG.
  static constexpr uint32_t kMaxStringLength = 65535;

  explicit ZString(String name, uint32_t maxLength = kDefaultMaxLength);

  // The text face and the locale face (1004) besides the common field's.
  INTERFACE_ITEM const* GetInterfaceTable() const override;
  // Completion: the field follows its table's locale; a "LocaleName" among
  // the properties becomes its own.
  void FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                    smart_ptr<I_PropertyContainer> properties) override;
  void FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                     smart_ptr<I_PropertyContainer> properties) override;
  void AttachToTable(I_Unknown* table) override;
  // A default is kept as the column's own value holds its text: cut to the
  // maximal length as a record is, so that it reads the same before and
  // after the schema is loaded again.
  void put_DefaultValue(smart_ptr<I_Value> value) override;
  // A copy for a join reads the records as the field does, and compares
  // them as it does: it follows the field's table, not the join.
  void InitCloned(I_Field* source, I_Table* table) override;

  // The encoding is the column's: a change rewrites the records in the new
  // one. Throws xDBError ERR_DB_READ_ONLY on a read-only database,
  // xFieldError ERR_FIELD_VALUE_NOT_CONVERTED for a record the new encoding
  // cannot hold, and xFeatureError ERR_FEATURE_NOT_SUPPORTED for an encoding
  // a String column cannot end its items in.
  using FieldLocalizable::put_StorageEncoding;
  void put_StorageEncoding(char const* name) override;
  // The maximal length, with the items of an encoded String column resized.
  bool put_MaxLength(uint32_t length) override;
  void RebuildForMaxLength(uint32_t length) override;
  // Items of an encoded String column hold the encoding's bytes.
  uint32_t get_ColumnItemSize() const override;

  // Records of an encoded String column go through the storage copy.
  void ReadValueInto(uint32_t recID, I_Value& value) override;
  uint32_t ReadValue(uint32_t recID) override;
  void WriteValueFrom(uint32_t recID, const I_Value& value) override;
  void WriteValue(uint32_t recID) override;

  uint16_t get_FlagsAlwaysOFF() const override { return kFieldFlagIdentity; }
  smart_ptr<I_PropertyContainer> get_Properties() const override;
  void DropIndexing() override;

  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  // "maxlen" becomes the maximal length (capped for VarChar); "Encoding" the
  // storage encoding.
  virtual void ApplyCreationProperties(uint32_t type, I_PropertyContainer* properties);
  smart_ptr<Field_Imp> MakeSameField() const override;

  void LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const override;
  void CheckSchemaAttributes() const override;
  void SaveFlagsToSchema() override;

 protected:
  // Besides the maximal length, an own storage encoding as "Encoding".
  void StoreDefinition() override;
  // And the locale and collation attributes of its own.
  void LoadDefinition() override;
  void OnStorageEncodingChanged() override;
  // A calculated field compiles its formula again; a field indexed by the
  // old collation is reindexed.
  void OnLocaleChanged() override;

  // Whether the column keeps fixed-size items (String) rather than records
  // of their own length (VarChar).
  virtual bool get_KeepsItems() const { return true; }
  // Writes every record again in the encoding `name` (converter `wanted`,
  // null for the machine's UTF-16 units), read under the present one; checks
  // every record before the first write.
  virtual void RewriteRecords(I_Converter* wanted, char const* name);
  // The field made again with this one's storage encoding (or the one the
  // column is being rebuilt for).
  void CarryEncodingTo(ZString& field) const;
  // Every record's stored form under `wanted`, without writing: throws as a
  // write would for a record the encoding cannot hold.
  void CheckRecordsConvert(I_Converter* wanted, uint32_t maxBytes);

  uint32_t mMaxLength;

 private:
  // The storage copy of an encoded String column: a value as long as an
  // item, single-byte unless the encoding is UTF-16 in a named order; null
  // while the column holds the value's own units.
  void RebuildStorageCopy();
  // An item ends its text at the first zero: the field's value takes no
  // more, so that what the record keeps, its key and what the statement and
  // its triggers see are one text.
  void EndTextsAsItemsDo(I_Value* value) const;
  uint32_t ReadThroughCopy(uint32_t recID, I_Value& value);
  void WriteThroughCopy(uint32_t recID, const I_Value& value);

  smart_ptr<Value_string> mStorageCopy;
  // While the column is rebuilt in a new encoding: its name.
  String mRebuildEncoding;
};

class ZVarChar : public ZString {
 public:
  static constexpr uint32_t kMaxVarCharLength = 2044;

  explicit ZVarChar(String name, uint32_t maxLength = kMaxVarCharLength);

  String get_TypeString(const char* locale) const override;
  // Its values answer String, but a field made again must be a VarChar.
  uint32_t get_StoredType() const override { return kTypeVarChar; }
  // The column shows itself as a String column: the copy a result table
  // makes of one whose texts an expression works out, which keeps every unit
  // of a text, zeros too, where a String column's items end it at the first
  // zero. Its proxies and clones show it so too.
  void ShowAsString() { mShowsString = true; }
  bool get_ShowsString() const { return mShowsString; }
  void InitCloned(I_Field* source, I_Table* table) override;
  // Throws xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG above 2044.
  bool put_MaxLength(uint32_t length) override;
  smart_ptr<Field_Imp> MakeSameField() const override;

  void CreateStorage(uint16_t flags) override;

  void ReadValueInto(uint32_t recID, I_Value& value) override;
  uint32_t ReadValue(uint32_t recID) override;
  // The column's files when each record's value is its stored units as they
  // stand, as ReadValueInto reads it; false otherwise.
  bool GetStoredTexts(StoredTexts& column) const override;
  // Leaves the column's files as a read of the record's value leaves them,
  // without the value: the value file then holds the record's page, by
  // which it packs the next new value.
  void ReadValueAside(uint32_t recID);
  void WriteValueFrom(uint32_t recID, const I_Value& value) override;
  void WriteValue(uint32_t recID) override;
  void GrowForNewRecord(uint32_t count) override;
  void RepairData(bool force) override;
  void ClearDeletedValue(uint32_t recID) override;
  // The common diagnosis, then the VarChar file's against the table.
  bool DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) override;

 protected:
  bool get_KeepsItems() const override { return false; }
  void RewriteRecords(I_Converter* wanted, char const* name) override;

 private:
  uint32_t ReadInto(uint32_t recID, I_Value& value);
  void WriteFrom(uint32_t recID, const I_Value& value);
  // The record's stored bytes, at most a record of the maximal length.
  std::vector<char> ReadBytes(uint32_t recID);
  // Bytes a record of the maximal length takes in the storage encoding.
  uint32_t get_MaxRecordBytes() const;
  // Those bytes when the column keeps short texts as the machine's UTF-16
  // units, read whole into a buffer on the stack; none otherwise.
  std::optional<uint32_t> get_ShortUnitsBytes() const;
  VarCharFile* get_VarCharFile() const;

  bool mShowsString = false;
};

// The type a field is made again with: a VarChar field answers the type of
// its String values, but a copy must be a VarChar to keep its storage.
uint32_t OwnTypeOf(I_Field const& field);

}  // namespace tqr
