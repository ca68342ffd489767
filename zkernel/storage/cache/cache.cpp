#include "zkernel/storage/cache/cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory_resource>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/storage/cache/file_iterator_cached.h"
#include "zkernel/storage/cache/i_page_byte_swapper.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zkernel/storage/volumes/i_volume.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

void Count(Kernel_Statistics::ECounter counter) {
  gKernelStatistics.Increment(counter);
}

// Passes over every page, dirty ones included, that may free nothing
// before a request for a page fails.
constexpr uint32_t kFullPassesBeforeRefusing = 3;

// The fewest pages a pass over a cache without dirty pages frees, unless a
// quarter of the cache is fewer.
constexpr uint32_t kFewestCleanEvictions = 64;

// The most pages LoadRun reads in one call.
constexpr uint32_t kRunPages = 32;

// The most neighbouring pages a write-back joins into one write: two
// segments of the usual size, and a buffer well below the size the heap
// maps on its own.
constexpr uint32_t kWriteRunPages = 16;

// A flush of no more dirty pages of a file than this keeps their list on
// the stack and writes them one by one as they come: the few pages a short
// commit changed are seldom neighbours, and sorting them would cost more
// than it saves.
constexpr size_t kFewDirtyPages = 16;

PageHeader* RawPage(PageHeader* page) {
  return page;
}
PageHeader* RawPage(PageHeader_Ptr const& page) {
  return page.get();
}

uint32_t RoundUpToBlock(uint32_t n) {
  return std::min<uint32_t>((n + 7) / 8 * 8, kCachePageSize);
}

// Hands a page's on-disk bytes to the journal of its volume before the page
// first changes; the volume decides whether its journal still wants them.
void JournalCachedPage(File_Aspect_Cached* file, void const* data, uint64_t offset, bool whole = true) {
  if (!file) return;
  I_File_Embedded* embedded = file->get_Embedded();
  if (!embedded) return;
  if (I_Volume* volume = embedded->get_Volume()) {
    if (whole)
      volume->JournalDataPage(data, embedded, offset);
    else
      volume->JournalShortDataPage(data, embedded, offset);
  }
}

}  // namespace

void Cache::BlockUnmap::operator()(char* block) const {
  if (block) ::munmap(block, mBytes);
}

std::unique_ptr<char[], Cache::BlockUnmap> Cache::MapBlock(size_t bytes) {
  // A block that may come to hold huge pages starts on a huge-page boundary.
  size_t const slack = bytes >= kHugePage ? kHugePage : 0;
  void* mapped = ::mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  uintptr_t const start = reinterpret_cast<uintptr_t>(mapped);
  if (slack == 0) return std::unique_ptr<char[], BlockUnmap>(static_cast<char*>(mapped), BlockUnmap{bytes});
  uintptr_t const base = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (base > start) ::munmap(mapped, base - start);
  uintptr_t const end = start + bytes + slack;
  if (end > base + bytes) ::munmap(reinterpret_cast<void*>(base + bytes), end - (base + bytes));
  return std::unique_ptr<char[], BlockUnmap>(reinterpret_cast<char*>(base), BlockUnmap{bytes});
}

void Cache::AdviseHugePages() {
  // Look-ups land on pages all over a block in use: in 4 KiB mappings nearly
  // every one of them misses the address translation buffers as well, and
  // under a hypervisor a translation walk costs several memory reads. Asked
  // only once the pages in use outgrow the first huge page: before that, a
  // huge page would make resident the 2 MiB around the few pages a small
  // session touches, in each cache. Only advice: without huge pages the
  // block works as before.
  ::madvise(mBlock.get(), mByteSize, MADV_HUGEPAGE);
}

Cache::Cache() : Cache(8388608, kCachePageSize, kDataCache) {}

Cache::Cache(uint32_t size, uint32_t pageSize, CacheType type)
    : mType(type),
      mByteSize(ByteSizeFor(size, pageSize)),
      mPageSize(pageSize),
      mPageCount(mByteSize / pageSize),
      // Left as mapped: every page is read or formatted before use, and the
      // stretches of pages never used stay out of the process's memory.
      mBlock(MapBlock(mByteSize)),
      mHeaderRoom(new std::byte[sizeof(PageHeader) * mPageCount]),
      mFreeMap(mPageCount) {
  static_assert(alignof(PageHeader) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  mFreeMap.get().SetAll();
  Kernel_Statistics::Attach(this);
}

Cache::~Cache() {
  Kernel_Statistics::Detach(this);
  std::destroy_n(Headers(), mHeadersMade);
}

int64_t Cache::KeptCount(uint32_t index) const {
  std::lock_guard lock(mFreeMap);
  return index < Kernel_Statistics::sElementCount ? mKept[index] : 0;
}

uint32_t Cache::get_FreePageCount() const {
  std::lock_guard lock(mFreeMap);
  return mFreeMap.get().get_Count();
}

// Inline in both callers: a hit is a look-up and a test.
[[gnu::always_inline]] inline PageHeader* Cache::FindOrLoad_(FreePageMap const& map, File_Aspect_Cached* file,
                                                             uint64_t offset, uint32_t within, bool& found) {
  PageHeader* header = file->GetCachedPage(map, offset);
  found = header != nullptr;
  // A hit's bytes lie where the header's place in the table says, without
  // reading the header: their line is asked for now, so that on a page the
  // processor's caches let go, its miss runs beside the header's instead of
  // after it.
  if (found)
    __builtin_prefetch(PtrOf(header) + within);
  else
    header = CheckPageExists_(map, file, offset);
  // Under the mutex, so that two requests never convert one page twice.
  if (header->mNeedsSwap) SwapBytesToNative_(header);
  return header;
}

PageHeader_Ptr Cache::GetPage(File_Aspect_Cached* file, uint64_t offset, EZAccessType access) {
  offset = PageStart_(offset);
  PageHeader_Ptr page;
  bool found = false;
  {
    std::lock_guard lock(mFreeMap);
    page = PageHeader_Ptr(FindOrLoad_(mFreeMap, file, offset, 0, found));
    if (found) Keep_(Kernel_Statistics::kCacheFoundPages);
    Keep_(access == kZAccessRead ? Kernel_Statistics::kCacheRequestRead
                                 : Kernel_Statistics::kCacheRequestWrite);
  }
  if (found) BringToFront(page);
  if (access == kZAccessWrite) SetPageDirty(page);
  return page;
}

void Cache::ReadWithinPage(File_Aspect_Cached* file, uint64_t offset, void* out, uint32_t count) {
  uint64_t const start = PageStart_(offset);
  PageHeader* page;
  bool found = false;
  {
    std::lock_guard lock(mFreeMap);
    page = FindOrLoad_(mFreeMap, file, start, static_cast<uint32_t>(offset - start), found);
    CopyPageBytes(static_cast<char*>(out), PtrOf(page) + (offset - start), count);
    if (found) Keep_(Kernel_Statistics::kCacheFoundPages);
    Keep_(Kernel_Statistics::kCacheRequestRead);
  }
  // Unpinned: the history takes any page at any time, and skips a page
  // freed meanwhile.
  if (found) BringToFront(page);
}

void Cache::LoadRun(File_Aspect_Cached* file, uint64_t offset, uint32_t pages) {
  offset -= offset % mPageSize;
  // A few times the pages a column scan reads in one go, and a small share of the cache.
  pages = std::min({pages, kRunPages, mPageCount / 8});
  if (!file || pages < 2) return;
  std::lock_guard lock(mFreeMap);
  // An enciphered page is deciphered as GetPage loads it.
  if (I_File_Embedded* embedded = file->get_Embedded())
    if (embedded->get_UserFlag() || embedded->get_Encryptor(I_Encryptor::kDecrypt)) return;
  uint64_t const length = file->get_HostFile()->get_Length();
  auto missing = [&](uint32_t i) {
    uint64_t const at = offset + uint64_t{i} * mPageSize;
    return at < length && !file->GetCachedPage(mFreeMap, at);
  };
  uint32_t at = 0;
  while (at < pages) {
    while (at < pages && !missing(at)) ++at;
    uint32_t end = at;
    while (end < pages && missing(end)) ++end;
    if (end - at >= 2) LoadMissingRun_(file, offset + uint64_t{at} * mPageSize, end - at, length);
    at = end;
  }
}

void Cache::LoadMissingRun_(File_Aspect_Cached* file, uint64_t offset, uint32_t count, uint64_t length) {
  if (!mRunBuffer) mRunBuffer = std::make_unique_for_overwrite<char[]>(size_t{kRunPages} * mPageSize);
  auto const want = static_cast<uint32_t>(std::min<uint64_t>(length - offset, uint64_t{count} * mPageSize));
  // Anything short of the bytes asked for (a failed read among them) goes
  // page by page through GetPage, which knows what to make of it.
  if (file->get_HostFile()->Read(mRunBuffer.get(), offset, want) != want) return;
  I_File_Embedded* embedded = file->get_Embedded();
  I_Volume* volume = embedded ? embedded->get_Volume() : nullptr;
  bool const swapped = volume && volume->get_NeedByteSwap();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t const from = i * mPageSize;
    if (from >= want) return;
    // Making room as GetPage does; with every page pinned the rest is left to it.
    if (mFreeMap.get().get_Count() == 0) FreePages_(mFreeMap, EvictionCount_());
    if (mFreeMap.get().get_Count() == 0) return;
    PageHeader* page = AllocFreePage_(mFreeMap, file, offset + from);
    file->RegisterPage(mFreeMap, page);
    page->mNeedsSwap = swapped;
    uint32_t const bytes = std::min(want - from, mPageSize);
    char* data = PtrOf(page);
    bool const zeroed = TakeUntouched_(page);
    std::memcpy(data, mRunBuffer.get() + from, bytes);
    if (!zeroed) std::memset(data + bytes, 0, mPageSize - bytes);
    page->mLength = bytes;
    Keep_(Kernel_Statistics::kCacheReadPages);
  }
}

PageHeader* Cache::CheckPageExists_(FreePageMap const& map, File_Aspect_Cached* file, uint64_t offset) {
  if (map.get().get_Count() == 0) FreePages_(map, EvictionCount_());
  PageHeader* page = AllocFreePage_(map, file, offset);
  try {
    if (LoadPage_(map, page)) Keep_(Kernel_Statistics::kCacheNewPages);
  } catch (...) {
    DropPage_(page);
    throw;
  }
  return page;
}

PageHeader* Cache::HeaderOf_(uint32_t index) {
  while (mHeadersMade < index) ::new (Headers() + mHeadersMade++) PageHeader();
  return Headers() + (index - 1);
}

PageHeader* Cache::AllocFreePage_(FreePageMap const& map, File_Aspect_Cached* file, uint64_t offset) {
  Bits& free = map.get();
  if (free.get_Count() == 0) throw xInsufficientError(ERR_INSUFFICIENT_CACHE);
  uint32_t index = free.FindNext(mFreeFrom, true);
  if (index == 0) index = free.FindFirst_1_Bit();
  free.Remove(index);
  mFreeFrom = index + 1;
  PageHeader* page = HeaderOf_(index);
  LinkToHistory_(page);
  page->mFile = file;
  page->mOffset = offset;
  page->mCheckedSound.store(0);
  if (I_File_Embedded* embedded = file->get_Embedded()) {
    page->mEncrypted = embedded->get_UserFlag();
    page->mEncryptor = embedded->get_Encryptor(I_Encryptor::kEncrypt);
    page->mDecryptor = embedded->get_Encryptor(I_Encryptor::kDecrypt);
  }
  return page;
}

bool Cache::LoadPage_(FreePageMap const& map, PageHeader* page) {
  File_Aspect_Cached* file = page->mFile;
  file->RegisterPage(map, page);
  if (I_File_Embedded* embedded = file->get_Embedded()) {
    I_Volume* volume = embedded->get_Volume();
    page->mNeedsSwap = volume && volume->get_NeedByteSwap();
  }
  char* data = PtrOf(page);
  bool const zeroed = TakeUntouched_(page);
  uint64_t const length = file->get_HostFile()->get_Length();
  if (length <= page->mOffset) {
    if (!zeroed) std::memset(data, 0, mPageSize);
    page->mLength = 0;
    return true;
  }
  uint32_t const want = static_cast<uint32_t>(std::min<uint64_t>(length - page->mOffset, mPageSize));
  uint32_t got = file->get_HostFile()->Read(data, page->mOffset, want);
  if (got > want) got = 0;  // (unsigned)-1: the read failed
  page->mLength = got;
  // A failed read may have left bytes behind whatever it reports.
  if (!zeroed || got < want) std::memset(data + got, 0, mPageSize - got);
  Decrypt_(page);
  Keep_(Kernel_Statistics::kCacheReadPages);
  return false;
}

void Cache::Decrypt_(PageHeader* page) {
  if (page->mDecryptor) {
    page->mDecryptor->Process(PtrOf(page), page->mLength);
  } else if (page->mEncrypted && !page->mEncryptor) {
    throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  }
}

I_Page_ByteSwapper* Cache::ByteSwapperOf(File_Aspect_Cached* file) {
  auto* host = static_cast<I_AspectHost*>(file->get_HostFile()->QueryInterface(I_AspectHost::kInterfaceId));
  if (!host || host->get_KnownAspectCount() <= I_Page_ByteSwapper::kAspectId) return nullptr;
  smart_ptr<I_Aspect> aspect = host->get_Aspect(I_Page_ByteSwapper::kAspectId);
  // The host keeps the aspect, so the raw pointer outlives this call.
  return aspect ? static_cast<I_Page_ByteSwapper*>(aspect->QueryInterface(I_Page_ByteSwapper::kInterfaceId))
                : nullptr;
}

void Cache::SwapBytesToNative_(PageHeader* page) {
  if (!page->mNeedsSwap || page->mSwapped || page->mLength == 0 || !page->mFile) return;
  if (I_Page_ByteSwapper* swapper = ByteSwapperOf(page->mFile)) {
    swapper->SwapToNative(PageView{this, PtrOf(page), PageHeader_Ptr(page)});
    page->mSwapped = 1;
  }
}

void Cache::SetPageDirty(PageHeader_Ptr const& handle) {
  PageHeader* page = handle.get();
  File_Aspect_Cached* file = page->mFile;
  // Its holder changes the page after this, dirty already or not.
  if (file) file->MarkChanged();
  if (page->mDirty.load(std::memory_order_acquire)) return;
  if (!file) return;
  std::lock_guard dirtying(file->mDirtyingMutex);
  if (page->mDirty.load(std::memory_order_acquire)) return;
  // The old content goes to the journal before the page counts as dirty: a
  // journal that refuses leaves the page clean and the caller unchanged.
  Register_DataPage_To_RBJournal_(page);
  bool inserted;
  {
    std::lock_guard lock(file->mDirtyLock);
    inserted = file->mDirty.insert(page).second;
    page->mDirty.store(1, std::memory_order_release);
  }
  // After the mark: a reader that checked the bytes before it sees the mark
  // and takes its flag back, or its flag is cleared here.
  page->mCheckedSound.store(0);
  if (inserted) {
    mDirtyCount.fetch_add(1);
    Count(Kernel_Statistics::kCacheDirtyPages);
  }
}

void Cache::LengthenPage(PageHeader_Ptr const& page, uint32_t length) {
  length = std::min(length, mPageSize);
  if (length <= page->mLength) return;
  if (page->mFile) page->mFile->MarkChanged();
  // Zeros read the same in either byte order: a page that held nothing is
  // in the processor's order as soon as it holds them.
  if (page->mLength == 0 && page->mNeedsSwap) page->mSwapped = 1;
  page->mLength = length;
}

void Cache::Register_DataPage_To_RBJournal_(PageHeader* page) {
  uint32_t const n = std::min(page->mLength, mPageSize);
  if (n == 0) return;
  File_Aspect_Cached* file = page->mFile;
  if (!file->get_Embedded()) return;
  if (n < mPageSize) {
    // The cache holds a short page's bytes only up to the file's end; the
    // disk may hold more behind it (a file cut in this transaction), which
    // a rollback that restores the old length must find again. The volume
    // then reads the page as it is on the disk; otherwise the cached bytes,
    // zeros behind the end, serve as they are when they are the disk's own
    // (not converted, not enciphered).
    bool const asOnDisk = !(page->mNeedsSwap && page->mSwapped) && !page->mEncryptor && !page->mEncrypted;
    JournalCachedPage(file, asOnDisk ? PtrOf(page) : nullptr, page->mOffset, false);
    return;
  }
  std::unique_ptr<char[]> copy;
  char const* bytes = PtrOf(page);
  I_Page_ByteSwapper* swapper = page->mNeedsSwap && page->mSwapped ? ByteSwapperOf(file) : nullptr;
  if (swapper) {
    copy = std::make_unique<char[]>(mPageSize);
    std::memcpy(copy.get(), bytes, n);
    swapper->SwapFromNative(PageView{this, copy.get(), PageHeader_Ptr(page)});
    EncryptBuffer_(copy.get(), page);
    bytes = copy.get();
  } else if (page->mEncryptor) {
    copy = std::make_unique<char[]>(mPageSize);
    std::memcpy(copy.get(), bytes, n);
    page->mEncryptor->Process(copy.get(), RoundUpToBlock(n));
    bytes = copy.get();
  } else {
    CheckRequiredEncryption_(page);
  }
  // The page's volume decides whether its journal still wants this page.
  JournalCachedPage(file, bytes, page->mOffset);
}

uint32_t Cache::CopyCleanPage(File_Aspect_Cached* file, uint64_t offset, void* out) {
  if (!file || offset % mPageSize != 0) return 0;
  std::lock_guard lock(mFreeMap);
  PageHeader* page = file->GetCachedPage(mFreeMap, offset);
  if (!page || page->mDirty.load() || page->mLength == 0 || (page->mNeedsSwap && page->mSwapped) ||
      page->mEncryptor || page->mDecryptor || page->mEncrypted)
    return 0;
  uint32_t const n = std::min(page->mLength, mPageSize);
  std::memcpy(out, PtrOf(page), n);
  std::memset(static_cast<char*>(out) + n, 0, mPageSize - n);
  return n;
}

std::vector<uint64_t> Cache::DirtyOffsetsOf(File_Aspect_Cached* file, uint64_t* end) {
  std::vector<uint64_t> offsets;
  std::lock_guard lock(mFreeMap);
  std::lock_guard dirtyLock(file->mDirtyLock);
  offsets.reserve(file->mDirty.size());
  uint64_t last = 0;
  for (PageHeader const* page : file->mDirty) {
    offsets.push_back(page->mOffset);
    if (page->mLength > 0) last = std::max(last, page->mOffset + std::min(page->mLength, mPageSize));
  }
  if (end) *end = last;
  return offsets;
}

void Cache::Flush(File_Aspect_Cached* file, bool inPlace) {
  Count(Kernel_Statistics::kCacheFlush);
  // A commit asks every file of every volume; most have nothing to write.
  if (!file->HasDirtyPages()) return;
  if (I_File_Embedded* embedded = file->get_Embedded())
    if (I_Volume* volume = embedded->get_Volume()) {
      // A commit is gathering the volume's pages: it writes them itself.
      if (volume->HoldsWritesOf(embedded)) return;
      volume->FlushJournal();
    }
  // A commit writes a few pages of each file it changed: their list lives
  // on the stack unless the file has more.
  std::array<std::byte, kFewDirtyPages * sizeof(PageHeader_Ptr)> room;
  std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
  std::pmr::vector<PageHeader_Ptr> dirty(&arena);
  {
    std::lock_guard lock(mFreeMap);
    std::lock_guard dirtyLock(file->mDirtyLock);
    dirty.reserve(file->mDirty.size());
    for (PageHeader* page : file->mDirty) dirty.emplace_back(page);
  }
  if (dirty.size() > kFewDirtyPages) {
    // In the file's order, so that neighbours go out together.
    std::sort(dirty.begin(), dirty.end(),
              [](PageHeader_Ptr const& a, PageHeader_Ptr const& b) { return a->mOffset < b->mOffset; });
    WriteStretches_(dirty);
  }
  for (PageHeader_Ptr const& page : dirty)
    if (page->mDirty.load()) Flush_(page.get(), inPlace);
}

bool Cache::JoinsWrites_(PageHeader const* page) const {
  File_Aspect_Cached* file = page->mFile;
  // Only pages whose cached bytes are the disk's, whole: a short page ends
  // its file, a converted or enciphered one is written from a copy of its
  // own, and a page behind a gate is written under it.
  return page->mDirty.load() && page->mLength >= mPageSize && file && !file->get_WriteBackGate() &&
         !(page->mNeedsSwap && page->mSwapped) && !page->mEncryptor && !page->mDecryptor &&
         !page->mEncrypted && file->get_HostFile();
}

template <class Pages>
void Cache::WriteStretches_(Pages const& pages) {
  std::unique_ptr<char[]> buffer;
  size_t const count = pages.size();
  size_t at = 0;
  while (at < count) {
    PageHeader* const first = RawPage(pages[at]);
    size_t end = at + 1;
    // A page without a neighbour, the usual case of a commit, is told by its
    // place alone.
    while (end < count && end - at < kWriteRunPages) {
      PageHeader const* next = RawPage(pages[end]);
      if (next->mFile != first->mFile || next->mOffset != first->mOffset + (end - at) * mPageSize) break;
      if ((end == at + 1 && !JoinsWrites_(first)) || !JoinsWrites_(next)) break;
      ++end;
    }
    auto const stretch = static_cast<uint32_t>(end - at);
    if (stretch >= 2) {
      if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(size_t{kWriteRunPages} * mPageSize);
      for (uint32_t i = 0; i < stretch; ++i)
        std::memcpy(buffer.get() + size_t{i} * mPageSize, PtrOf(RawPage(pages[at + i])), mPageSize);
      // The write-ahead rule, as for a page written alone.
      if (I_File_Embedded* embedded = first->mFile->get_Embedded())
        if (I_Volume* volume = embedded->get_Volume()) volume->FlushJournal();
      first->mFile->get_HostFile()->Write(buffer.get(), first->mOffset, stretch * mPageSize);
      for (uint32_t i = 0; i < stretch; ++i) {
        Count(Kernel_Statistics::kCacheWritePages);
        Undirty_(RawPage(pages[at + i]));
      }
    }
    at = end;
  }
}

void Cache::Flush_(PageHeader* page, bool inPlace) {
  if (page->mLength > 0) {
    SwapBytesFromNativeAndWriteDownData_(page, inPlace);
    Count(Kernel_Statistics::kCacheWritePages);
  }
  Undirty_(page);
}

void Cache::Undirty_(PageHeader* page) {
  if (!page->mDirty.exchange(0)) return;
  if (File_Aspect_Cached* file = page->mFile) {
    std::lock_guard lock(file->mDirtyLock);
    file->mDirty.erase(page);
  }
  mDirtyCount.fetch_sub(1);
  gKernelStatistics.Decrement(Kernel_Statistics::kCacheDirtyPages);
  std::lock_guard history(mHistory);
  mHistory.get().mHand = nullptr;
}

void Cache::SwapBytesFromNativeAndWriteDownData_(PageHeader* page, bool inPlace) {
  File_Aspect_Cached* file = page->mFile;
  if (!file || !file->get_HostFile()) return;
  // The write-ahead rule: the journal of the page's volume reaches the disk
  // before any page it protects is overwritten.
  if (I_File_Embedded* embedded = file->get_Embedded())
    if (I_Volume* volume = embedded->get_Volume()) volume->FlushJournal();
  I_Page_ByteSwapper* swapper = page->mNeedsSwap && page->mSwapped ? ByteSwapperOf(file) : nullptr;
  if (!swapper) {
    WritePage_(page);
    return;
  }
  if (inPlace) {
    // Under the mutex, which every conversion back takes; and only while
    // nobody but the flusher holds the page, since holders (an iterator on
    // its current page) read it without asking the cache again.
    std::lock_guard lock(mFreeMap);
    if (page->mPinCount.load() <= 1 && page->mSwapped) {
      swapper->SwapFromNative(PageView{this, PtrOf(page), PageHeader_Ptr(page)});
      page->mSwapped = 0;
      WritePage_(page);
      return;
    }
  }
  SwapBytesFromNativeInTemporaryBufferAndWriteDownData_(page, swapper);
}

void Cache::SwapBytesFromNativeInTemporaryBufferAndWriteDownData_(PageHeader* page,
                                                                  I_Page_ByteSwapper* swapper) {
  auto buffer = std::make_unique<char[]>(mPageSize);
  std::memcpy(buffer.get(), PtrOf(page), std::min(page->mLength, mPageSize));
  swapper->SwapFromNative(PageView{this, buffer.get(), PageHeader_Ptr(page)});
  EncryptBuffer_(buffer.get(), page);
  page->mFile->get_HostFile()->Write(buffer.get(), page->mOffset, mPageSize);
}

void Cache::EncryptBuffer_(char* buffer, PageHeader* page) {
  if (page->mEncryptor) {
    page->mEncryptor->Process(buffer, mPageSize);
  } else if (page->mEncrypted && !page->mDecryptor) {
    DropPage_(page);
    throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  }
}

void Cache::CheckRequiredEncryption_(PageHeader* page) {
  if (page->mEncrypted && !page->mEncryptor && !page->mDecryptor) {
    DropPage_(page);
    throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  }
}

void Cache::WritePage_(PageHeader* page) {
  uint32_t n = std::min(page->mLength, mPageSize);
  if (n == 0) return;
  I_File* host = page->mFile->get_HostFile();
  if (page->mEncryptor) {
    auto buffer = std::make_unique<char[]>(mPageSize);
    std::memcpy(buffer.get(), PtrOf(page), n);
    n = RoundUpToBlock(n);
    page->mEncryptor->Process(buffer.get(), n);
    host->Write(buffer.get(), page->mOffset, n);
  } else {
    CheckRequiredEncryption_(page);
    host->Write(PtrOf(page), page->mOffset, n);
  }
}

uint32_t Cache::EvictionCount_() const {
  // A quarter, and at least one page in a cache of fewer than four.
  uint32_t const quarter = std::max<uint32_t>(mPageCount / 4, 1);
  // With dirty pages about, a pass walks past those it may not take yet and
  // syncs the journal once for those it writes back: it frees many at a time.
  if (mDirtyCount.load() != 0) return quarter;
  // Without, it writes nothing and seldom passes a page over:
  // a sixty-fourth keeps the cache nearly full between passes, so that it
  // holds more of what reads of pages all over large files find again.
  return std::min(quarter, std::max(mPageCount / 64, kFewestCleanEvictions));
}

bool Cache::CanDirtyPagesBeFreed_() const {
  uint64_t const dirty = mDirtyCount.load();
  return dirty == 0 || std::max(dirty, mLockedCount.load()) * 10 >= uint64_t{mPageCount} * 3;
}

void Cache::DetachIterators_(PageHeader* page) {
  for (FileIterator_Cached_Base* iterator : page->mIterators) {
    iterator->ForgetPage(page);
    page->mPinCount.fetch_sub(1, std::memory_order_acq_rel);
  }
  page->mIterators.clear();
}

void Cache::FreePages_(FreePageMap const& map, uint32_t count) {
  if (count == 0) return;
  bool dirtyAllowed = CanDirtyPagesBeFreed_();
  uint32_t fullPasses = 0;
  for (;;) {
    std::vector<PageHeader*> chosen;
    bool fromOldest;
    {
      std::lock_guard lock(mHistory);
      HistoryList& history = mHistory.get();
      fromOldest = history.mHand == nullptr;
      PageHeader* page = fromOldest ? history.mOldest : history.mHand;
      while (page && chosen.size() < count) {
        PageHeader* newer = page->mNewer;
        bool take = false;
        {
          std::lock_guard pageLock(page->mLock);
          int32_t const pins = page->mPinCount.load();
          bool const dirty = page->mDirty.load() != 0;
          if (pins <= static_cast<int32_t>(page->mIterators.size()) && (dirtyAllowed || !dirty)) {
            DetachIterators_(page);
            take = page->mPinCount.load() == 0;
          }
        }
        if (take) {
          chosen.push_back(page);
          history.mHand = newer;
        }
        page = newer;
      }
    }
    // The old bytes of every chosen dirty page that the journal still wants
    // go to it before the first write, which syncs them all at once: handed
    // over by each page's own write, they cost a sync a page. Pages behind a
    // gate are left to their write, which holds the locks the journal needs.
    if (mType == kDataCache)
      for (PageHeader* page : chosen)
        if (page->mDirty.load() && page->mLength > 0 && page->mFile && !page->mFile->get_WriteBackGate())
          JournalCachedPage(page->mFile, nullptr, page->mOffset);
    // Neighbouring dirty pages of a file go out in one write each stretch,
    // in file order; the rest below one by one.
    std::vector<PageHeader*> joining;
    for (PageHeader* page : chosen)
      if (JoinsWrites_(page)) joining.push_back(page);
    if (joining.size() >= 2) {
      std::sort(joining.begin(), joining.end(), [](PageHeader const* a, PageHeader const* b) {
        return a->mFile != b->mFile ? std::less<>()(a->mFile, b->mFile) : a->mOffset < b->mOffset;
      });
      WriteStretches_(joining);
    }
    uint32_t freed = 0;
    for (PageHeader* page : chosen) {
      std::unique_lock<WriteBackGate> gate;
      if (page->mDirty.load()) {
        if (WriteBackGate* lock = page->mFile ? page->mFile->get_WriteBackGate() : nullptr) {
          // Never waited for under this mutex; the page stays until its
          // owner writes it or the gate is free.
          gate = std::unique_lock<WriteBackGate>(*lock, std::try_to_lock);
          if (!gate.owns_lock()) continue;
        }
        Flush_(page, true);
      }
      if (page->mFile) page->mFile->UnregisterPage(map, page);
      if (FreePage_(map, page)) ++freed;
    }
    if (freed > 0) return;
    if (dirtyAllowed && fromOldest) {
      // A whole pass from the oldest page that could take dirty pages found
      // nothing: every page is pinned. Other threads drop their pins without
      // this mutex, so they get a moment; after that the request fails
      // instead of waiting for pins that its own caller may hold.
      if (++fullPasses >= kFullPassesBeforeRefusing) throw xInsufficientError(ERR_INSUFFICIENT_CACHE);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    dirtyAllowed = true;
    std::lock_guard lock(mHistory);
    mHistory.get().mHand = nullptr;
  }
}

bool Cache::FreePage_(FreePageMap const& map, PageHeader* page) {
  {
    std::lock_guard pageLock(page->mLock);
    DetachIterators_(page);
    if (page->mPinCount.load() != 0) return false;
  }
  uint32_t const index = IndexOf(page);
  map.get().Append(index);
  mFreeFrom = std::min(mFreeFrom, index);
  UnlinkFromHistory_(page);
  Undirty_(page);
  if (page->mStray && page->mFile) page->mFile->mStrayPages.fetch_sub(1);
  page->mFile = nullptr;
  page->mOffset = 0;
  page->mLength = 0;
  page->mSwapped = 0;
  page->mNeedsSwap = 0;
  page->mEncrypted = 0;
  page->mStray = 0;
  page->mEncryptor = nullptr;
  page->mDecryptor = nullptr;
  return true;
}

void Cache::DropPage_(PageHeader* page) {
  std::lock_guard lock(mFreeMap);
  if (mFreeMap.get().Include(IndexOf(page))) return;
  if (page->mFile) page->mFile->MarkChanged();
  if (page->mFile) page->mFile->UnregisterPage(mFreeMap, page);
  Undirty_(page);
  if (!FreePage_(mFreeMap, page) && page->mFile) {
    page->mStray = 1;
    page->mFile->mStrayPages.fetch_add(1);
  }
}

void Cache::FreePagesOf(smart_ptr<File_Aspect_Cached> file, bool flush) {
  if (!file) return;
  if (flush) {
    std::vector<PageHeader_Ptr> dirty;
    {
      std::lock_guard lock(mFreeMap);
      std::lock_guard dirtyLock(file->mDirtyLock);
      for (PageHeader* page : file->mDirty) dirty.emplace_back(page);
    }
    if (!dirty.empty())
      if (I_File_Embedded* embedded = file->get_Embedded())
        if (I_Volume* volume = embedded->get_Volume()) volume->FlushJournal();
    for (PageHeader_Ptr const& page : dirty)
      if (page->mDirty.load()) Flush_(page.get(), true);
  }
  std::lock_guard lock(mFreeMap);
  file->mPages.ForEach([&](uint64_t, PageHeader* page) {
    if (FreePage_(mFreeMap, page)) return;
    // Its holder keeps it; its changes are not the file's any more.
    Undirty_(page);
    page->mStray = 1;
    file->mStrayPages.fetch_add(1);
  });
  file->mPages.Clear();
  file->mPageCount.store(0);
  file->MarkChanged();
}

void Cache::FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached> file, uint64_t length) {
  if (!file) return;
  std::lock_guard lock(mFreeMap);
  file->MarkChanged();
  PageMap& pages = file->mPages;
  std::vector<PageHeader*> past;
  pages.ForEach([&](uint64_t offset, PageHeader* page) {
    if (offset >= length) past.push_back(page);
  });
  for (PageHeader* page : past) {
    pages.Remove(page->mOffset, page);
    if (FreePage_(mFreeMap, page)) continue;
    Undirty_(page);
    page->mStray = 1;
    file->mStrayPages.fetch_add(1);
  }
  // The page holding the new end is the last one left.
  PageHeader* last = pages.Find(length - length % mPageSize);
  if (last && last->mLength > length % mPageSize) {
    last->mLength = static_cast<uint32_t>(length % mPageSize);
    last->mCheckedSound.store(0);
    // A file that grows again reads zeros where it was cut.
    std::memset(PtrOf(last) + last->mLength, 0, mPageSize - last->mLength);
  }
  file->mPageCount.store(static_cast<uint32_t>(pages.get_Count()));
}

void Cache::ForgetFile(File_Aspect_Cached* file) {
  std::lock_guard lock(mFreeMap);
  file->MarkChanged();
  file->mPages.ForEach([&](uint64_t, PageHeader* page) {
    if (FreePage_(mFreeMap, page)) return;
    // Still pinned: its holder keeps a page that belongs to no file now.
    Undirty_(page);
    page->mFile = nullptr;
  });
  file->mPages.Clear();
  file->mPageCount.store(0);
  if (file->mStrayPages.load() == 0) return;
  for (uint32_t i = 0; i < mHeadersMade; ++i)
    if (PageHeader& page = Headers()[i]; page.mFile == file) {
      Undirty_(&page);
      page.mFile = nullptr;
      page.mStray = 0;
    }
  file->mStrayPages.store(0);
}

void Cache::AllocateVolumeSegmentsIfNeededFor(PageHeader* page) {
  File_Aspect_Cached* file = page->mFile;
  I_File_Embedded* embedded = file ? file->get_Embedded() : nullptr;
  if (!embedded) return;
  I_Volume* volume = embedded->get_Volume();
  uint32_t const have = embedded->get_Record().mSegmentCount;
  if (!volume || have == 0) return;
  // Past the bytes the file's segments hold; asked before every change of a
  // page, so a product rather than a quotient.
  if (page->mOffset >= uint64_t{have} * volume->get_SegmentSize())
    embedded->EnsureSegments(page->mOffset, page->mLength);
}

uint32_t Cache::MoveToFrontThen(PageHeader* page, uint32_t result) {
  MoveToFront(page);
  return result;
}

void Cache::MoveToFront(PageHeader* page) {
  if (!mHistory.try_lock()) return;
  // Only a page in the history with a newer one moves; a free page, or one
  // freed since its caller saw it, has no neighbours.
  if (page->mNewer) BringToFront_(mHistory.get(), page);
  mHistory.unlock();
}

void Cache::BringToFront_(HistoryList& history, PageHeader* page) {
  if (history.mNewest == page) return;
  if (history.mHand == page) history.mHand = page->mNewer;
  // Unlink; a page that is not the newest has a newer neighbour.
  page->mNewer->mOlder = page->mOlder;
  if (page->mOlder)
    page->mOlder->mNewer = page->mNewer;
  else
    history.mOldest = page->mNewer;
  page->mOlder = history.mNewest;
  page->mNewer = nullptr;
  history.mNewest->mNewer = page;
  history.mNewest = page;
  MarkFrontMove_(page);
}

void Cache::MarkFrontMove_(PageHeader* page) {
  uint32_t const moves = mFrontMoves.load(std::memory_order_relaxed) + 1;
  mFrontMoves.store(moves, std::memory_order_relaxed);
  page->mFrontMark.store(moves, std::memory_order_relaxed);
}

void Cache::LinkToHistory_(PageHeader* page) {
  std::lock_guard lock(mHistory);
  HistoryList& history = mHistory.get();
  page->mNewer = nullptr;
  page->mOlder = history.mNewest;
  if (history.mNewest)
    history.mNewest->mNewer = page;
  else
    history.mOldest = page;
  history.mNewest = page;
  MarkFrontMove_(page);
}

void Cache::UnlinkFromHistory_(PageHeader* page) {
  std::lock_guard lock(mHistory);
  HistoryList& history = mHistory.get();
  if (history.mHand == page) history.mHand = page->mNewer;
  if (page->mOlder)
    page->mOlder->mNewer = page->mNewer;
  else if (history.mOldest == page)
    history.mOldest = page->mNewer;
  if (page->mNewer)
    page->mNewer->mOlder = page->mOlder;
  else if (history.mNewest == page)
    history.mNewest = page->mOlder;
  page->mOlder = page->mNewer = nullptr;
}

void Cache::OnLockPage() {
  mLockedCount.fetch_add(1);
  Count(Kernel_Statistics::kCacheLockedPages);
}

void Cache::OnUnlockPage() {
  mLockedCount.fetch_sub(1);
  gKernelStatistics.Decrement(Kernel_Statistics::kCacheLockedPages);
  if (!mHistory.try_lock()) return;
  mHistory.get().mHand = nullptr;
  mHistory.unlock();
}

bool Cache::Diagnoze() {
  std::lock_guard lock(mFreeMap);
  Bits const& free = mFreeMap.get();
  for (uint32_t i = 1; i <= mPageCount; ++i) {
    // A page never used has no header and must be free.
    if (i > mHeadersMade) {
      if (!free.Include(i)) return false;
      continue;
    }
    PageHeader& page = Headers()[i - 1];
    if (free.Include(i)) {
      std::lock_guard pageLock(page.mLock);
      if (page.mFile || page.mPinCount.load() != 0 || !page.mIterators.empty() || page.mEncryptor ||
          page.mDecryptor || page.mEncrypted || page.mNeedsSwap || page.mSwapped || page.mOlder ||
          page.mNewer)
        return false;
    } else if (page.mFile && !page.mStray && page.mFile->GetCachedPage(mFreeMap, page.mOffset) != &page) {
      return false;
    }
  }
  std::lock_guard history(mHistory);
  uint32_t steps = 0;
  for (PageHeader* page = mHistory.get().mNewest; page; page = page->mOlder) {
    if (++steps > mPageCount) return false;
    if (page->mOlder && page->mOlder->mNewer != page) return false;
    if (page->mNewer && page->mNewer->mOlder != page) return false;
  }
  return true;
}

}  // namespace tqr
