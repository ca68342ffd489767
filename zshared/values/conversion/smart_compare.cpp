#include "zshared/values/conversion/smart_compare.h"

#include <cmath>
#include <compare>

#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/enums/value_enum.h"
#include "zshared/values/numeric/integer_beside_real.h"

namespace tqr {

namespace {

int Sign(int c) {
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The enumerated type of an Enum8 or Enum16 value; null for other values.
smart_ptr<I_Type_Enumerated> EnumTypeOf(const I_Value& value) {
  if (const auto* e8 = dynamic_cast<const Value_enum8*>(&value)) return e8->get_EnumType();
  if (const auto* e16 = dynamic_cast<const Value_enum16*>(&value)) return e16->get_EnumType();
  return nullptr;
}

bool IsEnumerated(const I_Value& value) {
  return value.get_Type() == kTypeEnum8 || value.get_Type() == kTypeEnum16;
}

smart_ptr<I_Value> Converted(const I_Value& value, const I_Value& model) {
  smart_ptr<I_Value> result;
  if (!IsEnumerated(model))
    result = ConvertValue(value, model.get_Type());
  else if (smart_ptr<I_Type_Enumerated> type = EnumTypeOf(model))
    result = ConvertValue(value, std::move(type));
  if (!result) ThrowNotConvertible(value, model);
  return result;
}

bool IsWholeNumber(const I_Value& value) {
  return value.get_Category() == VALUE_CATEGORY::Integer || value.get_Category() == VALUE_CATEGORY::UInteger;
}

int SignOf(std::partial_ordering order) {
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Two numbers of different types compare as the numbers they are: converted
// to either type, one of them could lose its value (-1 as a ULong, 2^63 as a
// LLong, 30000003 as a Float, 2^53 + 1 as a Double). Whole numbers compare
// exactly, and so does a whole number beside a real; two reals as doubles. A
// NaN takes the conversion's way.
bool CompareNumbers(const I_Value& a, const I_Value& b, int& order) {
  if (a.get_IsNull() || b.get_IsNull()) return false;
  bool const wholeA = IsWholeNumber(a);
  bool const wholeB = IsWholeNumber(b);
  if (wholeA && wholeB) {
    auto value = [](const I_Value& v) {
      return v.get_Type() == kTypeULLong ? static_cast<__int128>(v.get_ULLong())
                                         : static_cast<__int128>(v.get_LLong());
    };
    __int128 const left = value(a);
    __int128 const right = value(b);
    order = left < right ? -1 : (left > right ? 1 : 0);
    return true;
  }
  auto isReal = [](const I_Value& v) { return v.get_Category() == VALUE_CATEGORY::Real; };
  if (wholeA != wholeB && (wholeA ? isReal(b) : isReal(a))) {
    const I_Value& whole = wholeA ? a : b;
    const I_Value& real = wholeA ? b : a;
    std::partial_ordering const wholeToReal =
        OrderOfIntegerAndReal(whole.get_LLong(), whole.get_Type() == kTypeULLong, real.get_Double());
    if (wholeToReal == std::partial_ordering::unordered) return false;
    order = wholeA ? SignOf(wholeToReal) : -SignOf(wholeToReal);
    return true;
  }
  if (!isReal(a) || !isReal(b)) return false;
  double const left = a.get_Double();
  double const right = b.get_Double();
  if (std::isnan(left) || std::isnan(right)) return false;
  order = left < right ? -1 : (left > right ? 1 : 0);
  return true;
}

}  // namespace

int SmartCompare(smart_ptr<const I_Value> a, smart_ptr<const I_Value> b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  if (a->get_Type() == b->get_Type()) return Sign(a->Compare(*b, NatureCompare));
  if (int order = 0; CompareNumbers(*a, *b, order)) return order;
  if (IsEnumerated(*a)) return Sign(a->Compare(*Converted(*b, *a), NatureCompare));
  if (IsEnumerated(*b)) return Sign(Converted(*a, *b)->Compare(*b, NatureCompare));
  if (a->get_MaxChars() > b->get_MaxChars()) return Sign(a->Compare(*Converted(*b, *a), NatureCompare));
  return Sign(Converted(*a, *b)->Compare(*b, NatureCompare));
}

}  // namespace tqr
