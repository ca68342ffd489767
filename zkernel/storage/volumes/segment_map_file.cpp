#include "zkernel/storage/volumes/segment_map_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

SegmentMapFile::SegmentMapFile(VolumeOnFile* volume) : mVolume(volume) {}

SegmentMapFile::~SegmentMapFile() = default;

INTERFACE_ITEM const* SegmentMapFile::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_File::kInterfaceId, FaceOffset<I_File>(this)},
                                          {I_File_Embedded::kInterfaceId, FaceOffset<I_File_Embedded>(this)},
                                          {I_AspectHost::kInterfaceId, FaceOffset<I_AspectHost>(this)},
                                          {0, 0}};
  return kTable;
}

bool SegmentMapFile::get_IsReadOnly() const {
  return mVolume && mVolume->get_IsReadOnly();
}

void SegmentMapFile::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for segment-map");
}

I_Volume* SegmentMapFile::get_Volume() const {
  return mVolume;
}

String SegmentMapFile::get_Name() const {
  return String("SegmentMapFile");
}

String SegmentMapFile::get_Path() const {
  return String("SegmentMapFile");
}

uint64_t SegmentMapFile::get_Length() const {
  if (!mVolume) return 0;
  return uint64_t{mVolume->MapArea()} * mVolume->get_SegmentSize();
}

void SegmentMapFile::Prepare() {
  if (!mVolume) return;
  mSegmentSize = mVolume->get_SegmentSize();
  mSwapped = mVolume->get_NeedByteSwap();
  SetLength(get_Length());
}

bool SegmentMapFile::get_IsCached() const {
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(const_cast<SegmentMapFile*>(this));
  return aspect && aspect->get_Cache();
}

uint32_t SegmentMapFile::Clip(uint64_t position, uint32_t count, uint64_t& at) const {
  uint64_t const length = get_Length();
  at = kVolumeHeaderArea + position;
  if (position >= length) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(count, length - position));
}

uint32_t SegmentMapFile::DoRead(void* buffer, uint64_t position, uint32_t count) {
  if (!mVolume) return 0;
  uint64_t at = 0;
  uint32_t const n = Clip(position, count, at);
  return n == 0 ? 0 : mVolume->ReadAt(buffer, at, n);
}

uint32_t SegmentMapFile::DoWrite(const void* buffer, uint64_t position, uint32_t count) {
  if (!mVolume) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "segment map without its volume");
  std::lock_guard lock(mVolume->MainLock());
  uint64_t at = 0;
  uint32_t const n = Clip(position, count, at);
  if (n == 0) return 0;
  // The old pages first, and the journal on the disk, before they change.
  mVolume->JournalPages(nullptr, at, n, true);
  mVolume->WriteAt(buffer, at, n);
  return n;
}

void SegmentMapFile::WriteNodeRecord(uint64_t offset, uint8_t const* bytes) {
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this);
  Cache* cache = aspect ? aspect->get_Cache() : nullptr;
  if (!cache) {
    if (Write(bytes, offset, kNodeRecordSize) != kNodeRecordSize)
      throw xOSFileError(ERR_OS_FILE_EOF, mVolume ? mVolume->PathText().c_str() : "SegmentMapFile");
    return;
  }
  if (offset + kNodeRecordSize > get_Length())
    throw xOSFileError(ERR_OS_FILE_EOF, mVolume ? mVolume->PathText().c_str() : "SegmentMapFile");
  // A record never crosses a page: pages hold a whole number of records.
  // Asking for write access hands the page's old bytes to the journal first.
  PageHeader_Ptr page = cache->GetPage(aspect.get(), offset, kZAccessWrite);
  auto const within = static_cast<uint32_t>(offset % kCachePageSize);
  std::memcpy(cache->PtrOf(page.get()) + within, bytes, kNodeRecordSize);
  if (within + kNodeRecordSize > page->mLength) page->mLength = within + kNodeRecordSize;
}

void SegmentMapFile::Flush() {
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this);
  if (aspect && aspect->get_Cache()) {
    if (aspect->HasDirtyPages()) aspect->get_Cache()->Flush(aspect.get(), false);
    return;
  }
  if (!mVolume || mVolume->get_IsReadOnly()) return;
  std::lock_guard lock(mVolume->MainLock());
  if (mVolume->get_File()->get_IsOpen()) mVolume->get_File()->Flush();
}

void SegmentMapFile::DoClose() {
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this);
  // The map's pages are always written back, on every volume.
  if (aspect && aspect->get_Cache() && aspect->HasCachedPages())
    aspect->get_Cache()->FreePagesOf(aspect, true);
}

void SegmentMapFile::DiscardCachedPages() {
  smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(this);
  if (aspect && aspect->get_Cache() && aspect->HasCachedPages())
    aspect->get_Cache()->FreePagesOf(aspect, false);
}

}  // namespace tqr
