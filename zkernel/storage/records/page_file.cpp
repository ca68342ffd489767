#include "zkernel/storage/records/page_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

// Larger pages than this are not made by the system; a header that claims
// one is damaged, and believing it would allocate without bound.
constexpr uint32_t kMaxPageSize = 1u << 20;

void Put(I_OStream* stream, int32_t level, int32_t least, char const* text) {
  if (stream && level >= least) stream->put(text);
}

void PutNumber(I_OStream* stream, int32_t level, int32_t least, uint64_t value) {
  if (stream && level >= least) stream->put(value);
}

[[noreturn]] void ThrowCorrupted(char const* function, char const* text) {
  ThrowInternalError(ERR_INTERNAL_PAGEFILE_CORRUPTED, __FILE__, function, __LINE__, text);
}

}  // namespace

// ---------------------------------------------------------------- Page

Page::Page(PageFile* owner, uint16_t kind) : mOwner(owner), mKind(kind) {}

Page::~Page() = default;

INTERFACE_ITEM const* Page::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{0, 0}};
  return kTable;
}

void Page::Clear() {
  Unlock();
  mLogicalPage = 0;
}

void Page::Lock(int32_t /*mode*/) {
  if (mLockCount > 0) {
    ++mLockCount;
    return;
  }
  // Counted only once loaded: a read that throws leaves the page unheld,
  // so that the next lock reads it again and no unlock turns bytes it
  // never had.
  uint32_t const size = mOwner->get_PageSize();
  if (mInPlaceLoads && LockInPlace(size)) {
    mDirty = false;
    mLockCount = 1;
    OnLock();
    return;
  }
  mBytes.resize(size);
  // Only what the read did not fill is cleared: a page is loaded at every
  // step of a search.
  uint32_t got = mOwner->get_LogicalFile().Read(mBytes.data(), mOffset, size);
  if (got > size) got = 0;  // (unsigned)-1: the read failed
  std::memset(mBytes.data() + got, 0, size - got);
  mData = mBytes.data();
  mDirty = false;
  mLockCount = 1;
  OnLock();
}

bool Page::LockInPlace(uint32_t size) {
  if (size != kCachePageSize || mOffset % kCachePageSize != 0 || !get_ReadsInPlace()) return false;
  I_FileIterator* iterator = mOwner->get_LogicalFile().get_Iterator();
  if (!iterator) return false;
  PageView view = iterator->ViewPageAt(mOffset);
  if (!view.mData) return false;
  mView = std::move(view);
  mDirtiedInPlace = false;
  mData = mView.mData;
  return true;
}

void Page::HoldCopy() {
  if (!mView.mData) return;
  uint32_t const size = mOwner->get_PageSize();
  mBytes.resize(size);
  std::memcpy(mBytes.data(), mView.mData, size);
  mData = mBytes.data();
  LeaveView();
}

void Page::Unlock() {
  if (mLockCount == 0) return;
  if (mLockCount > 1) {
    --mLockCount;
    return;
  }
  if (mView.mData) {
    // Nothing to write: the bytes are the cache's, and never changed here.
    LeaveView();
    mLockCount = 0;
    mData = nullptr;
    mPhysicalPage = 0;
    return;
  }
  OnUnlock();
  if (mDirty) {
    try {
      mOwner->get_LogicalFile().Write(mBytes.data(), mOffset, static_cast<uint32_t>(mBytes.size()));
    } catch (...) {
      // The page stays held, dirty and in its held form: its change is not
      // lost, the next unlock (a flush, the load of another page) writes it
      // again, and the caller learns that this one failed.
      OnLock();
      throw;
    }
    mDirty = false;
  }
  mLockCount = 0;
  mData = nullptr;
  mPhysicalPage = 0;
}

void Page::SetDirtyHeldInPlace() {
  if (mWritesInPlace && DirtyInPlace()) return;
  HoldCopy();
  mDirty = true;
}

bool Page::DirtyInPlace() {
  PageHeader* page = mView.mPage.get();
  // A page the file fills whole, as a write of the page through the file
  // would leave it: a shorter one grows with the file, through the file.
  if (!page || !mView.mCache || !page->mFile || page->mLength != kCachePageSize) return false;
  // Asked before every change: a flush since the last one left the page
  // clean, and a new transaction wants its old bytes again. A page this view
  // made dirty that is dirty still has its old bytes with the journal and
  // the segments under it: a flush clears the mark, and so does a cut of the
  // file before the page (a cut inside it shortens it), the only way its
  // segments go. Only the change itself is told, as SetPageDirty tells it.
  if (mDirtiedInPlace && page->mDirty.load(std::memory_order_acquire)) {
    page->mFile->MarkChanged();
    return true;
  }
  mView.mCache->SetPageDirty(mView.mPage);
  mView.mCache->AllocateVolumeSegmentsIfNeededFor(page);
  mDirtiedInPlace = true;
  return true;
}

void Page::LeaveView() {
  mView = PageView();
  mDirtiedInPlace = false;
}

bool Page::Diagnose(I_OStream* stream, int32_t level) {
  Put(stream, level, kVerbose_High, "PAGE (");
  PutNumber(stream, level, kVerbose_High, mPhysicalPage);
  Put(stream, level, kVerbose_High, ", ");
  PutNumber(stream, level, kVerbose_High, mLogicalPage);
  Put(stream, level, kVerbose_High, ") ");
  bool const sound = Diagnose_Content(stream, level);
  Put(stream, level, kVerbose_High, "\n");
  return sound;
}

bool Page::Diagnose_Content(I_OStream* stream, int32_t level) {
  Put(stream, level, kVerbose_High, "Not tested.");
  return true;
}

bool Page::LoadPhysicalPage(uint32_t physical) {
  if (physical == 0 || physical > mOwner->get_PhysicalPageCount()) return false;
  Unlock();
  while (mLockCount > 0) Unlock();
  mOffset = mOwner->get_PageOffset(physical);
  mPhysicalPage = physical;
  try {
    Lock(1);
  } catch (...) {
    // Not loaded: the page is left as an unlock leaves it.
    mPhysicalPage = 0;
    throw;
  }
  return true;
}

bool Page::LoadLogicalPage(uint32_t logical) {
  if (logical == 0 || logical > mOwner->get_LogicalPageCount()) return false;
  uint32_t physical = mOwner->get_InventoryPage()->get_PhysicalPage(logical);
  // A damaged entry naming an inventory page would hand its words out as
  // data, and the next write of the page would go over the inventory.
  if (physical <= mOwner->get_InventoryPageCount()) physical = 0;
  bool const loaded = LoadPhysicalPage(physical);
  mLogicalPage = loaded ? logical : 0;
  return loaded;
}

// ---------------------------------------------------------------- InventoryPage

InventoryPage::InventoryPage(PageFile* owner) : Page(owner, 0), mEntriesPerPage(owner->get_PageSize() / 4) {}

void InventoryPage::LoadEntries() {
  if (!mEntries.empty()) return;
  mEntriesPerPage = mOwner->get_PageSize() / 4;
  size_t const count = static_cast<size_t>(mEntriesPerPage) * mOwner->get_InventoryPageCount();
  if (count == 0) return;
  LogicalFile_Imp& file = mOwner->get_LogicalFile();
  std::vector<char> bytes(count * 4);
  file.Read(bytes.data(), mOwner->get_HeaderSize(), static_cast<uint32_t>(bytes.size()));
  bool const swap = file.get_NeedByteSwap();
  // Taken only once read whole: a read that fails leaves the entries
  // unloaded, never zeros that would pass for them.
  std::vector<uint32_t> entries(count);
  for (size_t i = 0; i < count; ++i)
    entries[i] = LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(&bytes[i * 4]), swap);
  mEntries = std::move(entries);
}

void InventoryPage::WriteEntries(uint32_t from, uint32_t to) {
  if (mUnwrittenFrom != 0) {
    from = std::min(from, mUnwrittenFrom);
    to = std::max(to, mUnwrittenTo);
  }
  if (from > to) return;
  LogicalFile_Imp& file = mOwner->get_LogicalFile();
  bool const swap = file.get_NeedByteSwap();
  std::vector<char> bytes(static_cast<size_t>(to - from + 1) * 4);
  for (uint32_t k = from; k <= to; ++k)
    StoreOrdered(reinterpret_cast<uint8_t*>(&bytes[static_cast<size_t>(k - from) * 4]), mEntries[k - 1],
                 swap);
  try {
    file.Write(bytes.data(), mOwner->get_HeaderSize() + 4ull * (from - 1),
               static_cast<uint32_t>(bytes.size()));
  } catch (...) {
    // The page file already works with the new entries: they are written
    // again with the next change of the inventory or the next flush.
    mUnwrittenFrom = from;
    mUnwrittenTo = to;
    throw;
  }
  mUnwrittenFrom = mUnwrittenTo = 0;
}

void InventoryPage::WriteUnwrittenEntries() {
  if (mUnwrittenFrom != 0) WriteEntries(mUnwrittenFrom, mUnwrittenTo);
}

uint32_t InventoryPage::get_PhysicalPage(uint32_t logical) {
  return get_Entry(logical);
}

uint32_t InventoryPage::LoadedEntry(uint32_t logical) {
  LoadEntries();
  ++mReads;
  return logical != 0 && logical <= mEntries.size() ? mEntries[logical - 1] : 0;
}

uint32_t InventoryPage::FindLogicalPage(uint32_t physical) {
  LoadEntries();
  uint32_t const last =
      std::min<uint32_t>(mOwner->get_LogicalPageCount(), static_cast<uint32_t>(mEntries.size()));
  for (uint32_t k = 1; k <= last; ++k)
    if (mEntries[k - 1] == physical) return k;
  return 0;
}

void InventoryPage::put_PhysicalPage(uint32_t logical, uint32_t physical) {
  ++mWrites;
  LogicalFile_Imp& file = mOwner->get_LogicalFile();
  file.Write_ulong(mOwner->get_HeaderSize() + 4ull * (logical - 1), physical);
  if (!mEntries.empty() && logical >= 1 && logical <= mEntries.size()) mEntries[logical - 1] = physical;
}

void InventoryPage::PutBackEntry(uint32_t logical, uint32_t entry) {
  LoadEntries();
  if (logical == 0 || logical > mEntries.size()) return;
  // The entry a failed change had moved: the page file works with the old
  // one at once, whatever the disk takes.
  mEntries[logical - 1] = entry;
  try {
    WriteEntries(logical, logical);
  } catch (xException const&) {
    // Kept as unwritten, it goes with the next change of the inventory or
    // the next flush; the failed change's error is the one to pass.
  }
}

void InventoryPage::InsertEntry(uint32_t logical, uint32_t physical) {
  // Before the entries may be dropped and read again from the file.
  WriteUnwrittenEntries();
  uint32_t const count = mOwner->get_LogicalPageCount();
  if (count == 0) ThrowCorrupted("tqr::InventoryPage::InsertEntry", "no page to insert");
  LoadEntries();
  uint32_t last = count;
  if (count - 1 >= static_cast<uint64_t>(mEntriesPerPage) * mOwner->get_InventoryPageCount()) {
    mOwner->ReleasePlaceForInvPage();
    // The new inventory page's place still holds the bytes of the page that
    // moved away: its entries are written as zeros with the new entry.
    mEntries.resize(static_cast<size_t>(mEntriesPerPage) * mOwner->get_InventoryPageCount(), 0);
    last = static_cast<uint32_t>(mEntries.size());
  }
  if (logical == 0 || logical > count || count > mEntries.size())
    ThrowCorrupted("tqr::InventoryPage::InsertEntry", "logical page out of range");
  for (uint32_t k = count; k > logical; --k) mEntries[k - 1] = mEntries[k - 2];
  mEntries[logical - 1] = physical;
  ++mWrites;
  WriteEntries(logical, last);
}

void InventoryPage::RemoveEntry(uint32_t logical) {
  uint32_t const last = mOwner->get_LogicalPageCount() + 1;
  if (logical == 0 || logical > last) return;
  OnRemoveEntry(logical);
  LoadEntries();
  if (last > mEntries.size()) ThrowCorrupted("tqr::InventoryPage::RemoveEntry", "logical page out of range");
  for (uint32_t k = logical; k < last; ++k) mEntries[k - 1] = mEntries[k];
  mEntries[last - 1] = 0;
  ++mWrites;
  WriteEntries(logical, last);
  if (last <= static_cast<uint64_t>(mEntriesPerPage) * (mOwner->get_InventoryPageCount() - 1)) {
    ReleaseInventoryPage();
    mEntries.clear();
  }
}

void InventoryPage::ReleaseInventoryPage() {
  uint32_t const count = mOwner->get_InventoryPageCount();
  if (count <= 1) return;
  uint32_t const last = mOwner->get_PhysicalPageCount();
  if (last != count) mOwner->MovePhysicalPage(last, count, false);
  mOwner->put_InventoryPageCount(count - 1);
  mOwner->WriteHeader();
  mOwner->DeleteLastPhysicalPage();
  if (!mEntries.empty()) mEntries.resize(static_cast<size_t>(mEntriesPerPage) * (count - 1));
}

uint8_t InventoryPage::get_Fragmentation() {
  uint32_t const count = mOwner->get_LogicalPageCount();
  if (count <= 1) return 0;
  uint32_t down = 0;
  uint32_t previous = get_PhysicalPage(1);
  for (uint32_t k = 2; k <= count; ++k) {
    uint32_t const current = get_PhysicalPage(k);
    if (current < previous) ++down;
    previous = current;
  }
  return static_cast<uint8_t>(down / (count - 1));
}

bool InventoryPage::Diagnose_Content(I_OStream* stream, int32_t level) {
  uint32_t const pages = mOwner->get_PhysicalPageCount();
  uint32_t const count = mOwner->get_LogicalPageCount();
  uint64_t expected = 0;
  for (uint64_t p = mOwner->get_InventoryPageCount() + 1ull; p <= pages; ++p) expected += p;
  uint64_t sum = 0;
  bool inRange = true;
  for (uint32_t k = 1; k <= count; ++k) {
    uint32_t const physical = DecodePhysicalPage(get_PhysicalPage(k));
    if (physical == 0 || physical > pages) {
      inRange = false;
      break;
    }
    sum += physical;
  }
  bool const sumsMatch = inRange && sum == expected;
  if (inRange && sumsMatch) {
    Put(stream, level, kVerbose_High, "Inventory pages OK.\n");
    return true;
  }
  if (!inRange) Put(stream, level, kVerbose_High, "Inventory pages have wrong physical page number.");
  if (sum != expected)
    Put(stream, level, kVerbose_High, "Inventory pages have wrong sum of physical page numbers.");
  return false;
}

// ---------------------------------------------------------------- PageFile

PageFile::PageFile(smart_ptr<I_File> file, uint32_t pageSize)
    : UnknownJoined<LogicalFile_Imp, I_PageFile>(std::move(file), 1), mPageSize(pageSize) {}

PageFile::~PageFile() {
  mFilePage = nullptr;
  mInventoryPage = nullptr;
}

INTERFACE_ITEM const* PageFile::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_LogicalFile::kInterfaceId, FaceOffset<I_LogicalFile>(this)},
                                          {1902, FaceOffset<I_LogicalFile>(this)},
                                          {0, 0}};
  return kTable;
}

char const* PageFile::GetZeroBufferFor(uint32_t size) {
  static std::vector<char> const kZeros(sZerosSize, 0);
  (void)size;
  return kZeros.data();
}

uint8_t PageFile::get_Fragmentation() {
  return mInventoryPage ? mInventoryPage->get_Fragmentation() : 0;
}

Page* PageFile::get_Page(uint32_t /*logical*/) {
  return mFilePage.get();
}

uint32_t PageFile::ReadHeader() {
  mPageSize = Read_ulong(0);
  mInventoryPageCount = Read_ulong(4);
  mHeaderChanged = false;
  return 8;
}

uint32_t PageFile::WriteHeader() {
  // Marked until written, so that a flush after a failed write writes it.
  mHeaderChanged = true;
  Write_ulong(0, mPageSize);
  Write_ulong(4, mInventoryPageCount);
  mHeaderChanged = false;
  return 8;
}

uint32_t PageFile::AppendPage() {
  return AppendPageOf(nullptr);
}

uint32_t PageFile::AppendPageOf(char const* bytes) {
  uint64_t const end = kHeaderSize + static_cast<uint64_t>(mPhysicalPageCount) * mPageSize;
  // At the page's own place, so a damaged partial page at the end cannot
  // shift the pages that follow. Counted once its bytes are there: a write
  // refused for want of room leaves no page that the inventory does not
  // name, nor a length that would count one at the next open.
  try {
    if (bytes)
      Write(bytes, end, mPageSize);
    else
      FillBy(end, mPageSize, 0);
  } catch (...) {
    CutBackAfterFailure(mPhysicalPageCount);
    throw;
  }
  return ++mPhysicalPageCount;
}

void PageFile::CutBackTo(uint32_t pages) {
  uint64_t const end = kHeaderSize + static_cast<uint64_t>(pages) * mPageSize;
  if (get_Length() > end) put_Length(end, true);
}

void PageFile::CutBackAfterFailure(uint32_t pages) {
  try {
    CutBackTo(pages);
  } catch (...) {
    // The failed change's error is the one its caller hears; the length
    // only counts pages once the file is opened again, before which the
    // next flush makes the cut.
    mCutPending = true;
  }
}

void PageFile::DeleteLastPhysicalPage() {
  if (mFilePage) mFilePage->Unlock();
  if (mPhysicalPageCount <= get_MinPhysicalPageCount()) return;
  uint64_t const last = get_PageOffset(mPhysicalPageCount);
  FillBy(last, mPageSize, 0);
  LogicalFile_Imp::Flush();
  mIterator->ReleasePage();
  put_Length(last, true);
  --mPhysicalPageCount;
  if (mFilePage) mFilePage->Clear();
}

void PageFile::MakeNewPages() {
  if (!mInventoryPage) mInventoryPage = smart_ptr<InventoryPage>(new InventoryPage(this));
  if (!mFilePage) mFilePage = smart_ptr<Page>(new Page(this, 0));
}

void PageFile::DestroyPages() {
  if (mFilePage) mFilePage->Clear();
  mFilePage = nullptr;
  mInventoryPage = nullptr;
}

void PageFile::MovePhysicalPage(uint32_t from, uint32_t to, bool clearSource) {
  if (from == to) return;
  uint32_t const logical = mInventoryPage->FindLogicalPage(from);
  Page* page = get_Page(logical);
  uint32_t const remembered = page ? page->get_PhysicalPage() : 0;
  // The page object writes its changes back before its bytes are copied.
  if (page) page->Clear();
  std::vector<char> bytes(mPageSize, 0);
  uint64_t const source = get_PageOffset(from);
  Read(bytes.data(), source, mPageSize);
  uint64_t const target = kHeaderSize + static_cast<uint64_t>(to - 1) * mPageSize;
  if (target + mPageSize > get_FileStorage()->get_Length()) {
    put_Length(target + mPageSize, true);
    FillBy(target, mPageSize, 0);
  }
  Write(bytes.data(), target, mPageSize);
  if (logical != 0) mInventoryPage->put_PhysicalPage(logical, to);
  // Only once the bytes and their entry are in the new place: a write that
  // fails before leaves the page where its entry still points.
  if (clearSource) FillBy(source, mPageSize, 0);
  if (page && remembered != 0 && remembered != from) page->LoadPhysicalPage(remembered);
}

uint32_t PageFile::MakeNewLogicalPage(uint32_t position) {
  return MakeNewLogicalPageOf(position, nullptr);
}

uint32_t PageFile::MakeNewLogicalPageOf(uint32_t position, char const* bytes) {
  uint32_t const physical = AppendPageOf(bytes);
  try {
    mInventoryPage->InsertEntry(position, physical);
  } catch (...) {
    // A page that got no entry is given back; one whose entry is only
    // unwritten stays, and the next flush writes its entry.
    if (mPhysicalPageCount == physical && mInventoryPage->FindLogicalPage(physical) == 0) {
      --mPhysicalPageCount;
      CutBackAfterFailure(mPhysicalPageCount);
    }
    throw;
  }
  return physical;
}

void PageFile::DeleteLogicalPage(uint32_t logical) {
  uint32_t const physical = mInventoryPage->get_PhysicalPage(logical);
  if (physical == 0 || physical > mPhysicalPageCount || physical <= mInventoryPageCount)
    ThrowCorrupted("tqr::PageFile::DeleteLogicalPage", "inventory entry out of range");
  if (physical != mPhysicalPageCount) MovePhysicalPage(mPhysicalPageCount, physical, false);
  DeleteLastPhysicalPage();
  OnDeleteLogicalPage(logical, physical);
}

void PageFile::OnMakeNewLogicalPage(uint32_t logical, uint32_t physical) {
  mInventoryPage->InsertEntry(logical, physical);
}

void PageFile::OnDeleteLogicalPage(uint32_t logical, uint32_t /*physical*/) {
  mInventoryPage->RemoveEntry(logical);
}

void PageFile::ReleasePlaceForInvPage() {
  uint32_t const first = mInventoryPageCount + 1;
  uint32_t const to = mPhysicalPageCount + 1;
  uint32_t const logical = mInventoryPage->FindLogicalPage(first);
  uint32_t const entry = logical != 0 ? mInventoryPage->get_Entry(logical) : 0;
  // The header that counts the new inventory page makes the growth: until
  // it is written the first data page's old place stays whole and is named
  // again when anything fails, and the copy at the end is not counted. Its
  // old place is cleared by the inventory's next write of its entries.
  try {
    MovePhysicalPage(first, to, false);
    mPhysicalPageCount = to;
    mInventoryPageCount = first;
    WriteHeader();
  } catch (...) {
    mPhysicalPageCount = to - 1;
    mInventoryPageCount = first - 1;
    if (logical != 0 && mInventoryPage->get_Entry(logical) != entry)
      mInventoryPage->PutBackEntry(logical, entry);
    CutBackAfterFailure(to - 1);
    throw;
  }
}

void PageFile::InitOnOpen() {
  if (!get_IsOpen()) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, u"");
  uint32_t const madeWith = mPageSize;
  ReadHeader();
  // A refused header leaves the file unread and its page size as made, so
  // that every later use reads and refuses it again instead of working from
  // its damaged words.
  auto refuse = [&](char const* what) {
    mPageSize = madeWith;
    mInventoryPageCount = 0;
    mPhysicalPageCount = 0;
    ThrowCorrupted("tqr::PageFile::InitOnOpen", what);
  };
  if (mPageSize == 0) refuse("zero page size");
  // Checks beyond the stored page size keep a damaged header from steering
  // allocations and page arithmetic.
  if (mPageSize % 4 != 0 || mPageSize > kMaxPageSize) refuse("wrong page size");
  uint64_t const length = get_Length();
  mPhysicalPageCount = length > kHeaderSize ? static_cast<uint32_t>((length - kHeaderSize) / mPageSize) : 0;
  mCutPending = false;
  if (mInventoryPageCount == 0 || mInventoryPageCount > mPhysicalPageCount)
    refuse("wrong inventory page count");
  if (mInventoryPage) mInventoryPage->DropEntries();
}

bool PageFile::Diagnose_CatalogPages(I_OStream* stream, int32_t level) {
  return mInventoryPage ? mInventoryPage->Diagnose(stream, level) : false;
}

bool PageFile::Diagnose_Pages(I_OStream* stream, int32_t level) {
  bool sound = true;
  Page* page = get_Page(0);
  if (!page) return sound;
  for (uint32_t k = 1; k <= get_LogicalPageCount(); ++k) {
    if (!page->LoadLogicalPage(k)) {
      sound = false;
      continue;
    }
    if (!page->Diagnose(stream, level)) sound = false;
  }
  page->Unlock();
  return sound;
}

bool PageFile::Diagnose(I_OStream* stream, int32_t level) {
  if (mPageSize != 4096) {
    Put(stream, level, kVerbose_Low, "Wrong page size.\n");
    return false;
  }
  uint64_t const length = get_Length();
  uint64_t const pages = length > kHeaderSize ? (length - kHeaderSize) / mPageSize : 0;
  if (pages < mInventoryPageCount) {
    Put(stream, level, kVerbose_Low, "Wrong inventory page count.\n");
    return false;
  }
  return Diagnose_CatalogPages(stream, level) && Diagnose_Pages(stream, level);
}

void PageFile::StoreHeader() {
  if (mHeaderChanged) WriteHeader();
  if (mFilePage) mFilePage->Unlock();
}

void PageFile::RestoreHeader() {
  if (mHeaderChanged) ReadHeader();
  if (mFilePage) mFilePage->Unlock();
}

void PageFile::Create() {
  MakeNewPages();
  LogicalFile_Imp::Create();
  mPhysicalPageCount = 1;
  mInventoryPageCount = 1;
  FillBy(0, kHeaderSize + static_cast<uint64_t>(mPageSize), 0);
  WriteHeader();
  Flush();
}

void PageFile::Open() {
  MakeNewPages();
  LogicalFile_Imp::Open();
}

void PageFile::Flush() {
  if (mHeaderChanged) WriteHeader();
  if (mFilePage) mFilePage->Unlock();
  if (mInventoryPage) mInventoryPage->WriteUnwrittenEntries();
  if (mCutPending) {
    CutBackTo(mPhysicalPageCount);
    mCutPending = false;
  }
  LogicalFile_Imp::Flush();
}

void PageFile::Close() {
  if (!get_IsOpen())
    ThrowInternalError(ERR_INTERNAL_EMBFILE_IS_NOT_OPENED, __FILE__, "tqr::PageFile::Close", __LINE__);
  Flush();
  DestroyPages();
  LogicalFile_Imp::Close();
}

}  // namespace tqr
