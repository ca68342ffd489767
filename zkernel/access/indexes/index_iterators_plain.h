// Iterators that present something other than an index page file as an
// index: a record-id set whose keys are the record ids themselves, and a
// file of 32-bit record ids, one per record, whose empty (0) items are
// skipped. Both answer every key as a ULong.
#pragma once

#include <algorithm>
#include <cstdint>

#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class IndexIterator_RecID final : public IndexIterator_Imp {
 public:
  explicit IndexIterator_RecID(smart_ptr<I_Set> set);

  smart_ptr<I_Value> get_Value() override;
  uint32_t get_ValuesCount() override { return mCount; }
  bool get_IsUnique() const override { return true; }
  void ReadValue(I_Value& value) override { value.put_ULong(get_RecID()); }
  uint32_t get_ValueRecIDsCount() override { return 1; }
  uint32_t get_RecID() override { return mAt ? **mIterator : 0; }
  smart_ptr<I_IndexIterator> Clone() override;
  bool Assign(I_IndexIterator const& other) override;
  uint32_t First() override { return Step(mIterator->First()); }
  uint32_t Last() override { return Step(mIterator->Last()); }
  uint32_t Next(bool* keyChanged) override;
  uint32_t Prev(bool* keyChanged) override;
  uint32_t NextValue() override { return Next(nullptr); }
  bool GoToPage(uint32_t, bool) override { return true; }

  void AppendValue(I_Value const&, uint32_t) override {}
  void AppendRecID(uint32_t) override {}
  bool get_HasNextOnPage() override { return true; }
  bool IsWithinPage(I_Value const&) override { return true; }
  uint32_t PositionAtFound(SearchContext const&) override { return 0; }

 private:
  uint32_t Step(bool moved) {
    mAt = moved;
    return get_RecID();
  }

  smart_ptr<I_Set> mSet;
  uint32_t mCount;
  smart_ptr<I_SetIterator> mIterator;
  bool mAt = false;
};

// An iterator over the records of a set (the records a table holds).
smart_ptr<IndexIterator_Imp> MakeNewIndexIterator_RecID(smart_ptr<I_Set> set);

class IndexIterator_Ulong final : public IndexIterator_Imp {
 public:
  explicit IndexIterator_Ulong(smart_ptr<I_LogicalFile> file);

  smart_ptr<I_Value> get_Value() override;
  uint32_t get_ValuesCount() override { return 0; }
  bool get_IsUnique() const override { return true; }
  void ReadValue(I_Value& value) override { value.put_ULong(mItem); }
  uint32_t get_ValueRecIDsCount() override { return 1; }
  uint32_t get_RecID() override { return mPosition; }
  smart_ptr<I_IndexIterator> Clone() override;
  bool Assign(I_IndexIterator const&) override { return false; }
  uint32_t First() override;
  uint32_t Last() override;
  uint32_t Next(bool* keyChanged) override;
  uint32_t Prev(bool* keyChanged) override;
  uint32_t NextValue() override { return Next(nullptr); }
  bool GoToPage(uint32_t, bool) override { return true; }

  void AppendValue(I_Value const&, uint32_t) override {}
  void AppendRecID(uint32_t) override {}
  bool get_HasNextOnPage() override { return true; }
  bool IsWithinPage(I_Value const&) override { return true; }
  uint32_t PositionAtFound(SearchContext const&) override { return 0; }

 private:
  // Steps from the position by `delta` past empty items; 0 past either end.
  uint32_t Step(int delta);
  uint32_t ItemCount() const {
    return static_cast<uint32_t>(std::min<uint64_t>(mFile->get_Length() / 4, 0xFFFFFFFFu));
  }

  smart_ptr<I_LogicalFile> mFile;
  uint32_t mPosition = 0;
  uint32_t mItem = 0;
};

}  // namespace tqr
