// The page object of an index kind: one object per index, loaded with one
// logical page at a time, through which the index searches, inserts,
// removes, splits and merges. The kinds give the page layouts; this base
// gives the loading, the split and merge rules and the neutral catalog page.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "zkernel/storage/records/page_file.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_OStream;
class I_Set;
class I_Value;
class Index_Imp;

// What one key request carries through the search, the insert and the removal.
struct SearchContext {
  static constexpr int32_t kNotCompared = INT32_MIN;

  I_Value const* mValue = nullptr;
  uint32_t mRecID = 0;
  bool mForInsert = false;
  // The key is likely on the loaded page: a look-up compares it first, as an
  // insert does.
  bool mNearLoaded = false;
  // Among equal keys the last one is wanted (right bounds).
  bool mWantLast = false;
  // 0: whole keys; else only that many leading parts take part.
  uint32_t mComparedLength = 0;
  bool mNewPage = false;
  uint32_t mLowPage = 0;
  uint32_t mHighPage = 0;
  // The low page is one the key points list (their narrowing set it).
  bool mLowListed = false;
  uint32_t mComparedPage = 0;
  // -1 before the compared page, 0 within, +1 after; the big pages of the
  // not-unique family use further codes of which only the sign counts here.
  int32_t mCompare = kNotCompared;
  // The item position the kind found.
  uint32_t mPosition = 0;
  bool mFound = false;
  int32_t mDistinctDelta = 0;
  // The pair was stored already; nothing changed.
  bool mUnchanged = false;
  // The kind stood the context at the pair without a search (PlaceAt): the
  // entry is at mPosition, the record id in slot mSlot of its page.
  bool mPlaced = false;
  uint32_t mSlot = 0;
  // Removals only: record ids of the same key below mRecID, descending, that
  // the kind may take out with it where the page holds them next to it; it
  // counts those it took in mLowerRemoved.
  std::span<uint32_t const> mLowerOfKey;
  uint32_t mLowerRemoved = 0;
};

// A place in the pages: before the first item (kind 0), at a page and item
// (kind 1), or past the end (kind 2, page and item all ones).
struct PagePosition {
  static constexpr uint32_t kBefore = 0;
  static constexpr uint32_t kAt = 1;
  static constexpr uint32_t kPast = 2;

  uint32_t mKind = kBefore;
  uint32_t mPage = 0;
  uint32_t mItem = 0;

  static PagePosition Past() { return {kPast, 0xFFFFFFFFu, 0xFFFFFFFFu}; }
};

struct RangeBounds {
  PagePosition mLeft;
  PagePosition mRight;
  uint32_t mFirstPage = 0;
  uint32_t mLastPage = 0;
  uint32_t mEstimate = 0;
  uint32_t mComparedLength = 0;
};

// Where a search puts the record ids it finds: ids above the highest record
// id wanted are skipped, and at most `limit` ids are taken.
struct RecIDSink {
  I_Set* mSet = nullptr;
  uint32_t mMaxRecID = 0xFFFFFFFFu;
  uint32_t mLimit = 0xFFFFFFFFu;

  // False once the limit is reached.
  bool Take(uint32_t recID);
  bool get_IsFull() const { return mLimit == 0; }
};

// The contract between an index and its kind's page object.
class I_Index_Page {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Index_Page;
  virtual ~I_Index_Page() = default;

  virtual uint32_t get_FreeSpace() const = 0;
  virtual uint32_t get_ValueCount() const = 0;
  virtual void put_ValueCount(uint32_t count) = 0;
  virtual uint32_t get_RecIDCount() const = 0;
  virtual void InsertPair(SearchContext& context) = 0;
  virtual void RemovePair(SearchContext& context) = 0;
  virtual void Compare(SearchContext& context) = 0;
  virtual uint32_t get_NeededSpace(SearchContext const& context) const = 0;
  // The located page holds the value: its record count goes to `count`.
  virtual bool ValueExists(I_Value const& value, uint32_t* count) = 0;
  virtual void FindValue(I_Value const& value, RecIDSink& sink) = 0;
  virtual void FillBounds(RangeBounds& bounds) = 0;
  virtual bool FindRange(RecIDSink& sink, RangeBounds const& bounds) = 0;
  virtual PagePosition LeftPosition(I_Value const& value, bool inclusive, uint32_t lowPage) = 0;
  virtual PagePosition RightPosition(I_Value const& value, bool inclusive, uint32_t lowPage) = 0;
  virtual void AttachData(char* bytes, bool afterSplit) = 0;
  // The key image of the first item, for the key points; false when none.
  virtual bool GetFirstKey(std::vector<char>& image) = 0;
  // The key image of the last item, for the order of the pages; false when
  // none. A page of a big run answers the run's key.
  virtual bool GetLastKey(std::vector<char>& image) = 0;
  virtual void OnInsertLogicalPage(uint32_t logical) = 0;
  virtual void OnDeleteLogicalPage(uint32_t logical) = 0;
  // The loaded page's own check.
  virtual bool DiagnoseSelf(I_OStream* stream, int32_t level) = 0;
  // Prints the loaded page.
  virtual void DumpPage(I_OStream* stream) = 0;

 protected:
  I_Index_Page() = default;
};

class Index_Page_imp : public Page, public I_Index_Page {
 public:
  static constexpr uint32_t kPageBytes = 4096;

  Index_Page_imp(Index_Imp* index, uint32_t reserved);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  Index_Imp* get_Index() const { return mIndex; }
  uint32_t get_Reserved() const { return mReserved; }
  bool get_IsLoaded() const { return mLogicalPage != 0 && mData != nullptr; }

  // Loads logical page n unless it is loaded and still valid; optionally
  // tells the key points the page's first key. False when nothing loaded.
  bool LoadLogical(uint32_t logical, bool addKeyPoint);

  void InsertPair(SearchContext& context) override;
  void RemovePair(SearchContext& context) override;
  bool ValueExists(I_Value const&, uint32_t* count) override {
    if (count) *count = 0;
    return false;
  }
  void FindValue(I_Value const&, RecIDSink&) override {}
  void FillBounds(RangeBounds& bounds) override;
  bool FindRange(RecIDSink&, RangeBounds const&) override { return false; }
  PagePosition LeftPosition(I_Value const&, bool, uint32_t) override { return {}; }
  PagePosition RightPosition(I_Value const&, bool, uint32_t) override { return {}; }
  void AttachData(char* bytes, bool) override { mData = bytes; }
  bool GetFirstKey(std::vector<char>&) override { return false; }
  bool GetLastKey(std::vector<char>&) override { return false; }
  void OnInsertLogicalPage(uint32_t logical) override;
  void OnDeleteLogicalPage(uint32_t logical) override;
  bool DiagnoseSelf(I_OStream*, int32_t) override { return true; }
  void DumpPage(I_OStream* stream) override;

  virtual void InsertAt(SearchContext& context) = 0;
  virtual void RemoveAt(SearchContext& context) = 0;
  // Past RemoveAt: takes out the leading ones of the context's lower record
  // ids of the key that the entry on this page still holds, up to the first
  // it does not; answers how many it took.
  virtual uint32_t RemoveLowerOfKey(SearchContext&) { return 0; }
  virtual bool FindPosition(SearchContext&) { return false; }
  // Stands the context at the pair of its key and record id when the loaded
  // page holds it as ordinary entry `position`; false, and nothing changed,
  // otherwise, and for kinds that do not place.
  virtual bool PlaceAt(SearchContext&, uint32_t) { return false; }
  virtual bool IsAfterLastPage(SearchContext const& context);
  virtual void MoveUpperPart(char* buffer) = 0;
  virtual void AppendFrom(char const* buffer, uint32_t physical) = 0;
  virtual bool IsUnderfilled(SearchContext const& context);
  // Inserts logical page n + 1 after the loaded page n, loads it zeroed.
  virtual void InsertPageAfter();
  void Split(SearchContext& context);
  void AfterRemove(SearchContext& context);
  bool PreviousPageWithRoom();

  // The page's used bytes equal its reserved bytes.
  virtual bool get_IsEmptyPage() const = 0;

 protected:
  // Loads each page of `bounds` in turn and hands `take` the entries
  // [from, to) of that page that lie inside the range; `entries` counts the
  // loaded page's entries. Stops when `take` answers false.
  void WalkRange(RangeBounds const& bounds, std::function<uint32_t()> const& entries,
                 std::function<bool(uint32_t from, uint32_t to)> const& take);

  Index_Imp* mIndex;
  uint32_t mReserved;
  uint16_t mValueSize;

 private:
  // The page whose previous page had no room to take it in, while it stays
  // loaded: a page changes only while it is loaded, so the answer holds, and
  // each removal from an underfilled page would load the previous page again.
  uint32_t mNoRoomBefore = 0;
};

// Stands for the catalog page that the common kinds leave empty.
class Index_Page_Catalog : public Index_Page_imp {
 public:
  explicit Index_Page_Catalog(Index_Imp* index) : Index_Page_imp(index, 0) {}

  uint32_t get_FreeSpace() const override { return 0; }
  uint32_t get_ValueCount() const override { return 0; }
  void put_ValueCount(uint32_t) override {}
  uint32_t get_RecIDCount() const override { return 0; }
  void Compare(SearchContext&) override {}
  uint32_t get_NeededSpace(SearchContext const&) const override { return 0; }
  void InsertAt(SearchContext&) override {}
  void RemoveAt(SearchContext&) override {}
  void MoveUpperPart(char*) override {}
  void AppendFrom(char const*, uint32_t) override {}
  bool get_IsEmptyPage() const override { return true; }
};

}  // namespace tqr
