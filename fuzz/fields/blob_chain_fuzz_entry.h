// Fuzz entry of the BLOB field's readers of outside bytes: the references
// of its column and the chains of its segment file, shared by the libFuzzer
// target and the test that runs it over hostile seeds. Byte 0 picks the
// volume's byte order (bit 0) and a compressed field (bit 1); byte 1 is how
// many records (at most 16) the column holds, whose 32-bit references follow
// in the volume's byte order; the remaining bytes form the segment file.
// Every record's data is read, the field diagnosed and repaired, and the
// data read again. Returns 0 when all of it ended in data or in the
// kernel's own error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/records/segment_file.h"
#include "zkernel/storage/table_storage/table_host.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::fuzz {

// The least table a field needs: its records, its current record and its
// table storage.
class FuzzFieldTable final : public UnknownImpl<I_TableEx>, public I_TableStorageHost {
 public:
  explicit FuzzFieldTable(DbStorage* storage) : mStorage(storage) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Table::kInterfaceId, FaceOffset<I_Table>(this)},
                                            {I_TableEx::kInterfaceId, FaceOffset<I_TableEx>(this)},
                                            {0, 0}};
    return kTable;
  }

  int32_t get_TableID() const override { return 1; }
  DbStorage* get_DbStorage() const override { return mStorage; }
  uint32_t get_ColumnCount() const override { return 0; }
  I_ColumnStorage* get_ColumnStorage(uint32_t) override { return nullptr; }
  void ReleaseRecordData(uint32_t, uint32_t) override {}

  smart_ptr<I_Field> CreateField(const String&, uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) override {
    return nullptr;
  }
  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.size()); }
  smart_ptr<I_Field> get_Field(uint16_t position) const override { return get_FieldPtr(position); }
  const String& get_Name() const override { return mName; }
  void put_ForceRead(bool) override {}
  bool FirstRecord() override { return false; }
  bool NextRecord() override { return false; }
  void SetBlank(EValueAccess) override {}
  uint32_t AddRecord() override { return 0; }

  int32_t get_ID() const override { return 1; }
  bool get_IsTemporary() const override { return false; }
  bool get_IsSystem() const override { return false; }
  bool get_IsIndirect() const override { return false; }
  I_Database* get_DatabasePtr() const override { return nullptr; }
  uint16_t TakeNextFieldID() override { return mFieldIds.Take(); }
  void RegisterField(smart_ptr<I_Field> field) override { mFields.push_back(std::move(field)); }
  void UnregisterField(I_Field const* field) override {
    std::erase_if(mFields, [field](smart_ptr<I_Field> const& known) { return known.get() == field; });
  }
  I_Field* get_FieldPtr(uint16_t position) const override {
    return position >= 1 && position <= mFields.size() ? mFields[position - 1u].get() : nullptr;
  }
  void CheckFieldModification(I_Field const*) const override {}
  Record_Imp* get_Record() const override { return mRecord.get(); }
  smart_ptr<I_Storage> get_TableStorage() const override { return mTableStorage; }
  ETableStorageKind get_StorageKind() const override { return kTableStorage_Separate; }
  EStorageType get_StorageType() const override { return kStorage_Disk; }
  uint8_t get_StorageFlag() const override { return 0; }
  uint32_t get_RecordCount() const override { return mRecordCount; }
  uint32_t get_PhysicalRecordCount() const override { return mRecordCount; }
  bool get_RecordExists(uint32_t record) const override { return record >= 1 && record <= mRecordCount; }
  uint32_t get_SchemaID() const override { return 0; }
  uint8_t get_StoredStructureFlag() const override { return 0; }
  smart_ptr<I_Type> get_TypeByID(uint32_t) const override { return nullptr; }
  void ForgetClient(uint32_t) override {}

  smart_ptr<I_Storage> mTableStorage;
  uint32_t mRecordCount = 0;

 private:
  String mName{u"T"};
  DbStorage* mStorage;
  FieldIdCounter mFieldIds;
  std::vector<smart_ptr<I_Field>> mFields;
  smart_ptr<Record_Imp> mRecord{new Record_Separate(this)};
};

// Reads the current record's data, at most a bounded number of bytes.
inline void ReadCurrentData(ZBlob& field) {
  std::vector<char> buffer(std::min<uint32_t>(field.get_DataSize(), 1u << 20));
  field.ReadData(buffer.data(), static_cast<uint32_t>(buffer.size()));
  (void)field.get_StoredSize();
}

inline int FuzzBlobChains(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  static bool const values = (internal::RegisterStandardValues(), true);
  (void)values;
  if (size < 2) return 0;
  bool const swapped = (data[0] & 1) != 0;
  bool const compressed = (data[0] & 2) != 0;
  uint32_t const records = std::min<uint32_t>(data[1] & 15, static_cast<uint32_t>((size - 2) / 4));
  uint8_t const* const references = data + 2;
  uint8_t const* const segments = references + 4 * records;
  size_t const segmentBytes = std::min<size_t>(size - 2 - 4 * records, 1 << 16);

  DbStorage db("fuzz.zdb", kDsc_Dat_Blb_Ind, DbStorage::kInMemory);
  db.put_SegmentSize(4096);
  db.put_SwappedByteOrder(swapped);
  db.Create();
  smart_ptr<FuzzFieldTable> table(new FuzzFieldTable(&db));
  smart_ptr<TableStorage_Separate> tableStorage(
      new TableStorage_Separate(table.get(), kTblPermanent, kStorage_Disk));
  tableStorage->Create();
  table->mTableStorage = smart_ptr<I_Storage>(tableStorage.get());
  int result = 0;
  smart_ptr<ZBlob> field(new ZBlob(String(u"b"), 128));
  try {
    field->FinishCreate(table.get(), kTypeBLOB, compressed ? kFieldFlagCompressed : uint16_t{0}, nullptr);
    table->RegisterField(smart_ptr<I_Field>(field.get()));
    auto* column = dynamic_cast<BLOBStorage*>(field->get_Storage().get());
    if (!column) return 1;
    column->Create();
    for (uint32_t recID = 1; recID <= records; ++recID) {
      table->mRecordCount = recID;
      field->GrowToTable();
      field->put_IsNull(true, kValueAccess_ForAdd);
      field->WriteValue(recID);
    }
    // The outside bytes replace what the field wrote: references and chains.
    if (records) column->get_DataFile()->Write(reinterpret_cast<char const*>(references), 0, 4 * records);
    SegmentFile& file = *field->get_SegmentFile();
    file.put_Length(0);
    if (segmentBytes)
      file.Write(reinterpret_cast<char const*>(segments), 0, static_cast<uint32_t>(segmentBytes));
    column->Close();
    column->Open();
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t recID = 1; recID <= records; ++recID) {
        try {
          table->get_Record()->put_RecID(recID);
          field->ReadValue(recID);
          ReadCurrentData(*field);
        } catch (xException const&) {  // a damaged chain is refused with the kernel's own error
        }
      }
      try {
        if (pass == 0) {
          (void)field->Diagnose(static_cast<I_OStream*>(nullptr), 4);
          field->Repair();
        }
      } catch (xException const&) {  // so is a damaged file as a whole
      }
    }
  } catch (xException const&) {  // setting up on a damaged file may fail the same way
  }
  try {
    if (auto* column = dynamic_cast<BLOBStorage*>(field->get_Storage().get())) {
      column->put_Field(nullptr);
      column->Close();
    }
    table->UnregisterField(field.get());
    table->mTableStorage = nullptr;
    tableStorage->Close();
    db.Close();
  } catch (xException const&) {
    result = 1;
  }
  return result;
}

}  // namespace tqr::fuzz
