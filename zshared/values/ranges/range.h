// The set of values that a condition on one field accepts: an interval whose
// ends are each a value or unbounded (null), and each included or excluded.
// A range keeps private clones of its end values. The marker for "no value at
// all" is the range without end values whose flags are both true; the end
// tests ignore it, so callers test get_IsEmpty themselves.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class Range : public UnknownImpl<I_Unknown> {
 public:
  // The default arguments give the range unbounded on both sides.
  Range(bool leftIncluded = false, const smart_ptr<const I_Value>& left = nullptr,
        const smart_ptr<const I_Value>& right = nullptr, bool rightIncluded = false);

  smart_ptr<const I_Value> get_LeftValue() const { return mLeft; }
  smart_ptr<const I_Value> get_RightValue() const { return mRight; }
  void put_LeftValue(const smart_ptr<const I_Value>& value);
  void put_RightValue(const smart_ptr<const I_Value>& value);

  bool get_IsLeftIncluded() const { return mLeftIncluded; }
  void put_IsLeftIncluded(bool included) { mLeftIncluded = included; }
  bool get_IsRightIncluded() const { return mRightIncluded; }
  void put_IsRightIncluded(bool included) { mRightIncluded = included; }

  bool get_IsEmpty() const { return !mLeft && !mRight && mLeftIncluded && mRightIncluded; }
  // The left value's type code, else the right value's, else 0.
  uint32_t get_Type() const;

  bool DoesInclude(const smart_ptr<const I_Value>& value) const;
  // The other range's end values tested as points; its flags are ignored.
  bool DoesInclude(const smart_ptr<const Range>& other) const;
  bool IsEqual(const smart_ptr<const Range>& other) const;
  // This range starts no later than the other.
  bool IsLessThan(const smart_ptr<const Range>& other) const;

  // "[1, 5)", "(-inf, 10]".
  String get_String() const;

  smart_ptr<Range> ConvertToType(uint32_t typeCode) const;

  // The end tests and end equalities that the range operations build on.
  bool CheckLeft(const I_Value* value) const;
  bool CheckRight(const I_Value* value) const;
  bool IsLeftEqual(const I_Value* value, bool included) const;
  bool IsRightEqual(const I_Value* value, bool included) const;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

 private:
  bool Invariant() const;

  smart_ptr<const I_Value> mLeft;
  smart_ptr<const I_Value> mRight;
  bool mLeftIncluded = false;
  bool mRightIncluded = false;
};

using ArrayOfRanges = ArrayOfSmartPtrs<smart_ptr<Range>>;

// A new range with reference count 0, which the caller takes over.
Range* MakeNewRange(bool leftIncluded, const smart_ptr<const I_Value>& left,
                    const smart_ptr<const I_Value>& right, bool rightIncluded);

}  // namespace tqr
