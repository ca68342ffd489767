// The Boolean field: one bit per record in the column's data file, a file of
// bits (FldStorage_Bool: record r is bit (r - 1) mod 8, counted from the
// least significant, of byte (r - 1) / 8; no header, no swapping: every
// item is a single bit of a byte), and, when nullable, a second file of bits
// as the null map (set = NULL). The field is always indexed: its searches
// read the bit files as whole record sets, there is no index object.
#pragma once

#include <cstdint>

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/storage/files/file_of_bits.h"

namespace tqr {

class ZBoolean final : public Field_Imp {
 public:
  explicit ZBoolean(String name) : Field_Imp(std::move(name)) {}

  uint16_t get_FlagsAlwaysON() const override { return kFieldFlagIndexed; }

  void InitCloned(I_Field* source, I_Table* table) override;
  void CreateStorage(uint16_t flags) override;
  void OpenStorage(bool forCreate) override;

  void ReadValueInto(uint32_t recID, I_Value& value) override;
  uint32_t ReadValue(uint32_t recID) override;
  void WriteValueFrom(uint32_t recID, const I_Value& value) override;
  void WriteValue(uint32_t recID) override;

  bool ValueExists(const I_Value& value, smart_ptr<const I_Set> selection, uint32_t* count,
                   int32_t preference) override;
  smart_ptr<I_Set> FindValue(const I_Value& value, smart_ptr<const I_Set> selection,
                             int32_t preference) override;
  smart_ptr<I_Set> FindNotValue(const I_Value& value, smart_ptr<const I_Set> selection,
                                int32_t preference) override;
  smart_ptr<I_Set> FindValueAsArraySet(const I_Value& value, smart_ptr<const I_Set> selection, uint32_t count,
                                       int32_t preference) override;

  // The format upgrade of a column kept as one byte per record (any byte not
  // 0 is true): byte n - 1 becomes bit n of the same file, which then holds
  // ceil(n / 8) bytes. Without an open data file nothing happens.
  void ConvertToBitFile();

  // The column's data file as a file of bits; null while the storage is not
  // open. Asked of the storage each time: closing the storage drops the file.
  FileOfBits* get_ValueBits() const;

 private:
  void TakeStorage();
  // The bit of record n of the file; false for record 0, past the file's
  // end, or without a file.
  static bool GetBit(FileOfBits* file, uint32_t n);
  smart_ptr<I_Set> FindValueUnlocked(const I_Value& value, smart_ptr<const I_Set> selection,
                                     int32_t preference);

  FldStorage_Bool* mBoolStorage = nullptr;  // not counted: mStorage
};

}  // namespace tqr
