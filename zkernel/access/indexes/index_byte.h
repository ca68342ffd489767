// The byte index: record ids of one-byte values, grouped by value. No value
// is stored in the pages; a groups page says where each value's pages begin.
//
// File layout (4096-byte pages, every number in the file's byte order):
//   logical page 1  groups page: for byte value b (0..255) at offset 8 b a u32
//                   FirstPage (first logical page of the group, 0: empty)
//                   and a u32 RecordCount; the rest of the page is zero
//   logical page 2  catalog page: reserved, empty
//   logical 3 ..    data pages: u32 Count, then Count record ids, strictly
//                   ascending; at most (4096 - 4) / 4 = 1023 of them
// Non-empty groups have strictly increasing FirstPage in byte order; a group
// runs from its FirstPage to the page before the next non-empty group's.
#pragma once

#include <cstdint>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_page.h"

namespace tqr {

class Index_Byte final : public Index_Imp {
 public:
  static constexpr uint32_t kGroups = 256;

  Index_Byte(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id, String const& name,
             uint32_t option);

  uint32_t get_MinPhysicalPageCount() const override { return 3; }
  smart_ptr<IndexIterator_Imp> get_IndexIterator() override;
  void QuickLocate(SearchContext& context, bool addKeyPoints) override;
  void InitOnOpen() override;
  void Flush() override;
  bool Diagnose_Pages(I_OStream* stream, int32_t level) override;

  uint32_t get_FirstPage(uint32_t group) const { return mFirst[group]; }
  uint32_t get_GroupCount(uint32_t group) const { return mCount[group]; }
  void AddToGroup(uint32_t group, int32_t delta);
  void put_FirstPage(uint32_t group, uint32_t page);
  uint32_t LastPageOfGroup(uint32_t group);
  uint32_t GroupOfPage(uint32_t page) const;
  // The first non-empty group at or after `group`; kGroups when none.
  uint32_t NextGroup(uint32_t group) const;
  void OnInsertPage(uint32_t page);
  void OnDeletePage(uint32_t page);
  // The byte of a key value.
  uint32_t ByteOf(I_Value const& value) const;

 protected:
  smart_ptr<Index_Page_imp> MakeIndexPage() override;
  void InitNewFile() override;
  uint32_t get_ExpectedSpecialPageCount() const override { return 2; }

 private:
  void WriteGroups();

  uint32_t mFirst[kGroups] = {};
  uint32_t mCount[kGroups] = {};
  bool mGroupsChanged = false;
};

class Index_Byte_Page final : public Index_Page_imp {
 public:
  static constexpr uint32_t kCapacity = (kPageBytes - 4) / 4;

  explicit Index_Byte_Page(Index_Byte* index) : Index_Page_imp(index, 4), mByteIndex(index) {}

  uint32_t get_Count() const;
  uint32_t RecIDAt(uint32_t n) const;

  uint32_t get_FreeSpace() const override { return kPageBytes - 4 * get_Count() - 4; }
  uint32_t get_ValueCount() const override { return 1; }
  void put_ValueCount(uint32_t) override {}
  uint32_t get_RecIDCount() const override { return get_Count(); }
  void Compare(SearchContext& context) override;
  uint32_t get_NeededSpace(SearchContext const&) const override { return 4; }
  bool ValueExists(I_Value const& value, uint32_t* count) override;
  void FindValue(I_Value const& value, RecIDSink& sink) override;
  void FillBounds(RangeBounds& bounds) override;
  bool FindRange(RecIDSink& sink, RangeBounds const& bounds) override;
  PagePosition LeftPosition(I_Value const& value, bool inclusive, uint32_t lowPage) override;
  PagePosition RightPosition(I_Value const& value, bool inclusive, uint32_t lowPage) override;
  void OnInsertLogicalPage(uint32_t logical) override;
  void OnDeleteLogicalPage(uint32_t logical) override;
  bool DiagnoseSelf(I_OStream* stream, int32_t level) override;
  void DumpPage(I_OStream*) override {}

  void InsertAt(SearchContext& context) override;
  void RemoveAt(SearchContext& context) override;
  bool IsAfterLastPage(SearchContext const&) override { return false; }
  void MoveUpperPart(char* buffer) override;
  void AppendFrom(char const* buffer, uint32_t physical) override;
  bool IsUnderfilled(SearchContext const& context) override;
  bool get_IsEmptyPage() const override { return get_Count() == 0; }

  // Appends the record ids of pages first..last.
  bool ReadSpan(uint32_t first, uint32_t last, RecIDSink& sink);

 private:
  void put_Count(uint32_t count);
  void put_RecIDAt(uint32_t n, uint32_t recID);
  uint32_t Find(uint32_t recID, bool* present) const;

  Index_Byte* mByteIndex;
};

class Index_Byte_Iterator final : public IndexIterator_Imp {
 public:
  explicit Index_Byte_Iterator(Index_Byte* index) : IndexIterator_Imp(index), mByteIndex(index) {}

  void ReadValue(I_Value& value) override;
  uint32_t get_ValueRecIDsCount() override;
  uint32_t get_RecID() override;
  smart_ptr<I_IndexIterator> Clone() override;
  bool Assign(I_IndexIterator const& other) override;
  uint32_t First() override;
  uint32_t Last() override;
  uint32_t Next(bool* keyChanged) override;
  uint32_t Prev(bool* keyChanged) override;
  uint32_t NextValue() override;
  bool GoToPage(uint32_t logical, bool atEnd) override;

  void AppendValue(I_Value const& value, uint32_t recIDCount) override;
  void AppendRecID(uint32_t recID) override;
  bool get_HasNextOnPage() override { return false; }
  bool IsWithinPage(I_Value const& value) override;
  uint32_t PositionAtFound(SearchContext const&) override { return 0; }

 private:
  bool Reload();
  Index_Byte_Page* Page() const { return static_cast<Index_Byte_Page*>(mPageObject); }

  Index_Byte* mByteIndex;
  int64_t mCurrent = -1;
  uint32_t mGroup = 0;
};

}  // namespace tqr
