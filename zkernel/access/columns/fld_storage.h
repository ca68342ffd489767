// The files of one stored column: the data file with one fixed-size item per
// record, the null map, the index and, for some kinds, further files. The
// storage makes them through its table's storage, opens, closes, sizes and
// deletes them as one unit; it never interprets a value.
//
// Data file (no header), S = the storage size of the field's value:
//   bytes (r - 1) x S .. r x S - 1   item of record r (r from 1)
//   length = S x the table's physical record count
// What an item holds is the storage master's (fld_storage_master.h).
//
// Null map (no header): bit of record r at byte (r - 1) / 8, mask
// 1 << ((r - 1) mod 8), the lowest bit the first record; set means NULL.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class FldStorage : public UnknownImpl<I_FldStorage> {
 public:
  FldStorage(I_FldStorageOwner* field, TableStorage_Imp* tableStorage, uint16_t flags);
  ~FldStorage() override;
  FldStorage(FldStorage const&) = delete;
  FldStorage& operator=(FldStorage const&) = delete;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_Storage
  bool get_Exists() const override;
  bool get_IsOpen() const override { return true; }
  bool get_IsReadOnly() const override;
  void put_IsReadOnly(bool readOnly) override;
  uint64_t get_Size() const override;
  void Create() override;
  void Open() override;
  void Close() override;
  void Flush() override;
  void ThrowOut() override;

  // I_ColumnStorage
  void SetRecordCount(uint32_t count) override;
  void ThrowOutFiles() override;
  void GrowForNewRecord(uint32_t count, bool nullMark) override;
  // Grows the column for a record added at `count` whose whole item and NULL
  // mark the field's storage master writes next; a record that comes to
  // nothing is regrown (`SetRecordCount`), and a short column reads zeros.
  void GrowForWrittenRecord(uint32_t count, bool nullMark) {
    // The zeros the growth would write, and the NULL mark it would set in a
    // byte shared with older records, are overwritten by the item's write at
    // once: only the null map's length is the growth's. The size found at an
    // earlier record holds while the clear file is as long as the records
    // before times that size: a column whose items take another size is
    // rewritten to another length once it holds a record.
    if (mWritten.embedded && mWritten.file == mDataFile.get() && count > 1 &&
        !mWritten.embedded->get_HasEncryptor() &&
        mWritten.embedded->get_Length() == uint64_t{count - 1} * mWritten.itemSize &&
        !(mField && mField->get_IsEncrypted())) {
      if (mNullMap) mNullMap->Resize(count, nullMark);
      return;
    }
    GrowForItemOfUnknownSize(count, nullMark);
  }

  // I_FldStorage
  I_FldStorageOwner* get_Field() const override { return mField; }
  void put_Field(I_FldStorageOwner* field) override { mField = field; }
  uint16_t& get_Flags() override { return mFlags; }
  void SetFlags(uint16_t mask) override { mFlags = static_cast<uint16_t>(mFlags | mask); }
  void ClearFlags(uint16_t mask) override { mFlags = static_cast<uint16_t>(mFlags & ~mask); }
  // Final: the typed readers of a column ask for these on every value.
  I_LogicalFile* get_DataFile() const final { return mDataFile.get(); }
  I_LogicalFile* get_ValuesFile() const override { return mValuesFile.get(); }
  I_LogicalFile* get_ExtraFile() const override { return mExtraFile.get(); }
  uint32_t get_RecordFieldIndex() const override;
  void Drop() override { ThrowOut(); }
  FileOfBits* get_NullMap() const final { return mNullMap.get(); }
  void MakeNullable() override;
  void MakeNotNullable() override;
  I_Index* get_Index(bool create = false) override;
  void CreateTemporaryIndex() override;
  void MakeIndexed() override;
  void DropIndex() override;
  void RemoveIndexing() override;
  void Reindex() override;
  void MakeUnique() override;
  void MakeNotUnique() override;
  void DeleteIndex() override;
  smart_ptr<I_Method> get_Method() const override { return mMethod; }
  void put_Method(smart_ptr<I_Method> method) override { mMethod = std::move(method); }

  TableStorage_Imp* get_TableStorage() const { return mTableStorage; }
  bool HasFlags(uint16_t mask) const { return (mFlags & mask) == mask; }

  // The file objects, made (not created or opened) when missing.
  virtual void InitDataFile();
  // After the field's or the table's id changed: the files take the new identity.
  virtual void RekeyDataFile();
  // The other storage's files become this storage's.
  virtual void AdoptFiles(FldStorage& other);
  virtual void InitNullMap();
  virtual void RekeyNullMap();
  // A new index object over the same file.
  virtual void RecreateIndex();
  virtual void RebuildIndex();
  virtual void InitTemporaryIndex();
  virtual void InitIndex(bool indexVolume, uint32_t option);
  virtual void ReindexNow() { Reindex(); }

  // Rewriting the column when its key changes, and its index when the table is emptied.
  // The files the column's key enciphers (the others keep their bytes clear).
  virtual std::vector<I_LogicalFile*> get_CipheredFiles() const;
  // Every page of those files is read in the pair it is in and written back
  // in this one (none: in clear); the old pages go to the journal first.
  void ChangeCipher(smart_ptr<I_Encryptor> const& encryptor, smart_ptr<I_Encryptor> const& decryptor);
  // A new index made with the creation option given (a table emptied keeps its indexes' options).
  void RebuildIndexWithOption(uint32_t option);

 protected:
  bool IsStored() const { return !(mFlags & kFldMethod); }
  // While the schema of a file of an older format is read.
  bool ReadsOlderLayout() const;
  bool IsTemporary() const { return (mFlags & kFldTemporary) != 0; }
  // The item size of the column's data file.
  uint32_t ItemSize() const;
  // Whether the pages of the data file reach the disk enciphered.
  bool DataFileEnciphered() const;
  // The same for a data file of another kind than the usual one.
  [[gnu::cold, gnu::noinline]] bool OtherDataFileEnciphered() const;
  // The null map goes from `oldCount` to `count` bits; added bits are set
  // (NULL) or cleared.
  void ResizeNullMap(uint32_t oldCount, uint32_t count, bool newBitsSet = true);
  // The data file and the null map to `count` records, the added ones
  // marked NULL or not by `nullMark`.
  void ResizeColumn(uint32_t count, bool nullMark);
  // The other file of the column takes the identity (table id, kind, field id).
  void RekeyFile(I_LogicalFile* file, uint16_t kind);
  // Fills the index from the column (with `sameValue`, from the first
  // record's value, which every record of a column just made holds); a
  // failure deletes the half-filled index.
  void FillNewIndex(bool sameValue = false);
  static void CloseAndRelease(smart_ptr<I_LogicalFile>& file);
  static void CloseAndThrowOut(I_LogicalFile* file);

  TableStorage_Imp* mTableStorage;
  I_FldStorageOwner* mField;
  smart_ptr<I_LogicalFile> mDataFile;
  smart_ptr<I_LogicalFile> mValuesFile;
  smart_ptr<I_LogicalFile> mExtraFile;
  smart_ptr<FileOfBits> mNullMap;
  smart_ptr<I_Index> mIndex;
  smart_ptr<I_Method> mMethod;
  uint16_t mFlags;

 private:
  // What a record added through GrowForWrittenRecord found of the data file:
  // the usual embedded file under it and the item size its write takes (all
  // null when unknown). A data file let go or made anew forgets it.
  struct WrittenItem {
    I_LogicalFile const* file = nullptr;
    File_Embedded_OnFile* embedded = nullptr;
    uint32_t itemSize = 0;
  };
  // GrowForWrittenRecord where the size is asked again.
  void GrowForItemOfUnknownSize(uint32_t count, bool nullMark);
  void RememberWrittenItem(uint32_t size);

  WrittenItem mWritten;
};

// The storage of a Boolean column: its data file is a file of bits, one per
// record (byte (r - 1) / 8, mask 1 << ((r - 1) mod 8)), that the field reads
// and writes itself; it has no index object.
class FldStorage_Bool : public FldStorage {
 public:
  using FldStorage::FldStorage;

  void InitDataFile() override;
  void InitIndex(bool indexVolume, uint32_t option) override;
  FileOfBits* get_Bits() const;
};

// Fills the index with the field's values of the table's records (of
// `records` when given).
void FillIndex(I_FldStorageOwner& field, I_Index& index, BitSet const* records = nullptr);

}  // namespace tqr
