#include "zkernel/storage/cache/file_iterator_cached.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "zkernel/base/reporting/kernel_logs.h"

namespace tqr {

namespace {

// Copies bytes of the current page while it is still current. The page's
// lock keeps eviction from taking the page while the bytes are copied, so no
// pin is needed; the history takes any page at any time.
[[gnu::always_inline]] inline bool CopyFromCurrent(std::atomic<PageHeader*> const& current, Cache* cache,
                                                   uint32_t within, void* buffer, uint32_t count) {
  PageHeader* page = current.load(std::memory_order_acquire);
  if (!page) return false;
  page->mLock.lock();
  bool const held = current.load(std::memory_order_relaxed) == page;
  if (held) CopyPageBytes(static_cast<char*>(buffer), cache->PtrOf(page) + within, count);
  page->mLock.unlock();
  if (held) cache->BringToFront(page);
  return held;
}

// The bytes of a number of 1, 2, 4 or 8 bytes, copied without a call.
[[gnu::always_inline]] inline void CopyNumberBytes(char* to, char const* from, uint32_t count) {
  if (count == 8)
    std::memcpy(to, from, 8);
  else if (count == 4)
    std::memcpy(to, from, 4);
  else if (count == 2)
    std::memcpy(to, from, 2);
  else
    *to = *from;
}

}  // namespace

FileIterator_Cached_Base::FileIterator_Cached_Base(smart_ptr<I_File> file,
                                                   smart_ptr<File_Aspect_Cached> aspect, bool mayReadAside)
    : FileIterator_imp(std::move(file)),
      mAspect(std::move(aspect)),
      mCache(mAspect->get_Cache()),
      mPlainFile(dynamic_cast<File*>(mFile.get())),
      mMayReadAside(mayReadAside) {}

FileIterator_Cached_Base::~FileIterator_Cached_Base() {
  LeavePage();
  try {
    mFile->Flush();
  } catch (std::exception const& error) {
    // A destructor cannot pass the error on; the pages stay dirty in the
    // cache, so the next flush of the file tries again and reports it.
    LogWarning("File iterator: flush failed: ", error.what());
  }
}

void FileIterator_Cached_Base::ForgetPage(PageHeader* page) {
  PageHeader* expected = page;
  mCurrent.compare_exchange_strong(expected, nullptr);
}

PageHeader_Ptr FileIterator_Cached_Base::TakeCurrent() {
  PageHeader* page = mCurrent.load();
  if (!page) return {};
  std::lock_guard lock(page->mLock);
  if (mCurrent.load() != page) return {};
  return PageHeader_Ptr(page);
}

void FileIterator_Cached_Base::LeavePage() {
  PageHeader* page = mCurrent.load();
  if (!page) return;
  std::lock_guard lock(page->mLock);
  if (mCurrent.load() != page) return;
  // Each iterator is in the list once, and its order means nothing.
  auto& list = page->mIterators;
  auto const entry = std::find(list.begin(), list.end(), this);
  if (entry != list.end()) {
    *entry = list.back();
    list.pop_back();
  }
  mCurrent.store(nullptr);
  page->mPinCount.fetch_sub(1, std::memory_order_acq_rel);
}

PageHeader_Ptr FileIterator_Cached_Base::LoadCurrent(EZAccessType access) {
  LeavePage();
  PageHeader_Ptr page = mCache->GetPage(mAspect.get(), mPosition, access);
  mSegmentsReady = false;
  {
    std::lock_guard lock(page->mLock);
    page->mIterators.push_back(this);
    page->mPinCount.fetch_add(1, std::memory_order_acq_rel);
    mCurrent.store(page.get());
  }
  mPageOffset = page->mOffset;
  return page;
}

void FileIterator_Cached_Base::DropFilePagesIfOver(uint32_t limit) {
  if (mAspect->get_PageCount() < limit || !mAspect->HasCachedPages()) return;
  LeavePage();
  mCache->FreePagesOf(mAspect, true);
}

void FileIterator_Cached_Base::put_Position(uint64_t position) {
  if (position / kCachePageSize != mPosition / kCachePageSize) LeavePage();
  mPosition = position;
}

PageHeader_Ptr FileIterator_Cached_Base::PageForTransfer(EZAccessType access) {
  PageHeader_Ptr page = TakeCurrent();
  uint64_t const wanted = mPosition - mPosition % kCachePageSize;
  if (page && mPageOffset == wanted) {
    mCache->BringToFront(page);
    if (access == kZAccessWrite) mCache->SetPageDirty(page);
    return page;
  }
  page.reset();
  return mCurrent.load() ? GetNextPage(access) : GetPageForAccess(access);
}

uint32_t FileIterator_Cached_Base::Read(void* buffer, uint32_t count) {
  // Most reads are a few bytes of the current page.
  uint32_t const within = static_cast<uint32_t>(mPosition % kCachePageSize);
  if (within + count <= kCachePageSize && mPageOffset == mPosition - within &&
      CopyFromCurrent(mCurrent, mCache, within, buffer, count)) {
    mPosition += count;
    return count;
  }
  // A few bytes away from the current page, as rows fetched in an index's
  // order read them: the page is pinned for this read alone (see below).
  uint64_t const wantedPage = mPosition - within;
  if (within + count <= kCachePageSize && wantedPage != mAsidePage &&
      (wantedPage != mPageOffset || !mCurrent.load()) && MayReadAside()) {
    mAsidePage = wantedPage;
    mCache->ReadWithinPage(mAspect.get(), mPosition, buffer, count);
    mPosition += count;
    return count;
  }
  // A read over several pages brings those missing into the cache together.
  if (count > kCachePageSize && get_CanRead())
    mCache->LoadRun(
        mAspect.get(), mPosition,
        static_cast<uint32_t>((mPosition + count - 1) / kCachePageSize - mPosition / kCachePageSize + 1));
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  bool const mayReadAside = MayReadAside();
  while (done < count) {
    // A read away from the current page pins its page for itself alone,
    // unless the read before it was on that page too: reads scattered over
    // the file (rows fetched in an index's order) make no page current and
    // leave none, and a second read on a page makes it current.
    uint64_t const wanted = mPosition - mPosition % kCachePageSize;
    uint32_t const in = static_cast<uint32_t>(mPosition % kCachePageSize);
    uint32_t const n = std::min(count - done, kCachePageSize - in);
    if (mayReadAside && wanted != mAsidePage && (wanted != mPageOffset || !mCurrent.load())) {
      mAsidePage = wanted;
      mCache->ReadWithinPage(mAspect.get(), mPosition, out + done, n);
    } else {
      PageHeader_Ptr page = PageForTransfer(kZAccessRead);
      if (!page) break;
      std::memcpy(out + done, mCache->PtrOf(page.get()) + in, n);
    }
    done += n;
    mPosition += n;
  }
  return done;
}

uint32_t FileIterator_Cached_Base::ReadAt(uint64_t position, void* buffer, uint32_t count) {
  // A cell read: a number of the current page, where the position stays on
  // the page it was on (so the page stays current). Whatever would make a
  // call here (a held lock, a longer copy, a page due to move in the
  // history) ends in a tail call, so that this path saves no registers.
  uint32_t const within = static_cast<uint32_t>(position % kCachePageSize);
  if (within + count > kCachePageSize || position - within != mPageOffset ||
      position / kCachePageSize != mPosition / kCachePageSize || count - 1 >= 8 || (count & (count - 1)) != 0)
    return ReadAtElsewhere(position, buffer, count);
  PageHeader* page = mCurrent.load(std::memory_order_acquire);
  if (!page || !page->mLock.try_lock()) return ReadAtElsewhere(position, buffer, count);
  if (mCurrent.load(std::memory_order_relaxed) != page) {
    page->mLock.unlock();
    return ReadAtElsewhere(position, buffer, count);
  }
  CopyNumberBytes(static_cast<char*>(buffer), mCache->PtrOf(page) + within, count);
  page->mLock.unlock();
  mPosition = position + count;
  return mCache->BroughtToFront(page, count);
}

uint32_t FileIterator_Cached_Base::ReadAtElsewhere(uint64_t position, void* buffer, uint32_t count) {
  // A column's item read in an index's order lands on another page than the
  // read before it nearly always: the cache copies it out at once, without
  // the position's own round of checks.
  uint32_t const within = static_cast<uint32_t>(position % kCachePageSize);
  uint64_t const wantedPage = position - within;
  if (within + count <= kCachePageSize && !mCurrent.load() && wantedPage != mAsidePage && MayReadAside()) {
    mPosition = position;
    mAsidePage = wantedPage;
    mCache->ReadWithinPage(mAspect.get(), position, buffer, count);
    mPosition += count;
    return count;
  }
  // No subclass moves or reads otherwise: the calls need no dispatch.
  FileIterator_Cached_Base::put_Position(position);
  return FileIterator_Cached_Base::Read(buffer, count);
}

template <class Copy>
[[gnu::always_inline]] inline bool FileIterator_Cached_Base::PutOnLockedPage(
    PageHeader* page, uint32_t within, void const* buffer, uint32_t count, bool& grown, Copy copy) {
  bool const held =
      mCurrent.load(std::memory_order_relaxed) == page && page->mDirty.load(std::memory_order_acquire);
  if (held) {
    copy(mCache->PtrOf(page) + within, static_cast<char const*>(buffer), count);
    grown = within + count > page->mLength;
    if (grown) page->mLength = within + count;
  }
  page->mLock.unlock();
  return held;
}

uint32_t FileIterator_Cached_Base::Write(void const* buffer, uint32_t count) {
  mAspect->MarkChanged();
  // Most writes are a few bytes into the current page, which an earlier
  // write made dirty (its old bytes are with the journal) and whose
  // segments it made sure of: the bytes go in under the page's lock, as a
  // read takes them out, and the file grows with the page. A number whose
  // page's lock is free goes in here; whatever would make a call (a held
  // lock, a longer copy, a page due to move in the history) ends in a tail
  // call, so that this path saves no registers.
  uint32_t const within = static_cast<uint32_t>(mPosition % kCachePageSize);
  PageHeader* page = mCurrent.load(std::memory_order_acquire);
  if (!mSegmentsReady || within + count > kCachePageSize || mPageOffset != mPosition - within || !page)
    return WriteOnPages(buffer, count);
  if (count - 1 >= 8 || (count & (count - 1)) != 0 || !page->mLock.try_lock())
    return WriteOnCurrentPage(page, within, buffer, count);
  bool grown = false;
  if (!PutOnLockedPage(page, within, buffer, count, grown, CopyNumberBytes))
    return WriteOnPages(buffer, count);
  mPosition += count;
  if (grown) {
    // Outside the page's lock, as GrownOnPage; a file of the usual kind
    // notes its new length without a call.
    if (!mPlainFile) return GrownOnPage(page, count);
    mPlainFile->EnsureLength(mPosition, false);
  }
  return mCache->BroughtToFront(page, count);
}

uint32_t FileIterator_Cached_Base::WriteOnCurrentPage(PageHeader* page, uint32_t within, void const* buffer,
                                                      uint32_t count) {
  page->mLock.lock();
  bool grown = false;
  if (!PutOnLockedPage(page, within, buffer, count, grown, CopyPageBytes)) return WriteOnPages(buffer, count);
  mPosition += count;
  if (grown) return GrownOnPage(page, count);
  return mCache->BroughtToFront(page, count);
}

uint32_t FileIterator_Cached_Base::GrownOnPage(PageHeader* page, uint32_t count) {
  // Outside the page's lock: a file that grows may ask the cache.
  EnsureFileLength(mPosition);
  return mCache->BroughtToFront(page, count);
}

uint32_t FileIterator_Cached_Base::WriteOnPages(void const* buffer, uint32_t count) {
  auto const* in = static_cast<char const*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    PageHeader_Ptr page = PageForTransfer(kZAccessWrite);
    if (!page) break;
    uint32_t const at = static_cast<uint32_t>(mPosition % kCachePageSize);
    uint32_t const n = std::min(count - done, kCachePageSize - at);
    std::memcpy(mCache->PtrOf(page.get()) + at, in + done, n);
    done += n;
    mPosition += n;
    if (at + n > page->mLength) {
      page->mLength = at + n;
      EnsureFileLength(mPosition);
    }
    mCache->AllocateVolumeSegmentsIfNeededFor(page.get());
    mSegmentsReady = mCurrent.load() == page.get();
  }
  return done;
}

uint32_t FileIterator_Cached_Base::WriteAt(uint64_t position, void const* buffer, uint32_t count) {
  // No subclass moves or writes otherwise: the calls need no dispatch. A
  // write on the page of the one before it, the usual case, leaves no page
  // and goes straight on.
  if (position / kCachePageSize != mPosition / kCachePageSize)
    return WriteOnOtherPage(position, buffer, count);
  mPosition = position;
  return FileIterator_Cached_Base::Write(buffer, count);
}

uint32_t FileIterator_Cached_Base::WriteOnOtherPage(uint64_t position, void const* buffer, uint32_t count) {
  FileIterator_Cached_Base::put_Position(position);
  return FileIterator_Cached_Base::Write(buffer, count);
}

void FileIterator_Cached_Base::Flush() {
  if (mAspect->HasDirtyPages()) mCache->Flush(mAspect.get(), false);
}

PageView FileIterator_Cached_Base::LockPage(EZAccessType access) {
  PageHeader_Ptr page = TakeCurrent();
  if (!page || mPageOffset != mPosition - mPosition % kCachePageSize) {
    page.reset();
    page = GetPageForAccess(access);
    if (!page) return PageView();
  } else if (access == kZAccessWrite) {
    mCache->SetPageDirty(page);
  }
  mCache->OnLockPage();
  PageView view;
  view.mCache = mCache;
  view.mData = mCache->PtrOf(page.get());
  view.mPage = std::move(page);
  return view;
}

void FileIterator_Cached_Base::UnlockPage(PageView& view) {
  if (!view.mPage) return;
  mCache->OnUnlockPage();
  view = PageView();
}

PageView FileIterator_Cached_Base::ViewPage() {
  // The view pins its page itself. A page viewed away from the current one
  // is not made current, as a read aside does not (the pages of a search or
  // of values fetched in an index's order are rarely viewed twice in a
  // row): entering it among the page's iterators and leaving it again
  // would cost the switch twice over. A second view of it in a row makes
  // it current.
  uint64_t const wanted = mPosition - mPosition % kCachePageSize;
  PageView view;
  if (MayReadAside() && wanted != mAsidePage && (wanted != mPageOffset || !mCurrent.load())) {
    mAsidePage = wanted;
    view.mPage = mCache->GetPage(mAspect.get(), mPosition, kZAccessRead);
  } else {
    view.mPage = PageForTransfer(kZAccessRead);
  }
  if (!view.mPage) return view;
  view.mCache = mCache;
  view.mData = mCache->PtrOf(view.mPage.get());
  return view;
}

PageView FileIterator_Cached_Base::ViewPageAt(uint64_t position) {
  // Every page a page file loads in place comes here: the move and the view
  // without a dispatch each.
  // Mostly away from a page the iterator holds: none to leave.
  if (mCurrent.load()) FileIterator_Cached_Base::put_Position(position);
  mPosition = position;
  return FileIterator_Cached_Base::ViewPage();
}

void FileIterator_Cached_Base::OnTruncate(uint64_t length) {
  if (length >= mFile->get_Length()) return;
  LeavePage();
  mCache->FreePagesPastLengthOf(mAspect, length);
}

void FileIterator_Cached_Base::ScanForward(FormulaWithPredicate& formula, ID_TYPE firstRecord,
                                           I_Set const* candidates, uint32_t itemSize) {
  ScanItems(*this, formula, firstRecord, candidates, itemSize, CanScanInParallel(formula));
}

}  // namespace tqr
