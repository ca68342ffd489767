#include "zkernel/volumes/db_storage.h"

#include <algorithm>
#include <filesystem>

#include "zkernel/journal/journal_attach.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

// The slot whose volume holds each of the parts 0 to 3, by mode.
constexpr uint16_t kGroupOf[9][4] = {{0, 1, 2, 3}, {0, 0, 0, 0}, {0, 1, 1, 1}, {0, 1, 1, 3}, {0, 1, 2, 3},
                                     {0, 0, 0, 3}, {0, 0, 2, 3}, {0, 0, 2, 0}, {0, 1, 2, 1}};
constexpr char const* kExtensions[5] = {"", ".dat", ".blb", ".ind", ".tmp"};

uint32_t RoundToPages(uint32_t size) {
  return (size + 4095) / 4096 * 4096;
}

}  // namespace

DbStorage::DbStorage(std::string descriptionPath, DbMode mode, EKind kind, FileFactory factory,
                     Cache* dataCache)
    : mPath(std::move(descriptionPath)),
      mMode(mode >= 1 && mode <= 8 ? mode : kDscDatBlbInd),
      mKind(kind),
      mFactory(std::move(factory)),
      mDataCache(kind == kInMemory ? nullptr : dataCache),
      mHeader(new DatabaseHeader()) {
  mHeader->put_Mode(mMode);
}

DbStorage::~DbStorage() {
  if (!mOpen) return;
  try {
    Close();
  } catch (...) {  // a destructor must not throw; owners that need the outcome call Close themselves
  }
}

smart_ptr<I_File> DbStorage::MakeFile(std::string const& path) const {
  if (mFactory) return mFactory(path);
  if (mKind == kInMemory) return smart_ptr<I_File>(new File_RAM());
  return smart_ptr<I_File>(CreateFile(path.c_str()));
}

std::string DbStorage::PathOfSlot(uint16_t slot) const {
  if (slot == 0) return mPath;
  std::filesystem::path base(mPath);
  base.replace_extension();
  return base.string() + kExtensions[slot];
}

std::string DbStorage::JournalName() const {
  std::filesystem::path const path(mPath);
  std::string const extension = path.extension().string();
  std::string const stem = path.stem().string();
  return extension.empty() ? stem + ".journal" : stem + "." + extension.substr(1) + "_journal";
}

std::string DbStorage::JournalPath() const {
  std::filesystem::path const folder = std::filesystem::path(mPath).parent_path();
  return (folder / JournalName()).string();
}

void DbStorage::Build() {
  for (auto& volume : mVolumes) volume = nullptr;
  mVolumes[0] = smart_ptr<VolumeOnFile>(new VolumeOnFile(0, MakeFile(PathOfSlot(0)), mDataCache));
  BuildFromDescription();
}

void DbStorage::BuildFromDescription() {
  for (uint16_t slot = 1; slot < kSlotCount; ++slot) mVolumes[slot] = nullptr;
  uint16_t const* groups = kGroupOf[mMode];
  for (uint16_t role = 1; role < 4; ++role) {
    uint16_t const slot = groups[role];
    if (slot != role) continue;
    mVolumes[slot] = smart_ptr<VolumeOnFile>(new VolumeOnFile(slot, MakeFile(PathOfSlot(slot)), mDataCache));
  }
  for (uint16_t role = 1; role < 4; ++role) mVolumes[role] = mVolumes[groups[role]];
  if (mMode == kDscDatBlbInd) {
    mVolumes[4] = mVolumes[5] = mVolumes[0];
  } else {
    mVolumes[4] = smart_ptr<VolumeOnFile>(new VolumeOnFile(4, MakeFile(PathOfSlot(4)), mDataCache));
    mVolumes[5] = mVolumes[4];
  }
  bool const wide = mMode == 1 || mMode == 5 || mMode == 6 || mMode == 7;
  uint32_t const size = RoundToPages(mSegmentSize);
  for (VolumeOnFile* volume : DistinctVolumes()) {
    if (!volume || volume->get_IsOpen()) continue;
    if (mKind == kOnDisk) volume->put_Location(CreateDiskLocation(PathOfSlot(volume->get_Index()).c_str()));
    volume->put_SegmentSize(volume->get_Index() == 0 ? (wide ? std::max(size, 4096u) : 4096u) : size);
    volume->put_SwappedByteOrder(mSwapped);
  }
  mVolumes[0]->put_HeaderCustom(mHeader.get());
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
    if (volume && volume->get_Index() == 4) volume = nullptr;
  return volumes;
}

bool DbStorage::get_Exists() const {
  return mVolumes[0] ? mVolumes[0]->get_Exists() : false;
}

bool DbStorage::get_IsReadOnly() const {
  return mVolumes[0] && mVolumes[0]->get_IsReadOnly();
}

void DbStorage::put_IsReadOnly(bool readOnly) {
  for (VolumeOnFile* volume : LastingVolumes())
    if (volume) volume->put_IsReadOnly(readOnly);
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

void DbStorage::ThrowOut() {
  if (mOpen)
    TQR_THROW_INTERNAL(ERR_INTERNAL_EMBFILE_IS_OPENED, ("tqr::DbStorage::ThrowOut " + mPath).c_str());
  Build();
  for (VolumeOnFile* volume : DistinctVolumes())
    if (volume && volume->get_Exists()) volume->ThrowOut();
}

bool DbStorage::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
  bool sound = true;
  for (VolumeOnFile* volume : LastingVolumes()) {
    if (!volume || !volume->get_IsOpen()) continue;
    if (!volume->Diagnose(stream, level)) {
      sound = false;
      if (!stream) break;
    }
  }
  return sound;
}

void DbStorage::CompactVolumes() {
  for (VolumeOnFile* volume : LastingVolumes())
    if (volume && volume->get_IsOpen()) volume->Compact();
}

VolumeOnFile* DbStorage::get_Volume(uint16_t slot, bool forIndex) const {
  if (slot >= kSlotCount) return nullptr;
  if (slot == 3 && forIndex && mVolumes[0] && mVolumes[0]->get_IsReadOnly()) return mVolumes[4].get();
  return mVolumes[slot].get();
}

void DbStorage::Create(bool journaled) {
  Build();
  mHeader->put_Mode(mMode);
  for (VolumeOnFile* volume : DistinctVolumes())
    if (volume) volume->Create();
  mOpen = true;
  if (journaled) mJournal = OpenJournal(*this);
}

void DbStorage::Open(bool journaled, bool* rolledBack) {
  Build();
  try {
    // The description volume's header names the mode the other files follow.
    mVolumes[0]->Open();
    DbMode const stored = mHeader->get_Mode();
    mMode = stored >= 1 && stored <= 8 ? stored : kDsc_Dat_Blb_Ind;
    mSwapped = mVolumes[0]->get_SwappedByteOrder();
    BuildFromDescription();
    for (VolumeOnFile* volume : DistinctVolumes()) {
      if (!volume || volume->get_IsOpen()) continue;
      uint16_t const slot = volume->get_Index();
      if (slot == 4 || (slot == 3 && !volume->get_Exists())) {
        // Temporary data never outlives a run, and indexes can be rebuilt
        // from the records: both start empty. Records and BLOBs cannot be
        // made up, so their missing files stop the open.
        volume->put_SegmentSize(32768);
        volume->put_SwappedByteOrder(mSwapped);
        volume->Create();
      } else if (!volume->get_Exists()) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, PathOfSlot(slot).c_str());
      } else {
        volume->Open();
      }
    }
  } catch (...) {
    // A database that cannot open completely does not stay half open.
    for (VolumeOnFile* volume : DistinctVolumes())
      if (volume && volume->get_IsOpen()) volume->Close();
    throw;
  }
  mOpen = true;
  if (!journaled) return;
  bool rolled = false;
  try {
    mJournal = OpenJournalWithRollback(*this, rolled);
  } catch (...) {
    // The database does not open over a journal it could not apply.
    for (VolumeOnFile* volume : DistinctVolumes())
      if (volume && volume->get_IsOpen()) volume->put_IsReadOnly(true);
    mOpen = false;
    for (VolumeOnFile* volume : DistinctVolumes())
      if (volume && volume->get_IsOpen()) volume->Close();
    throw;
  }
  if (rolledBack) *rolledBack = rolled;
}

void DbStorage::Flush() {
  for (VolumeOnFile* volume : DistinctVolumes())
    if (volume && volume->get_IsOpen()) volume->Flush();
  // Only once every volume is on the disk may the journal forget the old pages.
  if (mJournal) mJournal->Reset();
}

void DbStorage::Close() {
  if (!mOpen) return;
  Flush();
  CloseJournal(mJournal, *this);
  mOpen = false;
  for (VolumeOnFile* volume : DistinctVolumes())
    if (volume && volume->get_IsOpen()) volume->Close();
  // Temporary data live for one run only.
  if (mVolumes[4] && mVolumes[4] != mVolumes[0] && mVolumes[4]->get_Exists()) mVolumes[4]->ThrowOut();
}

}  // namespace tqr
