// An integer column of a recursive link query's result: for row N it reads
// the N-th record id of a set the query keeps beside its result. The row
// follows put_StorageSlot or a non-zero record argument; a row outside the
// set reads as 0 and sets the is-NULL flag (a read that finds an item leaves
// the flag as it was).
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

class ENode_Storage final : public ENode {
 public:
  // The set is shared with the query that made the node.
  explicit ENode_Storage(smart_ptr<ArraySet> records);

  // A new node over the same set, at position 0.
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;

  void put_StorageSlot(uint32_t slot) override { mPosition = slot; }
  uint32_t get_StorageSlot() const { return mPosition; }
  // Valid for one statement.
  int32_t get_Stability() const override { return kStability_PerStatement; }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // The decimal text, cut to `capacity` characters and ended by a 0 written
  // after them (the buffer holds capacity + 1); answers that 0's place.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  // Fixed length: ten characters, the widest id.
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }
  int32_t CalcStringLength(uint32_t record) override;
  // A nullable 32-bit unsigned value with the item at the current position.
  smart_ptr<I_Value> get_Value() override;

 private:
  ENode_Storage(ENode_Storage const& other);

  // The item at the position `record` moves to (0 stays); false, with the
  // is-NULL flag set, when there is none.
  bool Read(uint32_t record, int32_t& item);

  smart_ptr<ArraySet> mRecords;
  uint32_t mPosition = 0;
  // The text of the last CopyString.
  String mText;
};

}  // namespace tqr
