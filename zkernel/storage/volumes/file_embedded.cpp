#include "zkernel/storage/volumes/file_embedded.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/volumes/segment_map.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

// What an error says without the place in the code that raised it, which
// an internal error carries before its own text.
std::string TextOf(xException const& error) {
  if (ErrorClassOf(error.get_ErrorCode()) == ErrorClassOf(ERR_INTERNAL_ERROR) && error.has_Param(2))
    return error.get_Param(2).getBufferUtf8();
  return error.what();
}

}  // namespace

File_Embedded_OnFile::File_Embedded_OnFile(VolumeOnFile* volume, uint64_t name, int32_t recordIndex)
    : mVolume(volume),
      mName(name),
      mRecordIndex(recordIndex),
      mSwapped(volume && volume->get_NeedByteSwap()) {}

File_Embedded_OnFile::~File_Embedded_OnFile() {
  if (smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this))
    if (aspect->get_Cache() && aspect->HasCachedPages()) {
      try {
        aspect->get_Cache()->FreePagesOf(aspect, mVolume != nullptr && mOpen && mVolume->get_Index() != 4);
      } catch (...) {  // a destructor must not throw; the owner flushes before letting a file go
      }
    }
  if (mRecordPending && mVolume) {
    try {
      std::lock_guard lock(mVolume->SegmentLock());
      WriteOwnRecord(false);
    } catch (...) {  // a destructor must not throw; the owner closes or flushes before letting a file go
    }
    if (mVolume) mVolume->ForgetPendingRecord(this);
  }
  if (mVolume) mVolume->Unlist(this);
  // The loaded nodes go unwritten: every change was written when made.
  put_RootNode(nullptr);
}

RBTree_Node* File_Embedded_OnFile::put_RootNode(RBTree_Node* node) {
  if (!node) {
    delete mRootNode.exchange(nullptr, std::memory_order_acq_rel);
    return nullptr;
  }
  RBTree_Node* attached = nullptr;
  if (mRootNode.compare_exchange_strong(attached, node, std::memory_order_acq_rel)) return node;
  // Another reader loaded the root first; its copy is the one kept.
  if (attached != node) delete node;
  return attached;
}

INTERFACE_ITEM const* File_Embedded_OnFile::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_File::kInterfaceId, FaceOffset<I_File>(this)},
                                          {I_File_Embedded::kInterfaceId, FaceOffset<I_File_Embedded>(this)},
                                          {I_AspectHost::kInterfaceId, FaceOffset<I_AspectHost>(this)},
                                          {0, 0}};
  return kTable;
}

VolumeOnFile& File_Embedded_OnFile::Volume() const {
  if (!mVolume) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "embedded file without its volume");
  return *mVolume;
}

I_Volume* File_Embedded_OnFile::get_Volume() const {
  return mVolume;
}

bool File_Embedded_OnFile::get_Exists() const {
  if (mRecordIndex >= 0) return true;
  if (!mVolume) return false;
  try {
    std::shared_lock lock(mVolume->SegmentLock());
    FileRecord record;
    return mVolume->Table().FindRecordByName(mName, record) >= 0;
  } catch (xException const& error) {
    if (gWarningsMode.Get() != 0)
      LogWarning("Embedded file exist",
                 ("File: " + std::to_string(mName) + ". Error: " + error.what()).c_str());
    return false;
  }
}

bool File_Embedded_OnFile::get_IsReadOnly() const {
  if (!mVolume)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited embedded-file");
  return mVolume->get_IsReadOnly();
}

void File_Embedded_OnFile::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular embedded-file");
}

String File_Embedded_OnFile::get_Name() const {
  String text;
  text.setLLongAsHex(static_cast<int64_t>(mName));
  return text;
}

String File_Embedded_OnFile::get_Path() const {
  std::string const path = "Volume: " + (mVolume ? mVolume->PathText() : std::string("Unknown")) +
                           ": Embedded File: " + std::to_string(mName);
  return String(path.c_str());
}

void File_Embedded_OnFile::get_SearchCache(uint32_t& key, uint32_t& segment) const {
  uint64_t const pair = mSearchCache.load(std::memory_order_acquire);
  key = static_cast<uint32_t>(pair >> 32);
  segment = static_cast<uint32_t>(pair);
}

void File_Embedded_OnFile::put_SearchCache(uint32_t key, uint32_t segment) {
  mSearchCache.store(uint64_t{key} << 32 | segment, std::memory_order_release);
}

smart_ptr<I_Encryptor> File_Embedded_OnFile::get_Encryptor(int32_t direction) const {
  if (direction == I_Encryptor::kEncrypt) return mEncryptor;
  if (direction == I_Encryptor::kDecrypt) return mDecryptor;
  return nullptr;
}

void File_Embedded_OnFile::put_Encryptor(smart_ptr<I_Encryptor> encryptor, int32_t direction) {
  if (mPagesTagged) {
    // The pages on the volume are in the pair being replaced: they are
    // loaded with it until the file is rewritten under the new one.
    mStoredEncryptor = mEncryptor;
    mStoredDecryptor = mDecryptor;
    mStoredKnown = true;
  } else if (!mStoredKnown && mUserFlag) {
    // The first key given to a file that requires encryption is the key its
    // pages were written with.
    if (direction == I_Encryptor::kEncrypt) mStoredEncryptor = encryptor;
    if (direction == I_Encryptor::kDecrypt) mStoredDecryptor = encryptor;
    mStoredKnown = mStoredEncryptor && mStoredDecryptor;
  }
  if (direction == I_Encryptor::kEncrypt)
    mEncryptor = std::move(encryptor);
  else if (direction == I_Encryptor::kDecrypt)
    mDecryptor = std::move(encryptor);
  mPagesTagged = false;
}

void File_Embedded_OnFile::ApplyEncryptors() {
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this);
  if (mPagesTagged || !aspect || !aspect->get_Cache()) return;
  Cache* cache = aspect->get_Cache();
  uint64_t const end = (get_Length() + kCachePageSize - 1) / kCachePageSize * kCachePageSize;
  for (uint64_t offset = 0; offset < end; offset += kCachePageSize) {
    PageHeader_Ptr page;
    {
      // A page not yet in the cache is loaded, and its old form journaled,
      // with the pair it was written in; the cache takes the pair from the
      // file while it loads the page.
      std::swap(mEncryptor, mStoredEncryptor);
      std::swap(mDecryptor, mStoredDecryptor);
      bool const required = mUserFlag;
      mUserFlag = mDecryptor != nullptr;
      auto restore = [&] {
        std::swap(mEncryptor, mStoredEncryptor);
        std::swap(mDecryptor, mStoredDecryptor);
        mUserFlag = required;
      };
      try {
        page = cache->GetPage(aspect.get(), offset, kZAccessWrite);
        cache->SetPageDirty(page);
      } catch (...) {
        // The file keeps its new pair whatever failed; the error goes on.
        restore();
        throw;
      }
      restore();
    }
    page->mEncryptor = mEncryptor;
    page->mDecryptor = mDecryptor;
    page->mEncrypted = mUserFlag ? 1 : 0;
  }
  mStoredEncryptor = mEncryptor;
  mStoredDecryptor = mDecryptor;
  mStoredKnown = true;
  mPagesTagged = true;
  cache->Flush(aspect.get(), false);
}

void File_Embedded_OnFile::Reencipher(smart_ptr<I_Encryptor> const& fromDecryptor,
                                      smart_ptr<I_Encryptor> toEncryptor,
                                      smart_ptr<I_Encryptor> toDecryptor) {
  if (!mOpen) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mVolume ? mVolume->PathText().c_str() : "Unknown");
  if (!toEncryptor || !toDecryptor) toEncryptor = toDecryptor = nullptr;
  // What the cache holds was read in the pair the file had then.
  ReleaseCachedPages();
  std::vector<char> page(kCachePageSize);
  uint64_t const length = get_Length();
  for (uint64_t offset = 0; offset < length; offset += kCachePageSize) {
    auto const count = static_cast<uint32_t>(std::min<uint64_t>(length - offset, kCachePageSize));
    std::fill(page.begin(), page.end(), char{0});
    Read(page.data(), offset, count);
    if (fromDecryptor) fromDecryptor->Process(page.data(), count);
    uint32_t written = count;
    if (toEncryptor) {
      written = std::min<uint32_t>((count + 7) / 8 * 8, kCachePageSize);
      toEncryptor->Process(page.data(), written);
    }
    Write(page.data(), offset, written);
  }
  put_PagesCipher(std::move(toEncryptor), std::move(toDecryptor));
}

void File_Embedded_OnFile::put_PagesCipher(smart_ptr<I_Encryptor> encryptor,
                                           smart_ptr<I_Encryptor> decryptor) {
  if (!encryptor || !decryptor) encryptor = decryptor = nullptr;
  ReleaseCachedPages();
  mEncryptor = encryptor;
  mDecryptor = decryptor;
  mStoredEncryptor = std::move(encryptor);
  mStoredDecryptor = std::move(decryptor);
  mStoredKnown = true;
  mUserFlag = mDecryptor != nullptr;
  mPagesTagged = true;
}

void File_Embedded_OnFile::ReleaseCachedPages() {
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this);
  if (aspect && aspect->get_Cache() && aspect->HasCachedPages())
    aspect->get_Cache()->FreePagesOf(aspect, mVolume && mVolume->get_Index() != 4);
}

void File_Embedded_OnFile::DropCachedPages() {
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this);
  if (aspect && aspect->get_Cache() && aspect->HasCachedPages())
    aspect->get_Cache()->FreePagesOf(aspect, false);
}

void File_Embedded_OnFile::WriteOwnRecord(bool flush) {
  if (mRecordIndex >= 0 && mVolume) {
    try {
      mVolume->Table().WriteRecord(mRecordIndex, mRecord, flush);
    } catch (...) {
      // The segments the record names are in the map already: it is
      // written again with the volume's next flush. So is the table's own,
      // whose length counts the records written past its old end.
      if (this == static_cast<File_Embedded_OnFile*>(&mVolume->Table()))
        MarkRecordPending(*mVolume);
      else
        NoteRecordPending(*mVolume);
      throw;
    }
  }
  if (mRecordPending) {
    mRecordPending = false;
    if (mVolume) mVolume->ForgetPendingRecord(this);
  }
  // A record without a name is the place of a file that went, now free.
  if (mRecord.get_Name() == 0) mRecordIndex = -1;
}

uint32_t File_Embedded_OnFile::EnsureSegments(uint64_t offset, uint64_t count) {
  uint64_t const end = offset + count;
  if (end <= mRecord.mLength) return 0;
  VolumeOnFile& volume = Volume();
  uint64_t const need = (end - 1) / volume.get_SegmentSize() + 1;
  uint32_t const have = mRecord.mSegmentCount;
  if (have >= need) return 0;
  if (need > kMaxSegment) throw xVolumeError(ERR_SEGMENT_LIMIT, volume.PathText());
  std::lock_guard lock(volume.SegmentLock());
  AllocateSegments(volume, static_cast<uint32_t>(need - have));
  return static_cast<uint32_t>(need - have);
}

void File_Embedded_OnFile::AllocateSegments(VolumeOnFile& volume, uint32_t count) {
  uint32_t const before = mRecord.mSegmentCount;
  // The map holds the new segments at once; the record that names them is
  // written by the caller once the growth is done, or else by the volume's
  // next flush, also when a failure keeps the segments appended before it.
  // The table grows a segment at a time, and its own record with it.
  try {
    volume.AllocateSegments(*this, count);
  } catch (...) {
    if (mRecord.mSegmentCount != before) NoteRecordPending(volume);
    throw;
  }
  NoteRecordPending(volume);
}

void File_Embedded_OnFile::NoteRecordPending(VolumeOnFile& volume) {
  if (mRecordIndex < 0 || this == static_cast<File_Embedded_OnFile*>(&volume.Table())) return;
  volume.Table().NoteRecord(mRecordIndex, mRecord);
  MarkRecordPending(volume);
}

void File_Embedded_OnFile::MarkRecordPending(VolumeOnFile& volume) {
  if (!mRecordPending) {
    mRecordPending = true;
    volume.NotePendingRecord(this);
  }
}

void File_Embedded_OnFile::DoCreate() {
  VolumeOnFile& volume = Volume();
  std::lock_guard lock(volume.SegmentLock());
  mRecord = FileRecord{};
  mRecord.put_Name(mName);
  put_SearchCache(0, 0);
  int32_t index = -1;
  bool counted = false;
  try {
    uint32_t const segment = volume.AllocateNewSegment();
    index = volume.Table().FindFreeRecord();
    volume.Map().AppendSegment(*this, segment);
    mRecord.mSegmentCount = 1;
    mRecordIndex = index;
    counted = true;
    // The header and the table's pages reach the disk with the volume's
    // next write-back, journaled before they are overwritten: a statement
    // that makes thousands of files writes each of them once, not once a
    // file.
    volume.ChangeFileCount(+1, false);
    volume.Table().WriteRecord(index, mRecord, false);
  } catch (...) {
    GiveBackFailedCreate(volume, index, counted);
    throw;
  }
  SetLength(0);
  mOpen = true;
  mSwapped = volume.get_NeedByteSwap();
}

void File_Embedded_OnFile::GiveBackFailedCreate(VolumeOnFile& volume, int32_t index, bool counted) {
  // Each step takes back what the create did, in memory at once and on the
  // disk as far as the disk lets it. The create's own error is the one that
  // passes: a step that fails gives way, and leaves what it found sound.
  FilesTableEmb& table = volume.Table();
  // The record may be on the disk though its write failed after it (the
  // table's own record, say), or half there: its place is cleared.
  if (index >= 0 && uint32_t(index) < table.get_RecordCount()) {
    try {
      table.WriteRecord(index, FileRecord{}, false);
      table.ForgetName(mName);
    } catch (xException const&) {
      // The record may still name the file and its segment: the segment
      // stays taken, and the file, if it is there, is whole and empty.
      return;
    }
  }
  // The count goes back in memory, as it came; the header follows with the
  // next write-back.
  if (counted) volume.ChangeFileCount(-1, false);
  // All or nothing: a segment the map cannot give back stays taken there,
  // as on the disk.
  if (mRecord.mRootSegment != 0) volume.Map().DeallocateSegments(*this, 1);
  mRecord = FileRecord{};
  mRecordIndex = -1;
  put_SearchCache(0, 0);
  // The segment taken for the failed create is free again, behind the hint.
  volume.Map().ResetHint();
}

void File_Embedded_OnFile::DoOpen() {
  OpenRecord(true);
}

void File_Embedded_OnFile::OpenRecord(bool checkTree) {
  if (mOpen) return;
  VolumeOnFile& volume = Volume();
  mSwapped = volume.get_NeedByteSwap();
  if (mRecord.get_Name() != 0) {
    mOpen = true;
    return;
  }
  std::shared_lock lock(volume.SegmentLock());
  if (mRecordIndex < 0)
    mRecordIndex = volume.Table().FindRecordByName(mName, mRecord);
  else
    mRecord = volume.Table().ReadRecord(mRecordIndex);
  if (mRecordIndex >= 0 && checkTree) {
    // A damaged tree is refused here, before any read can wander through it.
    uint64_t const capacity = uint64_t{mRecord.mSegmentCount} * volume.get_SegmentSize();
    std::string problem;
    try {
      if (mRecord.mSegmentCount == 0 || mRecord.mLength > capacity)
        problem = "the record's length does not fit its segments";
      else
        volume.Map().CheckTree(*this, problem);
    } catch (xException const&) {
      // The walk's own error, which names the damage, is the one to see.
      mRecord = FileRecord{};
      mRecordIndex = -1;
      throw;
    }
    if (!problem.empty()) {
      mRecord = FileRecord{};
      mRecordIndex = -1;
      TQR_THROW_INTERNAL(
          ERR_INTERNAL_SEGMENTMAP_CORRUPTED,
          ("Embedded file " + std::to_string(mName) + " of " + volume.PathText() + ": " + problem).c_str());
    }
  }
  if (volume.get_AllowMissingFiles() || mRecordIndex >= 0) {
    mOpen = true;
    return;
  }
  mRecord = FileRecord{};
  throw xInternalError(ERR_INTERNAL_EMBFILE_NOT_FOUND, volume.PathText().c_str(), get_Name().getBufferUtf8());
}

void File_Embedded_OnFile::DoClose() {
  if (mRecordPending) {
    std::lock_guard lock(Volume().SegmentLock());
    WriteOwnRecord(false);
  }
  ReleaseCachedPages();
  // A closed file's nodes do not follow the volume's moves; they are loaded
  // again after it opens.
  put_RootNode(nullptr);
  mOpen = false;
}

uint64_t File_Embedded_OnFile::DoGetLengthOfClosed() {
  if (!mVolume) return 0;
  std::shared_lock lock(mVolume->SegmentLock());
  FileRecord record;
  return mVolume->Table().FindRecordByName(mName, record) >= 0 ? record.mLength : 0;
}

uint32_t File_Embedded_OnFile::DoRead(void* buffer, uint64_t position, uint32_t count) {
  CheckReadable(position, count);
  std::shared_lock lock(Volume().SegmentLock());
  return ReadPieces(buffer, position, count);
}

void File_Embedded_OnFile::CheckReadable(uint64_t position, uint32_t count) const {
  if (position + count > mRecord.mLength || position + count < position)
    TQR_THROW_INTERNAL(ERR_INTERNAL_EMBFILE_EOF, std::to_string(mName).c_str());
  if (!mOpen) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mVolume ? mVolume->PathText().c_str() : "Unknown");
}

uint32_t File_Embedded_OnFile::ReadPieces(void* buffer, uint64_t position, uint32_t count) {
  VolumeOnFile& volume = Volume();
  uint32_t const segmentSize = volume.get_SegmentSize();
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    uint64_t const at = position + done;
    auto const key = static_cast<uint32_t>(at / segmentSize + 1);
    uint32_t const within = static_cast<uint32_t>(at % segmentSize);
    uint32_t const chunk = std::min(count - done, segmentSize - within);
    uint32_t const segment = volume.Map().Search(*this, key, true);
    uint32_t const got = volume.ReadAt(out + done, volume.BeginOfSegment(segment) + within, chunk);
    if (got != chunk) throw xOSFileError(ERR_OS_FILE_EOF, volume.PathText().c_str());
    done += chunk;
  }
  return count;
}

uint32_t File_Embedded_OnFile::DoWrite(const void* buffer, uint64_t position, uint32_t count) {
  if (!mOpen) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mVolume ? mVolume->PathText().c_str() : "Unknown");
  VolumeOnFile& volume = Volume();
  // A write past the cache (the cache's own write-backs among them) may
  // change what a reader of the file kept.
  if (mDataAspect) mDataAspect->MarkChanged();
  uint32_t const added = EnsureSegments(position, count);
  std::lock_guard lock(volume.SegmentLock());
  uint32_t const segmentSize = volume.get_SegmentSize();
  // Every page is journaled before it is overwritten: pages the cache
  // journaled when they first became dirty are not wanted again, and any
  // write that bypasses the cache is covered too.
  bool const journalHere = volume.IsJournaled();
  auto const* in = static_cast<uint8_t const*>(buffer);
  uint32_t done = 0;
  uint64_t lastEnd = 0;
  // Segments of a file that grew alone lie one after another in the volume:
  // the bytes for such neighbours go out in one write, once each segment's
  // pages are journaled.
  uint32_t pendingFrom = 0;
  uint64_t pendingAt = 0;
  uint32_t pendingCount = 0;
  while (done < count) {
    uint64_t const at = position + done;
    auto const key = static_cast<uint32_t>(at / segmentSize + 1);
    uint32_t const within = static_cast<uint32_t>(at % segmentSize);
    uint32_t const chunk = std::min(count - done, segmentSize - within);
    uint64_t const target = volume.BeginOfSegment(volume.Map().Search(*this, key, true)) + within;
    if (journalHere) volume.JournalPages(nullptr, target, chunk, true);
    if (pendingCount != 0 && target != pendingAt + pendingCount) {
      volume.WriteAt(in + pendingFrom, pendingAt, pendingCount);
      pendingCount = 0;
    }
    if (pendingCount == 0) {
      pendingFrom = done;
      pendingAt = target;
    }
    pendingCount += chunk;
    done += chunk;
    lastEnd = target + chunk;
  }
  if (pendingCount != 0) volume.WriteAt(in + pendingFrom, pendingAt, pendingCount);
  if (added != 0 && count != 0) {
    uint64_t const segmentEnd =
        (lastEnd - kVolumeHeaderArea + segmentSize - 1) / segmentSize * segmentSize + kVolumeHeaderArea;
    if (segmentEnd > lastEnd) {
      std::vector<uint8_t> zeros(static_cast<size_t>(segmentEnd - lastEnd), 0);
      volume.WriteAt(zeros.data(), lastEnd, static_cast<uint32_t>(zeros.size()));
    }
  }
  bool const grew = position + count > mRecord.mLength;
  if (grew) mRecord.mLength = position + count;
  if (grew || added != 0) WriteOwnRecord(false);
  return count;
}

void File_Embedded_OnFile::DoPutLength(uint64_t length) {
  if (length == mRecord.mLength) return;
  VolumeOnFile& volume = Volume();
  // Before the cut: the bytes it leaves behind the end stay on the disk,
  // where a rollback's longer length finds them again.
  if (length < mRecord.mLength) {
    volume.NoteShortened();
    if (mDataAspect) mDataAspect->MarkChanged();
  }
  // The cache's mutex comes before the segment lock: the growth's pages are
  // taken from the cache first.
  bool const clearedInCache =
      length > mRecord.mLength && mRecord.mSegmentCount > 0 && ClearGrowthInCache(length);
  std::lock_guard lock(volume.SegmentLock());
  uint32_t const segmentSize = volume.get_SegmentSize();
  uint64_t const need64 = length == 0 ? 1 : (length - 1) / segmentSize + 1;
  if (need64 > kMaxSegment) throw xVolumeError(ERR_SEGMENT_LIMIT, volume.PathText());
  auto const need = static_cast<uint32_t>(need64);
  uint64_t const oldLength = mRecord.mLength;
  uint32_t const oldSegments = mRecord.mSegmentCount;
  // Bytes a longer file gains must read as zero, also those left in its last
  // segment by an earlier truncation.
  if (length > oldLength && mRecord.mSegmentCount > 0 && !clearedInCache) {
    uint64_t const segmentEnd = uint64_t{mRecord.mSegmentCount} * segmentSize;
    uint64_t const clearEnd = std::min(length, segmentEnd);
    if (clearEnd > oldLength) {
      std::vector<uint8_t> zeros(static_cast<size_t>(std::min<uint64_t>(clearEnd - oldLength, segmentSize)),
                                 0);
      for (uint64_t at = oldLength; at < clearEnd;) {
        auto const key = static_cast<uint32_t>(at / segmentSize + 1);
        uint32_t const within = static_cast<uint32_t>(at % segmentSize);
        uint32_t const chunk = static_cast<uint32_t>(std::min<uint64_t>(clearEnd - at, segmentSize - within));
        uint64_t const target = volume.BeginOfSegment(volume.Map().Search(*this, key, true)) + within;
        if (volume.IsJournaled()) volume.JournalPages(nullptr, target, chunk, true);
        volume.WriteAt(zeros.data(), target, chunk);
        at += chunk;
      }
    }
  }
  if (need < mRecord.mSegmentCount)
    volume.DeallocateSegments(*this, mRecord.mSegmentCount - need);
  else if (need > mRecord.mSegmentCount)
    AllocateSegments(volume, need - mRecord.mSegmentCount);
  mRecord.mLength = length;
  // A file that grows inside its segments changes its length alone, a byte
  // or an item at a time: the name map takes it at once, the table's bytes
  // with the volume's next flush (before the journal is synced), the file's
  // close, or a walk of the table by index, whichever comes first.
  if (length > oldLength && need == oldSegments && mRecordIndex >= 0 &&
      this != static_cast<File_Embedded_OnFile*>(&volume.Table())) {
    NoteRecordPending(volume);
    return;
  }
  WriteOwnRecord(false);
}

bool File_Embedded_OnFile::ClearGrowthInCache(uint64_t length) {
  VolumeOnFile& volume = Volume();
  uint32_t const segmentSize = volume.get_SegmentSize();
  // A page that spans two segments would journal volume bytes of another
  // file; such volumes clear the growth on the disk.
  if (segmentSize % kCachePageSize != 0) return false;
  // The table grows through its own writes, under the segment lock.
  if (this == static_cast<File_Embedded_OnFile*>(&volume.Table())) return false;
  // Only a file that is used through the cache: the pages of a file that is
  // written straight to the volume would go stale under its writes.
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this);
  Cache* cache = aspect && aspect->HasCachedPages() ? aspect->get_Cache() : nullptr;
  if (!cache) return false;
  uint64_t const oldLength = mRecord.mLength;
  uint64_t const clearEnd = std::min(length, uint64_t{mRecord.mSegmentCount} * segmentSize);
  // Without a cut in this run the file never was longer than now since the
  // journal was emptied: the disk's bytes behind the old end are nobody's.
  bool const diskMatters = volume.get_ShortenedInRun();
  for (uint64_t at = oldLength - oldLength % kCachePageSize; at < clearEnd; at += kCachePageSize) {
    // The disk's bytes under the page go to the journal now: the cache
    // journals a page only from what it held of the file, and a page past
    // the old end held nothing, though the disk may (a truncation in this
    // run). The journal reaches the disk before the page is written back.
    // Otherwise the cache journals the page holding the old end from its
    // own bytes, and a page past it needs no image at all.
    if (diskMatters)
      volume.JournalDataPage(nullptr, this, at);
    else if (at >= oldLength)
      volume.PassOverDataPage(this, at);
    PageHeader_Ptr page = cache->GetPage(aspect.get(), at, kZAccessWrite);
    cache->LengthenPage(page, static_cast<uint32_t>(std::min<uint64_t>(length - at, kCachePageSize)));
  }
  return true;
}

void File_Embedded_OnFile::DoThrowOut() {
  VolumeOnFile& volume = Volume();
  // A file whose tree is damaged can still go: its tree is not read.
  if (mRecordIndex < 0) OpenRecord(false);
  mOpen = false;
  if (mRecordIndex < 0) return;
  // The pages of a file being deleted are dropped unwritten.
  if (smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this))
    if (aspect->get_Cache() && aspect->HasCachedPages()) aspect->get_Cache()->FreePagesOf(aspect, false);
  std::lock_guard lock(volume.SegmentLock());
  if (mRecordPending) {
    // The record goes: its waiting write must not bring it back.
    mRecordPending = false;
    volume.ForgetPendingRecord(this);
  }
  // The segments go first: when freeing fails, the record still names what
  // is left, so the map and the table agree.
  try {
    volume.DeallocateSegments(*this, mRecord.mSegmentCount);
  } catch (xException const&) {
    // Shortening the volume failed after every segment was freed: the
    // record, naming an empty tree that no open accepts, goes as well, and
    // the failure passes.
    if (mRecord.mSegmentCount != 0) throw;
    volume.ChangeFileCount(-1, false);
    FreeOwnRecord(volume);
    throw;
  }
  // As at a create, the header reaches the disk with the volume's next
  // write-back, journaled before it is overwritten: a DROP of a table of
  // thousands of files writes it once.
  volume.ChangeFileCount(-1, false);
  FreeOwnRecord(volume);
}

void File_Embedded_OnFile::FreeOwnRecord(VolumeOnFile& volume) {
  put_SearchCache(0, 0);
  try {
    volume.Table().FreeRecord(mRecordIndex, mName);
  } catch (xException const&) {
    // The segments are gone: the record must not name them once anything is
    // flushed. It leaves the name map now, and its place, unless the table
    // was cut before it (its own record then waits), is written free by the
    // volume's next flush.
    volume.Table().ForgetName(mName);
    mRecord = FileRecord{};
    if (uint32_t(mRecordIndex) < volume.Table().get_RecordCount())
      MarkRecordPending(volume);
    else
      mRecordIndex = -1;
    throw;
  }
  mRecord = FileRecord{};
  mRecordIndex = -1;
}

bool File_Embedded_OnFile::put_InternalName(uint64_t name) {
  // Opening and closing take the engine lock, which comes before the volume's.
  StGlobalEngineLock engine;
  if (!get_Exists()) return false;
  VolumeOnFile& volume = Volume();
  std::lock_guard lock(volume.SegmentLock());
  FileRecord other;
  if (volume.Table().FindRecordByName(name, other) >= 0) return false;
  Open();
  try {
    uint64_t const old = mName;
    mName = name;
    volume.Table().ForgetName(old);
    mRecord.put_Name(name);
    volume.Table().WriteRecord(mRecordIndex, mRecord, true);
  } catch (xException const&) {
    // A write the disk refused is the caller's to hear: it may have stopped
    // the rename half way.
    Close();
    throw;
  }
  Close();
  return true;
}

// The file table.

FilesTableEmb::FilesTableEmb(VolumeOnFile* volume) : File_Embedded_OnFile(volume, kFilesTableName, 0) {}

void FilesTableEmb::DoCreate() {
  VolumeOnFile& volume = Volume();
  mRecordIndex = 0;
  mRecordPending = false;
  mOpen = true;
  mSwapped = volume.get_NeedByteSwap();
  mRecord = FileRecord{};
  mRecord.mRootSegment = 2;
  mRecord.mSegmentCount = 1;
  mRecord.mLength = FileRecord::kSize;
  mRecord.put_Name(kFilesTableName);
  put_SearchCache(0, 0);
  SetLength(FileRecord::kSize);
  WriteRecord(0, mRecord, true);
  LoadNameMap();
}

uint32_t FilesTableEmb::DoRead(void* buffer, uint64_t position, uint32_t count) {
  // Every reader of the table holds the segment lock already; the cache
  // loads the table's pages under its mutex, which comes after that lock,
  // so the lock is not asked for again here.
  CheckReadable(position, count);
  return ReadPieces(buffer, position, count);
}

void FilesTableEmb::DoOpen() {
  VolumeOnFile& volume = Volume();
  mRecordIndex = 0;
  mRecordPending = false;
  mSwapped = volume.get_NeedByteSwap();
  put_SearchCache(0, 0);
  uint8_t bytes[FileRecord::kSize] = {};
  if (volume.ReadAt(bytes, volume.BeginOfSegment(volume.Header().mTableSegment), FileRecord::kSize) !=
      FileRecord::kSize)
    throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, volume.PathText().c_str(),
                       "the file table is cut off");
  FileRecord const record = FileRecord::Decode(bytes, mSwapped);
  uint32_t const segmentSize = volume.get_SegmentSize();
  std::string problem;
  if (record.get_Name() != kFilesTableName)
    problem = "the file table does not name itself";
  else if (record.mSegmentCount == 0 || record.mLength < FileRecord::kSize ||
           record.mLength % FileRecord::kSize != 0 ||
           record.mLength > uint64_t{record.mSegmentCount} * segmentSize)
    problem = "the file table's length does not fit its segments";
  else if (!volume.Map().IsNodeSegment(record.mRootSegment))
    problem = "the file table's root lies outside the segment map";
  mRecord = record;
  try {
    if (problem.empty()) volume.Map().CheckTree(*this, problem);
  } catch (xException const& error) {
    problem = TextOf(error);
  }
  if (!problem.empty()) {
    mRecord = FileRecord{};
    throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, volume.PathText().c_str(), problem.c_str());
  }
  mOpen = true;
  SetLength(mRecord.mLength);
  LoadNameMap();
  try {
    RefuseSharedSegments();
  } catch (...) {
    mOpen = false;
    mNames.clear();
    mRecord = FileRecord{};
    throw;
  }
}

void FilesTableEmb::RefuseSharedSegments() {
  // In table order, so that the error names the same two files each time.
  std::vector<std::pair<int32_t, FileRecord const*>> files;
  files.reserve(mNames.size());
  for (auto const& entry : mNames) files.emplace_back(entry.second.first, &entry.second.second);
  std::sort(files.begin(), files.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
  std::vector<uint32_t> roots;
  roots.reserve(files.size());
  for (auto const& file : files) roots.push_back(file.second->mRootSegment);
  VolumeOnFile& volume = Volume();
  SegmentMap_RBTree::SharedSegment const shared = volume.Map().FindSharedSegment(roots);
  if (shared.mSegment == 0) return;
  throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, volume.PathText().c_str(),
                     ("damaged volume: segment " + std::to_string(shared.mSegment) +
                      " belongs to the files " + std::to_string(files[shared.mFirst].second->get_Name()) +
                      " and " + std::to_string(files[shared.mSecond].second->get_Name()))
                         .c_str());
}

void FilesTableEmb::Reload() {
  mOpen = false;
  mNames.clear();
  DoOpen();
}

void FilesTableEmb::DoClose() {
  ReleaseCachedPages();
  put_RootNode(nullptr);
  mOpen = false;
  mNames.clear();
}

int32_t FilesTableEmb::FindRecordByName(uint64_t name, FileRecord& record) const {
  auto it = mNames.find(name);
  if (it == mNames.end()) {
    record = FileRecord{};
    return -1;
  }
  record = it->second.second;
  return it->second.first;
}

std::vector<uint16_t> FilesTableEmb::NumbersOfFiles(uint32_t owner, uint16_t kind) const {
  std::vector<uint16_t> numbers;
  for (auto const& entry : mNames)
    if ((entry.first & 0xFFFF'FFFF'FFFFu) == MakeInternalName(owner, kind, 0))
      numbers.push_back(static_cast<uint16_t>(entry.first >> 48));
  return numbers;
}

Cache* FilesTableEmb::TableCache(smart_ptr<File_Aspect_Cached>& aspect) {
  aspect = GetCachedAspect(this);
  return aspect ? aspect->get_Cache() : nullptr;
}

namespace {

// The table's page, or none when the cache has no page it may take: every
// other page is pinned, or dirty behind a segment lock that another thread
// holds (or that this thread holds only shared). A page that is not cached
// has its current bytes on the volume, and under the segment lock nobody
// writes it back meanwhile, so the caller then works on the file directly:
// the table cache speeds the table up but never makes it fail.
PageHeader_Ptr TablePage(Cache& cache, File_Aspect_Cached& aspect, uint64_t offset, EZAccessType access) {
  try {
    return cache.GetPage(&aspect, offset, access);
  } catch (xInsufficientError const& error) {
    if (error.get_ErrorCode() != ERR_INSUFFICIENT_CACHE) throw;
    return {};
  }
}

}  // namespace

void FilesTableEmb::ReadBytes(uint8_t* out, uint64_t offset, uint32_t count) {
  smart_ptr<File_Aspect_Cached> aspect;
  Cache* cache = TableCache(aspect);
  if (!cache) {
    Read(out, offset, count);
    return;
  }
  if (offset + count > mRecord.mLength || offset + count < offset)
    TQR_THROW_INTERNAL(ERR_INTERNAL_EMBFILE_EOF, std::to_string(mName).c_str());
  for (uint32_t done = 0; done < count;) {
    uint64_t const at = offset + done;
    auto const within = static_cast<uint32_t>(at % kCachePageSize);
    uint32_t const n = std::min(count - done, kCachePageSize - within);
    if (PageHeader_Ptr page = TablePage(*cache, *aspect, at, kZAccessRead))
      std::memcpy(out + done, cache->PtrOf(page.get()) + within, n);
    else
      Read(out + done, at, n);
    done += n;
  }
}

void FilesTableEmb::WriteBytes(uint8_t const* in, uint64_t offset, uint32_t count) {
  smart_ptr<File_Aspect_Cached> aspect;
  if (Cache* cache = TableCache(aspect))
    WriteCached(*cache, *aspect, in, offset, count);
  else
    Write(in, offset, count);
}

void FilesTableEmb::WriteCached(Cache& cache, File_Aspect_Cached& aspect, uint8_t const* in, uint64_t offset,
                                uint32_t count) {
  if (!mOpen) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mVolume ? mVolume->PathText().c_str() : "Unknown");
  VolumeOnFile& volume = Volume();
  uint64_t const end = offset + count;
  bool const grows = end > mRecord.mLength;
  uint32_t const added = grows ? EnsureSegments(offset, count) : 0;
  if (grows) {
    // The length first: a page that eviction writes back (this thread holds
    // the gate) must never lie past it, or writing it would lengthen the
    // table and rewrite record 0 while its page is being taken away.
    mRecord.mLength = end;
    SetLength(end);
  }
  for (uint32_t done = 0; done < count;) {
    uint64_t const at = offset + done;
    auto const within = static_cast<uint32_t>(at % kCachePageSize);
    uint32_t const n = std::min(count - done, kCachePageSize - within);
    // Write access hands the page's old bytes to the journal first; the
    // file's own write journals what it overwrites.
    if (PageHeader_Ptr page = TablePage(cache, aspect, at, kZAccessWrite)) {
      std::memcpy(cache.PtrOf(page.get()) + within, in + done, n);
      if (within + n > page->mLength) page->mLength = within + n;
    } else if (Write(in + done, at, n) != n) {
      throw xOSFileError(ERR_OS_FILE_EOF, volume.PathText().c_str());
    }
    done += n;
  }
  if (added != 0 && !volume.get_ZeroNewSegments()) {
    // A segment added without being cleared reads as zeros past the
    // records, as after a write to the file.
    uint32_t const size = volume.get_SegmentSize();
    auto const used = static_cast<uint32_t>((end - 1) % size + 1);
    if (used < size) {
      uint32_t const segment = volume.Map().Search(*this, static_cast<uint32_t>((end - 1) / size + 1), true);
      std::vector<uint8_t> zeros(size - used, 0);
      volume.WriteAt(zeros.data(), volume.BeginOfSegment(segment) + used, size - used);
    }
  }
  if (grows || added != 0) WriteOwnRecord(false);
}

FileRecord FilesTableEmb::ReadRecord(int32_t index) {
  if (index < 0) return FileRecord{};
  uint8_t bytes[FileRecord::kSize];
  ReadBytes(bytes, uint64_t(index) * FileRecord::kSize, FileRecord::kSize);
  return FileRecord::Decode(bytes, mSwapped);
}

void FilesTableEmb::WriteRecord(int32_t index, FileRecord const& record, bool flush) {
  uint8_t bytes[FileRecord::kSize];
  record.Encode(bytes, mSwapped);
  // The record is copied first: writing may change the table's own record.
  FileRecord const copy = record;
  WriteBytes(bytes, uint64_t(index) * FileRecord::kSize, FileRecord::kSize);
  if (copy.get_Name() != 0) mNames[copy.get_Name()] = {index, copy};
  if (flush) Flush();
}

void FilesTableEmb::Flush() {
  smart_ptr<File_Aspect_Cached> aspect;
  Cache* cache = TableCache(aspect);
  if (!cache || !aspect->HasDirtyPages() || !mVolume) return;
  std::lock_guard lock(mVolume->SegmentLock());
  cache->Flush(aspect.get(), false);
}

void FilesTableEmb::DiscardCachedPages() {
  smart_ptr<File_Aspect_Cached> aspect;
  Cache* cache = TableCache(aspect);
  if (cache && aspect->HasCachedPages()) cache->FreePagesOf(aspect, false);
}

void FilesTableEmb::FreeRecord(int32_t index, uint64_t name) {
  mNames.erase(name);
  if (uint32_t(index) + 1 == get_RecordCount()) {
    uint64_t const length = uint64_t(index) * FileRecord::kSize;
    // Cached pages past the new end go unwritten: their segments are freed
    // or lie past the table.
    smart_ptr<File_Aspect_Cached> aspect;
    if (Cache* cache = TableCache(aspect)) cache->FreePagesPastLengthOf(aspect, length);
    put_Length(length, true);
  } else {
    WriteRecord(index, FileRecord{}, false);
  }
}

int32_t FilesTableEmb::FindFreeRecord() {
  uint32_t const count = get_RecordCount();
  if (mNames.size() >= count) return static_cast<int32_t>(count);
  for (uint32_t i = 1; i < count; ++i)
    if (ReadRecord(static_cast<int32_t>(i)).get_Name() == 0) return static_cast<int32_t>(i);
  return static_cast<int32_t>(count);
}

void FilesTableEmb::RelocateRoot(uint32_t from, uint32_t to) {
  VolumeOnFile& volume = Volume();
  // The records are read by index and written back whole.
  volume.WritePendingRecords();
  uint32_t const count = get_RecordCount();
  uint32_t named = 0;
  for (uint32_t i = 0; i < count && named < volume.Header().mFileCount; ++i) {
    FileRecord record = ReadRecord(static_cast<int32_t>(i));
    if (record.get_Name() == 0) continue;
    ++named;
    if (record.mRootSegment != from) continue;
    record.mRootSegment = to;
    if (i == 0) mRecord.mRootSegment = to;
    WriteRecord(static_cast<int32_t>(i), i == 0 ? mRecord : record, false);
    return;
  }
}

void FilesTableEmb::LoadNameMap() {
  mNames.clear();
  uint64_t const length = mRecord.mLength;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (length != 0) ReadBytes(bytes.data(), 0, static_cast<uint32_t>(length));
  for (uint64_t i = 0; i < length / FileRecord::kSize; ++i) {
    FileRecord const record = FileRecord::Decode(bytes.data() + i * FileRecord::kSize, mSwapped);
    if (record.get_Name() != 0) mNames[record.get_Name()] = {static_cast<int32_t>(i), record};
  }
}

}  // namespace tqr
