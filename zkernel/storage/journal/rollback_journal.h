// The rollback journal: a file beside a database that receives the old
// content of every volume page before the page first changes, and the old
// length of every volume before it first grows, so that the volumes can be
// brought back to their state when the journal was last emptied.
//
// Every number is little-endian, or big-endian when the database's volumes
// use the swapped order. The file is made of 4096-byte pages:
//
//   offset 0      header page
//   offset 4096   first service page
//   8192 onward   page images and further service pages, as written
//
// Header page:
//   0     7  the ASCII letters "journal"
//   7     8  used length: 4096 + 4096 per service page and page image written
//   15    8  number of service pages
//   23    1  active flag: 1 while journaling, 0 once emptied
//   24    8  4096 after the first service page, then the offset + 4096 of
//            each later one; readers ignore it
//   32   2n  the journal's file name in UTF-16 little-endian, in both orders
//   4088  8  CRC-32 of bytes 0 to 4087 in the low half, high half 0; 0 means
//            no checksum
//   other bytes zero
//
// Service page:
//   0     1  sign 0x73
//   1     8  offset of the next service page, 0 for none
//   9     8  offset of the previous service page, 0 for the first
//   17   15  zero
//   32    4  CRC-32 of bytes 36 to 4095
//   36  169 x 24  records in the order added; free slots are zero
//   4092  4  zero
//
// Record, 24 bytes:
//   0     1  0
//   1     1  kind: 1 page image, 2 volume length
//   2     4  kind 1: CRC-32 of the image's 4096 bytes; kind 2: 0
//   6     2  volume index, 0 to 3 (description, records, BLOBs, indexes)
//   8     8  kind 1: the page's offset in the volume (a multiple of 4096);
//            kind 2: the volume's length before it grew
//   16    8  kind 1: the image's offset in the journal; kind 2: 0
//
// Order of writes: an image before the record that points at it, the record
// before the header that counts it, and the whole journal reaches the disk
// before any page it protects is overwritten. Images are copied when they
// are added and written in runs of consecutive pages (at most 32 a write)
// at the next flush, just before the sync, together with the record that
// points at them and the header that counts them (or earlier, when a run
// fills or a service page does): a commit that journals a few pages writes
// its header, its service page and its images in one write when they lie
// one after the other. Nothing is synced between those writes, so their
// order on the disk is not known anyway; no page that the records added
// since the last sync protect is written before the next one, so a journal
// read back after a crash may end at any of those records.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

inline constexpr uint32_t kJournalPageSize = 4096;
inline constexpr uint32_t kJournalRecordSize = 24;
inline constexpr uint32_t kJournalRecordsPerServicePage = 169;
// Volumes 0 to 3 are journaled: records and the indexes over them come back
// as one state.
inline constexpr uint16_t kJournaledVolumes = 4;

struct JournalRecord {
  static constexpr uint8_t kPageImage = 1;
  static constexpr uint8_t kVolumeLength = 2;

  uint8_t mKind = 0;
  uint32_t mChecksum = 0;
  uint16_t mVolume = 0;
  uint64_t mVolumeOffset = 0;
  uint64_t mJournalOffset = 0;
  // The 4096-byte image of a kind-1 record; null for kind 2.
  uint8_t const* mData = nullptr;

  void Encode(uint8_t* out, bool swapped) const;
  static JournalRecord Decode(uint8_t const* in, bool swapped);
};

class RollbackJournal final : public UnknownImpl<I_Unknown> {
 public:
  static constexpr uint32_t kInterfaceId = 1852;
  enum EState : uint8_t { kClosed = 0, kRollback = 1, kJournaling = 2 };

  // Whether a record's volume index names a volume of the database; every
  // index 0 to 3 when not given.
  using VolumeCheck = std::function<bool(uint16_t)>;

  // The file is not touched until Begin or OpenForRollback.
  RollbackJournal(smart_ptr<I_File> file, std::string name, bool swapped, VolumeCheck hasVolume = {});
  ~RollbackJournal() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  I_File* get_File() const { return mFile.get(); }
  std::string const& get_Name() const { return mName; }
  bool get_NeedByteSwap() const { return mSwapped; }
  bool get_IsReadOnly() const { return mFile->get_IsReadOnly(); }
  EState get_State() const { return mState; }
  // The header's active flag (as read from the file after OpenForRollback).
  bool get_HasContent() const { return mActive != 0; }
  // After OpenForRollback: the file holds more than a header, but the header
  // does not check. When OpenForRollback answered true, its name was intact
  // (a header caught half written) and the records are read as far as the
  // file goes; when false, records may be lost behind it.
  bool get_HeaderDamaged() const { return mHeaderDamaged; }
  uint64_t get_PageCount() const;
  // The last ReadNextRecord ended at a record that does not check, not at
  // the journal's clean end.
  bool get_StoppedAtDamage() const { return mStoppedAtDamage; }
  // ... at a record of a known kind that names no volume of the database. A
  // crash cannot leave one: a record cut short keeps its volume or reads 0.
  bool get_StoppedAtUnknownVolume() const { return mStoppedAtUnknownVolume; }

  // Opens (or creates) the file and writes a fresh header; the journal is
  // then active. ERR_DATABASE_JOURNAL_NOT_EXCLUSIVE_ACCESS when it is read-only.
  void Begin();
  bool NeedPage(uint8_t kind, uint16_t volume, uint64_t offset) const;
  // The first page image at `from` or at a whole number of pages after it,
  // before `end`, that NeedPage wants, or `end`: a freed segment, most of
  // whose pages a statement has journaled already, is asked for at one lock.
  uint64_t FirstNeededPage(uint16_t volume, uint64_t from, uint64_t end) const;
  // A page whose old bytes nothing can read back (all of them lie past the
  // end its file had when the journal was last emptied) is wanted no more,
  // as if journaled; nothing is written.
  void PassOverPage(uint16_t volume, uint64_t offset);
  // Changes whenever the journal is emptied, begun or closed: what a volume
  // noted about the journal's current run holds while this stays the same.
  uint64_t get_Run() const { return mRun.load(std::memory_order_acquire); }
  // Adds the record and a copy of its image; nothing reaches the disk until
  // FlushIfNeeded, which writes the images, the record's service page and
  // the header.
  void AddPage(JournalRecord& record);
  void FlushIfNeeded();
  // FlushIfNeeded when a page of the range has its old bytes here and not yet
  // on the disk: only those may not be overwritten before the next sync.
  void FlushBeforeOverwrite(uint16_t volume, uint64_t offset, uint64_t length);
  // Empties the journal once every volume is written and synced. The commit
  // has happened once the emptied header is synced. A failure of the header's
  // write or of the cut behind it leaves the journal whole, on the disk and
  // in memory, unless get_EmptiedInDoubt tells otherwise; a failure of the
  // sync leaves the records on the disk as they were, cut from the file.
  void Reset();
  // The last Reset failed after its emptied header was written, and the
  // header that counts the records could not be put back: the commit may
  // reach the disk or not. The next FlushIfNeeded writes that header again.
  bool get_EmptiedInDoubt() const { return mEmptiedInDoubt; }

  // False when there is no file, it is read-only, or its header does not check.
  // With `readOnly` a read-only file is read too (to find out whether it holds
  // records; nothing can be played back into read-only volumes).
  bool OpenForRollback(bool readOnly = false);
  // The next record that passes every check (its kind, volume, offsets and
  // the image's checksum), or null at the end or at the first bad one.
  JournalRecord const* ReadNextRecord();
  // In rollback: the next ReadNextRecord reads the first record again.
  void RestartReading();
  // True when every record of the journal checks; rewinds the reading.
  bool Diagnose();
  void Close();
  // Closes and deletes the file.
  void ThrowOut();

 private:
  // The keys of the pages journaled in the run: open addressing over a
  // power-of-two table, so that a run of a few pages costs no allocation
  // per page and is emptied by clearing a few slots.
  class KeySet {
   public:
    bool Contains(uint64_t key) const;
    void Insert(uint64_t key);
    void Clear();

   private:
    size_t SlotOf(uint64_t key) const;
    void Grow();

    // Each key is stored plus one; 0 marks a free slot.
    std::vector<uint64_t> mSlots;
    size_t mCount = 0;
  };

  struct ServicePage {
    uint64_t mOffset = 0;
    uint64_t mNext = 0;
    uint64_t mPrev = 0;
    uint32_t mCursor = 36;
    std::array<uint8_t, kJournalPageSize> mBytes{};
  };

  bool HasVolume(uint16_t volume) const;
  bool IsRecordValid(JournalRecord const& record) const;
  JournalRecord const* Damaged();
  void WriteHeader();
  // The header of an emptied journal, the records still held in memory.
  void WriteEmptyHeader();
  // The header page as WriteHeader writes it, in `page`.
  void LayOutHeader(uint8_t* page);
  void WriteServicePage(ServicePage& page);
  // The service page's bytes as WriteServicePage writes them, in place.
  void SealServicePage(ServicePage& page);
  // Writes the images waiting in the stage, in one write.
  void WriteStaged();
  void StartServicePage(uint64_t offset, uint64_t previous);
  bool LoadServicePage(uint64_t offset, bool strict);
  void Rewind();
  void ResetMemory();
  void ReadExact(void* buffer, uint64_t offset, uint32_t count);
  void WriteExact(void const* buffer, uint64_t offset, uint32_t count);
  [[noreturn]] void ThrowDamaged(std::string const& what) const;

  // The volumes of one database feed the journal from several threads.
  mutable std::recursive_mutex mLock;
  smart_ptr<I_File> mFile;
  std::string mName;
  bool mSwapped;
  VolumeCheck mHasVolume;
  EState mState = kClosed;
  // Set under the lock; FlushIfNeeded reads it first without, since every
  // write-back asks and most find nothing to do.
  std::atomic<bool> mUnflushed{false};
  // Records added since the current service page and the header were last
  // written.
  bool mUnwritten = false;
  // The last Reset reached the disk and no record came since.
  bool mEmptyOnDisk = false;
  bool mEmptiedInDoubt = false;
  bool mHeaderDamaged = false;
  bool mStoppedAtDamage = false;
  bool mStoppedAtUnknownVolume = false;
  uint64_t mUsedLength = kJournalPageSize;
  uint64_t mServicePages = 0;
  uint8_t mActive = 0;
  uint64_t mLastServiceEnd = 0;
  bool mHasCurrent = false;
  ServicePage mCurrent;
  uint64_t mNextFree = 2 * kJournalPageSize;
  std::array<uint64_t, kJournaledVolumes> mOldLength{};
  std::atomic<uint64_t> mRun{0};
  // The pages journaled, as JournaledKey gives them.
  KeySet mJournaled;
  // Those of them whose images were added since the last sync.
  KeySet mUnsynced;
  std::array<uint8_t, kJournalPageSize> mImage{};
  // The header page as last written; its name part is laid out at the first write.
  std::array<uint8_t, kJournalPageSize> mHeaderPage{};
  bool mHeaderLaidOut = false;
  // The checksum of the header's bytes from 32 on, which never change.
  uint32_t mHeaderFixedCrc = 0;
  // Images added and not yet written: from slot 2 on of the stage, which
  // keeps slots 0 and 1 for the header and the first service page, so that
  // a journal whose images follow them goes out in one write. mStaged
  // images lie one after the other from mStageFirst in the file.
  static constexpr uint32_t kStageRun = 32;
  std::unique_ptr<uint8_t[]> mStage;
  uint32_t mStaged = 0;
  uint64_t mStageFirst = 0;
  JournalRecord mRecord;
};

}  // namespace tqr
