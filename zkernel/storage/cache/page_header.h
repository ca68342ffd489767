// One page of a page cache and the handle that pins it. A page holds 4096
// bytes of one file at an offset that is a multiple of 4096; it stays in the
// cache while it is pinned. The page's bytes live in the cache's block, not
// in the header.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locks/spinlock.h"

namespace tqr {

class Cache;
class File_Aspect_Cached;
class FileIterator_Cached_Base;
class I_Encryptor;

inline constexpr uint32_t kCachePageSize = 4096;

// The access a page is asked for: with write access it is marked dirty first.
enum EZAccessType : int32_t { kZAccessWrite = 0, kZAccessRead = 1 };

// The items of a record are mostly a few bytes of a fixed width, which a
// copy of a known size moves in one instruction.
inline void CopyPageBytes(char* to, char const* from, uint32_t count) {
  switch (count) {
    case 1:
      *to = *from;
      return;
    case 2:
      std::memcpy(to, from, 2);
      return;
    case 4:
      std::memcpy(to, from, 4);
      return;
    case 8:
      std::memcpy(to, from, 8);
      return;
    default:
      std::memcpy(to, from, count);
  }
}

class PageHeader {
 public:
  PageHeader() = default;
  PageHeader(PageHeader const&) = delete;
  PageHeader& operator=(PageHeader const&) = delete;

  // Iterators whose current page this is; each holds one pin. Guarded by mLock.
  std::vector<FileIterator_Cached_Base*> mIterators;
  Spinlock mLock;
  // Null while the page is free, and for a page whose file went away while
  // it was still pinned.
  File_Aspect_Cached* mFile = nullptr;
  uint64_t mOffset = 0;
  // Valid bytes; the rest of the page is zero.
  uint32_t mLength = 0;
  PageHeader* mOlder = nullptr;
  PageHeader* mNewer = nullptr;
  std::atomic<uint8_t> mDirty{0};
  // A reader found these bytes a sound page of its kind while the page was
  // clean. Set only on a clean page, and cleared when the page is loaded,
  // marked dirty or cut, so that a page checked once is not checked again
  // until its bytes can have changed.
  std::atomic<uint8_t> mCheckedSound{0};
  // The data is in the processor's order although the file keeps the other.
  uint8_t mSwapped = 0;
  uint8_t mNeedsSwap = 0;
  // The file must be encrypted; a page without cipher objects is refused.
  uint8_t mEncrypted = 0;
  // Still pinned when its file's pages were dropped: out of the file's map,
  // freed by eviction once unpinned.
  uint8_t mStray = 0;
  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
  std::atomic<int32_t> mPinCount{0};
  // The cache's count of moves to the history's newest end when this page
  // last made one (Cache::BringToFront).
  std::atomic<uint32_t> mFrontMark{0};
};

// Holds one pin of a page for as long as it points at it.
class PageHeader_Ptr {
 public:
  PageHeader_Ptr() = default;
  explicit PageHeader_Ptr(PageHeader* page) : mPage(page) { Pin(); }
  PageHeader_Ptr(PageHeader_Ptr const& other) : mPage(other.mPage) { Pin(); }
  PageHeader_Ptr(PageHeader_Ptr&& other) noexcept : mPage(other.mPage) { other.mPage = nullptr; }
  PageHeader_Ptr& operator=(PageHeader_Ptr other) noexcept {
    std::swap(mPage, other.mPage);
    return *this;
  }
  ~PageHeader_Ptr() { Unpin(); }

  PageHeader* get() const { return mPage; }
  PageHeader* operator->() const { return mPage; }
  explicit operator bool() const { return mPage != nullptr; }
  void reset() {
    Unpin();
    mPage = nullptr;
  }
  // Takes over a pin the caller already holds.
  static PageHeader_Ptr Adopt(PageHeader* page) {
    PageHeader_Ptr ptr;
    ptr.mPage = page;
    return ptr;
  }

 private:
  void Pin() {
    if (mPage) mPage->mPinCount.fetch_add(1, std::memory_order_acq_rel);
  }
  void Unpin() {
    if (mPage) mPage->mPinCount.fetch_sub(1, std::memory_order_acq_rel);
  }

  PageHeader* mPage = nullptr;
};

// 4096 bytes of page data as byte swappers and page lockers see them: the
// page's own bytes or a copy. The view pins its page while it holds one.
struct PageView {
  Cache* mCache = nullptr;
  char* mData = nullptr;
  PageHeader_Ptr mPage;
};

}  // namespace tqr
