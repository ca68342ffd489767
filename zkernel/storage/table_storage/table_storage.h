// The storage of a native table: which record ids are in use, in which
// volume each file of the table and of its columns lives, and the life cycle
// of those files.
//
// A separate table keeps its records in a bitmap file, behind the table
// header, every number in the byte order of the file's volume (reversed as a
// whole in a volume of swapped order):
//
//   offset  width  field
//        0      4  live record count
//        4      4  physical record count: the highest record id in use, 0
//                  when none; ids 1..physical count have a bit
//        8      8  reserved: 0 in a new table, kept as read
//       16      -  one bit per record id r at byte 16 + (r - 1) / 8, mask
//                  1 << ((r - 1) mod 8); a set bit is a record in use
//
// The file is 16 + ceil(physical count / 8) bytes long. An enciphered bitmap
// (the schema's own tables of a database written before their record bitmaps
// were kept clear) reaches the disk in whole cipher blocks: its file may run
// on to the end of the last one, the bytes past the bits being zero.
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/files/record_locks.h"
#include "zkernel/storage/table_storage/table_host.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class I_OStream;
class I_SolidRecordBuffer;

struct TableHeader {
  static constexpr uint32_t kSize = 16;

  uint32_t mRecordCount = 0;
  uint32_t mPhysicalRecCount = 0;
  uint64_t mReserved = 0;

  void Encode(uint8_t* out, bool swapped) const;
  static TableHeader Decode(uint8_t const* in, bool swapped);
};

// Kinds of the files a table and its columns make.
enum ETableFileKind : uint16_t {
  kFileColumn = 3,  // with field id 0: the record bitmap
  kFileIndex = 5,
  kFileSegments = 7,
  kFileRecordLocks = 8,
  kFileNullMap = 10,
  kFileVarCharCompanion = 12,
  // With the field's id: the rank map of the field's index.
  kFileSortMap = 6,
};

// The internal name of a file of a table inside its volume.
uint64_t TableFileName(int32_t tableId, uint16_t kind, uint16_t fieldId);

class TableStorage_Imp : public UnknownImpl<I_Storage> {
 public:
  static constexpr uint32_t kInterfaceId = 2053;

  TableStorage_Imp(I_TableStorageHost* host, ETableKind kind, EStorageType type);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Own files first, then the columns'.
  void Create() override;
  void Open() override;
  void Close() override;
  void Flush() override;
  void ThrowOut() override;

  ETableKind get_TableKind() const { return mKind; }
  bool get_IsSystem() const { return mKind == kTblSystem; }
  EStorageType get_StorageType() const;
  I_TableStorageHost* get_Host() const { return mHost; }

  // A file of the table or of one of its columns, made in the volume that
  // suits its kind; null for kinds without a file. The caller creates or
  // opens it.
  smart_ptr<I_File> MakeFile(uint16_t kind, uint16_t fieldId, EStorageType type = kStorage_Default,
                             bool indexVolume = false, bool temporary = false) const;
  // The columns' files, then the table's own.
  void DropFiles();
  // Throws every file of the table and its columns away and makes them
  // afresh, empty, in the place `type` names (kStorage_Default: where the
  // database keeps its files): the records go, the columns stay. Nothing
  // changes when the files are in that place already.
  void MoveFilesTo(EStorageType type);

  // Which files a page cipher of the storage covers, by kind and field id;
  // none given: every file.
  using FileCipherCover = std::function<bool(uint16_t kind, uint16_t fieldId)>;

  // The page cipher of the files of the table and its columns that `covers`
  // answers (the schema's own tables under the database's structure key):
  // the files made from now on read and write their pages through it; no
  // pair leaves them clear.
  void put_FileCipher(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor,
                      FileCipherCover covers = {});
  FileCipherCover const& get_FileCipherCover() const { return mFileCover; }
  // Whether a file of that kind and field id is made under the cipher.
  bool get_FileCiphered(uint16_t kind, uint16_t fieldId) const;

 protected:
  virtual void CreateFiles() = 0;
  virtual void OpenFiles() = 0;
  virtual void CloseFiles() = 0;
  virtual void FlushFiles() = 0;
  virtual void ThrowOutOwnFiles() = 0;

  template <class Action>
  void ForEachColumn(Action action) {
    for (uint32_t field = 1; field <= mHost->get_ColumnCount(); ++field)
      if (I_ColumnStorage* column = mHost->get_ColumnStorage(field)) action(*column);
  }

  I_TableStorageHost* mHost;
  ETableKind mKind;
  EStorageType mType;
  smart_ptr<I_Encryptor> mFileEncryptor;
  smart_ptr<I_Encryptor> mFileDecryptor;
  FileCipherCover mFileCover;
};

class TableStorage_Separate final : public TableStorage_Imp {
 public:
  TableStorage_Separate(I_TableStorageHost* host, ETableKind kind, EStorageType type);
  ~TableStorage_Separate() override;

  // Makes the bitmap object when the table's database can already hold its
  // file; otherwise the first create or open makes it.
  void InitFiles();

  bool get_Exists() const override;
  bool get_IsOpen() const override;
  bool get_IsReadOnly() const override;
  void put_IsReadOnly(bool readOnly) override;
  uint64_t get_Size() const override;

  uint32_t get_RecordCount() const;
  // Asked on every key search: inline on the threads that hold the engine
  // lock, which serialises it; a diagnose worker reads under its own lock.
  uint32_t get_PhysicalRecordCount() const {
    return gIsThisDiagnoseMTThread.Get() ? PhysicalRecordCountForDiagnose() : mHeader.mPhysicalRecCount;
  }
  void put_PhysicalRecordCount(uint32_t count);
  void put_RecordCount(uint32_t count);
  void AddRecordID(uint32_t record);
  // The record id that should become current, 0 when none.
  uint32_t DeleteRecordID(uint32_t record);
  uint32_t FirstRecordID();
  uint32_t LastRecordID();
  uint32_t NextRecordID();
  uint32_t PrevRecordID();
  uint32_t GoToRecordID(uint32_t record);
  bool get_RecordExists(uint32_t record) const;
  uint32_t FindFreeRecordID();
  uint32_t ScanFreeRecordID();
  // Records 1..n, and no others, become the table's records.
  void InitAllRecords(uint32_t count);
  // Null for a table without records.
  smart_ptr<BitSet> get_Records() const;
  smart_ptr<Lock_File> get_LockFile(bool create);
  // Whether the bitmap's length is the one its header asks for.
  bool Diagnose(I_OStream* stream) const;
  // Refuses, as damage, a header that counts ids past the bits its file
  // holds: a file sized by that count (the lock words, a column grown to the
  // table) would take gigabytes the table never had.
  void ThrowIfCountPastBits() const {
    if (mCountPastBits) ThrowCountPastBits();
  }
  // Cuts the bitmap file back to the length its header asks for, when the
  // cipher blocks of `block` bytes it was written in left it longer and it
  // is clear now.
  void TrimCipherPadding(uint32_t block);

  TableHeader const& get_Header() const { return mHeader; }

 protected:
  void CreateFiles() override;
  void OpenFiles() override;
  void CloseFiles() override;
  void FlushFiles() override;
  void ThrowOutOwnFiles() override;

 private:
  uint32_t PhysicalRecordCountForDiagnose() const;
  void MakeBitmap();
  FileOfBits& Bitmap() const;
  void ReadHeader();
  void WriteHeader();
  // A record added or deleted only counts in memory until the table's files
  // are flushed or closed: the header then reaches the bitmap before its
  // pages go to the disk, in the same commit.
  void WritePendingHeader();
  // Gives back the ids at the end of the table after the record at
  // `record`, the highest so far, was cleared.
  void TrimTail(uint32_t record);
  [[noreturn]] static void ThrowCountPastBits();

  smart_ptr<FileOfBits> mBitmap;
  smart_ptr<Lock_File> mLockFile;
  TableHeader mHeader;
  bool mHeaderPending = false;
  bool mAppend = false;
  // Told when the header is read: every later change of the highest id
  // comes from the bits themselves, which the file then holds.
  bool mCountPastBits = false;
};

// A table whose records live in a store of their own: the storage carries
// the store's life cycle and keeps no record bitmap, so its record
// operations answer as for a table without records.
class TableStorage_Solid final : public TableStorage_Imp {
 public:
  explicit TableStorage_Solid(I_TableStorageHost* host)
      : TableStorage_Imp(host, kTblPermanent, kStorage_Default) {}

  void put_RecordStore(smart_ptr<I_Storage> store) { mStore = std::move(store); }
  smart_ptr<I_Storage> const& get_RecordStore() const { return mStore; }
  // The table's data file of whole records of `recordSize` bytes becomes
  // the record store, read and written through the table's solid record
  // buffer (see SolidRecordStore); the file is created or opened with the
  // table.
  void AttachRecordFile(I_SolidRecordBuffer& record, uint32_t recordSize);
  bool get_Exists() const override { return mStore && mStore->get_Exists(); }
  bool get_IsOpen() const override { return mStore && mStore->get_IsOpen(); }
  bool get_IsReadOnly() const override { return mStore && mStore->get_IsReadOnly(); }
  void put_IsReadOnly(bool readOnly) override;
  uint64_t get_Size() const override { return 0; }

  uint32_t get_RecordCount() const { return 0; }
  uint32_t get_PhysicalRecordCount() const { return 0; }
  uint32_t DeleteRecordID(uint32_t) { return 0; }
  uint32_t FirstRecordID() const { return 0; }
  uint32_t LastRecordID() const { return 0; }
  uint32_t NextRecordID() const { return 0; }
  uint32_t PrevRecordID() const { return 0; }
  uint32_t GoToRecordID(uint32_t) const { return 0; }
  bool get_RecordExists(uint32_t) const { return false; }
  uint32_t FindFreeRecordID() const { return 1; }
  uint32_t ScanFreeRecordID() const { return 1; }
  bool Diagnose(I_OStream*) const { return true; }

 protected:
  void CreateFiles() override {
    if (mStore) mStore->Create();
  }
  void OpenFiles() override {
    if (mStore) mStore->Open();
  }
  void CloseFiles() override {
    if (mStore) mStore->Close();
  }
  void FlushFiles() override {
    if (mStore) mStore->Flush();
  }
  void ThrowOutOwnFiles() override {
    if (mStore) mStore->ThrowOut();
  }

 private:
  smart_ptr<I_Storage> mStore;
};

}  // namespace tqr
