// The iterator over a file with a cached aspect: it works in the pages of
// the page cache, holding the page under its position (its current page,
// pinned and entered in the page's attached iterators). Eviction may take
// the current page away from it at any time, under the page's lock; the
// iterator then simply has no current page. A transfer within the current
// page holds the page's lock while it copies (a write only into a page
// already dirty); any other transfer pins the page it works on for its own
// duration, except a read of a few bytes away from the current page, which
// the cache copies under its mutex. A view (ViewPage) pins its page until
// it goes; like a read aside, it makes its page current only when the view
// or read before it was on that page too.
//
// Six kinds, by three policies: reads enabled or not, writes enabled or
// not, and whether the file may keep only a limited number of pages in the
// cache (the iterator then writes and drops the file's pages before it loads
// one more). Every caller in the kernel asks for kind 1.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/cache/file_iterator.h"
#include "zshared/foundation/files/file.h"

namespace tqr {

class FileIterator_Cached_Base : public FileIterator_imp {
 public:
  // `mayReadAside`: whether a read may pin a page for itself alone, outside
  // the policies.
  FileIterator_Cached_Base(smart_ptr<I_File> file, smart_ptr<File_Aspect_Cached> aspect, bool mayReadAside);
  ~FileIterator_Cached_Base() override;

  void ReleasePage() override { LeavePage(); }
  void put_Position(uint64_t position) override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t ReadAt(uint64_t position, void* buffer, uint32_t count) override;
  uint32_t Write(void const* buffer, uint32_t count) override;
  uint32_t WriteAt(uint64_t position, void const* buffer, uint32_t count) override;
  void Flush() override;
  PageView LockPage(EZAccessType access) override;
  void UnlockPage(PageView& view) override;
  PageView ViewPage() override;
  PageView ViewPageAt(uint64_t position) override;
  void OnTruncate(uint64_t length) override;
  void ScanForward(FormulaWithPredicate& formula, ID_TYPE firstRecord, I_Set const* candidates,
                   uint32_t itemSize) override;

  // The cache took the page away; called under the page's lock.
  void ForgetPage(PageHeader* page);
  PageHeader* get_CurrentPage() const { return mCurrent.load(); }

 protected:
  // Makes the page under the position current, with the policies' access.
  virtual PageHeader_Ptr GetPageForAccess(EZAccessType access) = 0;
  // Makes the page after the current one current.
  virtual PageHeader_Ptr GetNextPage(EZAccessType access) = 0;
  // Asked by every read away from the current page: kept, not dispatched.
  bool MayReadAside() const { return mMayReadAside; }

  // The current page pinned for the caller, or empty.
  PageHeader_Ptr TakeCurrent();
  // Asks the cache for the page under the position and makes it current.
  PageHeader_Ptr LoadCurrent(EZAccessType access);
  void LeavePage();
  void DropFilePagesIfOver(uint32_t limit);

  smart_ptr<File_Aspect_Cached> mAspect;
  Cache* mCache;
  std::atomic<PageHeader*> mCurrent{nullptr};
  uint64_t mPageOffset = 0;
  // The volume segments under the current page were made sure of by a
  // write since it became current; cleared whenever the page changes.
  bool mSegmentsReady = false;
  // The page of the last read away from the current page.
  uint64_t mAsidePage = UINT64_MAX;

 private:
  // An append makes sure of the file's length, which nearly always covers
  // it already: a file of the usual kind answers that without a call.
  void EnsureFileLength(uint64_t length) {
    if (mPlainFile)
      mPlainFile->EnsureLength(length, false);
    else
      mFile->EnsureLength(length, false);
  }

  // The page covering the position for a transfer, pinned.
  PageHeader_Ptr PageForTransfer(EZAccessType access);
  // ReadAt where the bytes are not on the current page, or not all of them.
  [[gnu::noinline]] uint32_t ReadAtElsewhere(uint64_t position, void* buffer, uint32_t count);
  // Copies the bytes into the current page, whose lock the caller holds,
  // when it is still current and dirty, and unlocks it; `grown` when the
  // page lengthened.
  template <class Copy>
  bool PutOnLockedPage(PageHeader* page, uint32_t within, void const* buffer, uint32_t count, bool& grown,
                       Copy copy);
  // The ways of Write that make calls: out of line, so that a number
  // written into the current page saves no registers. A write through
  // PageForTransfer, a page at a time; any write within the current page;
  // the end of a write that lengthened it.
  [[gnu::noinline]] uint32_t WriteOnPages(void const* buffer, uint32_t count);
  [[gnu::noinline]] uint32_t WriteOnCurrentPage(PageHeader* page, uint32_t within, void const* buffer,
                                                uint32_t count);
  [[gnu::noinline]] uint32_t GrownOnPage(PageHeader* page, uint32_t count);
  // WriteAt away from the current position's page: out of line, so that a
  // write on the same page saves no registers.
  [[gnu::noinline]] uint32_t WriteOnOtherPage(uint64_t position, void const* buffer, uint32_t count);

  // mFile as the file class that keeps its length, or null.
  File* mPlainFile;
  bool const mMayReadAside;
};

struct Policy_Read_OnePage {
  static constexpr bool kCanRead = true;
};
struct Policy_Read_Disabled {
  static constexpr bool kCanRead = false;
};
struct Policy_Write_OnePage {
  static constexpr bool kCanWrite = true;
};
struct Policy_Write_Disabled {
  static constexpr bool kCanWrite = false;
};
struct Policy_PageLimit_No {
  static constexpr bool kLimited = false;
};
struct Policy_PageLimit_N {
  static constexpr bool kLimited = true;
  // The most pages of the file in the cache before it drops them all.
  uint32_t mPageLimit = 0;
};

template <class ReadPolicy, class WritePolicy, class PageLimitPolicy>
class FileIterator_Cached final : public FileIterator_Cached_Base,
                                  public ReadPolicy,
                                  public WritePolicy,
                                  public PageLimitPolicy {
 public:
  FileIterator_Cached(smart_ptr<I_File> file, smart_ptr<File_Aspect_Cached> aspect)
      : FileIterator_Cached_Base(std::move(file), std::move(aspect),
                                 ReadPolicy::kCanRead && !PageLimitPolicy::kLimited) {}

  smart_ptr<I_FileIterator> Clone() const override {
    auto* copy = new FileIterator_Cached(mFile, mAspect);
    smart_ptr<I_FileIterator> result(copy);
    if constexpr (PageLimitPolicy::kLimited) copy->mPageLimit = this->mPageLimit;
    copy->put_Position(mPosition);
    return result;
  }
  bool get_CanRead() const override { return ReadPolicy::kCanRead; }
  bool get_CanWrite() const override { return WritePolicy::kCanWrite; }
  void Flush() override {
    if constexpr (WritePolicy::kCanWrite) FileIterator_Cached_Base::Flush();
  }

 protected:
  PageHeader_Ptr GetPageForAccess(EZAccessType access) override {
    if constexpr (!ReadPolicy::kCanRead) {
      if (access == kZAccessRead) return {};
    }
    if constexpr (!WritePolicy::kCanWrite) {
      if (access == kZAccessWrite) return {};
    }
    if constexpr (PageLimitPolicy::kLimited) DropFilePagesIfOver(this->mPageLimit);
    return LoadCurrent(access);
  }
  PageHeader_Ptr GetNextPage(EZAccessType access) override { return GetPageForAccess(access); }
};

}  // namespace tqr
