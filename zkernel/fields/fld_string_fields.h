// The String and VarChar field classes. A String column keeps each value in a
// fixed-size item of its maximal length; a VarChar column keeps each record's
// text with its real length in a VarChar file (at most 2044 characters). Both
// hold a UTF-16 String value of the maximal length and ask for the string
// index kinds.
//
// A VarChar field may have a storage encoding of its own ("Encoding" at
// creation, or put_StorageEncoding later): its records then hold the text in
// that encoding (stored_text.h), and the encoding goes with the field's
// definition. Changing the encoding of a field that holds records rewrites
// every record in the new encoding in the same change as the definition, so
// that a crash leaves the old encoding with the old bytes or the new with the
// new. A String column keeps UTF-16 items of a fixed size and refuses any
// other encoding.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/fields/fld_string.h"

namespace tqr {

class VarCharFile;

class ZString : public FldStringField<Field_Imp, FieldLocalizable> {
 public:
  static constexpr uint32_t kDefaultMaxLength = 20;

  explicit ZString(String name, uint32_t maxLength = kDefaultMaxLength);

  // The text face and the locale face (1004) besides the common field's.
  INTERFACE_ITEM const* GetInterfaceTable() const override;
  // A copy for a join reads the records as the field does.
  void InitCloned(I_Field* source, I_Table* table) override;

  // The encoding is the column's: a change rewrites the records in the new
  // one (VarChar) or is refused with xFeatureError ERR_FEATURE_NOT_SUPPORTED
  // (String). Throws xDBError ERR_DB_READ_ONLY on a read-only database.
  using FieldLocalizable::put_StorageEncoding;
  void put_StorageEncoding(char const* name) override;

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

  // Whether the column takes a storage encoding other than UTF-16.
  virtual bool get_TakesEncoding() const { return false; }
  // Writes every record again, read under `old` and written under the
  // field's present converter (null: UTF-16 units).
  virtual void RewriteRecords(I_Converter* old) { (void)old; }

  uint32_t mMaxLength;
};

class ZVarChar : public ZString {
 public:
  static constexpr uint32_t kMaxVarCharLength = 2044;

  explicit ZVarChar(String name, uint32_t maxLength = kMaxVarCharLength);

  String get_TypeString(const char* locale) const override;
  // Its values answer String, but a field made again must be a VarChar.
  uint32_t get_StoredType() const override { return kTypeVarChar; }
  // Throws xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG above 2044.
  bool put_MaxLength(uint32_t length) override;
  smart_ptr<Field_Imp> MakeSameField() const override;

  void CreateStorage(uint16_t flags) override;

  void ReadValueInto(uint32_t recID, I_Value& value) override;
  uint32_t ReadValue(uint32_t recID) override;
  void WriteValueFrom(uint32_t recID, const I_Value& value) override;
  void WriteValue(uint32_t recID) override;
  void RepairData(bool force) override;
  void ClearDeletedValue(uint32_t recID) override;
  // The common diagnosis, then the VarChar file's against the table.
  bool DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) override;

 protected:
  bool get_TakesEncoding() const override { return true; }
  void RewriteRecords(I_Converter* old) override;

 private:
  uint32_t ReadInto(uint32_t recID, I_Value& value);
  void WriteFrom(uint32_t recID, const I_Value& value);
  // The record's stored bytes, at most a record of the maximal length.
  std::vector<char> ReadBytes(uint32_t recID);
  // Bytes a record of the maximal length takes in the storage encoding.
  uint32_t get_MaxRecordBytes() const;
  VarCharFile* get_VarCharFile() const;
};

}  // namespace tqr
