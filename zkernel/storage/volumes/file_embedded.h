// A logical file inside a volume, and the volume's file table.
//
// The file table is itself an embedded file with the name {0, 1, 0}: the
// byte stream of 24-byte records (see file_record.h), record i at byte
// i * 24, record 0 its own. A record whose name is 0 is free. The table's
// first segment is the one the volume header names, so record 0 is read
// straight from the volume when it opens.
//
// On a volume with caches the table's records are read and written in the
// pages of the table cache (on-disk byte order, as the file holds them);
// changed pages reach the volume when the table is flushed (by the volume's
// Flush and Close, or by a record write that asks for it) or when eviction
// can take the volume's segment lock without waiting (the aspect's
// write-back gate). Every table operation runs under the segment lock, so
// the lock order is: segment lock, table cache mutex, main lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/files/file.h"

namespace tqr {

class Cache;
class File_Aspect_Cached;
class File_Aspect_Cached;
class VolumeOnFile;

class File_Embedded_OnFile : public UnknownJoined<File, I_File_Embedded> {
 public:
  // Closed; record index -1 looks the name up when the file opens.
  File_Embedded_OnFile(VolumeOnFile* volume, uint64_t name, int32_t recordIndex = -1);
  ~File_Embedded_OnFile() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_File
  bool get_Exists() const override;
  bool get_IsOpen() const override { return mOpen; }
  bool get_IsReadOnly() const override;
  void put_IsReadOnly(bool readOnly) override;
  void Flush() override {}
  bool get_IsOpenExternally() const override { return false; }
  // Final, so that a column's append, which asks it for every row, reads it inline.
  uint64_t get_Length() const final { return File::get_Length(); }

  // I_File_Embedded
  uint32_t EnsureSegments(uint64_t offset, uint64_t count) override;
  I_Volume* get_Volume() const override;
  bool get_NeedByteSwap() const override { return mSwapped; }
  uint64_t get_InternalName() const override { return mName; }
  bool put_InternalName(uint64_t name) override;
  FileRecord& get_Record() override { return mRecord; }
  int32_t get_RecordIndex() const override { return mRecordIndex; }
  void put_RecordIndex(int32_t index) override { mRecordIndex = index; }
  RBTree_Node* get_RootNode() const override { return mRootNode.load(std::memory_order_acquire); }
  RBTree_Node* put_RootNode(RBTree_Node* node) override;
  bool get_PagesTagged() const override { return mPagesTagged; }
  void put_PagesTagged(bool tagged) override { mPagesTagged = tagged; }
  void get_SearchCache(uint32_t& key, uint32_t& segment) const override;
  void put_SearchCache(uint32_t key, uint32_t segment) override;
  void put_UserFlag(bool flag) override { mUserFlag = flag; }
  bool get_UserFlag() const override { return mUserFlag; }
  smart_ptr<I_Encryptor> get_Encryptor(int32_t direction) const override;
  // Whether the pages are enciphered when written, without a reference.
  bool get_HasEncryptor() const { return mEncryptor != nullptr; }
  void put_Encryptor(smart_ptr<I_Encryptor> encryptor, int32_t direction) override;
  // Rewrites every page under the pair given last, loading the pages not yet
  // cached with the pair they were written in. A file that requires
  // encryption (the user flag) is given its key after the flag is set; a
  // clear file being encrypted gets its new pair before the flag is set.
  void ApplyEncryptors() override;

  // The file's pages on the volume are enciphered by the pair whose
  // decryptor is `fromDecryptor` (none: clear); each is read through it and
  // written back, journaled, in the pair `toEncryptor`, `toDecryptor`
  // (none: clear), which the file then keeps: it requires encryption
  // exactly when that pair is given. Pages of the file in the
  // cache are dropped first, changed ones written in the pair they were
  // loaded with. A page is enciphered block by block as the page cache does
  // it: its whole 8-byte blocks, the last one padded with zero bytes.
  // The file must be open.
  void Reencipher(smart_ptr<I_Encryptor> const& fromDecryptor, smart_ptr<I_Encryptor> toEncryptor,
                  smart_ptr<I_Encryptor> toDecryptor);

  // The file's pages on the volume are in this pair (none: clear): they
  // are read and written in it from now on. The cached pages are dropped
  // first, changed ones written in the pair they were loaded with.
  void put_PagesCipher(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);

  VolumeOnFile* get_VolumeOnFile() const { return mVolume; }
  // The data cache's aspect the volume gave the file when it made it (the
  // file keeps it as its aspect 0 while it lives), or null: a commit asks
  // every file of the volume for it twice.
  File_Aspect_Cached* get_DataAspect() const { return mDataAspect; }
  void put_DataAspect(File_Aspect_Cached* aspect) { mDataAspect = aspect; }
  // The file's place in the volume's list of open files, kept by the volume
  // under its list lock so that a closing file leaves the list at once.
  size_t get_ListSlot() const { return mListSlot; }
  void put_ListSlot(size_t slot) { mListSlot = slot; }
  // The volume is going away.
  void CutLoose() {
    mVolume = nullptr;
    mRecordPending = false;
  }
  // Writes the record to the file table when only its length changed since
  // the last write; the caller holds the segment lock exclusively.
  void WritePendingRecord() {
    if (mRecordPending) WriteOwnRecord(false);
  }
  // Forgets the record's pending write: the table was read again.
  void DropPendingRecord() { mRecordPending = false; }

  // Drops the file's pages from the data cache, writing them first unless
  // the volume is the temporary one.
  void ReleaseCachedPages();
  // Drops them unwritten: their owner could not write what it keeps, and
  // the storage takes its changes back.
  void DropCachedPages();

 protected:
  String get_Name() const override;
  String get_Path() const override;
  void DoClose() override;
  void DoCreate() override;
  void DoOpen() override;
  void DoPutLength(uint64_t length) override;
  uint64_t DoGetLengthOfClosed() override;
  uint64_t DoGetLengthOfOpened() override { return mRecord.mLength; }
  void DoThrowOut() override;
  uint32_t DoRead(void* buffer, uint64_t position, uint32_t count) override;
  uint32_t DoWrite(const void* buffer, uint64_t position, uint32_t count) override;

  VolumeOnFile& Volume() const;
  // The read's range and the open state, as DoRead refuses them.
  void CheckReadable(uint64_t position, uint32_t count) const;
  // Reads segment by segment; the caller holds the segment lock.
  uint32_t ReadPieces(void* buffer, uint64_t position, uint32_t count);
  void WriteOwnRecord(bool flush);
  // The volume's AllocateSegments; the caller holds the segment lock.
  void AllocateSegments(VolumeOnFile& volume, uint32_t count);
  // Takes back a create that failed after it took the record `index` (-1:
  // none yet) and, with `counted`, after it counted the file in the header;
  // the caller holds the segment lock.
  void GiveBackFailedCreate(VolumeOnFile& volume, int32_t index, bool counted);
  // The record changed in memory: the name map takes it at once, the
  // table's bytes with the volume's next flush.
  void NoteRecordPending(VolumeOnFile& volume);
  // Frees the record of a file whose segments are gone; the caller holds
  // the segment lock.
  void FreeOwnRecord(VolumeOnFile& volume);
  // The record's bytes wait for the volume's next flush.
  void MarkRecordPending(VolumeOnFile& volume);
  // Clears the bytes a growth to `length` gains in the segments the file
  // already has by lengthening its cached pages, which the cache then writes
  // with their other changes; false when the file's pages are not cached.
  bool ClearGrowthInCache(uint64_t length);
  // DoOpen; `checkTree` refuses a record whose segment tree is damaged.
  void OpenRecord(bool checkTree);

  VolumeOnFile* mVolume;
  size_t mListSlot = 0;
  File_Aspect_Cached* mDataAspect = nullptr;
  uint64_t mName;
  FileRecord mRecord;
  int32_t mRecordIndex;
  bool mOpen = false;
  bool mSwapped = false;
  bool mPagesTagged = false;
  bool mUserFlag = false;
  // The length changed alone since the record was last written: the table's
  // name map holds it, the table's bytes get it with the volume's next flush.
  bool mRecordPending = false;
  // Key in the high half, segment in the low: replaced as one.
  std::atomic<uint64_t> mSearchCache{0};
  // The loaded root of the segment tree, owned; attached once by readers.
  std::atomic<RBTree_Node*> mRootNode{nullptr};
  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
  // The pair the file's pages on the volume are written in (none: clear),
  // known once the file was rewritten or given its first key.
  smart_ptr<I_Encryptor> mStoredEncryptor;
  smart_ptr<I_Encryptor> mStoredDecryptor;
  bool mStoredKnown = false;
};

class FilesTableEmb final : public File_Embedded_OnFile {
 public:
  explicit FilesTableEmb(VolumeOnFile* volume);

  // The table of a new volume; the file protocol's Create would first
  // delete the table as an existing file.
  void CreateTable() {
    ClearDataMembers();
    DoCreate();
  }

  // Writes the changed pages of a cached table; the segment lock is taken.
  void Flush() override;
  // Drops the table's cached pages unwritten: the volume underneath is new
  // or was rewritten by a rollback.
  void DiscardCachedPages();

  uint32_t get_RecordCount() const { return static_cast<uint32_t>(mRecord.mLength / FileRecord::kSize); }
  // Index -1 and an all-zero record when absent.
  int32_t FindRecordByName(uint64_t name, FileRecord& record) const;
  // The last parts of the names of the files whose names begin with
  // `owner` and `kind` (as MakeInternalName puts them together).
  std::vector<uint16_t> NumbersOfFiles(uint32_t owner, uint16_t kind) const;
  FileRecord ReadRecord(int32_t index);
  void WriteRecord(int32_t index, FileRecord const& record, bool flush);
  // The record of the file `name` at `index`: its owner knows the name, so
  // a DROP of thousands of files reads none of them back.
  void FreeRecord(int32_t index, uint64_t name);
  int32_t FindFreeRecord();
  // The named record whose root is `from` now has root `to`.
  void RelocateRoot(uint32_t from, uint32_t to);
  void LoadNameMap();
  void ForgetName(uint64_t name) { mNames.erase(name); }
  // The record as look-ups by name find it, its bytes written later.
  void NoteRecord(int32_t index, FileRecord const& record) {
    if (record.get_Name() != 0) mNames[record.get_Name()] = {index, record};
  }
  // Rereads record 0 from the table segment and every record after it.
  void Reload();
  uint32_t get_NamedCount() const { return static_cast<uint32_t>(mNames.size()); }

 protected:
  void DoClose() override;
  void DoCreate() override;
  void DoOpen() override;
  uint32_t DoRead(void* buffer, uint64_t position, uint32_t count) override;

 private:
  // Throws the damaged-volume error when the segment trees of two files
  // reach one segment: a write to either would overwrite the other.
  void RefuseSharedSegments();
  // The table cache when the table works through it, with the aspect.
  Cache* TableCache(smart_ptr<File_Aspect_Cached>& aspect);
  // Bytes of the table, through its cache pages when it has them.
  void ReadBytes(uint8_t* out, uint64_t offset, uint32_t count);
  void WriteBytes(uint8_t const* in, uint64_t offset, uint32_t count);
  // A write into the cache pages that may lengthen the table: its segments
  // are added first, as a write to the file would add them.
  void WriteCached(Cache& cache, File_Aspect_Cached& aspect, uint8_t const* in, uint64_t offset,
                   uint32_t count);

  std::unordered_map<uint64_t, std::pair<int32_t, FileRecord>> mNames;
};

}  // namespace tqr
