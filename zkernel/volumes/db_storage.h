// The least storage of one database that the volumes and the journal need
// until the full database storage exists: up to six volume slots (0
// description, 1 records, 2 BLOBs, 3 indexes, 4 temporary, 5 the temporary
// one again), grouped into files by the database mode, the database header
// on volume 0, and the rollback journal of a journaled database.
//
// Modes name their files, an underscore starting the next one: mode 1 keeps
// everything in the description file, mode 4 gives each of them its own file;
// a group's volume sits in the slot of its first member. The temporary volume
// is made anew at every open (in mode 1 its slots refer to volume 0).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "zkernel/header/database_header.h"
#include "zkernel/journal/rollback_journal.h"
#include "zkernel/volumes/volume_on_file.h"

namespace tqr {

class DbStorage {
 public:
  enum EKind : uint8_t { kOnDisk = 1, kInMemory = 2 };
  static constexpr uint16_t kSlotCount = 6;
  // Makes the file object for a path; disk files when not given.
  using FileFactory = std::function<smart_ptr<I_File>(std::string const& path)>;

  DbStorage(std::string descriptionPath, DbMode mode = kDscDatBlbInd, EKind kind = kOnDisk,
            FileFactory factory = {}, Cache* dataCache = nullptr);
  ~DbStorage();
  DbStorage(DbStorage const&) = delete;
  DbStorage& operator=(DbStorage const&) = delete;

  void put_SegmentSize(uint32_t size) { mSegmentSize = size; }
  void put_SwappedByteOrder(bool swapped) { mSwapped = swapped; }
  DatabaseHeader& Header() { return *mHeader; }
  bool get_IsInMemory() const { return mKind == kInMemory; }
  bool get_IsJournaled() const { return static_cast<bool>(mJournal); }
  RollbackJournal* get_Journal() const { return mJournal.get(); }

  // New volumes; with `journaled` the journal starts at once.
  void Create(bool journaled = false);
  // Existing volumes, in the mode the description file records: a missing
  // index file is made anew and empty, a missing record or BLOB file is an
  // error. With `journaled` an interrupted run is rolled back
  // first (rolledBack tells whether pages were written back) and a new run
  // begins. A journal that cannot be rolled back stops the open.
  void Open(bool journaled = false, bool* rolledBack = nullptr);
  // Every volume written and synced, then the journal emptied.
  void Flush();
  // Flushes, ends the journal (deleting its file) and closes the volumes.
  void Close();
  bool get_IsOpen() const { return mOpen; }
  // The mode of the files; on a closed storage it may still be changed, and
  // an open fixes it to what the description file records.
  DbMode get_Mode() const { return mMode; }
  void put_Mode(DbMode mode) {
    if (!mOpen) mMode = mode >= 1 && mode <= 8 ? mode : kDsc_Dat_Blb_Ind;
  }

  // Those of the description file (false before there is one).
  bool get_Exists() const;
  bool get_IsReadOnly() const;
  // Every volume but the temporary one.
  void put_IsReadOnly(bool readOnly);
  // The sum of every volume's size but the temporary one's.
  uint64_t get_Size() const;
  // Whether the record volume holds no embedded files.
  bool get_IsEmpty() const;
  // Deletes every file of a closed database.
  void ThrowOut();
  // Each volume but the temporary one checks itself; true when all are sound.
  bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level);
  // Each volume but the temporary one moves its segments together.
  void CompactVolumes();

  // The volume of a slot, or null; slot 3 with `forIndex` gives the
  // temporary volume when volume 0 is read-only.
  VolumeOnFile* get_Volume(uint16_t slot, bool forIndex = false) const;
  // Each volume once, in slot order.
  std::array<VolumeOnFile*, kSlotCount> DistinctVolumes() const;
  // As DistinctVolumes, without the temporary volume unless it is volume 0.
  std::array<VolumeOnFile*, kSlotCount> LastingVolumes() const;

  std::string const& get_DescriptionPath() const { return mPath; }
  std::string JournalPath() const;
  std::string JournalName() const;
  smart_ptr<I_File> MakeFile(std::string const& path) const;

 private:
  void Build();
  // The volumes besides the description one, by the current mode.
  void BuildFromDescription();
  std::string PathOfSlot(uint16_t slot) const;

  std::string mPath;
  DbMode mMode;
  EKind mKind;
  FileFactory mFactory;
  Cache* mDataCache;
  uint32_t mSegmentSize = 32768;
  bool mSwapped = false;
  bool mOpen = false;
  smart_ptr<DatabaseHeader> mHeader;
  std::array<smart_ptr<VolumeOnFile>, kSlotCount> mVolumes;
  smart_ptr<RollbackJournal> mJournal;
};

}  // namespace tqr
