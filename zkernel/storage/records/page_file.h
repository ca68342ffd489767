// A logical file of fixed-size pages addressed by logical page number. The
// map from logical to physical pages lives in inventory pages at the start
// of the file, so a logical page can be inserted or deleted anywhere while
// the file stays dense: a deleted page's place is taken by the last one.
//
// Layout (every word an unsigned 32-bit number in the volume's byte order):
//   offset 0     4     page size in bytes (4096 for every file made here)
//   offset 4     4     inventory page count I
//   offset 8     4088  zero
//   offset 4096 + (n - 1) * page size: physical page n (n from 1)
// Physical pages 1..I are the inventory: one array of words from offset
// 4096, entry k (k from 1) at 4096 + 4 * (k - 1) holding the physical page of
// logical page k; entries past the logical page count are 0 once written.
// Physical page count P = (length - 4096) / page size; logical count P - I.
// A new file is 8192 bytes: the header and one zeroed inventory page.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_OStream;
class InventoryPage;
class Page;
class PageFile;

// The operations of a page file that its page kinds and the files built on
// it (VarChar files, indexes) call and override.
class I_PageFile {
 public:
  virtual ~I_PageFile() = default;

  virtual uint32_t get_HeaderSize() const = 0;
  virtual uint32_t get_PageSize() const = 0;
  virtual uint32_t get_MinPhysicalPageCount() const = 0;
  virtual uint32_t get_PhysicalPageCount() const = 0;
  virtual uint32_t get_LogicalPageCount() const = 0;
  virtual uint8_t get_Fragmentation() = 0;
  virtual Page* get_Page(uint32_t logical) = 0;
  virtual uint32_t ReadHeader() = 0;
  virtual uint32_t WriteHeader() = 0;
  virtual uint64_t get_PageOffset(uint32_t physical) const = 0;
  virtual uint32_t AppendPage() = 0;
  virtual void DeleteLastPhysicalPage() = 0;
  virtual void MakeNewPages() = 0;
  virtual void MovePhysicalPage(uint32_t from, uint32_t to, bool clearSource) = 0;
  virtual uint32_t MakeNewLogicalPage(uint32_t position) = 0;
  virtual void DeleteLogicalPage(uint32_t logical) = 0;
  virtual void OnMakeNewLogicalPage(uint32_t logical, uint32_t physical) = 0;
  virtual void OnDeleteLogicalPage(uint32_t logical, uint32_t physical) = 0;
  virtual uint32_t get_InventoryPageCount() const = 0;
  virtual void put_InventoryPageCount(uint32_t count) = 0;
  virtual InventoryPage* get_InventoryPage() const = 0;
  virtual void ReleasePlaceForInvPage() = 0;
  virtual bool Diagnose(I_OStream* stream, int32_t level) = 0;
  // The file's logical-file side.
  virtual LogicalFile_Imp& get_LogicalFile() = 0;

 protected:
  I_PageFile() = default;
};

// A window onto one physical page of its owner. While locked it holds the
// page's bytes; a dirty page is written back when its last lock ends. A
// write-back that fails leaves the page locked and dirty, so the next
// unlock writes it again. OnUnlock puts the bytes into their stored form
// and OnLock takes them back into the held one.
//
// A page loaded while its in-place loads are on (StPageInPlace, for readers
// that change nothing) holds no copy: its bytes are the page cache's own,
// pinned until the page unlocks, where the file keeps its pages in a cache
// and the kind reads them as stored (get_ReadsInPlace). Such bytes are
// written through the page only by a kind that writes in place
// (put_WritesInPlace): its SetDirty makes the cache's page dirty, which
// hands the page's old bytes to the journal, and every change of such a
// page follows a SetDirty of the same call. Otherwise SetDirty and HoldCopy
// first give the page a copy of its own, and a writer that reaches a page
// already loaded calls HoldCopy before it changes a byte, so that every
// change still goes through the file, which journals the page's old bytes
// before the first.
class Page : public UnknownImpl<I_Unknown> {
 public:
  Page(PageFile* owner, uint16_t kind);
  ~Page() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // The same for every kind of page, which differ in OnLock and OnUnlock:
  // a load of a page is one call, its steps inline.
  void Clear();
  void Lock(int32_t mode);
  void Unlock();
  // Before every change of a locked page; a page that holds a copy of its
  // own (an index's, say, several times a row) is only marked.
  void SetDirty() {
    if (mLockCount == 0) return;
    if (!mView.mData) {
      mDirty = true;
      return;
    }
    if (mDirtyHeld && mDirtiedInPlace) return;
    SetDirtyHeldInPlace();
  }
  bool LoadPhysicalPage(uint32_t physical);
  bool LoadLogicalPage(uint32_t logical);
  virtual bool Diagnose(I_OStream* stream, int32_t level);
  virtual bool Diagnose_Content(I_OStream* stream, int32_t level);
  virtual void OnLock() {}
  virtual void OnUnlock() {}

  // The page's bytes become a copy of its own, in the held form, when they
  // are the cache's; before any change of a loaded page.
  void HoldCopy();
  bool get_IsInPlace() const { return mView.mData != nullptr; }
  bool get_InPlaceLoads() const { return mInPlaceLoads; }
  void put_InPlaceLoads(bool inPlace) { mInPlaceLoads = inPlace; }
  void put_WritesInPlace(bool inPlace) { mWritesInPlace = inPlace; }
  // For one change that runs without a flush: once its SetDirty made the
  // page held in place dirty in the cache, the page stays so to its end,
  // and the change's further SetDirty calls ask nothing.
  void put_DirtyHeld(bool held) { mDirtyHeld = held; }

  uint16_t get_Kind() const { return mKind; }
  bool get_IsLocked() const { return mLockCount > 0; }
  char* get_Data() { return mData; }
  uint64_t get_Offset() const { return mOffset; }
  uint32_t get_PhysicalPage() const { return mPhysicalPage; }
  uint32_t get_LogicalPage() const { return mLogicalPage; }

 protected:
  // Whether OnLock and OnUnlock leave the bytes as they are, so that the
  // cache's bytes can serve as the held ones.
  virtual bool get_ReadsInPlace() const { return true; }

  // The file's own class: a page load asks it for its counts, offsets and
  // inventory a dozen times, which its final accessors answer inline.
  PageFile* mOwner;
  uint16_t mKind;
  int32_t mLockCount = 0;
  bool mDirty = false;
  std::vector<char> mBytes;
  char* mData = nullptr;
  uint64_t mOffset = 0;
  uint32_t mPhysicalPage = 0;
  uint32_t mLogicalPage = 0;
  // The cache's page while the bytes are held in place; empty otherwise.
  PageView mView;
  bool mInPlaceLoads = false;
  bool mWritesInPlace = false;
  bool mDirtyHeld = false;

 private:
  // Takes the cache's bytes of the page at mOffset; false when they cannot
  // serve in place.
  bool LockInPlace(uint32_t size);
  // SetDirty of a page whose bytes are the cache's.
  void SetDirtyHeldInPlace();
  // The cache's page is let go: the bytes are no longer held in place.
  void LeaveView();
  // Makes the cache's page held in place dirty, its old bytes journaled;
  // false when the page must change as a copy.
  bool DirtyInPlace();

  // DirtyInPlace made the page of mView dirty and its segments sure; every
  // change of the view clears it.
  bool mDirtiedInPlace = false;
};

// While it lives, the page's loads hold the cache's bytes in place where
// they can; for a reader that changes nothing. The page keeps what it
// loaded after the scope: a writer that reaches it calls HoldCopy.
class StPageInPlace {
 public:
  explicit StPageInPlace(Page* page) : mPage(page), mWas(page && page->get_InPlaceLoads()) {
    if (mPage) mPage->put_InPlaceLoads(true);
  }
  ~StPageInPlace() {
    if (mPage) mPage->put_InPlaceLoads(mWas);
  }
  StPageInPlace(StPageInPlace const&) = delete;
  StPageInPlace& operator=(StPageInPlace const&) = delete;

 private:
  Page* mPage;
  bool mWas;
};

// The inventory: logical to physical page numbers, cached whole in memory
// after the first use and written through on every change.
class InventoryPage : public Page {
 public:
  explicit InventoryPage(PageFile* owner);

  bool Diagnose_Content(I_OStream* stream, int32_t level) override;

  virtual uint8_t get_Fragmentation();
  virtual uint32_t get_PhysicalPage(uint32_t logical);
  virtual uint32_t FindLogicalPage(uint32_t physical);
  virtual void RemoveEntry(uint32_t logical);
  virtual void InsertEntry(uint32_t logical, uint32_t physical);
  virtual void put_PhysicalPage(uint32_t logical, uint32_t physical);
  virtual void ReleaseInventoryPage();
  // The whole entry of a logical page as stored, 0 beyond the inventory.
  // Every load of a page asks, most of them several times: inline once the
  // entries are in memory.
  uint32_t get_Entry(uint32_t logical) {
    if (mEntries.empty()) return LoadedEntry(logical);
    ++mReads;
    return logical != 0 && logical <= mEntries.size() ? mEntries[logical - 1] : 0;
  }
  // Puts an entry back as it was before a change that failed: in memory at
  // once, on the disk now or, when that write fails too, with the next
  // change of the inventory or the next flush.
  void PutBackEntry(uint32_t logical, uint32_t entry);
  virtual uint32_t DecodePhysicalPage(uint32_t entry) { return entry; }
  virtual void OnRemoveEntry(uint32_t /*logical*/) {}

  uint64_t get_Reads() const { return mReads; }
  uint64_t get_Writes() const { return mWrites; }
  // The file is read anew: what it holds is the truth.
  void DropEntries() {
    mEntries.clear();
    mUnwrittenFrom = mUnwrittenTo = 0;
  }
  // Writes the entries whose last write failed; the page file's flush
  // calls it.
  void WriteUnwrittenEntries();

 private:
  void LoadEntries();
  // get_Entry with the entries loaded first.
  uint32_t LoadedEntry(uint32_t logical);
  // Entries from..to, together with any left unwritten by a failed write.
  void WriteEntries(uint32_t from, uint32_t to);

  uint32_t mEntriesPerPage;
  std::vector<uint32_t> mEntries;  // empty until loaded
  // Entries changed in memory whose write failed (0: none).
  uint32_t mUnwrittenFrom = 0;
  uint32_t mUnwrittenTo = 0;
  uint64_t mReads = 0;
  uint64_t mWrites = 0;
};

class PageFile : public UnknownJoined<LogicalFile_Imp, I_PageFile> {
 public:
  static constexpr uint32_t kHeaderSize = 4096;
  static constexpr uint32_t sZerosSize = 8192;

  PageFile(smart_ptr<I_File> file, uint32_t pageSize);
  ~PageFile() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Logical-file side.
  void Create() override;
  void Open() override;
  void Close() override;
  void Flush() override;

  uint32_t get_HeaderSize() const final { return kHeaderSize; }
  uint32_t get_PageSize() const final { return mPageSize; }
  uint32_t get_MinPhysicalPageCount() const override { return 1; }
  uint32_t get_PhysicalPageCount() const final { return mPhysicalPageCount; }
  uint32_t get_LogicalPageCount() const final {
    return mPhysicalPageCount > mInventoryPageCount ? mPhysicalPageCount - mInventoryPageCount : 0;
  }
  uint8_t get_Fragmentation() override;
  Page* get_Page(uint32_t logical) override;
  uint32_t ReadHeader() override;
  uint32_t WriteHeader() override;
  uint64_t get_PageOffset(uint32_t physical) const final {
    if (physical == 0 || physical > mPhysicalPageCount) return 0;
    return kHeaderSize + static_cast<uint64_t>(physical - 1) * mPageSize;
  }
  uint32_t AppendPage() override;
  void DeleteLastPhysicalPage() override;
  void MakeNewPages() override;
  void MovePhysicalPage(uint32_t from, uint32_t to, bool clearSource) override;
  uint32_t MakeNewLogicalPage(uint32_t position) override;
  // MakeNewLogicalPage with the new page holding `bytes` (a page's size)
  // where it holds zeros: a page made whole in memory reaches the file in
  // one write.
  uint32_t MakeNewLogicalPageOf(uint32_t position, char const* bytes);
  void DeleteLogicalPage(uint32_t logical) override;
  void OnMakeNewLogicalPage(uint32_t logical, uint32_t physical) override;
  void OnDeleteLogicalPage(uint32_t logical, uint32_t physical) override;
  uint32_t get_InventoryPageCount() const final { return mInventoryPageCount; }
  void put_InventoryPageCount(uint32_t count) override { mInventoryPageCount = count; }
  InventoryPage* get_InventoryPage() const final { return mInventoryPage.get(); }
  void ReleasePlaceForInvPage() override;
  bool Diagnose(I_OStream* stream, int32_t level) override;
  LogicalFile_Imp& get_LogicalFile() final { return *this; }

  virtual void InitOnOpen();
  virtual void DestroyPages();
  virtual bool Diagnose_CatalogPages(I_OStream* stream, int32_t level);
  virtual bool Diagnose_Pages(I_OStream* stream, int32_t level);

  void put_HeaderChanged(bool changed) { mHeaderChanged = changed; }
  void StoreHeader();
  void RestoreHeader();
  void put_InventoryPage(smart_ptr<InventoryPage> page) { mInventoryPage = std::move(page); }
  void put_FilePage(smart_ptr<Page> page) { mFilePage = std::move(page); }

  // The shared zero buffer of sZerosSize bytes; `size` must not exceed it.
  static char const* GetZeroBufferFor(uint32_t size);

 protected:
  // Shortens a file that a failed growth left longer than `pages` pages.
  void CutBackTo(uint32_t pages);
  // The same as a step of taking back a failed change, whose error is the
  // one to pass: a cut that fails too is made by the next flush.
  void CutBackAfterFailure(uint32_t pages);
  // AppendPage of a page holding `bytes`; zeros when null.
  uint32_t AppendPageOf(char const* bytes);

  bool mHeaderChanged = false;
  // A failed change left pages past the counted ones that its cut back
  // could not take off.
  bool mCutPending = false;
  uint32_t mPageSize;
  uint32_t mInventoryPageCount = 0;
  uint32_t mPhysicalPageCount = 0;
  smart_ptr<InventoryPage> mInventoryPage;
  smart_ptr<Page> mFilePage;
};

}  // namespace tqr
