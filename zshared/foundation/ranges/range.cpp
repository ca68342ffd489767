#include "zshared/foundation/ranges/range.h"

#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

smart_ptr<const I_Value> ClonedOrNull(const smart_ptr<const I_Value>& value) {
  return value ? smart_ptr<const I_Value>(value->Clone(true)) : nullptr;
}

// A new value of the code holding the source converted; null when the code
// has no factory, the value as created when the pair does not convert.
smart_ptr<const I_Value> ConvertedTo(const I_Value& source, uint32_t code) {
  uint32_t length = 0;
  void* argument = nullptr;
  bool const takesNoArgument = code == 16 || code == 17 || code == 18 || code == 38 || code == 39;
  if (!takesNoArgument) {
    switch (source.get_Category()) {
      case VALUE_CATEGORY::String:
      case VALUE_CATEGORY::Binary:
        length = source.get_Length();
        argument = &length;
        break;
      case VALUE_CATEGORY::Date:
      case VALUE_CATEGORY::Time:
      case VALUE_CATEGORY::DateTime:
      case VALUE_CATEGORY::Variant:
        break;
      default:
        length = source.get_MaxChars();
        argument = &length;
        break;
    }
  }
  bool const isNull = source.get_IsNull();
  smart_ptr<I_Value> target(
      internal::CreateValue(code, isNull ? internal::kValueNullable : 0, argument, nullptr, source.get_IsRemote()));
  if (target && !isNull && ConvertValue(source.get_Type(), target->get_Type(), &source, target.get()))
    target->put_IsNull(false);
  return target;
}

}  // namespace

Range::Range(bool leftIncluded, const smart_ptr<const I_Value>& left, const smart_ptr<const I_Value>& right,
             bool rightIncluded)
    : mLeft(ClonedOrNull(left)), mRight(ClonedOrNull(right)), mLeftIncluded(leftIncluded),
      mRightIncluded(rightIncluded) {}

Range* MakeNewRange(bool leftIncluded, const smart_ptr<const I_Value>& left, const smart_ptr<const I_Value>& right,
                    bool rightIncluded) {
  return new Range(leftIncluded, left, right, rightIncluded);
}

const INTERFACE_ITEM* Range::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
  return table;
}

void Range::put_LeftValue(const smart_ptr<const I_Value>& value) { mLeft = ClonedOrNull(value); }
void Range::put_RightValue(const smart_ptr<const I_Value>& value) { mRight = ClonedOrNull(value); }

uint32_t Range::get_Type() const {
  if (mLeft) return mLeft->get_Type();
  if (mRight) return mRight->get_Type();
  return 0;
}

bool Range::CheckLeft(const I_Value* value) const {
  if (!mLeft) return true;
  if (!value) return false;
  int c = mLeft->Compare(*value, NatureCompare);
  return c < 0 || (c == 0 && mLeftIncluded);
}

bool Range::CheckRight(const I_Value* value) const {
  if (!mRight) return true;
  if (!value) return false;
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

bool Range::IsLessThan(const smart_ptr<const Range>& other) const { return CheckLeft(other->mLeft.get()); }

String Range::get_String() const {
  String text(mLeftIncluded ? u"[" : u"(");
  if (mLeft) text += mLeft->get_String(); else text += u"-inf";
  text += u", ";
  if (mRight) text += mRight->get_String(); else text += u"+inf";
  text += mRightIncluded ? u"]" : u")";
  return text;
}

smart_ptr<Range> Range::ConvertToType(uint32_t typeCode) const {
  smart_ptr<const I_Value> left = mLeft ? ConvertedTo(*mLeft, typeCode) : nullptr;
  smart_ptr<const I_Value> right = mRight ? ConvertedTo(*mRight, typeCode) : nullptr;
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
