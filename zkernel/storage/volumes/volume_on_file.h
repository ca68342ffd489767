// A volume: one file of a native database, divided into segments behind a
// 4096-byte header area (layouts in volume_header.h, segment_map.h and
// file_record.h). Embedded files live in its segments; it allocates, moves
// and frees them, keeps its header, and hands the rollback journal the old
// content of everything it is about to overwrite, bringing the journal to
// the disk before the overwrite.
//
// Locks, always taken in this order: the segment lock (the segment map, the
// file table, every allocation), the list lock (the open embedded files), the
// main lock (the file and the header image). Each may be taken again, in
// either mode, by the thread that holds it exclusively.
//
// With the page caches: the data cache's mutex comes before the segment lock
// (eviction writes a data page back through the file, which takes it), so
// the volume writes data pages before it takes the segment lock; the table
// cache's and the map cache's mutexes come after the segment lock (their
// pages are asked for by the table and the map, under it) and before the
// main lock. Eviction in the table cache holds the cache's mutex and would
// need a segment lock to write a table page back: it only tries it (the
// table aspect's write-back gate), and leaves a page whose volume another
// thread holds. So: data cache mutex, segment lock, list lock, table cache
// mutex, map cache mutex, main lock, journal.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zkernel/storage/volumes/file_embedded.h"
#include "zkernel/storage/volumes/i_volume.h"
#include "zkernel/storage/volumes/segment_map.h"
#include "zkernel/storage/volumes/segment_map_file.h"
#include "zkernel/storage/volumes/volume_header.h"
#include "zkernel/storage/volumes/volume_lock.h"

namespace tqr {

class Cache;
class FileWin;

class VolumeOnFile final : public UnknownImpl<I_Volume> {
 public:
  VolumeOnFile(uint16_t index, smart_ptr<I_File> file, Cache* dataCache = nullptr,
               Cache* tableCache = nullptr, Cache* mapCache = nullptr);
  ~VolumeOnFile() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_Storage
  bool get_Exists() const override;
  bool get_IsOpen() const override { return mIsOpen; }
  bool get_IsReadOnly() const override { return mIsReadOnly; }
  void put_IsReadOnly(bool readOnly) override;
  // A file of the system made writable over a reader's handle, given up
  // before a write, reads again as a reader does (FileWin::ReturnToReading).
  void ReturnToReading();
  uint64_t get_Size() const override;
  void Create() override;
  void Open() override;
  void Close() override;
  // As a crash would leave the file: every cached page not yet written is
  // dropped unwritten, the embedded files still held elsewhere go on
  // without the volume, and the file closes with nothing more written.
  void CloseUnwritten();
  // Drops the data cache's pages of the embedded files, unwritten.
  void DropUnwrittenDataPages();
  void Flush() override;
  // Flush in two steps, so that a commit over several volumes keeps the
  // disk busy with all of them at once: WriteBack writes what Flush writes
  // and sets the disk to work on it; Sync makes it durable.
  void WriteBack();
  void Sync();
  void ThrowOut() override;

  // I_Volume
  smart_ptr<I_Location> get_Location() const override;
  void put_Location(smart_ptr<I_Location> location) override;
  uint32_t get_SegmentSize() const override { return mHeader.mSegmentSize; }
  void put_SegmentSize(uint32_t size) override;
  bool get_SwappedByteOrder() const override { return mHeader.IsSwapped(); }
  void put_SwappedByteOrder(bool swapped) override;
  bool get_NeedByteSwap() const override { return mNeedSwap; }
  bool get_ZeroNewSegments() const override { return mZeroNew; }
  void put_ZeroNewSegments(bool zero) override { mZeroNew = zero; }
  bool get_ZeroMovedSegments() const override { return mZeroMoved; }
  void put_ZeroMovedSegments(bool zero) override { mZeroMoved = zero; }
  void put_HeaderCustom(I_VolumeHeaderCustom* header) override;
  uint16_t get_Index() const override { return mIndex; }
  void put_AllowMissingFiles(bool allow) override { mAllowMissing = allow; }
  bool get_AllowMissingFiles() const override { return mAllowMissing; }
  void Compact() override;
  bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override;
  bool CheckIntegrity(String& text, uint32_t& count1, uint32_t& count2) override;
  void WriteHeader() override;
  smart_ptr<I_File> CreateEmbeddedFile(uint64_t name) override;
  void JournalDataPage(void const* data, I_File_Embedded* file, uint64_t offset) override;
  void JournalShortDataPage(void const* data, I_File_Embedded* file, uint64_t offset) override;
  // A file of the volume loses bytes or a segment its place: until the
  // journal is next emptied, the bytes behind a file's end may be ones that
  // the length a rollback restores covers again.
  void NoteShortened();
  // Whether NoteShortened was called in the journal's current run.
  bool get_ShortenedInRun() const;
  // A page of the file that lies wholly past the file's end and whose file
  // was not shortened in this run holds nothing a rollback needs: the
  // journal wants it no more.
  void PassOverDataPage(I_File_Embedded* file, uint64_t offset);
  void Reload() override;
  void FlushJournal() override;
  bool HoldsWritesOf(I_File_Embedded const* file) const override;
  // A commit's first step: the flushes of the data files' cached pages are
  // held until ReleaseWrites, which the commit calls once it has journaled
  // every page it is going to write (JournalUnwrittenPages).
  void HoldWrites() { ++mHeldWrites; }
  void ReleaseWrites() { --mHeldWrites; }
  // Hands the journal, without syncing it, the old content of every page
  // the next Flush writes: the data files' dirty pages, the file table's
  // pages (whose records change as the files' pages are written) and the
  // header page.
  void JournalUnwrittenPages();
  void put_Journal(RollbackJournal* journal) override;

  // The core used by the embedded files and the segment map; the callers
  // hold the segment lock as the comments say.
  uint64_t BeginOfSegment(uint32_t n) const;
  // Under the main lock shared; fewer bytes than the file holds there (a
  // file cut meanwhile) are an error, a range past its end reads short.
  uint32_t ReadAt(void* buffer, uint64_t offset, uint32_t count);
  // Under the main lock; a short write is an error.
  void WriteAt(void const* buffer, uint64_t offset, uint32_t count);
  uint64_t MapToVolumeOffset(I_File_Embedded& file, uint64_t offset);
  // Segment lock exclusive for these five.
  uint32_t AllocateNewSegment();
  // A failure leaves the segments appended before it in the file's tree and
  // count, and the map as it was before the failed one.
  void AllocateSegments(I_File_Embedded& file, uint32_t count);
  void DeallocateSegments(I_File_Embedded& file, uint32_t count);
  void MoveSegment(uint32_t from, uint32_t to, int mode);
  void GrowSegmentMap();
  void TruncateFreeTail();
  // Hands the journal every 4096-byte page of the range it still wants
  // (reading them from the file when no buffer is given), then brings the
  // journal to the disk.
  // Without `flush` the journal is only brought to the disk by the next
  // flush that precedes a write.
  void JournalPages(void const* buffer, uint64_t offset, uint64_t length, bool ask, bool flush = true);
  void JournalLength(uint64_t length);
  // An embedded file is created or deleted. The header is written at once,
  // or with the volume's next write-back when `writeNow` is false.
  void ChangeFileCount(int delta, bool writeNow = true);

  VolumeLock& SegmentLock() { return mSegmentLock; }
  VolumeLock& ListLock() { return mListLock; }
  VolumeLock& MainLock() { return mMainLock; }
  SegmentMap_RBTree& Map() { return mMap; }
  SegmentMapFile& MapFile() { return *mMapFile; }
  FilesTableEmb& Table() { return *mTable; }
  VolumeHeader const& Header() const { return mHeader; }
  // Segments the map area counts (one more while the map grows).
  uint32_t MapArea() const { return mHeader.mMapCount + (mGrowingMap.load() ? 1u : 0u); }
  uint32_t LastSegment() const;
  bool IsJournaled() const { return mJournal != nullptr; }
  Cache* get_DataCache() const { return mDataCache; }
  I_File* get_File() const { return mFile.get(); }
  std::string PathText() const;
  void Unlist(File_Embedded_OnFile* file);
  // The files whose record waits to be written (its length changed alone),
  // under the segment lock held exclusively.
  void NotePendingRecord(File_Embedded_OnFile* file) { mPendingRecords.push_back(file); }
  void ForgetPendingRecord(File_Embedded_OnFile* file) { std::erase(mPendingRecords, file); }
  // Writes every waiting record into the file table; before the journal is
  // synced for a flush, and before the table is read by index.
  void WritePendingRecords();
  // Every embedded file that exists as an object, the file table first.
  std::vector<smart_ptr<File_Embedded_OnFile>> OpenFiles();
  // The open files but the file table whose cached data pages hold changes:
  // a commit writes a few files of the many a volume keeps open.
  std::vector<smart_ptr<File_Embedded_OnFile>> FilesWithDirtyPages();
  // The same as plain pointers, under the list lock held by the caller.
  std::vector<I_File_Embedded*> ListedFiles() const;

 private:
  // ReadAt for a caller that holds the main lock.
  uint32_t ReadHeld(void* buffer, uint64_t offset, uint32_t count);
  void ReadHeader();
  void WriteHeaderCore();
  // Whether the journal still wants the volume's bytes under the file's page.
  bool WantsDataPage(I_File_Embedded* file, uint64_t offset);
  // The file-table pages that hold the records a commit rewrites: those of
  // the files listed, or every page when records may move.
  void JournalTablePages(bool wholeTable, std::vector<int32_t> const& rewritten);
  void CheckOpenFile(char const* what) const;
  void FlushFile();
  // Writes the data cache's dirty pages of the open embedded files; called
  // without the volume's locks.
  void FlushDataPages();
  // Adds a file at the list's end; Unlist leaves a hole in its place, and the
  // list closes its holes once they are half of it. Under the list lock.
  void List(File_Embedded_OnFile* file);
  void CloseListHoles();

  uint16_t mIndex;
  bool mZeroNew = true;
  bool mZeroMoved = false;
  bool mAllowMissing = false;
  // The data cache serves the embedded files; with it, the map cache serves
  // the segment map's writes (its records are read from memory) and the
  // table cache the file table's pages. Without a data cache both work on
  // the file directly.
  Cache* mDataCache;
  Cache* mTableCache;
  Cache* mMapCache;
  smart_ptr<I_File> mFile;
  // mFile when it is a file of the operating system.
  FileWin* mDiskFile;
  RollbackJournal* mJournal = nullptr;
  bool mIsOpen = false;
  bool mIsReadOnly = false;
  I_VolumeHeaderCustom* mCustom = nullptr;
  VolumeHeader mHeader;
  std::atomic<bool> mHeaderDirty{true};
  bool mNeedSwap = false;
  // Read by map pages written back from other threads.
  std::atomic<bool> mGrowingMap{false};
  std::atomic<int> mHeldWrites{0};
  // The journal's run in which NoteShortened was last called.
  std::atomic<uint64_t> mShortenedRun{UINT64_MAX};
  smart_ptr<FilesTableEmb> mTable;
  smart_ptr<SegmentMapFile> mMapFile;
  SegmentMap_RBTree mMap;
  VolumeLock mSegmentLock;
  VolumeLock mListLock;
  VolumeLock mMainLock;
  // In the order the files were made, the file table first; null where a
  // file left.
  std::vector<File_Embedded_OnFile*> mOpenFiles;
  size_t mListHoles = 0;
  std::vector<File_Embedded_OnFile*> mPendingRecords;
};

// A disk volume, unbound and closed, with a reference.
smart_ptr<I_Volume> MakeVolumeOnFile(uint16_t index, Cache* dataCache, Cache* tableCache, Cache* mapCache);

}  // namespace tqr
