// The unique index: every key at most once, each with one record id.
//
// Data page layout (4096 bytes; K = the key type's allocated size, E = K + 4):
//   bytes 0-3            u32 Count of entries, in the file's byte order
//   bytes 4 .. 4+Count*E entries sorted ascending by key, no two keys equal:
//                        K bytes of key image (the value type's index form,
//                        in the file's byte order), then the u32 record id
//   rest                 zero
// A page holds at most (4096 - 4) / E entries; a larger Count is damage.
#pragma once

#include <cstdint>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_page.h"

namespace tqr {

class Index_Unique_Page;

class Index_Unique final : public Index_Imp {
 public:
  Index_Unique(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id, String const& name,
               uint32_t option);

  bool get_IsUnique() const override { return true; }
  bool get_ListsInKeyOrder() const override { return true; }
  smart_ptr<IndexIterator_Imp> get_IndexIterator() override;
  uint32_t FindFirstRecID(I_Value const& value) override;

 protected:
  smart_ptr<Index_Page_imp> MakeIndexPage() override;
  bool get_AppendsSortedValues() const override { return true; }
};

class Index_Unique_Page final : public Index_Page_imp {
 public:
  explicit Index_Unique_Page(Index_Imp* index);

  uint32_t get_EntrySize() const { return mEntrySize; }
  uint32_t get_Capacity() const { return mCapacity; }
  // The page's Count; the corrupted-index error when it passes the capacity.
  uint32_t get_Count() const;
  void put_Count(uint32_t count);
  char* EntryAt(uint32_t n) const { return mData + 4 + static_cast<size_t>(n) * mEntrySize; }
  uint32_t RecIDAt(uint32_t n) const;
  void put_RecIDAt(uint32_t n, uint32_t recID);

  uint32_t get_FreeSpace() const override;
  uint32_t get_ValueCount() const override { return get_Count() & 0xFFFFu; }
  void put_ValueCount(uint32_t count) override { put_Count(count); }
  uint32_t get_RecIDCount() const override { return get_Count(); }
  void Compare(SearchContext& context) override;
  uint32_t get_NeededSpace(SearchContext const&) const override { return mEntrySize; }
  bool ValueExists(I_Value const& value, uint32_t* count) override;
  void FindValue(I_Value const& value, RecIDSink& sink) override;
  void FillBounds(RangeBounds& bounds) override;
  bool FindRange(RecIDSink& sink, RangeBounds const& bounds) override;
  PagePosition LeftPosition(I_Value const& value, bool inclusive, uint32_t lowPage) override;
  PagePosition RightPosition(I_Value const& value, bool inclusive, uint32_t lowPage) override;
  bool GetFirstKey(std::vector<char>& image) override;
  bool GetLastKey(std::vector<char>& image) override;
  bool DiagnoseSelf(I_OStream* stream, int32_t level) override;
  void DumpPage(I_OStream*) override {}

  void InsertAt(SearchContext& context) override;
  void RemoveAt(SearchContext& context) override;
  bool FindPosition(SearchContext& context) override;
  bool IsAfterLastPage(SearchContext const&) override { return false; }
  void MoveUpperPart(char* buffer) override;
  void AppendFrom(char const* buffer, uint32_t physical) override;
  bool get_IsEmptyPage() const override { return get_Count() == 0; }

 private:
  void TellFirstKeyChanged();
  bool get_Swap() const;

  uint32_t mEntrySize;
  uint32_t mCapacity;
};

class Index_Unique_Iterator final : public IndexIterator_Imp {
 public:
  explicit Index_Unique_Iterator(Index_Unique* index);

  void ReadValue(I_Value& value) override;
  uint32_t get_ValueRecIDsCount() override { return mCurrent >= 0 ? 1 : 0; }
  uint32_t get_RecID() override;
  smart_ptr<I_IndexIterator> Clone() override;
  bool Assign(I_IndexIterator const& other) override;
  uint32_t First() override;
  uint32_t Last() override;
  uint32_t Next(bool* keyChanged) override;
  uint32_t Prev(bool* keyChanged) override;
  uint32_t NextValue() override { return Next(nullptr); }
  bool GoToPage(uint32_t logical, bool atEnd) override;
  uint32_t BulkReadAllPairs(uint32_t* recIDs, uint32_t* keyStarts, uint32_t count,
                            BitSet const* filter) override;

  void AppendValue(I_Value const& value, uint32_t recIDCount) override;
  void AppendRecID(uint32_t recID) override;
  bool get_HasNextOnPage() override;
  bool IsWithinPage(I_Value const& value) override;
  uint32_t PositionAtFound(SearchContext const& context) override;

 private:
  // Makes the iterator's page the loaded one again; false when it is gone.
  bool Reload();
  Index_Unique_Page* Page() const { return static_cast<Index_Unique_Page*>(mPageObject); }

  int64_t mCurrent = -1;  // entry on the page, -1 none
  int64_t mLast = -1;
};

}  // namespace tqr
