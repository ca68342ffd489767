#include "zshared/values/ranges/range.h"

#include <cmath>

#include "zshared/values/conversion/convert_value.h"

namespace tqr {
namespace {

smart_ptr<const I_Value> ClonedOrNull(const smart_ptr<const I_Value>& value) {
  return value ? smart_ptr<const I_Value>(value->Clone(true)) : nullptr;
}

// An end value in another type. A code without a factory gives no value,
// which must not silently leave the end unbounded.
smart_ptr<const I_Value> ConvertedEnd(const I_Value& value, uint32_t code) {
  smart_ptr<const I_Value> converted = ConvertValue(value, code);
  if (!converted) ThrowNotConvertible(value.get_Type(), code);
  return converted;
}

// A comparison with NaN is false, so a NaN is inside no bounded range and a
// NaN end bounds an empty one, though NaN sorts above every number.
bool IsNaN(const I_Value& value) {
  return !value.get_IsNull() && value.get_Category() == VALUE_CATEGORY::Real &&
         std::isnan(value.get_Double());
}

}  // namespace

Range::Range(bool leftIncluded, const smart_ptr<const I_Value>& left, const smart_ptr<const I_Value>& right,
             bool rightIncluded)
    : mLeft(ClonedOrNull(left)),
      mRight(ClonedOrNull(right)),
      mLeftIncluded(leftIncluded),
      mRightIncluded(rightIncluded) {}

Range* MakeNewRange(bool leftIncluded, const smart_ptr<const I_Value>& left,
                    const smart_ptr<const I_Value>& right, bool rightIncluded) {
  return new Range(leftIncluded, left, right, rightIncluded);
}

const INTERFACE_ITEM* Range::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
  return table;
}

void Range::put_LeftValue(const smart_ptr<const I_Value>& value) {
  mLeft = ClonedOrNull(value);
}
void Range::put_RightValue(const smart_ptr<const I_Value>& value) {
  mRight = ClonedOrNull(value);
}

uint32_t Range::get_Type() const {
  if (mLeft) return mLeft->get_Type();
  if (mRight) return mRight->get_Type();
  return 0;
}

bool Range::CheckLeft(const I_Value* value) const {
  if (!mLeft) return true;
  if (!value || IsNaN(*value) || IsNaN(*mLeft)) return false;
  int c = mLeft->Compare(*value, NatureCompare);
  return c < 0 || (c == 0 && mLeftIncluded);
}

bool Range::CheckRight(const I_Value* value) const {
  if (!mRight) return true;
  if (!value || IsNaN(*value) || IsNaN(*mRight)) return false;
  int c = mRight->Compare(*value, NatureCompare);
  return c > 0 || (c == 0 && mRightIncluded);
}

// An end without a value ignores its flag.
bool Range::IsLeftEqual(const I_Value* value, bool included) const {
  if (!mLeft) return value == nullptr;
  return value && mLeft->Compare(*value, NatureCompare) == 0 && included == mLeftIncluded;
}

bool Range::IsRightEqual(const I_Value* value, bool included) const {
  if (!mRight) return value == nullptr;
  return value && mRight->Compare(*value, NatureCompare) == 0 && included == mRightIncluded;
}

bool Range::DoesInclude(const smart_ptr<const I_Value>& value) const {
  return CheckLeft(value.get()) && CheckRight(value.get());
}

bool Range::DoesInclude(const smart_ptr<const Range>& other) const {
  return CheckLeft(other->mLeft.get()) && CheckRight(other->mRight.get());
}

bool Range::IsEqual(const smart_ptr<const Range>& other) const {
  return IsLeftEqual(other->mLeft.get(), other->mLeftIncluded) &&
         IsRightEqual(other->mRight.get(), other->mRightIncluded);
}

bool Range::IsLessThan(const smart_ptr<const Range>& other) const {
  return CheckLeft(other->mLeft.get());
}

String Range::get_String() const {
  String text(mLeftIncluded ? u"[" : u"(");
  if (mLeft)
    text += mLeft->get_String();
  else
    text += u"-inf";
  text += u", ";
  if (mRight)
    text += mRight->get_String();
  else
    text += u"+inf";
  text += mRightIncluded ? u"]" : u")";
  return text;
}

smart_ptr<Range> Range::ConvertToType(uint32_t typeCode) const {
  smart_ptr<const I_Value> left = mLeft ? ConvertedEnd(*mLeft, typeCode) : nullptr;
  smart_ptr<const I_Value> right = mRight ? ConvertedEnd(*mRight, typeCode) : nullptr;
  return smart_ptr<Range>(new Range(mLeftIncluded, left, right, mRightIncluded));
}

bool Range::Invariant() const {
  if (mLeft && mRight) {
    if (mLeft->get_IsRemote()) return true;
    if (mLeft->get_Type() != mRight->get_Type()) return false;
    int c = mLeft->Compare(*mRight, NatureCompare);
    return c < 0 || (c == 0 && mLeftIncluded == mRightIncluded);
  }
  if (mLeft) return !mRightIncluded;
  if (mRight) return !mLeftIncluded;
  return mLeftIncluded == mRightIncluded;
}

}  // namespace tqr
