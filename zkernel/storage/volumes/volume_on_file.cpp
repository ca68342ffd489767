#include "zkernel/storage/volumes/volume_on_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_win.h"
#include "zshared/foundation/hashes/crc32.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

void Warn(char const* title, std::string const& text) {
  if (gWarningsMode.Get() != 0) LogWarning(title, text.c_str());
}

// Zero bytes written in pieces of at most one buffer.
void WriteZeros(VolumeOnFile& volume, uint64_t offset, uint64_t count) {
  std::vector<uint8_t> zeros(static_cast<size_t>(std::min<uint64_t>(count, 1u << 20)), 0);
  while (count > 0) {
    auto const chunk = static_cast<uint32_t>(std::min<uint64_t>(count, zeros.size()));
    volume.WriteAt(zeros.data(), offset, chunk);
    offset += chunk;
    count -= chunk;
  }
}

// Holds the growing-map mark while the map takes in its new segment.
class StGrowingMap {
 public:
  explicit StGrowingMap(std::atomic<bool>& flag) : mFlag(flag) { mFlag = true; }
  ~StGrowingMap() { mFlag = false; }
  StGrowingMap(StGrowingMap const&) = delete;
  StGrowingMap& operator=(StGrowingMap const&) = delete;

 private:
  std::atomic<bool>& mFlag;
};

}  // namespace

VolumeOnFile::VolumeOnFile(uint16_t index, smart_ptr<I_File> file, Cache* dataCache, Cache* tableCache,
                           Cache* mapCache)
    : mIndex(index),
      mDataCache(dataCache),
      mTableCache(dataCache ? tableCache : nullptr),
      mMapCache(dataCache ? mapCache : nullptr),
      mFile(std::move(file)),
      mDiskFile(dynamic_cast<FileWin*>(mFile.get())),
      mMap(*this) {
  mTable = smart_ptr<FilesTableEmb>(new FilesTableEmb(this));
  List(mTable.get());
  mMapFile = smart_ptr<SegmentMapFile>(new SegmentMapFile(this));
  // Without a data cache the map and the table work on the file directly.
  if (mMapCache) new File_Aspect_Cached(mMapFile.get(), mMapCache);
  if (mTableCache) {
    // The table's users hold the segment lock when they ask the table cache
    // for pages, and writing a table page back takes it: eviction, which
    // holds the cache's mutex, only tries it.
    auto* aspect = new File_Aspect_Cached(mTable.get(), mTableCache);
    aspect->put_WriteBackGate(&mSegmentLock);
  }
}

VolumeOnFile::~VolumeOnFile() {
  if (mIsOpen && mFile && mFile->get_IsOpen()) {
    try {
      Close();
    } catch (...) {  // a destructor must not throw; an owner that cares about errors closes first
    }
  }
  {
    std::lock_guard lock(mListLock);
    for (File_Embedded_OnFile* file : mOpenFiles)
      if (file) file->CutLoose();
    mOpenFiles.clear();
    mListHoles = 0;
  }
  mTable = nullptr;
  // Pages still cached (a volume whose file could not close) are dropped
  // with the map's aspect; their volume is going.
  mMapFile->CutLoose();
  mMapFile = nullptr;
}

INTERFACE_ITEM const* VolumeOnFile::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Volume::kInterfaceId, FaceOffset<I_Volume>(this)}, {0, 0}};
  return kTable;
}

std::string VolumeOnFile::PathText() const {
  smart_ptr<I_Location> location = mFile ? mFile->get_Location() : nullptr;
  if (!location) return "Unknown";
  // Messages name the file as the system writes its path, not in the stored form.
  std::string path = NativePath(location->get_Path());
  return path.empty() ? std::string("Unknown") : path;
}

bool VolumeOnFile::get_Exists() const {
  StGlobalEngineLock engine;
  std::shared_lock lock(const_cast<VolumeLock&>(mMainLock));
  return mFile->get_Exists();
}

void VolumeOnFile::put_IsReadOnly(bool readOnly) {
  StGlobalEngineLock engine;
  std::lock_guard lock(mMainLock);
  mFile->put_IsReadOnly(readOnly);
  mIsReadOnly = mFile->get_IsReadOnly();
}

void VolumeOnFile::ReturnToReading() {
  StGlobalEngineLock engine;
  std::lock_guard lock(mMainLock);
  if (mDiskFile) mDiskFile->ReturnToReading();
}

uint64_t VolumeOnFile::get_Size() const {
  StGlobalEngineLock engine;
  std::shared_lock lock(const_cast<VolumeLock&>(mMainLock));
  return mFile->get_Size();
}

smart_ptr<I_Location> VolumeOnFile::get_Location() const {
  std::shared_lock lock(const_cast<VolumeLock&>(mMainLock));
  return mFile->get_Location();
}

void VolumeOnFile::put_Location(smart_ptr<I_Location> location) {
  std::lock_guard lock(mMainLock);
  mFile->put_Location(std::move(location));
}

void VolumeOnFile::put_SegmentSize(uint32_t size) {
  std::lock_guard lock(mMainLock);
  mHeader.mSegmentSize = size;
  mHeaderDirty = true;
}

void VolumeOnFile::put_SwappedByteOrder(bool swapped) {
  std::lock_guard lock(mMainLock);
  mHeader.mMark = swapped ? VolumeHeader::kSwappedMark : 0;
  mHeaderDirty = true;
}

void VolumeOnFile::put_HeaderCustom(I_VolumeHeaderCustom* header) {
  mCustom = header;
  mHeaderDirty = true;
}

uint64_t VolumeOnFile::BeginOfSegment(uint32_t n) const {
  uint64_t const size = mHeader.mSegmentSize;
  if (n == 0 || (size != 0 && uint64_t{n - 1} > (UINT64_MAX - kVolumeHeaderArea) / size))
    TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "tqr::VolumeOnFile::BeginOfSegment");
  return uint64_t{n - 1} * size + kVolumeHeaderArea;
}

uint32_t VolumeOnFile::LastSegment() const {
  uint64_t const length = mFile->get_Length();
  if (length < kVolumeHeaderArea || mHeader.mSegmentSize == 0) return 0;
  return static_cast<uint32_t>(
      std::min<uint64_t>((length - kVolumeHeaderArea) / mHeader.mSegmentSize, UINT32_MAX));
}

uint32_t VolumeOnFile::ReadAt(void* buffer, uint64_t offset, uint32_t count) {
  std::shared_lock lock(mMainLock);
  return ReadHeld(buffer, offset, count);
}

uint32_t VolumeOnFile::ReadHeld(void* buffer, uint64_t offset, uint32_t count) {
  uint64_t const length = mFile->get_Length();
  uint64_t const held = offset < length ? std::min<uint64_t>(count, length - offset) : 0;
  uint32_t const got = mFile->Read(buffer, offset, count);
  // The bytes missing would be taken for zeros: in a page the journal keeps
  // to put back, in a segment moved, in the segment map.
  if (got < held || got > count) throw xOSFileError(ERR_OS_FILE_EOF, PathText().c_str());
  return got;
}

void VolumeOnFile::WriteAt(void const* buffer, uint64_t offset, uint32_t count) {
  std::lock_guard lock(mMainLock);
  // The write-ahead rule for every write of the volume's own: old bytes the
  // journal took since its last sync reach the disk before they are overwritten.
  if (mJournal) mJournal->FlushBeforeOverwrite(mIndex, offset, count);
  if (mFile->Write(buffer, offset, count) != count) throw xOSFileError(ERR_OS_FILE_EOF, PathText().c_str());
}

void VolumeOnFile::FlushFile() {
  std::lock_guard lock(mMainLock);
  mFile->Flush();
}

void VolumeOnFile::ReadHeader() {
  uint8_t bytes[VolumeHeader::kSize] = {};
  uint64_t const length = mFile->get_Length();
  uint32_t const got = length >= VolumeHeader::kSize ? mFile->Read(bytes, 0, VolumeHeader::kSize) : 0;
  VolumeHeader const header = VolumeHeader::Decode(bytes);
  std::string const problem =
      got == VolumeHeader::kSize ? header.Check(length) : "the file is shorter than a volume header";
  if (!problem.empty())
    throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, PathText().c_str(),
                       ("damaged volume: " + problem).c_str());
  mHeader = header;
  mNeedSwap = mHeader.IsSwapped();
  if (mCustom) mCustom->Read(mFile.get(), mNeedSwap);
  mHeaderDirty = false;
}

void VolumeOnFile::WriteHeaderCore() {
  if (mIsReadOnly || mFile->get_IsReadOnly()) {
    mHeaderDirty = false;
    return;
  }
  // The header changes under the main lock, which the caller holds.
  bool const dirty = mHeaderDirty.load();
  bool const customDirty = mCustom && mCustom->get_IsDirty();
  // The header page (the volume's header and the custom one) is journaled
  // before either changes, and synced only the first time: every embedded
  // file made or deleted rewrites the header.
  if (dirty || customDirty) {
    JournalPages(nullptr, 0, kJournalPageSize, true, false);
    if (mJournal) mJournal->FlushBeforeOverwrite(mIndex, 0, kJournalPageSize);
  }
  if (dirty) {
    uint8_t bytes[VolumeHeader::kSize];
    mHeader.Encode(bytes);
    WriteAt(bytes, 0, VolumeHeader::kSize);
    // Clean only once written: a header whose write failed is written by
    // the next flush, whether or not anything changes it again.
    mHeaderDirty = false;
  }
  if (customDirty) mCustom->Write(mFile.get(), mNeedSwap);
}

void VolumeOnFile::WriteHeader() {
  std::lock_guard lock(mMainLock);
  WriteHeaderCore();
}

void VolumeOnFile::CheckOpenFile(char const*) const {
  if (!mIsOpen) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, PathText().c_str());
}

void VolumeOnFile::Create() {
  // The engine lock comes before the volume's own: the file takes it inside.
  StGlobalEngineLock engine;
  std::lock_guard segmentLock(mSegmentLock);
  {
    std::lock_guard mainLock(mMainLock);
    // A size the map and the file table cannot live in is refused before the
    // file is touched.
    if (mHeader.mSegmentSize < 512 || mHeader.mSegmentSize > (1u << 30))
      throw xVolumeError(ERR_VOLUME_ERROR, PathText().c_str(), "segment size out of range");
    mFile->Create();
    mIsOpen = mFile->get_IsOpen();
    mIsReadOnly = mFile->get_IsReadOnly();
    mHeader.mMapCount = 1;
    mHeader.mFileCount = 1;
    mHeader.mTableSegment = 2;
    if (mHeader.mMark != VolumeHeader::kSwappedMark) mHeader.mMark = 0;
    mNeedSwap = mHeader.IsSwapped();
    mFile->put_Length(kVolumeHeaderArea + 2 * uint64_t{mHeader.mSegmentSize}, true);
    mHeaderDirty = true;
    WriteHeaderCore();
  }
  mMapFile->DiscardCachedPages();
  mMapFile->Prepare();
  mMap.ResetHint();
  mMap.LoadAll();
  mMap.Save(2, MapNode{1, kNoSegment, kNoSegment, true});
  mTable->DiscardCachedPages();
  mTable->Close();
  mTable->CreateTable();
}

void VolumeOnFile::Open() {
  // The engine lock comes before the volume's own: the file takes it inside.
  StGlobalEngineLock engine;
  std::lock_guard segmentLock(mSegmentLock);
  {
    std::lock_guard mainLock(mMainLock);
    if (mFile->get_IsOpen()) throw xOSFileError(ERR_OS_FILE_OPEN, PathText().c_str());
    mFile->Open();
    mIsOpen = mFile->get_IsOpen();
    mIsReadOnly = mFile->get_IsReadOnly();
    try {
      ReadHeader();
    } catch (...) {
      mFile->Close();
      mIsOpen = mFile->get_IsOpen();
      throw;
    }
  }
  mMap.ResetHint();
  try {
    mMapFile->DiscardCachedPages();
    mMapFile->Prepare();
    mMap.LoadAll();
    mTable->DiscardCachedPages();
    mTable->Close();
    mTable->Open();
  } catch (...) {
    std::lock_guard mainLock(mMainLock);
    mFile->Close();
    mIsOpen = mFile->get_IsOpen();
    throw;
  }
  if (gWarningsMode.Get() != 0 && mHeader.mSegmentSize % 4096 != 0)
    LogWarning("Incorrect volume segment size",
               ("Volume " + std::to_string(mIndex) + " segment size " + std::to_string(mHeader.mSegmentSize) +
                ". Please clone database.")
                   .c_str());
}

std::vector<smart_ptr<File_Embedded_OnFile>> VolumeOnFile::OpenFiles() {
  std::shared_lock lock(mListLock);
  std::vector<smart_ptr<File_Embedded_OnFile>> files;
  files.reserve(mOpenFiles.size());
  // A file whose last reference is going away is no longer taken.
  for (File_Embedded_OnFile* file : mOpenFiles)
    if (file && file->get_RefsCount() != 0) files.emplace_back(file);
  return files;
}

std::vector<smart_ptr<File_Embedded_OnFile>> VolumeOnFile::FilesWithDirtyPages() {
  std::vector<smart_ptr<File_Embedded_OnFile>> files;
  if (!mDataCache) return files;
  std::shared_lock lock(mListLock);
  // The dirty set's lock is a spin lock whose holders take no other lock.
  // A commit asks twice per volume and most files have nothing to write:
  // the list takes its room once, at the first file that has.
  for (auto at = mOpenFiles.begin(); at != mOpenFiles.end(); ++at)
    if (File_Embedded_OnFile* file = *at; file && file != mTable.get() && file->get_RefsCount() != 0)
      if (File_Aspect_Cached* aspect = file->get_DataAspect(); aspect && aspect->HasDirtyPages()) {
        if (files.empty()) files.reserve(static_cast<size_t>(mOpenFiles.end() - at));
        files.emplace_back(file);
      }
  return files;
}

std::vector<I_File_Embedded*> VolumeOnFile::ListedFiles() const {
  std::vector<I_File_Embedded*> files;
  files.reserve(mOpenFiles.size());
  for (File_Embedded_OnFile* file : mOpenFiles)
    if (file && file->get_RefsCount() != 0) files.push_back(file);
  return files;
}

void VolumeOnFile::WritePendingRecords() {
  std::lock_guard lock(mSegmentLock);
  // Each write takes its file off the list; a failed one leaves it there.
  while (!mPendingRecords.empty()) {
    File_Embedded_OnFile* const file = mPendingRecords.back();
    file->WritePendingRecord();
    // A file whose record cannot be written (no index, no volume) waits no more.
    if (!mPendingRecords.empty() && mPendingRecords.back() == file) {
      file->DropPendingRecord();
      mPendingRecords.pop_back();
    }
  }
}

void VolumeOnFile::List(File_Embedded_OnFile* file) {
  file->put_ListSlot(mOpenFiles.size());
  mOpenFiles.push_back(file);
}

void VolumeOnFile::Unlist(File_Embedded_OnFile* file) {
  std::lock_guard lock(mListLock);
  // Closing a database lets thousands of files go: each leaves its slot
  // without a search of the list.
  size_t const slot = file->get_ListSlot();
  if (slot >= mOpenFiles.size() || mOpenFiles[slot] != file) return;
  mOpenFiles[slot] = nullptr;
  if (++mListHoles * 2 > mOpenFiles.size()) CloseListHoles();
}

void VolumeOnFile::CloseListHoles() {
  std::erase(mOpenFiles, nullptr);
  for (size_t slot = 0; slot < mOpenFiles.size(); ++slot) mOpenFiles[slot]->put_ListSlot(slot);
  mListHoles = 0;
}

void VolumeOnFile::Close() {
  // The engine lock comes before the volume's own: the file takes it inside.
  StGlobalEngineLock engine;
  // The data pages first, outside the segment lock, as in Flush: closing the
  // files below then finds them written and needs no write under that lock.
  // The temporary volume's pages are dropped unwritten when its files close.
  if (mIndex != 4) FlushDataPages();
  // The files' cached pages go before the segment lock is taken: freeing them
  // takes the cache's lock, which a page load holds while it reads under the
  // segment lock, so the cache's lock always comes first.
  for (smart_ptr<File_Embedded_OnFile> const& open : OpenFiles())
    if (open.get() != mTable.get()) open->ReleaseCachedPages();
  std::lock_guard segmentLock(mSegmentLock);
  // Before the list lock: writing a record may load a page of the table.
  WritePendingRecords();
  std::lock_guard listLock(mListLock);
  smart_ptr<I_File> file = mFile;
  {
    std::lock_guard mainLock(mMainLock);
    if (!file->get_IsOpen()) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, PathText().c_str());
  }
  std::vector<File_Embedded_OnFile*> const files = mOpenFiles;
  for (File_Embedded_OnFile* embedded : files)
    if (embedded && embedded != mTable.get() && embedded->get_IsOpen()) embedded->Close();
  // The map's pages always go back to the volume before it closes; the
  // table's are written by its close, unless the volume is the temporary one.
  mMapFile->Close();
  mTable->Close();
  std::lock_guard mainLock(mMainLock);
  try {
    WriteHeaderCore();
    if (!mIsReadOnly) file->Flush();
    file->Close();
  } catch (...) {
    mIsOpen = file->get_IsOpen();
    throw;
  }
  mIsOpen = file->get_IsOpen();
}

void VolumeOnFile::DropUnwrittenDataPages() {
  if (!mDataCache) return;
  for (smart_ptr<File_Embedded_OnFile> const& file : OpenFiles())
    if (file.get() != mTable.get())
      if (smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(file.get()); aspect && aspect->get_Cache())
        aspect->get_Cache()->FreePagesOf(aspect, false);
}

void VolumeOnFile::CloseUnwritten() {
  // The engine lock comes before the volume's own: the file takes it inside.
  StGlobalEngineLock engine;
  // Freeing cached pages takes the caches' locks, which come before the
  // segment lock.
  DropUnwrittenDataPages();
  mMapFile->DiscardCachedPages();
  mTable->DiscardCachedPages();
  std::lock_guard segmentLock(mSegmentLock);
  {
    std::lock_guard listLock(mListLock);
    // A file cut loose refuses every later use and unlists itself no more.
    for (File_Embedded_OnFile*& file : mOpenFiles)
      if (file && file != mTable.get()) {
        file->CutLoose();
        file = nullptr;
      }
    CloseListHoles();
    mTable->DropPendingRecord();
    mPendingRecords.clear();
  }
  std::lock_guard mainLock(mMainLock);
  mHeaderDirty = false;
  mFile->Close();
  mIsOpen = mFile->get_IsOpen();
}

void VolumeOnFile::FlushDataPages() {
  if (!mDataCache) return;
  for (smart_ptr<File_Embedded_OnFile> const& file : FilesWithDirtyPages())
    if (File_Aspect_Cached* aspect = file->get_DataAspect()) mDataCache->Flush(aspect, false);
}

void VolumeOnFile::Flush() {
  WriteBack();
  Sync();
}

void VolumeOnFile::WriteBack() {
  // Dirty data pages first, outside the segment lock: writing them takes it,
  // and eviction in the data cache writes them while it holds the cache's
  // mutex, so that mutex comes before the segment lock.
  FlushDataPages();
  std::lock_guard segmentLock(mSegmentLock);
  if (!mIsOpen) return;
  // A torn map must not pass for the volume's state: its journal is kept.
  mMap.RefuseIfTorn();
  // A flush through the database wrote them before the journal was synced.
  WritePendingRecords();
  // The table's and the map's cached pages reach the file before it is
  // synced; writing the data pages may have changed records.
  mTable->Flush();
  if (mMapFile->get_IsCached()) mMapFile->Flush();
  std::lock_guard mainLock(mMainLock);
  WriteHeaderCore();
  if (!mIsReadOnly && mDiskFile) mDiskFile->StartWriteBack();
}

void VolumeOnFile::Sync() {
  std::lock_guard mainLock(mMainLock);
  if (mIsOpen && !mIsReadOnly) mFile->Flush();
}

void VolumeOnFile::ThrowOut() {
  // The engine lock comes before the volume's own: the file takes it inside.
  StGlobalEngineLock engine;
  std::lock_guard lock(mMainLock);
  if (!mFile->get_IsOpen()) mFile->ThrowOut();
}

smart_ptr<I_File> VolumeOnFile::CreateEmbeddedFile(uint64_t name) {
  smart_ptr<File_Embedded_OnFile> file(new File_Embedded_OnFile(this, name));
  {
    std::lock_guard lock(mListLock);
    List(file.get());
  }
  if (mDataCache) file->put_DataAspect(new File_Aspect_Cached(file.get(), mDataCache));
  return smart_ptr<I_File>(static_cast<I_File*>(file.get()));
}

uint64_t VolumeOnFile::MapToVolumeOffset(I_File_Embedded& file, uint64_t offset) {
  uint32_t const size = mHeader.mSegmentSize;
  uint32_t const segment = mMap.Search(file, static_cast<uint32_t>(offset / size + 1), false);
  return segment == 0 ? 0 : BeginOfSegment(segment) + offset % size;
}

void VolumeOnFile::JournalPages(void const*, uint64_t offset, uint64_t length, bool ask, bool flush) {
  if (!mJournal || length == 0) return;
  std::lock_guard lock(mMainLock);
  // A read-only volume overwrites nothing, so none of its pages wants the
  // journal: a change it refuses must leave no record that the next open
  // would play back (and reindex after). Once writable again, every write
  // journals the bytes it overwrites as the disk holds them.
  if (mIsReadOnly) return;
  // Whole aligned pages covering the range, read as the file holds them now;
  // pages at or past the end of the file hold nothing to restore.
  uint64_t const fileLength = mFile->get_Length();
  uint64_t const first = offset / kJournalPageSize * kJournalPageSize;
  uint64_t const end = std::min(offset + length, fileLength);
  // Made at the first page the journal wants: a write over pages already
  // journaled (every write-back of a commit) reads and copies nothing.
  std::vector<uint8_t> page;
  for (uint64_t at = first; at < end; at += kJournalPageSize) {
    if (ask && (at = mJournal->FirstNeededPage(mIndex, at, end)) >= end) break;
    page.assign(kJournalPageSize, 0);
    ReadHeld(page.data(), at, static_cast<uint32_t>(std::min<uint64_t>(kJournalPageSize, fileLength - at)));
    JournalRecord record;
    record.mKind = JournalRecord::kPageImage;
    record.mVolume = mIndex;
    record.mVolumeOffset = at;
    record.mChecksum = CRC32(page.data(), kJournalPageSize);
    record.mData = page.data();
    mJournal->AddPage(record);
  }
  // Pages journaled earlier in memory only (a map page handed over when it
  // first changed in the cache) protect this range too: whoever asks for the
  // flush is about to overwrite them, so the journal goes out even when
  // this call handed nothing.
  if (flush) mJournal->FlushIfNeeded();
}

void VolumeOnFile::JournalLength(uint64_t length) {
  if (!mJournal || mIsReadOnly || !mJournal->NeedPage(JournalRecord::kVolumeLength, mIndex, 0)) return;
  JournalRecord record;
  record.mKind = JournalRecord::kVolumeLength;
  record.mVolume = mIndex;
  record.mVolumeOffset = length;
  mJournal->AddPage(record);
  mJournal->FlushIfNeeded();
}

void VolumeOnFile::JournalDataPage(void const* data, I_File_Embedded* file, uint64_t offset) {
  if (!mJournal || !file) return;
  if (file == static_cast<I_File_Embedded*>(mMapFile.get())) {
    // A map page lies at a fixed place; its bytes are taken from the file,
    // since the cached page holds only the map's part of a page that the
    // end of the map area cuts. The journal reaches the disk before the
    // page is written back.
    JournalPages(nullptr, kVolumeHeaderArea + offset, kJournalPageSize, true, false);
    return;
  }
  std::shared_lock segmentLock(mSegmentLock);
  uint64_t const at = MapToVolumeOffset(*file, offset);
  if (at == 0 || at % kJournalPageSize != 0) {
    // A page that does not sit on a journal page of the volume (segments
    // that are not whole pages) is journaled as the volume pages under it,
    // read under the main lock exclusively (no shared hold is kept here,
    // which could never be raised).
    if (at != 0) JournalPages(nullptr, at, kJournalPageSize, true, false);
    return;
  }
  std::shared_lock mainLock(mMainLock);
  if (mIsReadOnly || !mJournal->NeedPage(JournalRecord::kPageImage, mIndex, at)) return;
  JournalRecord record;
  record.mKind = JournalRecord::kPageImage;
  record.mVolume = mIndex;
  record.mVolumeOffset = at;
  // The journal copies the image before AddPage returns: a page handed
  // over whole is taken as it is.
  std::vector<uint8_t> page;
  if (!data) {
    page.assign(kJournalPageSize, 0);
    ReadHeld(page.data(), at, kJournalPageSize);
    data = page.data();
  }
  record.mChecksum = CRC32(data, kJournalPageSize);
  record.mData = static_cast<uint8_t const*>(data);
  mJournal->AddPage(record);
}

bool VolumeOnFile::WantsDataPage(I_File_Embedded* file, uint64_t offset) {
  if (!mJournal || !file) return false;
  std::shared_lock segmentLock(mSegmentLock);
  uint64_t const at = MapToVolumeOffset(*file, offset);
  // A page off the volume's pages is journaled as the pages under it.
  if (at == 0 || at % kJournalPageSize != 0) return true;
  std::shared_lock mainLock(mMainLock);
  return !mIsReadOnly && mJournal->NeedPage(JournalRecord::kPageImage, mIndex, at);
}

void VolumeOnFile::JournalShortDataPage(void const* data, I_File_Embedded* file, uint64_t offset) {
  JournalDataPage(get_ShortenedInRun() ? nullptr : data, file, offset);
}

void VolumeOnFile::NoteShortened() {
  if (RollbackJournal* journal = mJournal) mShortenedRun.store(journal->get_Run(), std::memory_order_release);
}

bool VolumeOnFile::get_ShortenedInRun() const {
  RollbackJournal* journal = mJournal;
  return journal && mShortenedRun.load(std::memory_order_acquire) == journal->get_Run();
}

void VolumeOnFile::PassOverDataPage(I_File_Embedded* file, uint64_t offset) {
  if (!mJournal || !file || file == static_cast<I_File_Embedded*>(mMapFile.get())) return;
  std::shared_lock segmentLock(mSegmentLock);
  uint64_t const at = MapToVolumeOffset(*file, offset);
  // Only a page that is one journal page of the volume, all of it the file's.
  if (at == 0 || at % kJournalPageSize != 0) return;
  std::shared_lock mainLock(mMainLock);
  mJournal->PassOverPage(mIndex, at);
}

bool VolumeOnFile::HoldsWritesOf(I_File_Embedded const* file) const {
  // The map and the table are read back from the volume by its own steps;
  // they are written by Flush, after the hold.
  return mHeldWrites.load() > 0 && file != static_cast<I_File_Embedded const*>(mMapFile.get()) &&
         file != static_cast<I_File_Embedded const*>(mTable.get());
}

void VolumeOnFile::JournalUnwrittenPages() {
  if (!mJournal || !mIsOpen || mIsReadOnly) return;
  // Writing a data page past its file's recorded length rewrites the file's
  // record: the table pages of those records are journaled now, or all of
  // them where the write also takes new segments (which may move records).
  bool wholeTable = false;
  std::vector<int32_t> rewritten;
  uint32_t const segmentSize = mHeader.mSegmentSize;
  if (mDataCache) {
    std::vector<smart_ptr<File_Embedded_OnFile>> const files = FilesWithDirtyPages();
    for (smart_ptr<File_Embedded_OnFile> const& file : files) {
      File_Aspect_Cached* aspect = file->get_DataAspect();
      if (!aspect || !aspect->get_Cache()) continue;
      // The volume's bytes under each page, as a write of the page would
      // journal them; pages the journal holds already are passed over.
      uint64_t end = 0;
      for (uint64_t const offset : aspect->get_Cache()->DirtyOffsetsOf(aspect, &end))
        JournalDataPage(nullptr, file.get(), offset);
      FileRecord const& record = file->get_Record();
      if (end <= record.mLength) continue;
      if (segmentSize == 0 || segmentSize % kJournalPageSize != 0 || file->get_RecordIndex() < 0 ||
          (end - 1) / segmentSize + 1 > record.mSegmentCount) {
        wholeTable = true;
      } else {
        // Each file adds at most one record.
        if (rewritten.empty()) rewritten.reserve(files.size());
        rewritten.push_back(file->get_RecordIndex());
      }
    }
  }
  if (wholeTable || !rewritten.empty()) JournalTablePages(wholeTable, rewritten);
  if (mHeaderDirty.load() || (mCustom && mCustom->get_IsDirty()))
    JournalPages(nullptr, 0, kJournalPageSize, true, false);
}

void VolumeOnFile::JournalTablePages(bool wholeTable, std::vector<int32_t> const& rewritten) {
  uint64_t const tableLength = mTable->get_Length();
  // A table page the table cache holds unchanged has the disk's bytes; one
  // it holds changed is in the journal already.
  smart_ptr<File_Aspect_Cached> const tableAspect =
      mTableCache && mTableCache->get_PageSize() == kJournalPageSize ? GetCachedAspect(mTable.get())
                                                                     : nullptr;
  // Every commit journals a table page or two: the copy needs no allocation.
  std::array<uint8_t, kJournalPageSize> copy;
  auto journalTablePage = [&](uint64_t offset) {
    if (!WantsDataPage(mTable.get(), offset)) return;
    uint32_t const held =
        tableAspect ? mTableCache->CopyCleanPage(tableAspect.get(), offset, copy.data()) : 0;
    if (held == 0)
      JournalDataPage(nullptr, mTable.get(), offset);
    else if (held < kJournalPageSize)
      JournalShortDataPage(copy.data(), mTable.get(), offset);
    else
      JournalDataPage(copy.data(), mTable.get(), offset);
  };
  if (wholeTable) {
    for (uint64_t offset = 0; offset < tableLength; offset += kJournalPageSize) journalTablePage(offset);
  } else {
    // The records of the files a commit writes mostly share one table page:
    // each page is asked for once.
    std::vector<uint64_t> pages;
    // A record lies on at most two pages.
    pages.reserve(2 * rewritten.size());
    for (int32_t const index : rewritten) {
      uint64_t const first = uint64_t(index) * FileRecord::kSize;
      for (uint64_t offset = first - first % kJournalPageSize; offset < first + FileRecord::kSize;
           offset += kJournalPageSize)
        if (offset < tableLength) pages.push_back(offset);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (uint64_t const offset : pages) journalTablePage(offset);
  }
}

void VolumeOnFile::FlushJournal() {
  std::shared_lock lock(mMainLock);
  if (mJournal) mJournal->FlushIfNeeded();
}

void VolumeOnFile::put_Journal(RollbackJournal* journal) {
  std::lock_guard lock(mMainLock);
  mJournal = journal;
}

void VolumeOnFile::ChangeFileCount(int delta, bool writeNow) {
  std::lock_guard lock(mMainLock);
  mHeader.mFileCount = static_cast<uint32_t>(int64_t{mHeader.mFileCount} + delta);
  mHeaderDirty = true;
  if (writeNow) WriteHeaderCore();
}

uint32_t VolumeOnFile::AllocateNewSegment() {
  uint32_t n = mMap.NextFree();
  if (n == 0) {
    GrowSegmentMap();
    n = mMap.NextFree();
    if (n == 0) throw xVolumeError(ERR_SEGMENT_LIMIT, PathText().c_str());
  }
  std::lock_guard lock(mMainLock);
  uint32_t const size = mHeader.mSegmentSize;
  uint64_t const length = mFile->get_Length();
  uint64_t const end = BeginOfSegment(n) + size;
  if (end > length) {
    JournalLength(length);
    uint64_t const last = length < kVolumeHeaderArea ? 0 : (length - kVolumeHeaderArea) / size;
    if (gWarningsMode.Get() != 0 && last + 1 < n)
      LogWarning("Suspicious new segment number",
                 ("Volume " + std::to_string(mIndex) + " last segment is " + std::to_string(last) +
                  " but SegmentMap suggest " + std::to_string(n) + " as a new one instead of " +
                  std::to_string(last + 1) + ". Please clone database.")
                     .c_str());
    // Past the end there are no old bytes to clear: a file of the system
    // takes the space of its new zeros without writing them, which would
    // double what a growing volume writes.
    if (!mZeroNew)
      mFile->put_Length(end, true);
    else if (auto* system = dynamic_cast<FileWin*>(mFile.get()); !system || !system->ReserveZeros(end))
      WriteZeros(*this, length, end - length);
  } else if (mZeroNew) {
    WriteZeros(*this, BeginOfSegment(n), size);
  }
  return n;
}

void VolumeOnFile::AllocateSegments(I_File_Embedded& file, uint32_t count) {
  try {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t const n = AllocateNewSegment();
      mMap.AppendSegment(file, n);
      ++file.get_Record().mSegmentCount;
    }
  } catch (...) {
    // The segment taken for the failed append is free again, behind the hint.
    mMap.ResetHint();
    throw;
  }
  std::lock_guard lock(mMainLock);
  WriteHeaderCore();
}

void VolumeOnFile::DeallocateSegments(I_File_Embedded& file, uint32_t count) {
  NoteShortened();
  FileRecord& record = file.get_Record();
  uint32_t const before = record.mSegmentCount;
  // The journal's failure passes, as every other: nothing is freed yet, and
  // the pages it may not hold must not be overwritten afterwards.
  if (mJournal) {
    uint32_t const size = mHeader.mSegmentSize;
    for (uint32_t i = 0; i < count && i < record.mSegmentCount; ++i) {
      uint32_t segment = 0;
      try {
        segment = mMap.Search(file, record.mSegmentCount - i, false);
      } catch (xException const&) {
        // A tree that cannot be searched is given up below, as far as it can be.
        break;
      }
      // Not synced here: nothing overwrites a freed segment before a write,
      // a cut or the cache's write-back brings the journal to the disk.
      if (segment != 0) JournalPages(nullptr, BeginOfSegment(segment), size, true, false);
    }
  }
  bool freed = false;
  try {
    freed = mMap.DeallocateSegments(file, count);
  } catch (xException const&) {
    // A failure to free is logged below and never passes: a tree that cannot
    // give up its segments must not keep its file from shrinking or going.
  }
  if (!freed) {
    Warn("Exception caught during VolumeOnFile::DeallocateSegments()",
         "For embedded file with internal name: { " + std::to_string(record.mNameA) + "," +
             std::to_string(static_cast<int16_t>(record.mNameB)) + "," + std::to_string(record.mNameC) + "}");
    // Nodes loaded on the way may name what the tree no longer holds.
    SegmentMap_RBTree::ForgetNodes(file);
    // A file that was to lose every segment has none left, whatever its tree
    // still holds. Any other keeps the count of the keys its tree still
    // holds: a lower count would leave the tree naming segments the record
    // does not, and the file could no longer be opened.
    if (count >= before) {
      record.mRootSegment = 0;
      record.mSegmentCount = 0;
      file.put_SearchCache(0, 0);
    }
  }
  // Freeing changes nothing in the header: a count a DROP lowered waits,
  // with the header, for the volume's next write-back.
  TruncateFreeTail();
}

void VolumeOnFile::MoveSegment(uint32_t from, uint32_t to, int mode) {
  NoteShortened();
  uint32_t const size = mHeader.mSegmentSize;
  {
    std::lock_guard lock(mMainLock);
    std::vector<uint8_t> buffer(size, 0);
    ReadHeld(buffer.data(), BeginOfSegment(from), size);
    JournalPages(nullptr, BeginOfSegment(from), size, true);
    WriteAt(buffer.data(), BeginOfSegment(to), size);
    if (mode == 1 || (mode == 0 && mZeroMoved)) WriteZeros(*this, BeginOfSegment(from), size);
  }
  {
    std::shared_lock listLock(mListLock);
    mMap.Relocate(ListedFiles(), LastSegment(), from, to);
  }
  for (smart_ptr<File_Embedded_OnFile> const& file : OpenFiles()) {
    uint32_t key = 0, segment = 0;
    file->get_SearchCache(key, segment);
    if (segment == from) file->put_SearchCache(key, to);
    if (file->get_Record().mRootSegment == from) file->get_Record().mRootSegment = to;
  }
  mTable->RelocateRoot(from, to);
  std::lock_guard lock(mMainLock);
  if (mHeader.mTableSegment == from) {
    mHeader.mTableSegment = to;
    mHeaderDirty = true;
  }
}

void VolumeOnFile::GrowSegmentMap() {
  uint32_t const m = mHeader.mMapCount;
  uint64_t const b64 = uint64_t{m} * (mHeader.mSegmentSize / kNodeRecordSize) + 1;
  if (b64 > kMaxSegment) throw xVolumeError(ERR_SEGMENT_LIMIT, PathText().c_str());
  auto const b = static_cast<uint32_t>(b64);
  {
    std::lock_guard lock(mMainLock);
    uint64_t const length = mFile->get_Length();
    uint64_t const end = BeginOfSegment(b) + mHeader.mSegmentSize;
    // The old length is journaled too: a rollback cuts the new tail off.
    if (end > length) {
      JournalLength(length);
      mFile->put_Length(end, true);
    }
  }
  {
    StGrowingMap growing(mGrowingMap);
    MoveSegment(m + 1, b, 1);
    uint32_t const tableFirst = mMap.Search(*mTable, 1, true);
    std::lock_guard lock(mMainLock);
    mHeader.mTableSegment = tableFirst;
    mHeader.mMapCount = m + 1;
    mHeaderDirty = true;
  }
  mMap.ResetHint();
  // The memory image is read anew from the file, which first receives the
  // map's cached pages.
  if (mMapFile->get_IsCached()) mMapFile->Flush();
  mMap.LoadAll();
  std::lock_guard lock(mMainLock);
  WriteHeaderCore();
}

void VolumeOnFile::TruncateFreeTail() {
  std::lock_guard lock(mMainLock);
  uint32_t const n = LastSegment();
  uint32_t const capacity = mMap.Capacity();
  uint32_t k = 0;
  while (n - k > MapArea() && (n - k > capacity || mMap.Load(n - k).IsFree())) ++k;
  mMap.ResetHint();
  if (k == 0) return;
  uint64_t const newLength = BeginOfSegment(n - k + 1);
  NoteShortened();
  // The length before the cut is the one a rollback restores: kept first,
  // it is also the one the journal keeps when the volume grows again.
  JournalLength(mFile->get_Length());
  JournalPages(nullptr, newLength, mFile->get_Length() - newLength, true);
  mFile->put_Length(newLength, true);
}

void VolumeOnFile::Compact() {
  if (!mIsOpen) return;
  std::lock_guard segmentLock(mSegmentLock);
  uint32_t start = MapArea() + 1;
  for (;;) {
    uint32_t const last = std::min(LastSegment(), mMap.Capacity());
    uint32_t hole = 0;
    for (uint32_t n = start; n <= last; ++n)
      if (mMap.Load(n).IsFree()) {
        hole = n;
        break;
      }
    if (hole == 0) break;
    uint32_t used = 0;
    for (uint32_t n = hole + 1; n <= last; ++n)
      if (!mMap.Load(n).IsFree()) {
        used = n;
        break;
      }
    if (used == 0) break;
    MoveSegment(used, hole, 2);
    start = hole + 1;
  }
  TruncateFreeTail();
  std::lock_guard mainLock(mMainLock);
  WriteHeaderCore();
  mFile->Flush();
}

bool VolumeOnFile::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
  DiagnoseReport report(stream, level, 4, String(("VolumeOnFile: " + PathText()).c_str()));
  std::shared_lock segmentLock(mSegmentLock);
  bool ok = true;
  std::vector<uint64_t> checked;
  auto check = [&](I_File_Embedded& file) { return mMap.CheckTree(file, stream, level); };
  for (smart_ptr<File_Embedded_OnFile> const& file : OpenFiles()) {
    if (!file->get_IsOpen()) continue;
    checked.push_back(file->get_InternalName());
    if (!check(*file)) {
      ok = false;
      if (!stream) break;
    }
  }
  if (ok || stream) {
    for (uint32_t i = 0; i < mTable->get_RecordCount(); ++i) {
      FileRecord const record = mTable->ReadRecord(static_cast<int32_t>(i));
      if (record.get_Name() == 0 ||
          std::find(checked.begin(), checked.end(), record.get_Name()) != checked.end())
        continue;
      smart_ptr<File_Embedded_OnFile> temporary(
          new File_Embedded_OnFile(nullptr, record.get_Name(), int32_t(i)));
      temporary->get_Record() = record;
      if (!check(*temporary)) {
        ok = false;
        if (!stream) break;
      }
    }
  }
  report.mResult = ok ? 1 : 0;
  return ok;
}

bool VolumeOnFile::CheckIntegrity(String& text, uint32_t& count1, uint32_t& count2) {
  if (!mIsOpen) return false;
  text = String();
  count1 = count2 = 0;
  return true;
}

void VolumeOnFile::Reload() {
  {
    std::lock_guard lock(mMainLock);
    ReadHeader();
  }
  std::lock_guard segmentLock(mSegmentLock);
  // The records are read again below: a waiting write is older than the file.
  for (File_Embedded_OnFile* file : mPendingRecords) file->DropPendingRecord();
  mPendingRecords.clear();
  mMap.ResetHint();
  // What the caches hold of the map and the table is older than the file now.
  mMapFile->DiscardCachedPages();
  mTable->DiscardCachedPages();
  mMap.LoadAll();
  for (smart_ptr<File_Embedded_OnFile> const& file : OpenFiles()) SegmentMap_RBTree::ForgetNodes(*file);
  mTable->Reload();
  for (smart_ptr<File_Embedded_OnFile> const& file : OpenFiles()) {
    if (file.get() == mTable.get() || file->get_RecordIndex() < 0) continue;
    file->put_SearchCache(0, 0);
    file->get_Record() = mTable->ReadRecord(file->get_RecordIndex());
  }
}

smart_ptr<I_Volume> MakeVolumeOnFile(uint16_t index, Cache* dataCache, Cache* tableCache, Cache* mapCache) {
  smart_ptr<I_File> file(new FileWin());
  return smart_ptr<I_Volume>(new VolumeOnFile(index, file, dataCache, tableCache, mapCache));
}

}  // namespace tqr
