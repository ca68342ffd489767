// The String and VarChar field classes. A String column keeps each value in a
// fixed-size item of its maximal length; a VarChar column keeps each record's
// text with its real length in a VarChar file (at most 2044 characters). Both
// hold a UTF-16 String value of the maximal length and ask for the string
// index kinds.
#pragma once

#include <cstdint>

#include "zkernel/fields/fld_string.h"

namespace tqr {

class VarCharFile;

class ZString : public FldStringField<Field_Imp> {
 public:
  static constexpr uint32_t kDefaultMaxLength = 20;

  explicit ZString(String name, uint32_t maxLength = kDefaultMaxLength);

  uint16_t get_FlagsAlwaysOFF() const override { return kFieldFlagIdentity; }
  smart_ptr<I_PropertyContainer> get_Properties() const override;
  void DropIndexing() override;

  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  // "maxlen" becomes the maximal length (capped for VarChar).
  virtual void ApplyCreationProperties(uint32_t type, I_PropertyContainer* properties);
  smart_ptr<Field_Imp> MakeSameField() const override;

  void LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const override;
  void CheckSchemaAttributes() const override;
  void SaveFlagsToSchema() override;

 protected:
  void StoreDefinition() override;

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

 private:
  uint32_t ReadInto(uint32_t recID, I_Value& value);
  void WriteFrom(uint32_t recID, const I_Value& value);
  // Bytes a record of the maximal length takes.
  uint32_t get_MaxRecordBytes() const;
  VarCharFile* get_VarCharFile() const;
};

}  // namespace tqr
