// The aspect (place 0 of a file's aspect host) that ties a file to a page
// cache: the file's map of cached pages by offset and the set of its dirty
// pages. The map and the page count change only under the cache's mutex,
// which callers prove by passing the cache's locked free-page map; the dirty
// set has its own spin lock, taken after the cache's mutex. When the file is
// about to close (message 1) the aspect writes and drops the file's pages.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "zkernel/storage/cache/cache_mutex.h"
#include "zkernel/storage/cache/locked.h"
#include "zkernel/storage/cache/page_header.h"
#include "zkernel/storage/cache/page_map.h"
#include "zshared/foundation/files/aspects.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locks/spinlock.h"
#include "zshared/values/sets/bits.h"

namespace tqr {

class Cache;
class I_File_Embedded;

using FreePageMap = Locked<Bits, CacheMutex>;

// A lock that writing a file's dirty page back takes inside, and that its
// users may hold while they ask the cache for pages (the volume's segment
// lock for a file table). Eviction holds the cache's mutex, so it only tries
// the gate: a dirty page whose gate another thread holds stays where it is,
// and no thread waits for a lock while it holds the cache's mutex.
class WriteBackGate {
 public:
  virtual ~WriteBackGate() = default;
  virtual bool try_lock() = 0;
  virtual void unlock() = 0;
};

class File_Aspect_Cached final : public UnknownImpl<I_Aspect> {
 public:
  static constexpr uint16_t kAspectId = 0;

  // Registers itself as aspect 0 of the host, which keeps it.
  File_Aspect_Cached(I_File* host, Cache* cache);
  ~File_Aspect_Cached() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  uint16_t get_ID() const override { return kAspectId; }
  smart_ptr<I_AspectHost> get_Host() const override;
  int OnMessage(int message, void* payload) override;

  I_File* get_HostFile() const { return mHost; }
  // Set once, before the file's first page is cached; the gate outlives
  // the aspect.
  void put_WriteBackGate(WriteBackGate* gate) { mGate = gate; }
  WriteBackGate* get_WriteBackGate() const { return mGate; }
  // The host's embedded-file face, or null for any other file.
  I_File_Embedded* get_Embedded() const { return mEmbedded; }
  Cache* get_Cache() const { return mCache; }
  uint32_t get_PageCount() const { return mPageCount.load(); }

  void RegisterPage(FreePageMap const& proof, PageHeader* page);
  void UnregisterPage(FreePageMap const& proof, PageHeader* page);
  // The page holding `offset`, or null.
  PageHeader* GetCachedPage(FreePageMap const& proof, uint64_t offset);
  bool HasCachedPages() const { return mPageCount.load() != 0; }
  // Moves on whenever the file's bytes may change: a write through an
  // iterator, a page marked dirty (a page view's holder marks it before
  // each change), changes dropped unwritten, the file cut; an embedded file
  // moves it for every write and cut that reaches it, write-backs among
  // them. The cache's loads, write-backs and evictions leave it. A reader
  // that keeps something it read of the file may use it again while the
  // stamp stays where it was when it read. Kept in memory only.
  uint64_t get_ChangeStamp() const { return mChangeStamp.load(std::memory_order_acquire); }
  void MarkChanged() { mChangeStamp.fetch_add(1, std::memory_order_acq_rel); }
  bool HasDirtyPages() const;
  bool Invariant(FreePageMap const& proof);

 private:
  friend class Cache;

  I_File* mHost;  // owns this aspect
  I_File_Embedded* mEmbedded = nullptr;
  Cache* mCache;
  WriteBackGate* mGate = nullptr;
  std::atomic<uint32_t> mPageCount{0};
  std::atomic<uint64_t> mChangeStamp{0};
  std::unordered_set<PageHeader*> mDirty;
  mutable Spinlock mDirtyLock;
  PageMap mPages;
  // Serialises the first dirtying of this file's pages, so that a page's old
  // content reaches the journal before anyone changes it.
  std::mutex mDirtyingMutex;
  // Pages that stayed pinned when the file's pages were dropped; they still
  // name this aspect until eviction frees them.
  std::atomic<uint32_t> mStrayPages{0};
};

// Aspect 0 of the file, or null.
smart_ptr<File_Aspect_Cached> GetCachedAspect(I_File* file);

}  // namespace tqr
