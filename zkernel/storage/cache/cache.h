// The page cache: one block of 4096-byte pages holding the data of files. A
// file takes part through its cached aspect; a page is known by that aspect
// and a file offset that is a multiple of 4096. The cache loads a page on
// first use (decrypting it and converting it to the processor's byte order),
// hands the old content of a page to the rollback journal the first time the
// page becomes dirty, and writes dirty pages back (converted and encrypted
// again) when asked or when it must reuse them.
//
// Eviction frees a quarter of the pages in one pass (a sixty-fourth, and at
// least 64 pages, while no page is dirty), walking the access
// history from its oldest end (or from where the last pass stopped); dirty
// pages are passed over until 30 % of the pages are dirty or locked. Pages
// that anyone pins are never taken; when every page is pinned the request
// fails with ERR_INSUFFICIENT_CACHE. Before a changed page reaches its file,
// the journal of the page's volume reaches the disk.
//
// Locks, in this order: the cache mutex (re-entrant; guards the free-page map
// and every file's page map, and serialises look-up with pinning, loading
// and freeing), a file's dirty-set lock, the history lock, a page's lock.
// The history lock is never held across input or output, and a cache hit
// only tries it. Writing a page back may take the locks of the file's owner
// (a volume's); a file whose users ask the cache while they hold such a lock
// names it as its aspect's write-back gate, which eviction only tries.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/cache/locked.h"
#include "zkernel/storage/cache/page_header.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locks/spinlock.h"

namespace tqr {

class I_Page_ByteSwapper;

// Counts its pages found, read and made, and its requests by access type,
// under its mutex: a cache hit takes that mutex anyway, and so counts
// without a locked instruction of its own. The kernel's counters add them in.
class Cache : private Kernel_CountKeeper {
 public:
  enum CacheType : int32_t { kDataCache = 1, kTableCache = 2, kMapCache = 3, kTemporaryCache = 4 };

  struct HistoryList {
    PageHeader* mNewest = nullptr;
    PageHeader* mOldest = nullptr;
    // Where the next eviction pass starts; never a free page.
    PageHeader* mHand = nullptr;
  };

  // A data cache of 8 MiB.
  Cache();
  // The size is rounded down to whole pages and one page is added.
  Cache(uint32_t size, uint32_t pageSize, CacheType type);
  // The requested size rounded down to whole pages, plus one page; a size
  // whose extra page would pass 4 GiB keeps the whole pages it holds.
  static constexpr uint32_t ByteSizeFor(uint32_t size, uint32_t pageSize) {
    uint64_t const whole = size - size % pageSize;
    return whole + pageSize > UINT32_MAX ? static_cast<uint32_t>(whole)
                                         : static_cast<uint32_t>(whole + pageSize);
  }
  // Writes nothing: owners flush their files first.
  virtual ~Cache();
  Cache(Cache const&) = delete;
  Cache& operator=(Cache const&) = delete;

  // The page holding byte `offset` of the file, loaded, pinned and in the
  // processor's byte order; with write access it is dirty already.
  PageHeader_Ptr GetPage(File_Aspect_Cached* file, uint64_t offset, EZAccessType access);
  // Copies `count` bytes of the file from `offset`, all within one page,
  // loading the page as GetPage does: the copy is made under the cache's
  // mutex, which eviction and the conversion back to the file's byte order
  // both hold, so the page needs no pin of its own.
  void ReadWithinPage(File_Aspect_Cached* file, uint64_t offset, void* out, uint32_t count);
  // Brings the pages of the file from the one holding byte `offset` on, at
  // most `pages` of them, into the cache: each stretch of those not there
  // yet is read from the file in one call, where GetPage reads one page a
  // call. Pages past the file's end, an enciphered file's, and any a short
  // read leaves in doubt are left to GetPage.
  void LoadRun(File_Aspect_Cached* file, uint64_t offset, uint32_t pages);
  // Before the caller changes the page's bytes.
  void SetPageDirty(PageHeader_Ptr const& page);
  // Lengthens a dirty page of a file that grows: the bytes it gains are the
  // zeros it holds past its length, written back with the page.
  void LengthenPage(PageHeader_Ptr const& page, uint32_t length);
  // Copies the page of the file at `offset` into `out` (a whole page, zeros
  // behind the file's end) when the cache holds it unchanged and as the
  // disk holds it (neither converted nor enciphered); answers the bytes of
  // the file it holds, 0 when it copied nothing.
  uint32_t CopyCleanPage(File_Aspect_Cached* file, uint64_t offset, void* out);
  // Writes every dirty page of the file. Without `inPlace` the pages stay in
  // the processor's order.
  void Flush(File_Aspect_Cached* file, bool inPlace);
  // The offsets of the file's dirty pages, in no particular order; with
  // `end`, also where the bytes that writing them back writes end (0 for
  // none).
  std::vector<uint64_t> DirtyOffsetsOf(File_Aspect_Cached* file, uint64_t* end = nullptr);
  // Drops every page of the file, writing the dirty ones first when `flush`.
  void FreePagesOf(smart_ptr<File_Aspect_Cached> file, bool flush);
  // Drops the pages at or past `length` and shortens the one holding it.
  void FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached> file, uint64_t length);
  // Makes the volume segments under a page of an embedded file exist.
  void AllocateVolumeSegmentsIfNeededFor(PageHeader* page);
  void BringToFront(PageHeader_Ptr const& page) { BringToFront(page.get()); }
  // Any page, pinned or not: a page out of the history stays out. A page
  // that moved to the newest end fewer than an eighth of the pages' moves
  // ago stays where it is: that many pages at most stand before it, and
  // eviction starts from the other end. Every cell read asks: the usual
  // answer, that the page stays, costs no call.
  void BringToFront(PageHeader* page) {
    if (mFrontMoves.load(std::memory_order_relaxed) - page->mFrontMark.load(std::memory_order_relaxed) >=
        mPageCount / 8)
      MoveToFront(page);
  }
  // BringToFront, then `result`: a caller's tail call.
  uint32_t BroughtToFront(PageHeader* page, uint32_t result) {
    if (mFrontMoves.load(std::memory_order_relaxed) - page->mFrontMark.load(std::memory_order_relaxed) >=
        mPageCount / 8)
      return MoveToFrontThen(page, result);
    return result;
  }
  void OnLockPage();
  void OnUnlockPage();
  bool Diagnoze();

  CacheType get_CacheType() const { return mType; }
  uint32_t get_ByteSize() const { return mByteSize; }
  uint32_t get_PageSize() const { return mPageSize; }
  uint32_t get_MaxPageCount() const { return mPageCount; }
  uint32_t get_FreePageCount() const;
  bool get_IsEmpty() const { return get_FreePageCount() == mPageCount; }
  uint64_t get_LockedPageCount() const { return mLockedCount.load(); }
  uint64_t get_DirtyPageCount() const { return mDirtyCount.load(); }
  uint32_t IndexOf(PageHeader const* page) const { return static_cast<uint32_t>(page - Headers()) + 1; }
  uint32_t IndexOf(char const* data) const {
    return static_cast<uint32_t>((data - mBlock.get()) / mPageSize) + 1;
  }
  char* PtrOf(PageHeader const* page) const { return mBlock.get() + uint64_t{IndexOf(page) - 1} * mPageSize; }

 protected:
  friend class File_Aspect_Cached;

  PageHeader* CheckPageExists_(FreePageMap const& map, File_Aspect_Cached* file, uint64_t offset);
  // The start of the page holding byte `offset`. Every page switch of an
  // iterator asks it: no division for the usual sizes.
  uint64_t PageStart_(uint64_t offset) const {
    return (mPageSize & (mPageSize - 1)) == 0 ? offset & ~uint64_t{mPageSize - 1}
                                              : offset - offset % mPageSize;
  }
  // The page at the (page-aligned) offset, loaded and in the processor's
  // byte order; sets `found` when it was cached already. `within` is the
  // byte of the page the caller reads first. The mutex is held.
  PageHeader* FindOrLoad_(FreePageMap const& map, File_Aspect_Cached* file, uint64_t offset, uint32_t within,
                          bool& found);
  PageHeader* AllocFreePage_(FreePageMap const& map, File_Aspect_Cached* file, uint64_t offset);
  // The header of page `index`, made now when the page was never used. The
  // mutex is held.
  PageHeader* HeaderOf_(uint32_t index);
  // True when the page lies at or past the end of its file.
  bool LoadPage_(FreePageMap const& map, PageHeader* page);
  // Whether the page was never handed out before, so that its bytes are
  // still the zeros of the fresh mapping; from now on it counts as used.
  // The mutex is held.
  bool TakeUntouched_(PageHeader const* page) {
    uint32_t const index = IndexOf(page);
    if (index < mUntouchedFrom) return false;
    // The first page handed out past the block's first huge page, whatever
    // this cache's page size.
    if (uint64_t{index} * mPageSize > kHugePage && uint64_t{mUntouchedFrom - 1} * mPageSize <= kHugePage)
      AdviseHugePages();
    mUntouchedFrom = index + 1;
    return true;
  }
  void Decrypt_(PageHeader* page);
  void SwapBytesToNative_(PageHeader* page);
  void Register_DataPage_To_RBJournal_(PageHeader* page);
  void Flush_(PageHeader* page, bool inPlace);
  void SwapBytesFromNativeAndWriteDownData_(PageHeader* page, bool inPlace);
  void SwapBytesFromNativeInTemporaryBufferAndWriteDownData_(PageHeader* page, I_Page_ByteSwapper* swapper);
  void EncryptBuffer_(char* buffer, PageHeader* page);
  void CheckRequiredEncryption_(PageHeader* page);
  void WritePage_(PageHeader* page);
  // Whether the page may share a write with its neighbours.
  bool JoinsWrites_(PageHeader const* page) const;
  // Writes each stretch of pages that follow each other in one file, given
  // sorted by file and offset, in one call and marks them clean; a page
  // alone, or one that JoinsWrites_ refuses, is left as it was for Flush_.
  template <class Pages>
  void WriteStretches_(Pages const& pages);
  void FreePages_(FreePageMap const& map, uint32_t count);
  bool CanDirtyPagesBeFreed_() const;
  // How many pages a pass of eviction frees.
  uint32_t EvictionCount_() const;
  bool FreePage_(FreePageMap const& map, PageHeader* page);
  void LinkToHistory_(PageHeader* page);
  void UnlinkFromHistory_(PageHeader* page);
  void BringToFront_(HistoryList& history, PageHeader* page);
  // BringToFront of a page that moved long enough ago.
  [[gnu::noinline]] void MoveToFront(PageHeader* page);
  [[gnu::noinline]] uint32_t MoveToFrontThen(PageHeader* page, uint32_t result);
  // Counts a move of the page to the newest end; the history lock is held.
  void MarkFrontMove_(PageHeader* page);

 private:
  // Reads `count` pages from `offset` that are all missing and within the
  // file's `length`, and files each into a free page.
  void LoadMissingRun_(File_Aspect_Cached* file, uint64_t offset, uint32_t count, uint64_t length);
  // Takes a page out of its file's map and frees it; used where a page must
  // go because loading or encryption failed.
  void DropPage_(PageHeader* page);
  // Clears the iterators' hold on the page; the page lock is held.
  static void DetachIterators_(PageHeader* page);
  // Forgets a dirty page without writing it.
  void Undirty_(PageHeader* page);
  // The aspect is going away: its pages are dropped unwritten, and those
  // still pinned forget it.
  void ForgetFile(File_Aspect_Cached* file);
  static I_Page_ByteSwapper* ByteSwapperOf(File_Aspect_Cached* file);
  // Counts an event of a kernel counter that the cache keeps; the mutex is held.
  void Keep_(Kernel_Statistics::ECounter counter) { ++mKept[counter]; }
  int64_t KeptCount(uint32_t index) const override;

  CacheType mType;
  uint32_t mByteSize;
  uint32_t mPageSize;
  uint32_t mPageCount;
  struct BlockUnmap {
    size_t mBytes = 0;
    void operator()(char* block) const;
  };
  static constexpr size_t kHugePage = size_t{2} << 20;
  // The page block, mapped so that it can hold huge pages where the system
  // has them.
  static std::unique_ptr<char[], BlockUnmap> MapBlock(size_t bytes);
  [[gnu::cold, gnu::noinline]] void AdviseHugePages();

  std::unique_ptr<char[], BlockUnmap> mBlock;
  // Room for a header per page. A page's header is made when the page is
  // first handed out, and pages go lowest first: the headers of pages never
  // used take no memory. Headers 1 to mHeadersMade exist; under the cache
  // mutex.
  std::unique_ptr<std::byte[]> mHeaderRoom;
  PageHeader* Headers() const { return reinterpret_cast<PageHeader*>(mHeaderRoom.get()); }
  uint32_t mHeadersMade = 0;
  // LoadRun's buffer, under the cache mutex.
  std::unique_ptr<char[]> mRunBuffer;
  FreePageMap mFreeMap;
  // No page below this index is free: a miss looks for its free page from
  // here, not through the map's words from the first, which a cache of many
  // pages filled from its low end would read again on every miss. Under
  // the cache mutex, as the map is.
  uint32_t mFreeFrom = 1;
  // No page at or above this index was ever loaded: its bytes are the
  // mapping's zeros, which a page past its file's end need not be given
  // again (on a fresh mapping that would be the first touch of the memory
  // as well). Under the cache mutex.
  uint32_t mUntouchedFrom = 1;
  // The kernel counters that this cache counts, by their index; under the
  // cache mutex.
  int64_t mKept[Kernel_Statistics::sElementCount] = {};
  Locked<HistoryList, Spinlock> mHistory;
  std::atomic<uint64_t> mDirtyCount{0};
  std::atomic<uint64_t> mLockedCount{0};
  // Moves to the history's newest end, counted under the history lock.
  std::atomic<uint32_t> mFrontMoves{0};
};

}  // namespace tqr
