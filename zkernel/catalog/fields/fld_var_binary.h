// The VarBinary field: byte strings of any length up to a maximal length of
// at most 2044 bytes, each record's bytes kept with their real length in the
// column's VarChar file (zkernel/storage/records/var_char_file.h states its pages
// byte by byte), NULL in the null map of a nullable field, nothing for a
// calculated one.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/fld_fixed_binary.h"

namespace tqr {

class VarCharFile;

class ZVarBinary final : public FldBinary_Imp {
 public:
  static constexpr uint32_t kMaxLength = 2044;

  explicit ZVarBinary(String name) : FldBinary_Imp(std::move(name)) {}

  uint32_t get_MaxLength() const override;
  // Refused above 2044 bytes; the column is rebuilt and reindexed even for
  // an unchanged length.
  bool put_MaxLength(uint32_t length) override;
  String get_TypeString(const char* locale) const override;
  // Values whose allocation is the maximal length: "maxlen", at most 2044.
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  void CreateStorage(uint16_t flags) override;
  smart_ptr<Field_Imp> MakeSameField() const override;
  bool DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) override;

  // Record I/O through the VarChar file and the null map; a calculated
  // field computes its values as every field does.
  void ReadValueInto(uint32_t recID, I_Value& value) override;
  uint32_t ReadValue(uint32_t recID) override;
  void WriteValueFrom(uint32_t recID, const I_Value& value) override;
  void WriteValue(uint32_t recID) override;
  void ClearDeletedValue(uint32_t recID) override;

 private:
  // The byte count read; record 0 reads as an empty, not-NULL value.
  uint32_t ReadRecord(uint32_t recID, I_Value& value);
  void WriteRecord(uint32_t recID, const I_Value& value);
  VarCharFile* get_VarCharFile() const;
};

}  // namespace tqr
