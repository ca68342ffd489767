#include "zkernel/storage/volumes/db_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/storage/journal/journal_attach.h"
#include "zshared/foundation/databases/db_file_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/file.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/files/file_win.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr {
namespace {

// Holds the data writes of the volumes for a scope (see
// VolumeOnFile::HoldWrites); an error on the way releases them too.
class StHeldWrites {
 public:
  explicit StHeldWrites(std::array<VolumeOnFile*, DbStorage::kSlotCount> const& volumes) : mVolumes(volumes) {
    for (VolumeOnFile* volume : mVolumes)
      if (volume) volume->HoldWrites();
  }
  ~StHeldWrites() {
    for (VolumeOnFile* volume : mVolumes)
      if (volume) volume->ReleaseWrites();
  }
  StHeldWrites(StHeldWrites const&) = delete;
  StHeldWrites& operator=(StHeldWrites const&) = delete;

 private:
  std::array<VolumeOnFile*, DbStorage::kSlotCount> mVolumes;
};

// The slot whose volume holds each of the parts 0 to 3, by mode; modes
// outside 1 to 8 are laid out as mode 4.
constexpr uint16_t kGroupOf[9][4] = {{0, 1, 2, 3}, {0, 0, 0, 0}, {0, 1, 1, 1}, {0, 1, 1, 3}, {0, 1, 2, 3},
                                     {0, 0, 0, 3}, {0, 0, 2, 3}, {0, 0, 2, 0}, {0, 1, 2, 1}};
constexpr char const* kExtensions[5] = {"", ".dat", ".blb", ".ind", ".tmp"};
// Volumes an open makes anew (the temporary one, a lost index file).
constexpr uint32_t kFreshSegmentSize = 32768;

[[noreturn]] void ThrowSystemError(int error, std::string const& path, char const* what) {
  std::string const text = path + ": " + what + ": " + std::strerror(error);
  throw xOSFileError(SystemErrorFromErrno(error), text.c_str());
}

// A rename is on the disk once the folder that holds the name is.
void SyncFolderOf(std::string const& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(errno, folder.string(), "open folder");
  int const synced = ::fsync(fd);
  int const error = errno;
  ::close(fd);
  // A file system that cannot sync a folder (EINVAL) writes its names at once.
  if (synced != 0 && error != EINVAL) ThrowSystemError(error, folder.string(), "sync folder");
}

// The error of a file made under its working name, naming the file by its
// own, as the user knows it.
xOSFileError NamedByOwnName(xOSFileError const& error, std::string const& working, std::string const& own) {
  xOSFileError named(error);
  std::u16string const from(String(working.c_str(), -1, "UTF-8").view());
  std::u16string const to(String(own.c_str(), -1, "UTF-8").view());
  for (int i = 1; i <= 4; ++i) {
    if (!named.has_Param(i)) continue;
    String const param = named.get_Param(i);
    std::u16string text(param.view());
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    if (text != param.view())
      named.FindAndReplaceParams(param, String(text.data(), static_cast<int>(text.size())));
  }
  return named;
}

// A file of this storage's names that nobody holds goes; one that another
// process has just made and holds stays, also when it comes between the
// look and the deletion.
void ThrowOutUnlessHeld(I_File& file) {
  if (auto* own = dynamic_cast<File*>(&file)) {
    own->ThrowOutUnlessHeld();
    return;
  }
  if (file.get_Exists() && !file.get_IsOpenExternally()) file.ThrowOut();
}

void RenameOnDisk(I_File const& file, std::string const& to) {
  smart_ptr<I_Location> const location = file.get_Location();
  std::string const from = location ? NativePath(location->get_Path()) : std::string();
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowSystemError(errno, to, "rename");
}

bool IsKnownMode(DbMode mode) {
  return mode >= 1 && mode <= 8;
}

// A size of whole 4096-byte pages, at least one.
uint32_t RoundToPages(uint32_t size) {
  uint64_t const rounded = std::max<uint64_t>((uint64_t{size} + 4095) / 4096 * 4096, 4096);
  return static_cast<uint32_t>(std::min<uint64_t>(rounded, 0xFFFFF000u));
}

// The description volume also holds records in modes 1, 5, 6 and 7, so it
// gets at least the asked size there, and at most one page elsewhere.
uint32_t DescriptionSegmentSize(DbMode mode, uint32_t size) {
  switch (mode) {
    case 1:
    case 5:
    case 6:
    case 7:
      return RoundToPages(std::max(size, 4096u));
    case 2:
    case 3:
    case 4:
    case 8:
      return RoundToPages(std::min(size, 4096u));
    default:
      return RoundToPages(size);
  }
}

}  // namespace

DbMode OpenedMode(DbMode stored) {
  return IsKnownMode(stored) ? stored : kDsc_Dat_Blb_Ind;
}

DbStorage::DbStorage(std::string descriptionPath, DbMode mode, EKind kind, FileFactory factory,
                     Cache* dataCache)
    : mPath(std::move(descriptionPath)),
      mMode(IsKnownMode(mode) ? mode : kDscDatBlbInd),
      mType(kind == kInMemory ? kStorage_RAM : kStorage_Disk),
      mFactory(std::move(factory)),
      mGivenCache(kind == kInMemory ? nullptr : dataCache),
      mHeader(new DatabaseHeader()) {
  mHeader->put_Mode(mMode);
  MakeDescription();
}

DbStorage::DbStorage(I_Database* database, EStorageType type)
    : mMode(kDsc_Dat_Blb_Ind),
      mType(type == kStorage_Default ? kStorage_Disk : type),
      mDatabase(database),
      mOwner(dynamic_cast<I_DatabaseStorageOwner*>(database)),
      mHeader(new DatabaseHeader()) {
  MakeDescription();
}

DbStorage::~DbStorage() {
  if (!mOpen) return;
  try {
    CloseAll(true);
  } catch (...) {  // a destructor must not throw; owners that need the outcome call Close themselves
  }
}

INTERFACE_ITEM const* DbStorage::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_DatabaseStorage::kInterfaceId, FaceOffset<I_DatabaseStorage>(this)},
      {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
      {0, 0}};
  return kTable;
}

smart_ptr<I_File> DbStorage::MakeFile(std::string const& path) const {
  if (mFactory) return mFactory(path);
  if (mType == kStorage_RAM) return smart_ptr<I_File>(new File_RAM());
  return smart_ptr<I_File>(CreateFile(path.c_str()));
}

std::string DbStorage::PathOfSlot(uint16_t slot) const {
  if (slot < mNames.size() && !mNames[slot].empty()) return mNames[slot];
  if (slot == 0) return mPath;
  std::filesystem::path base(mPath);
  base.replace_extension();
  return base.string() + kExtensions[std::min<uint16_t>(slot, 4)];
}

std::string DbStorage::JournalName() const {
  return std::filesystem::path(JournalPathOf(mPath)).filename().string();
}

std::string DbStorage::JournalPath() const {
  return JournalPathOf(mPath, mJournalFolder);
}

void DbStorage::put_FileFactory(FileFactory factory, FileRenamer renamer) {
  mFactory = std::move(factory);
  mRenamer = std::move(renamer);
  if (!mOpen && (!mVolumes[0] || !mVolumes[0]->get_IsOpen())) MakeDescription();
}

void DbStorage::put_Journaled(bool journaled) {
  if (!mOpen) return;
  // Switched off, journaling is the caller's choice from now on.
  if (!journaled) mJournalLost = false;
  if (journaled && !mJournal) {
    mJournal = OpenJournal(*this);
  } else if (!journaled && mJournal) {
    if (mCommitsRefused) ThrowCommitsRefused();
    mJournal->Reset();
    CloseJournal(mJournal, *this);
  }
}

Cache* DbStorage::CacheOf(GlobalCacheKind kind) const {
  // A storage named from a path works through the one cache it was given.
  if (!mLocation)
    return kind == GlobalCacheKind::kData || kind == GlobalCacheKind::kTemporary ? mGivenCache : nullptr;
  if (I_DatabaseStorageOwner const* owner = mOwner)
    if (Cache* own = owner->get_StorageCache(kind)) return own;
  return GetGlobalCache(kind);
}

smart_ptr<VolumeOnFile> DbStorage::MakeVolume(uint16_t slot) {
  if (mType != kStorage_Disk && mType != kStorage_RAM) return nullptr;
  mShared[slot] = false;
  if (mType == kStorage_RAM)
    return smart_ptr<VolumeOnFile>(new VolumeOnFile(slot, MakeFile(PathOfSlot(slot))));
  GlobalCacheKind const pageKind = slot == 4 ? GlobalCacheKind::kTemporary : GlobalCacheKind::kData;
  std::string path = mWorkingNames && slot < 4 ? WorkingNameOf(slot) : PathOfSlot(slot);
  if (slot == 4 && !mFactory) {
    // Temporary data go to the system's temporary folder, under a name
    // that starts like the database's own files.
    smart_ptr<I_Disk_Location> temporary =
        I_Disk_Location::GetTempFile(String(std::filesystem::path(path).filename().string().c_str()));
    if (!temporary) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, path.c_str());
    path = NativePath(temporary->get_Path());
  }
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(slot, MakeFile(path), CacheOf(pageKind),
                                                  CacheOf(GlobalCacheKind::kTable),
                                                  CacheOf(GlobalCacheKind::kMap)));
  volume->put_Location(CreateDiskLocation(path.c_str()));
  if (mReadOnlyAsked && slot != 4) volume->put_IsReadOnly(true);
  return volume;
}

void DbStorage::MakeDescription() {
  mShared.fill(true);
  for (auto& volume : mVolumes) volume = nullptr;
  // On disk there is no description volume before there is a name for it.
  if (mType == kStorage_Disk && mPath.empty()) return;
  mVolumes[0] = MakeVolume(0);
  if (mVolumes[0]) mVolumes[0]->put_HeaderCustom(mHeader.get());
}

void DbStorage::MakeVolumesForMode(bool withTemporary) {
  for (uint16_t slot = 1; slot < kSlotCount; ++slot) {
    mVolumes[slot] = nullptr;
    mShared[slot] = true;
  }
  uint16_t const* groups = kGroupOf[IsKnownMode(mMode) ? mMode : kDsc_Dat_Blb_Ind];
  for (uint16_t role = 1; role < 4; ++role)
    if (groups[role] == role) mVolumes[role] = MakeVolume(role);
  for (uint16_t role = 1; role < 4; ++role) mVolumes[role] = mVolumes[groups[role]];
  if (withTemporary) CreateTemporary();
}

void DbStorage::CreateTemporary() {
  mVolumes[4] = MakeVolume(4);
  mVolumes[5] = mVolumes[4];
  if (!mVolumes[4]) return;
  mVolumes[4]->put_SegmentSize(kFreshSegmentSize);
  mVolumes[4]->put_SwappedByteOrder(mSwapped);
  mTemporaryNamed = true;
  mVolumes[4]->Create();
  // Nothing opens the temporary file by its name again: without the name
  // the open file lasts until its close, and a killed process leaves none
  // behind. A name that cannot go is thrown out at the close as before.
  if (mType != kStorage_Disk || mFactory) return;
  std::error_code error;
  if (std::filesystem::remove(NativePath(mVolumes[4]->get_Location()->get_Path()), error))
    mTemporaryNamed = false;
}

std::array<VolumeOnFile*, DbStorage::kSlotCount> DbStorage::DistinctVolumes() const {
  std::array<VolumeOnFile*, kSlotCount> distinct{};
  for (uint16_t slot = 0; slot < kSlotCount; ++slot) {
    VolumeOnFile* volume = mVolumes[slot].get();
    bool seen = false;
    for (uint16_t earlier = 0; earlier < slot; ++earlier) seen = seen || distinct[earlier] == volume;
    if (!seen) distinct[slot] = volume;
  }
  return distinct;
}

std::array<VolumeOnFile*, DbStorage::kSlotCount> DbStorage::LastingVolumes() const {
  std::array<VolumeOnFile*, kSlotCount> volumes = DistinctVolumes();
  for (VolumeOnFile*& volume : volumes)
    if (volume && volume == mVolumes[4].get()) volume = nullptr;
  return volumes;
}

bool DbStorage::get_Exists() const {
  return mVolumes[0] ? mVolumes[0]->get_Exists() : false;
}

bool DbStorage::get_IsReadOnly() const {
  return mVolumes[0] && mVolumes[0]->get_IsReadOnly();
}

void DbStorage::put_IsReadOnly(bool readOnly) {
  mReadOnlyAsked = readOnly;
  for (VolumeOnFile* volume : LastingVolumes())
    if (volume) volume->put_IsReadOnly(readOnly);
  if (readOnly || !mOpen) return;
  // Made writable again, the database is journaled again, or stays read-only.
  try {
    // A file another process writes stays read here.
    for (VolumeOnFile* volume : LastingVolumes())
      if (volume && volume->get_IsOpen() && volume->get_IsReadOnly())
        throw xOSFileError(ERR_OS_FILE_BUSY, volume->PathText().c_str());
    if (mJournalLost) {
      mJournal = OpenJournalAfterReading(*this);
      if (!mJournal) throw xDBError(ERR_DATABASE_JOURNAL_NOT_EXCLUSIVE_ACCESS, JournalName().c_str());
    }
  } catch (...) {
    mReadOnlyAsked = true;
    for (VolumeOnFile* volume : LastingVolumes())
      if (volume) {
        volume->put_IsReadOnly(true);
        // Still a reader, it leaves the files to a writer, as one to undo
        // the change that refused it.
        volume->ReturnToReading();
      }
    throw;
  }
  mJournalLost = false;
}

uint64_t DbStorage::get_Size() const {
  uint64_t size = 0;
  for (VolumeOnFile* volume : LastingVolumes())
    if (volume && volume->get_IsOpen()) size += volume->get_Size();
  return size;
}

bool DbStorage::get_IsEmpty() const {
  VolumeOnFile* records = mVolumes[1] ? mVolumes[1].get() : mVolumes[0].get();
  // The file table is the one embedded file of an empty volume.
  return !records || !records->get_IsOpen() || records->Header().mFileCount <= 1;
}

smart_ptr<I_Database> DbStorage::get_Database() const {
  return smart_ptr<I_Database>(mDatabase);
}

void DbStorage::put_Mode(DbMode mode) {
  if (mOpen || (mVolumes[0] && mVolumes[0]->get_IsOpen())) return;
  mMode = IsKnownMode(mode) ? mode : kDsc_Dat_Blb_Ind;
  mHeader->put_Mode(mMode);
}

smart_ptr<I_Location> DbStorage::get_Location() const {
  // The database is named by its own file while the create works under another name.
  if (mWorkingNames && mVolumes[0]) return smart_ptr<I_Location>(CreateDiskLocation(mPath.c_str()));
  return mVolumes[0] ? mVolumes[0]->get_Location() : smart_ptr<I_Location>();
}

void DbStorage::put_Location(smart_ptr<I_Location> location) {
  auto* disk = location
                   ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kInterfaceId))
                   : nullptr;
  if (!disk || disk->get_Path().isEmpty()) {
    mLocation = nullptr;
    throw xDBError(ERR_DB_LOCATION);
  }
  String names[5];
  MakeDbFileNames(disk->get_Path(), &names[0], &names[1], &names[2], &names[3], &names[4]);
  mNames[0] = NativePath(names[0]);
  mPath = mNames[0];
  for (uint16_t slot = 1; slot < mNames.size(); ++slot) {
    // Before the kernel has chosen its extensions a name may come out as
    // the description file's own; two volumes must never share a file.
    mNames[slot].clear();
    std::string const name = NativePath(names[slot]);
    mNames[slot] = name == mNames[0] || names[slot].isEmpty() ? PathOfSlot(slot) : name;
  }
  mLocation = smart_ptr<I_Disk_Location>(disk);
  if (!mVolumes[0] || !mVolumes[0]->get_IsOpen()) MakeDescription();
}

void DbStorage::Create(bool journaled) {
  CreateVolumes();
  if (!mOpen || !journaled) return;
  try {
    mJournal = BeginJournal(*this);
  } catch (...) {
    // Changes without a journal would leave the files half written when
    // the process dies in the middle of one.
    mOpen = false;
    CloseVolumes();
    throw;
  }
}

void DbStorage::CreateUnderWorkingNames() {
  CreateVolumes(mType == kStorage_Disk && (!mFactory || mRenamer));
  mCreating = mOpen;
}

void DbStorage::CreateVolumes(bool underWorkingNames) {
  // New volumes over open ones would lose what the open ones hold.
  if (mOpen) TQR_THROW_INTERNAL(ERR_INTERNAL_EMBFILE_IS_OPENED, ("tqr::DbStorage::Create " + mPath).c_str());
  if (mPath.empty()) throw xDBError(ERR_DB_LOCATION);
  mCreating = false;
  mWorkingNames = underWorkingNames;
  mMovedAside.clear();
  // An interrupted create leaves its files under working names, whatever
  // mode it made them for; a create of another process still holds them.
  for (uint16_t slot = 0; underWorkingNames && slot < 4; ++slot) {
    ThrowOutUnlessHeld(*MakeFile(WorkingNameOf(slot)));
  }
  MakeDescription();
  if (!mVolumes[0]) return;
  if (!IsKnownMode(mMode)) mMode = kDsc_Dat_Blb_Ind;
  mHeader->put_Mode(mMode);
  MakeVolumesForMode(false);
  uint32_t const size = RoundToPages(mSegmentSize);
  try {
    for (VolumeOnFile* volume : DistinctVolumes()) {
      if (!volume) continue;
      volume->put_SegmentSize(volume->get_Index() == 0 ? DescriptionSegmentSize(mMode, mSegmentSize) : size);
      volume->put_SwappedByteOrder(mSwapped);
      volume->Create();
    }
    CreateTemporary();
  } catch (xOSFileError const& error) {
    // A database that cannot be made completely does not stay half open.
    CloseVolumes();
    if (!underWorkingNames) throw;
    xOSFileError named = error;
    for (uint16_t slot = 0; slot < 4; ++slot)
      named = NamedByOwnName(named, WorkingNameOf(slot), PathOfSlot(slot));
    throw named;
  } catch (...) {
    CloseVolumes();
    throw;
  }
  mOpen = true;
  mCommitsRefused = false;
}

void DbStorage::Rename(I_File& file, std::string const& to, std::string const& folderOf) {
  if (mRenamer) {
    mRenamer(file, to);
    return;
  }
  RenameOnDisk(file, to);
  SyncFolderOf(folderOf);
}

void DbStorage::PutInPlace(VolumeOnFile& volume) {
  // The open file goes on under its new name.
  std::string const path = PathOfSlot(volume.get_Index());
  Rename(*volume.get_File(), path, path);
  volume.put_Location(CreateDiskLocation(path.c_str()));
}

void DbStorage::MoveAside(std::string const& path) {
  smart_ptr<I_File> const file = MakeFile(path);
  if (!file->get_Exists()) return;
  Rename(*file, path + kAsideNameEnding, path);
  mMovedAside.push_back(path);
}

void DbStorage::PutBackMovedAside() {
  // The description file comes back last: until then the name stands for
  // no database, never for its description over files of the new one.
  while (!mMovedAside.empty()) {
    std::string const& path = mMovedAside.back();
    smart_ptr<I_File> const aside = MakeFile(path + kAsideNameEnding);
    Rename(*aside, path, path);
    mMovedAside.pop_back();
  }
}

void DbStorage::ThrowOutMovedAside() {
  mMovedAside.clear();
  // What an earlier create stopped by a crash left aside goes too: the new
  // database stands in the place of them all.
  std::array<std::string, 5> const paths{PathOfSlot(0), PathOfSlot(1), PathOfSlot(2), PathOfSlot(3),
                                         JournalPath()};
  for (std::string const& path : paths) {
    try {
      ThrowOutUnlessHeld(*MakeFile(path + kAsideNameEnding));
    } catch (xOSFileError const&) {
      // The new database is whole and in place; a replaced file the disk
      // would not delete only takes room until the next create of this name
      // deletes it. Failing here would make the caller throw out a database
      // it holds.
    }
  }
}

void DbStorage::PutCreatedFilesInPlace(bool replacing) {
  if (!mOpen) return;
  bool const renamed = mWorkingNames;
  if (mWorkingNames) {
    std::array<VolumeOnFile*, kSlotCount> const volumes = LastingVolumes();
    // A name may stand only for a file whose pages are all on the disk.
    for (VolumeOnFile* volume : volumes)
      if (volume) volume->Flush();
    // A file of those names that another process holds is a database it
    // has open.
    auto notHeld = [this](std::string const& path) {
      if (MakeFile(path)->get_IsOpenExternally()) throw xOSFileError(ERR_OS_FILE_BUSY, path.c_str());
    };
    for (VolumeOnFile* volume : volumes)
      if (volume && volume->get_Index() != 0) notHeld(PathOfSlot(volume->get_Index()));
    notHeld(PathOfSlot(0));
    notHeld(JournalPath());
    // One that another process made and left since this create found none
    // holds that process's committed work.
    if (!replacing && MakeFile(PathOfSlot(0))->get_Exists())
      throw xDBError(ERR_DATABASE_ALREADY_EXISTS, PathOfSlot(0).c_str());
    // A database the new one replaces stays whole until the new one is
    // complete, a change that its journal would take back included. Then it
    // moves aside, its description file first: from there on its name
    // stands for no database until the new one has it, never for old files
    // whose journal is gone or for old files mixed with new ones. Should
    // the create fail from here on, the old files come back; they go only
    // once the new database is whole. The records of the old journal are
    // never played into the new files.
    mMovedAside.clear();
    MoveAside(PathOfSlot(0));
    MoveAside(JournalPath());
    for (VolumeOnFile* volume : volumes)
      if (volume && volume->get_Index() != 0) MoveAside(PathOfSlot(volume->get_Index()));
    for (VolumeOnFile* volume : volumes)
      if (volume && volume->get_Index() != 0) PutInPlace(*volume);
    PutInPlace(*mVolumes[0]);
    mWorkingNames = false;
  }
  mJournal = BeginJournal(*this);
  mCreating = false;
  if (renamed) ThrowOutMovedAside();
}

void DbStorage::Open(bool journaled, bool* rolledBack) {
  // An open storage stays as it is.
  if (mOpen) return;
  if (mPath.empty()) throw xDBError(ERR_DB_LOCATION);
  mCreating = mWorkingNames = false;
  for (bool playedBack = false;; playedBack = true) {
    MakeDescription();
    if (!mVolumes[0]) return;
    try {
      OpenVolumes();
      break;
    } catch (...) {
      // A rollback stopped half way (a write failed while a failed change
      // was taken back) leaves volumes that cannot be read before their
      // journal puts them back; the open's own rollback then runs as after
      // any interrupted change.
      if (!journaled || playedBack ||
          !PlayBackIntoFiles(*this, [this](uint16_t index) { return MakeFile(PathOfSlot(index)); }))
        throw;
    }
  }
  mOpen = true;
  // A refusal raised while closed belongs to the run that ended.
  mCommitsRefused = false;
  if (!journaled) return;
  bool rolled = false;
  try {
    mJournal = OpenJournalWithRollback(*this, rolled);
  } catch (...) {
    // The database does not open over a journal it could not apply. The
    // temporary volume stays writable, so that closing can delete it and
    // the journal's own error is the one that passes.
    for (VolumeOnFile* volume : LastingVolumes())
      if (volume && volume->get_IsOpen()) volume->put_IsReadOnly(true);
    mOpen = false;
    CloseVolumes();
    throw;
  }
  // A journal that could not be begun (its folder read-only, a full disk)
  // would leave every later change unprotected: a crash in the middle of one
  // would leave the files half written. The database is read, not changed.
  // One opened for reading begins its journal once it is made writable.
  if (!mJournal && !get_IsInMemory()) {
    if (!get_IsReadOnly()) put_IsReadOnly(true);
    mJournalLost = true;
  }
  if (rolledBack) *rolledBack = rolled;
}

void DbStorage::OpenVolumes() {
  try {
    // The description volume's header names the mode the other files follow.
    mVolumes[0]->Open();
    DbMode const stored = mHeader->get_Mode();
    mMode = OpenedMode(stored);
    mSwapped = mVolumes[0]->get_SwappedByteOrder();
    MakeVolumesForMode(false);
    mMadeAnew = nullptr;
    VolumeOnFile* lostIndex = nullptr;
    for (VolumeOnFile* volume : DistinctVolumes()) {
      if (!volume || volume->get_IsOpen()) continue;
      uint16_t const slot = volume->get_Index();
      if (volume->get_Exists())
        volume->Open();
      else if (slot == 3)
        lostIndex = volume;
      else
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, PathOfSlot(slot).c_str());
    }
    ReadAllIfAnyIsRead();
    if (lostIndex) {
      // Indexes can be rebuilt from the records, so a lost index file
      // starts empty; records and BLOBs cannot be made up. A database
      // only read makes no file.
      if (get_IsReadOnly()) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, PathOfSlot(3).c_str());
      lostIndex->put_SegmentSize(kFreshSegmentSize);
      lostIndex->put_SwappedByteOrder(mSwapped);
      lostIndex->Create();
      mMadeAnew = lostIndex;
    }
    CreateTemporary();
  } catch (...) {
    CloseVolumes();
    throw;
  }
}

void DbStorage::ReadAllIfAnyIsRead() {
  std::array<VolumeOnFile*, kSlotCount> const volumes = LastingVolumes();
  auto const isRead = [](VolumeOnFile* volume) {
    return volume && volume->get_IsOpen() && volume->get_IsReadOnly();
  };
  if (std::none_of(volumes.begin(), volumes.end(), isRead)) return;
  for (VolumeOnFile* volume : volumes) {
    if (!volume || !volume->get_IsOpen() || volume->get_IsReadOnly()) continue;
    // Opened anew for reading, it gives up the writer's lock that would
    // keep readers out while nothing here may write; it writes nothing as
    // it closes.
    volume->put_IsReadOnly(true);
    volume->Close();
    volume->Open();
  }
}

void DbStorage::FlushSchemaObjects() {
  if (mOwner) mOwner->FlushSchemaObjects();
}

void DbStorage::Flush() {
  if (!mOpen) return;
  if (mCommitsRefused) ThrowCommitsRefused();
  std::array<VolumeOnFile*, kSlotCount> const volumes = LastingVolumes();
  if (!mJournal) {
    FlushSchemaObjects();
  } else {
    // One sync of the journal per commit: the schema objects leave their
    // pages in the cache, every page the commit writes is journaled, the
    // journal reaches the disk, and only then are the pages written.
    {
      StHeldWrites held(volumes);
      FlushSchemaObjects();
      // The files' lengths that wait in memory dirty the table's pages now,
      // so that the journal holds those pages before it is synced.
      for (VolumeOnFile* volume : volumes)
        if (volume && volume->get_IsOpen()) volume->WritePendingRecords();
    }
    for (VolumeOnFile* volume : volumes)
      if (volume && volume->get_IsOpen()) volume->JournalUnwrittenPages();
    mJournal->FlushIfNeeded();
  }
  // Every volume is written before the first is synced, so that the disk
  // works on the writes of all of them at once; the journal was synced
  // before any of these writes, and nothing forgets it before every sync.
  for (VolumeOnFile* volume : volumes)
    if (volume && volume->get_IsOpen()) volume->WriteBack();
  for (VolumeOnFile* volume : volumes)
    if (volume && volume->get_IsOpen()) volume->Sync();
  // Only once every volume is on the disk may the journal forget the old pages.
  if (mJournal) {
    try {
      mJournal->Reset();
    } catch (...) {
      // Neither the old state nor the new one is sure to be on the disk:
      // nothing more is committed over it, and the next open settles it.
      if (mJournal->get_EmptiedInDoubt()) mCommitsRefused = true;
      throw;
    }
  }
}

void DbStorage::CarryCommitInDoubt() {
  if (mJournal && mJournal->get_EmptiedInDoubt()) mCommitsRefused = false;
}

void DbStorage::CloseSchemaObjects(bool all) {
  if (!mDatabase || mType == kStorage_RAM) return;
  if (I_DatabaseStorageOwner* owner = mOwner) {
    owner->CloseSchemaObjects(all);
    owner->Reset();
  }
}

void DbStorage::CloseVolumes() {
  for (VolumeOnFile* volume : DistinctVolumes())
    if (volume && volume->get_IsOpen()) volume->Close();
  mMadeAnew = nullptr;
  mJournalLost = false;
  // Temporary data live for one run only.
  if (mVolumes[4] && mTemporaryNamed && mVolumes[4]->get_Exists()) mVolumes[4]->ThrowOut();
  mTemporaryNamed = false;
}

void DbStorage::CloseAll(bool all) {
  if (!mOpen) return;
  bool const refused = std::exchange(mCommitsRefused, false);
  if (refused && mJournal) {
    Abandon(nullptr);
    ThrowCommitsRefused();
  }
  CloseSchemaObjects(all);
  for (VolumeOnFile* volume : DistinctVolumes())
    if (volume && volume->get_IsOpen()) volume->Flush();
  if (mJournal) mJournal->Reset();
  CloseJournal(mJournal, *this);
  mOpen = false;
  CloseVolumes();
  if (refused) ThrowCommitsRefused();
}

void DbStorage::ThrowCommitsRefused() {
  throw xRollbackError(ERR_ROLLBACK_STATEMENT_COMPLETION_UNKNOWN);
}

void DbStorage::Abandon(std::function<void()> const& letGo) {
  if (!mOpen) return;
  // The files of a create go as they are: nothing of theirs is written.
  if (!mJournal && !mCreating) {
    if (letGo) letGo();
    CloseAll(true);
    return;
  }
  // The steps before the rollback may fail as the change did (a full disk):
  // each is tried, and whatever they leave half done is taken back below.
  // Their errors repeat the one that stopped the change, so they give way.
  auto attempt = [](auto const& step) {
    try {
      step();
    } catch (std::exception const&) {
    }
  };
  for (VolumeOnFile* volume : LastingVolumes())
    if (volume && volume->get_IsOpen()) attempt([volume] { volume->DropUnwrittenDataPages(); });
  if (letGo) attempt(letGo);
  attempt([this] { CloseSchemaObjects(true); });
  for (VolumeOnFile* volume : DistinctVolumes())
    if (volume && volume->get_IsOpen()) attempt([volume] { volume->CloseUnwritten(); });
  mOpen = false;
  // The temporary volume lives for one run only; nothing else is written
  // once the journal has let go of the volumes.
  struct ForgetRun {
    DbStorage& storage;
    ~ForgetRun() {
      storage.mMadeAnew = nullptr;
      try {
        if (VolumeOnFile* temporary = storage.mVolumes[4].get();
            temporary && storage.mTemporaryNamed && temporary->get_Exists())
          temporary->ThrowOut();
        storage.mTemporaryNamed = false;
      } catch (std::exception const&) {  // a destructor must not throw; the next open makes it anew
      }
    }
  } const forget{*this};
  RollBackClosedVolumes(mJournal, *this);
}

void DbStorage::ThrowOut() {
  if (mOpen || (mVolumes[0] && mVolumes[0]->get_IsOpen()))
    TQR_THROW_INTERNAL(ERR_INTERNAL_EMBFILE_IS_OPENED, ("tqr::DbStorage::ThrowOut " + mPath).c_str());
  if (mPath.empty()) throw xDBError(ERR_DB_LOCATION);
  mCreating = mWorkingNames = false;
  MakeDescription();
  MakeVolumesForMode(false);
  for (VolumeOnFile* volume : DistinctVolumes())
    if (volume && volume->get_Exists()) volume->ThrowOut();
}

void DbStorage::ThrowOutFailedCreate() {
  if (mOpen || mPath.empty() || get_IsInMemory()) return;
  auto throwOut = [](I_File* file) {
    if (!file) return;
    // A volume whose creation stopped half way may still hold its file.
    if (file->get_IsOpen()) file->Close();
    ThrowOutUnlessHeld(*file);
  };
  for (VolumeOnFile* volume : DistinctVolumes())
    if (volume) throwOut(volume->get_File());
  // Before its files had their names the create had no journal: one of
  // that name belongs to the files it would have replaced.
  if (!mWorkingNames) throwOut(MakeFile(JournalPath()).get());
  mCreating = mWorkingNames = false;
  PutBackMovedAside();
}

bool DbStorage::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
  DiagnoseReport report(stream, level, 4, String("DBStorage:"));
  bool sound = true;
  for (VolumeOnFile* volume : LastingVolumes()) {
    if (!volume || !volume->get_IsOpen()) continue;
    if (!volume->Diagnose(stream, level)) {
      sound = false;
      if (!stream) break;
    }
  }
  report.mResult = sound ? 1 : 0;
  return sound;
}

void DbStorage::CompactVolumes() {
  for (VolumeOnFile* volume : LastingVolumes())
    if (volume && volume->get_IsOpen()) volume->Compact();
}

void DbStorage::NotifyVolumes() {
  // The volumes keep nothing that depends on the database's schema, so
  // there is nothing to tell them yet; the walk stays so that its callers
  // need not change when one does.
}

VolumeOnFile* DbStorage::get_Volume(uint16_t slot, bool forIndex) const {
  if (slot >= kSlotCount) return nullptr;
  if (slot == 3 && forIndex && mVolumes[0] && mVolumes[0]->get_IsReadOnly()) return mVolumes[4].get();
  return mVolumes[slot].get();
}

std::string JournalPathOf(std::string const& descriptionPath, std::string const& folder) {
  std::filesystem::path const path(descriptionPath);
  std::string const extension = path.extension().string();
  std::string const stem = path.stem().string();
  std::string const name =
      extension.empty() ? stem + ".journal" : stem + "." + extension.substr(1) + "_journal";
  return ((folder.empty() ? path.parent_path() : std::filesystem::path(folder)) / name).string();
}

}  // namespace tqr
