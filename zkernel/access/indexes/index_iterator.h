// The walk of an index in key order: each position yields a record id (0
// meaning none) and the key stored there. The kinds make their own
// iterators over this base.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class BitSet;
class Index_Imp;
class Index_Page_imp;
struct SearchContext;

class I_IndexIterator : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_IndexIterator;

  // A value of the index's type that the iterator owns.
  virtual smart_ptr<I_Value> get_Value() = 0;
  virtual uint32_t get_ValuesCount() = 0;
  virtual Index_Imp* get_Index() const = 0;
  virtual bool get_IsUnique() const { return true; }
  // The key at the current position into the caller's value.
  virtual void ReadValue(I_Value& value) = 0;
  virtual uint32_t get_ValueRecIDsCount() = 0;
  virtual uint32_t get_RecID() = 0;
  virtual smart_ptr<I_IndexIterator> Clone() = 0;
  // False (and nothing changes) for an iterator of another index or class.
  virtual bool Assign(I_IndexIterator const& other) = 0;
  virtual uint32_t First() = 0;
  virtual uint32_t Last() = 0;
  virtual uint32_t Next(bool* keyChanged) = 0;
  virtual uint32_t Prev(bool* keyChanged) = 0;
  virtual uint32_t NextValue() = 0;
  virtual uint32_t SeekForward(I_Value const& value, bool* atEnd) = 0;
  virtual bool GoToPage(uint32_t logical, bool atEnd) = 0;
  // The pairs of the whole index in key order; bit j of `keyStarts` (word
  // j / 32, bit j % 32, zeroed by the caller) marks a key's first record id.
  virtual uint32_t BulkReadAllPairs(uint32_t* recIDs, uint32_t* keyStarts, uint32_t count,
                                    BitSet const* filter) {
    (void)recIDs;
    (void)keyStarts;
    (void)count;
    (void)filter;
    return 0;
  }
};

class IndexIterator_Imp : public UnknownImpl<I_IndexIterator> {
 public:
  explicit IndexIterator_Imp(Index_Imp* index);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  smart_ptr<I_Value> get_Value() override;
  uint32_t get_ValuesCount() override;
  Index_Imp* get_Index() const override { return mIndex; }
  bool get_IsUnique() const override;
  uint32_t SeekForward(I_Value const& value, bool* atEnd) override;

  // Bulk building: a new key after the last one, then its record ids.
  virtual void AppendValue(I_Value const& value, uint32_t recIDCount) = 0;
  virtual void AppendRecID(uint32_t recID) = 0;
  // A new key with all of its record ids, as AppendValue and then
  // AppendRecID for each would append them.
  virtual void AppendRun(I_Value const& value, uint32_t const* recIDs, uint32_t count);
  virtual bool get_HasNextOnPage() = 0;
  // The value is not above the last key of the current page.
  virtual bool IsWithinPage(I_Value const& value) = 0;
  virtual uint32_t PositionAtFound(SearchContext const& context) = 0;
  uint32_t SeekInPage(I_Value const& value, SearchContext& context);
  uint32_t get_CurrentPage() const { return mPage; }

 protected:
  Index_Imp* mIndex;
  Index_Page_imp* mPageObject;
  smart_ptr<I_Value> mValue;
  bool mSwap;
  uint32_t mPage = 0;
};

}  // namespace tqr
