// Fuzz entry of the column storage's readers of a column file and its null
// map, shared by the libFuzzer target and the test that runs it over hostile
// seeds. Byte 0 picks the volume's byte order (bit 0), the item layout (bits
// 1-2: 32-bit number, 8-character text, 10-byte binary with its length in
// front, double) and the null map (bit 3); byte 1 is how many of the
// remaining bytes form the null map, the others form the column file.
// Returns 0 when every record was read or refused with the kernel's own error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_inputs.h"
#include "fuzz/support/fuzz_table.h"
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/access/columns/fld_storage_master.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::fuzz {

// A field whose table holds as many records as its column file has items.
class FuzzColumnField final : public I_FldStorageOwner {
 public:
  explicit FuzzColumnField(smart_ptr<I_Value> value) : mValue(std::move(value)) {}

  I_Field* get_FieldFace() override { return nullptr; }
  uint16_t get_ID() const override { return 1; }
  String const& get_Name() const override { return mName; }
  smart_ptr<I_Value> get_Value() const override { return mValue; }
  void OpenStorage(bool) override {
    mStorage->InitDataFile();
    mStorage->InitNullMap();
  }
  void ReadValueInto(uint32_t, I_Value&) override {}
  bool get_IsEncrypted() const override { return false; }
  bool get_IsKeyUsable() const override { return true; }
  void ApplyEncryptionToFile(I_File*) override {}
  void DetachFromUsed() override {}
  String get_IndexName() const override { return String(); }
  void put_IndexName(String const&) override {}
  int32_t get_IndexKind() const override { return 0; }
  I_IndexStyle* get_IndexStyle() const override { return nullptr; }
  I_Localizable* get_Localizable() const override { return nullptr; }
  uint32_t get_SegmentSize() const override { return 0; }
  uint32_t get_RecordSegment(uint32_t) override { return 0; }
  String get_TableName() const override { return mName; }
  int32_t get_TableID() const override { return 1; }
  uint32_t get_TableRecordCount() const override { return get_TablePhysicalRecordCount(); }
  uint32_t get_TablePhysicalRecordCount() const override {
    uint32_t const size = mValue->get_StorageSize();
    I_LogicalFile* file = mStorage ? mStorage->get_DataFile() : nullptr;
    return file && size ? static_cast<uint32_t>(std::min<uint64_t>(file->get_Length() / size, 1u << 16)) : 0;
  }
  smart_ptr<BitSet> SelectAllTableRecords() const override { return nullptr; }
  bool get_TableIndexChanges() const override { return false; }
  uint32_t get_RecordFieldPosition() const override { return 1; }
  void RegisterIndex(I_Index*) override {}
  void UnregisterIndex(I_Index*) override {}
  String MakeUniqueIndexName(String const& name) override { return name; }
  uint32_t get_NextTemporaryNumber() override { return 1; }

  FldStorage* mStorage = nullptr;

 private:
  String mName{"fuzz"};
  smart_ptr<I_Value> mValue;
};

inline int FuzzColumnFile(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  static bool const values = (internal::RegisterStandardValues(), true);
  (void)values;
  if (size < 2) return 0;
  uint8_t const mode = data[0];
  size_t const rest = std::min<size_t>(size - 2, 1 << 14);
  size_t const nullBytes = std::min<size_t>(data[1], rest);
  uint8_t const* const columnBytes = data + 2;
  uint8_t const* const nullMapBytes = data + 2 + (rest - nullBytes);
  size_t const columnSize = rest - nullBytes;

  bool const nullable = (mode & 8) != 0;
  uint16_t const valueFlags = nullable ? internal::kValueNullable : uint16_t{0};
  int32_t chars = 8;
  uint32_t bytes = 10;
  smart_ptr<I_Value> value;
  uint32_t type = kTypeLong;
  switch ((mode >> 1) & 3) {
    case 0:
      value = smart_ptr<I_Value>(internal::CreateValue(kTypeLong, valueFlags));
      break;
    case 1:
      type = kTypeString;
      value = smart_ptr<I_Value>(internal::CreateValue(kTypeString, valueFlags, &chars));
      break;
    case 2:
      type = kTypeFixedBinary;
      value = smart_ptr<I_Value>(internal::CreateValue(kTypeFixedBinary, valueFlags, &bytes));
      break;
    default:
      type = kTypeDouble;
      value = smart_ptr<I_Value>(internal::CreateValue(kTypeDouble, valueFlags));
      break;
  }
  if (!value) return 1;

  DbStorage db("fuzz.zdb", kDsc_Dat_Blb_Ind, DbStorage::kInMemory);
  db.put_SegmentSize(4096);
  db.put_SwappedByteOrder((mode & 1) != 0);
  db.Create();
  FuzzTable host(&db);
  smart_ptr<TableStorage_Separate> table(new TableStorage_Separate(&host, kTblPermanent, kStorage_Disk));
  table->Create();
  FuzzColumnField field(value);
  smart_ptr<FldStorage> storage(new FldStorage(&field, table.get(), nullable ? kFldNullable : uint16_t{0}));
  field.mStorage = storage.get();
  smart_ptr<I_FldStorageMaster> master = MakeFldStorageMaster(type, nullable, false, storage.get());
  int result = master ? 0 : 1;
  try {
    storage->Create();
    if (columnSize)
      storage->get_DataFile()->Write(reinterpret_cast<char const*>(columnBytes), 0,
                                     static_cast<uint32_t>(columnSize));
    if (nullable && nullBytes)
      storage->get_NullMap()->Write(reinterpret_cast<char const*>(nullMapBytes), 0,
                                    static_cast<uint32_t>(nullBytes));
    storage->Close();
    storage->Open();
    uint32_t const count = field.get_TablePhysicalRecordCount();
    for (uint32_t recID = 1; master && recID <= count; ++recID) {
      try {
        master->ReadColumnValue(recID, *value);
        (void)value->get_String();
      } catch (xException const&) {  // a damaged item is refused with the kernel's own error
      }
    }
    if (master) master->get_NullRecords();
    storage->SetRecordCount(count / 2);
    storage->SetRecordCount(count / 2 + 9);
    storage->Close();
  } catch (xException const&) {  // damaged files are refused with the kernel's own error
  }
  storage->put_Field(nullptr);
  storage = nullptr;
  table->Close();
  table = nullptr;
  db.Close();
  return result;
}

}  // namespace tqr::fuzz
