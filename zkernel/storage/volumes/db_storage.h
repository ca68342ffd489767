// The storage of one database: up to six volume slots (0 description, 1
// records, 2 BLOBs, 3 indexes, 4 temporary, 5 the temporary one again),
// grouped into files by the database mode, the database header on volume 0,
// and the rollback journal of a journaled database.
//
// Modes name their files, an underscore starting the next one: mode 1 keeps
// everything in the description file, mode 4 gives each of them its own file;
// a group's volume sits in the slot of its first member. Every mode has a
// temporary volume of its own, made anew at every open and deleted at every
// close; on disk it lives in the system's temporary folder.
//
// The storage either names its files from a path (the kernel's own tools and
// tests, possibly through a file factory) or from a disk location given by
// its database (put_Location), with the process-wide file extensions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/storage/cache/global_caches.h"
#include "zkernel/storage/header/database_header.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

class I_Database;
class I_Disk_Location;
class I_Location;

// The counted face of a database's storage; the first ten operations are
// those of every storage, on the database's volumes as a whole.
class I_DatabaseStorage : public I_Storage {
 public:
  static constexpr uint32_t kInterfaceId = kIID_DatabaseStorage;

  // The owning database, or null.
  virtual smart_ptr<I_Database> get_Database() const = 0;
  // The volume of a slot, or null; no reference added (the volume lives as
  // long as the storage's layout does: until the next create or open).
  // Slot 3 with `preferTemporary` gives the temporary volume when the
  // description volume is read-only.
  virtual I_Volume* get_Volume(uint16_t slot, bool preferTemporary = false) const = 0;
  // Whether the record volume (the description volume without one) holds
  // nothing.
  virtual bool get_IsEmpty() const = 0;
  // For volumes made from now on.
  virtual void put_SegmentSize(uint32_t size) = 0;
  virtual DbMode get_Mode() const = 0;
  // Only while closed; an open fixes the mode to what the files record.
  virtual void put_Mode(DbMode mode) = 0;
  // Volumes made from now on store their words byte-swapped.
  virtual bool get_ByteOrderFlag() const = 0;
  virtual void put_ByteOrderFlag(bool swapped) = 0;
  virtual smart_ptr<I_Location> get_Location() const = 0;
  // Throws a database error (wrong location) for a location that is not on
  // disk or has no path.
  virtual void put_Location(smart_ptr<I_Location> location) = 0;
  virtual EStorageType get_StorageType() const = 0;
  // Each volume but the temporary one moves its segments together.
  virtual void CompactVolumes() = 0;
  // Tells each volume but the temporary one that the database changed.
  virtual void NotifyVolumes() = 0;
  // Each volume but the temporary one checks itself; true when all are
  // sound. Without a stream the check stops at the first fault.
  virtual bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) = 0;
  // Four values kept for the owner; the storage never reads them.
  virtual void put_Extra(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) = 0;
  // As Close, but static links and the tables set up while the database
  // was closed stay open.
  virtual void CloseSoft() = 0;
};

// What the storage asks of its owning database beyond the public face; the
// database object implements it. Without it (or without a database) the
// storage works with the kernel's global caches and flushes, closes and
// resets nothing of the database's.
class I_DatabaseStorageOwner {
 public:
  // The database's own cache of that kind, or null to use the kernel's.
  virtual Cache* get_StorageCache(GlobalCacheKind kind) const = 0;
  // Before the volumes flush: the storages of the tables that are not
  // temporary, of the links and of the key-value stores flush.
  virtual void FlushSchemaObjects() = 0;
  // Before the volumes close (not in memory): the storages of the key-value
  // stores, the links and the tables close; `all` is false for a soft close.
  virtual void CloseSchemaObjects(bool all) = 0;
  // Runs after the storage closed the database's tables, links and
  // key-value stores: the database forgets what they held.
  virtual void Reset() = 0;

 protected:
  ~I_DatabaseStorageOwner() = default;
};

class DbStorage final : public UnknownImpl<I_DatabaseStorage> {
 public:
  enum EKind : uint8_t { kOnDisk = 1, kInMemory = 2 };
  static constexpr uint16_t kSlotCount = 6;
  // Makes the file object for a path; disk files when not given.
  using FileFactory = std::function<smart_ptr<I_File>(std::string const& path)>;
  // Gives a factory's file, open or closed, the name `to` in place of its
  // own, replacing a file of that name; the new name reaches the disk at once.
  using FileRenamer = std::function<void(I_File& file, std::string const& to)>;
  // What a created file is called until the database it belongs to is
  // whole: its own name and this ending.
  static constexpr char kWorkingNameEnding[] = ".creating";
  // What a file of the database a create replaces is called from the moment
  // the new files take their names until the new database is whole: its own
  // name and this ending.
  static constexpr char kAsideNameEnding[] = ".replaced";

  // Files named from a path; every volume works through `dataCache` (none
  // when null).
  DbStorage(std::string descriptionPath, DbMode mode = kDscDatBlbInd, EKind kind = kOnDisk,
            FileFactory factory = {}, Cache* dataCache = nullptr);
  // The storage of a database (null for none); files named by put_Location.
  // A default storage type means disk.
  DbStorage(I_Database* database, EStorageType type);
  ~DbStorage() override;
  DbStorage(DbStorage const&) = delete;
  DbStorage& operator=(DbStorage const&) = delete;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_Storage
  bool get_Exists() const override;
  bool get_IsOpen() const override { return mOpen; }
  bool get_IsReadOnly() const override;
  // Every volume but the temporary one; asked of a closed storage, the next
  // open reads its files without writing any. Made writable, a file another
  // process writes fails with ERR_OS_FILE_BUSY and leaves it read-only.
  void put_IsReadOnly(bool readOnly) override;
  // The sum of every volume's size but the temporary one's.
  uint64_t get_Size() const override;
  void Create() override { Create(false); }
  // Existing volumes, in the mode the description file records: a missing
  // index file is made anew and empty unless the files are only read, a
  // missing record or BLOB file is an error.
  void Open() override { Open(false); }
  void Close() override { CloseAll(true); }
  // The database's tables, links and key-value stores, then every volume,
  // then the journal emptied.
  void Flush() override;
  // Deletes every file of a closed database.
  void ThrowOut() override;

  // I_DatabaseStorage
  smart_ptr<I_Database> get_Database() const override;
  VolumeOnFile* get_Volume(uint16_t slot, bool forIndex = false) const override;
  bool get_IsEmpty() const override;
  void put_SegmentSize(uint32_t size) override { mSegmentSize = size; }
  DbMode get_Mode() const override { return mMode; }
  void put_Mode(DbMode mode) override;
  bool get_ByteOrderFlag() const override { return mSwapped; }
  void put_ByteOrderFlag(bool swapped) override { mSwapped = swapped; }
  smart_ptr<I_Location> get_Location() const override;
  void put_Location(smart_ptr<I_Location> location) override;
  EStorageType get_StorageType() const override { return mType; }
  void CompactVolumes() override;
  void NotifyVolumes() override;
  bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override;
  void put_Extra(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) override {
    mExtra = {first, second, third, fourth};
  }
  void CloseSoft() override { CloseAll(false); }

  std::array<uint32_t, 4> const& get_Extra() const { return mExtra; }
  void put_SwappedByteOrder(bool swapped) { put_ByteOrderFlag(swapped); }
  DatabaseHeader& Header() { return *mHeader; }
  bool get_IsInMemory() const { return mType == kStorage_RAM; }
  bool get_IsJournaled() const { return static_cast<bool>(mJournal); }
  RollbackJournal* get_Journal() const { return mJournal.get(); }
  // Whether the slot shares the volume of another slot (true for every slot
  // that has no volume of its own).
  bool get_IsShared(uint16_t slot) const { return slot >= kSlotCount || mShared[slot]; }

  // New volumes; with `journaled` the journal starts at once, and a journal
  // that cannot begin fails the create.
  void Create(bool journaled);
  // The two halves of a create that no crash leaves half done. The first
  // makes new volumes, not journaled, under working names (each volume's own
  // name and kWorkingNameEnding) where the files can be renamed, after
  // throwing out what an interrupted create left under those names; the
  // owner then writes what the new database holds and flushes it. The
  // second moves the files of a database there aside (kAsideNameEnding),
  // the description file first, gives the new files their own names, the
  // description file last (until it has its name there is no database),
  // begins the journal, and only then throws out the files it moved aside;
  // a journal that cannot begin fails it. A file of those names that
  // another process holds is not replaced, nor, unless `replacing`, a
  // database there (xDBError ERR_DATABASE_ALREADY_EXISTS).
  void CreateUnderWorkingNames();
  void PutCreatedFilesInPlace(bool replacing);
  // As Open; with `journaled` an interrupted run is rolled back first
  // (rolledBack tells whether pages were written back) and a new run
  // begins. A journal that cannot be rolled back stops the open.
  void Open(bool journaled, bool* rolledBack = nullptr);

  // Takes back every change since the journal was last emptied, in process,
  // as a crash now and the next open's rollback would: the volumes' cached
  // pages not yet written are dropped, `letGo` and the schema objects let go
  // of their files (what they write on the way is journaled first, as every
  // change is), the volumes close with nothing more written, and the journal
  // puts their pages back and is deleted. The storage is closed afterwards
  // whatever happens; when the rollback fails its error passes and the
  // journal stays for the next open. Without a journal nothing can be taken
  // back, and the storage closes as Close does.
  void Abandon(std::function<void()> const& letGo);
  // What the files hold now must never become durable: a failed change
  // could not be taken back. Until the storage closes, Flush and switching
  // the journal off refuse with xRollbackError
  // ERR_ROLLBACK_STATEMENT_COMPLETION_UNKNOWN, and closing takes every change
  // since the last flush back, as Abandon does, and then refuses the same
  // way. Without a journal nothing can take them back: closing writes the
  // files as they are and refuses all the same. Opening ends a refusal
  // raised while the storage was closed.
  void RefuseCommits() { mCommitsRefused = true; }
  bool get_RefusesCommits() const { return mCommitsRefused; }
  // A flush whose journal could not be emptied (RollbackJournal::
  // get_EmptiedInDoubt) refuses commits: after a crash the disk may hold the
  // change or not. The caller of a flush that nothing needs taken back (what
  // a committed statement left to throw out) carries the change into the
  // next commit instead, as the journal writes the header that counts its
  // records again before any page they protect is overwritten.
  void CarryCommitInDoubt();
  // Deletes the files of a closed storage whose creation failed, with its
  // journal once the files had their own names, and puts back the files of
  // the database it was to replace; a file that another process holds is
  // left alone: a create over it failed before it touched it. A step that
  // fails stops the rest, so that no old file comes back beside a new one.
  void ThrowOutFailedCreate();

  // Each volume once, in slot order.
  std::array<VolumeOnFile*, kSlotCount> DistinctVolumes() const;
  // As DistinctVolumes, without the temporary volume.
  std::array<VolumeOnFile*, kSlotCount> LastingVolumes() const;

  // Whether the last open made the volume anew, empty, for a lost index
  // file: a rollback has nothing to put its old pages back over.
  bool get_IsMadeAnew(VolumeOnFile const* volume) const { return volume && volume == mMadeAnew; }

  std::string const& get_DescriptionPath() const { return mPath; }
  // The folder of the journal file; beside the description file when empty.
  void put_JournalFolder(std::string folder) { mJournalFolder = std::move(folder); }
  // Files made from now on come from the factory (disk files when empty);
  // a closed storage remakes its description volume with it. A factory's
  // files are created under working names only when it comes with a renamer.
  void put_FileFactory(FileFactory factory, FileRenamer renamer = {});
  // Starts a journal run on an open storage, or ends the running one and
  // deletes its file; the volumes must be flushed before it ends.
  void put_Journaled(bool journaled);
  std::string JournalPath() const;
  std::string JournalName() const;
  smart_ptr<I_File> MakeFile(std::string const& path) const;

  // ---- conversion of files of an older format
  // Set while the schema of an older file is read: the columns leave alone
  // the files their current layout has and the older one lacks, and do not
  // build indexes over values still in the older layout.
  bool get_ConversionMode() const { return mConversionMode; }
  void put_ConversionMode(bool converting) { mConversionMode = converting; }

 private:
  // With `all` false, static links and tables flagged as set up while the
  // database was closed stay open.
  void CloseAll(bool all);
  [[noreturn]] static void ThrowCommitsRefused();
  // The volumes of the files as they are; on failure none stays open.
  void OpenVolumes();
  // A database is written whole or only read: a volume that opened for
  // reading (another process holds its file, the system refuses writing)
  // makes every lasting volume one opened for reading.
  void ReadAllIfAnyIsRead();
  void CloseSchemaObjects(bool all);
  void FlushSchemaObjects();
  // The description volume, if there is none yet.
  void MakeDescription();
  // The volumes besides the description one, by the current mode; the
  // temporary volume only when asked, since making it on disk makes its file.
  void MakeVolumesForMode(bool withTemporary);
  smart_ptr<VolumeOnFile> MakeVolume(uint16_t slot);
  // The volumes of a create, open; none stays open when one fails.
  void CreateVolumes(bool underWorkingNames = false);
  void CreateTemporary();
  std::string WorkingNameOf(uint16_t slot) const { return PathOfSlot(slot) + kWorkingNameEnding; }
  // Gives a file the name `to`, which reaches the disk with the folder of
  // `folderOf`.
  void Rename(I_File& file, std::string const& to, std::string const& folderOf);
  // Renames a volume's file to its own name.
  void PutInPlace(VolumeOnFile& volume);
  // Renames the file of that name, if there is one, to its aside name, and
  // notes it; PutBackMovedAside gives the noted files their names again,
  // the last moved first, and ThrowOutMovedAside deletes every aside file.
  void MoveAside(std::string const& path);
  void PutBackMovedAside();
  void ThrowOutMovedAside();
  void CloseVolumes();
  Cache* CacheOf(GlobalCacheKind kind) const;
  std::string PathOfSlot(uint16_t slot) const;

  std::string mPath;
  std::string mJournalFolder;
  // The files' names by slot 0 to 4 (slot 4's only names the temporary
  // file's start), when a location gave them.
  std::array<std::string, 5> mNames;
  smart_ptr<I_Disk_Location> mLocation;
  DbMode mMode;
  EStorageType mType;
  FileFactory mFactory;
  FileRenamer mRenamer;
  // Given with a path: every volume's page cache.
  Cache* mGivenCache = nullptr;
  I_Database* mDatabase = nullptr;
  // The database's owner face, cast once when the storage is made: each
  // commit and each cache look-up ask it.
  I_DatabaseStorageOwner* mOwner = nullptr;
  uint32_t mSegmentSize = 32768;
  bool mSwapped = false;
  bool mOpen = false;
  smart_ptr<DatabaseHeader> mHeader;
  // Declared before the volumes so that it outlives them: a volume still
  // open when the storage goes syncs the journal before its last pages.
  smart_ptr<RollbackJournal> mJournal;
  // The journal could not be begun when the storage opened: the volumes
  // were made read-only, and are written again only once a journal is.
  bool mJournalLost = false;
  // The owner asked for read-only access: volumes made from now on are
  // opened for reading, and an open creates no file.
  bool mReadOnlyAsked = false;
  bool mCommitsRefused = false;
  std::array<smart_ptr<VolumeOnFile>, kSlotCount> mVolumes;
  std::array<bool, kSlotCount> mShared{true, true, true, true, true, true};
  std::array<uint32_t, 4> mExtra{};
  VolumeOnFile const* mMadeAnew = nullptr;
  bool mConversionMode = false;
  // From CreateUnderWorkingNames until PutCreatedFilesInPlace is through:
  // nothing of the files needs writing when the create is abandoned.
  bool mCreating = false;
  // Volumes made now get working names; the files still bear them.
  bool mWorkingNames = false;
  // The files of the replaced database that bear their aside names, in the
  // order they moved.
  std::vector<std::string> mMovedAside;
  // The temporary volume's file still has its name in the temporary folder;
  // once the name is gone another file may take it, and is not ours to
  // throw out.
  bool mTemporaryNamed = false;
};

// The rollback journal's file of the database whose description file is at
// the path: in the folder, or beside the description file when it is empty.
std::string JournalPathOf(std::string const& descriptionPath, std::string const& folder = {});

// The mode a database opens in when its header holds `stored`: a value
// outside 1 to 8 opens as separate description, data, BLOB and index files.
DbMode OpenedMode(DbMode stored);

}  // namespace tqr
