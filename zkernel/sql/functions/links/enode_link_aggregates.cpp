#include "zkernel/sql/functions/links/enode_link_aggregates.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zkernel/sql/functions/strings/char_buffer.h"

namespace tqr {

namespace {

constexpr char16_t const* kAggregateParams = u"T1_NAME, T1_T2_LINK_NAME, T2_FIELD [,DIRECTION]";
constexpr char16_t const* kAggregateHelp =
    u"Returns the result of an aggregate function, calculated on the T2_FIELD field, for the group of "
    u"records of table T2 linked to the current record of table T1 by link T1_T2_LINK_NAME.";

int32_t ReadLong(I_ENode& field, uint32_t record) {
  return field.get_Long(record);
}
int64_t ReadLLong(I_ENode& field, uint32_t record) {
  return field.get_LLong(record);
}
double ReadDouble(I_ENode& field, uint32_t record) {
  return field.get_Double(record);
}

String Cut(String text, int32_t maxLength) {
  if (maxLength < 0 || maxLength >= text.length()) return text;
  return String(text.c_str(), maxLength);
}

String DoubleText(double value, bool isNull, int32_t maxLength) {
  if (isNull) return String();
  String text;
  text.setDouble(value);
  return Cut(std::move(text), maxLength);
}

char16_t* CopyText(String const& text, bool isNull, char16_t* buffer, int32_t capacity) {
  return isNull ? nullptr : CopyUnitsTo(text.view(), buffer, capacity);
}

// Sums in unsigned arithmetic: a wrap-around, never an overflow.
template <class T>
T WrappingSum(std::vector<T> const& values) {
  using U = std::make_unsigned_t<T>;
  U sum = 0;
  for (T value : values) sum += static_cast<U>(value);
  return static_cast<T>(sum);
}

double Sum(std::vector<double> const& values) {
  double sum = 0.0;
  for (double value : values) sum += value;
  return sum;
}

// The first of the smallest (or greatest) values; `T{}` for none.
template <class T>
T Extreme(std::vector<T> const& values, bool greatest) {
  if (values.empty()) return T{};
  T result = values.front();
  for (T const& value : values) {
    if (greatest ? result < value : value < result) result = value;
  }
  return result;
}

}  // namespace

// ---- SUM_LINKED

ENode_Link_Sum::ENode_Link_Sum() {
  Describe("Sum_Linked", kFuncCat_Link, 3, 4, kAggregateParams, kAggregateHelp);
}

smart_ptr<I_ENode> ENode_Link_Sum::Preprocess_alg(Environment* environment) {
  ResolveFieldAggregate(environment);
  return nullptr;
}

int32_t ENode_Link_Sum::get_Long(uint32_t record) {
  std::vector<int32_t> const values = LinkedValues<int32_t>(record, &ReadLong);
  mIsNull = values.empty();
  return WrappingSum(values);
}

int64_t ENode_Link_Sum::get_LLong(uint32_t record) {
  std::vector<int64_t> const values = LinkedValues<int64_t>(record, &ReadLLong);
  mIsNull = values.empty();
  return WrappingSum(values);
}

double ENode_Link_Sum::get_Double(uint32_t record) {
  std::vector<double> const values = LinkedValues<double>(record, &ReadDouble);
  mIsNull = values.empty();
  return Sum(values);
}

String ENode_Link_Sum::get_String(uint32_t record, int32_t maxLength) {
  double const sum = get_Double(record);
  return DoubleText(sum, mIsNull, maxLength);
}

char16_t* ENode_Link_Sum::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, capacity);
  return CopyText(text, mIsNull, buffer, capacity);
}

// ---- MIN_LINKED and MAX_LINKED

namespace {

template <class T, class Read>
T ExtremeOf(ENode_Link const& node, uint32_t record, Read read, bool greatest, bool& isNull) {
  std::vector<T> const values = node.LinkedValues<T>(record, read);
  isNull = values.empty();
  return Extreme(values, greatest);
}

// The text of the extreme value, found in the field's own type: numbers and
// dates by value, only texts by their characters (9 comes before 10).
template <class Key>
String ExtremeTextBy(ENode_Link const& node, uint32_t record, int32_t maxLength, bool greatest, bool& isNull,
                     Key (*key)(I_ENode& field, uint32_t linked)) {
  using Entry = std::pair<Key, String>;
  auto const read = [maxLength, key](I_ENode& field, uint32_t linked) {
    Key const value = key(field, linked);
    if (field.get_IsNull()) return Entry{value, String()};
    return Entry{value, field.get_String(linked, maxLength)};
  };
  std::vector<Entry> const values = node.LinkedValues<Entry>(record, read);
  isNull = values.empty();
  if (isNull) return String();
  Entry const* result = &values.front();
  for (Entry const& entry : values)
    if (greatest ? result->first < entry.first : entry.first < result->first) result = &entry;
  return result->second;
}

String ExtremeText(ENode_Link const& node, uint32_t record, int32_t maxLength, bool greatest, bool& isNull) {
  switch (node.get_Arg(3)->get_ResultType()) {
    case I_ENode::kResult_INT:
    case I_ENode::kResult_DATE:
    case I_ENode::kResult_TIME:
    case I_ENode::kResult_DATETIME:
    case I_ENode::kResult_POINTER:
      return ExtremeTextBy<int64_t>(node, record, maxLength, greatest, isNull,
                                    [](I_ENode& field, uint32_t linked) { return field.get_LLong(linked); });
    case I_ENode::kResult_DOUBLE:
    case I_ENode::kResult_MONEY:
      return ExtremeTextBy<double>(node, record, maxLength, greatest, isNull,
                                   [](I_ENode& field, uint32_t linked) { return field.get_Double(linked); });
    default:
      return ExtremeTextBy<String>(
          node, record, maxLength, greatest, isNull,
          [](I_ENode& field, uint32_t linked) { return field.get_String(linked, -1); });
  }
}

}  // namespace

template <bool kGreatest>
ENode_Link_Extreme<kGreatest>::ENode_Link_Extreme() {
  Describe(kGreatest ? "Max_Linked" : "Min_Linked", kFuncCat_Link, 3, 4, kAggregateParams, kAggregateHelp);
}

template <bool kGreatest>
smart_ptr<I_ENode> ENode_Link_Extreme<kGreatest>::Preprocess_alg(Environment* environment) {
  ResolveFieldAggregate(environment);
  return nullptr;
}

template <bool kGreatest>
int32_t ENode_Link_Extreme<kGreatest>::get_Long(uint32_t record) {
  return ExtremeOf<int32_t>(*this, record, &ReadLong, kGreatest, mIsNull);
}

template <bool kGreatest>
int64_t ENode_Link_Extreme<kGreatest>::get_LLong(uint32_t record) {
  return ExtremeOf<int64_t>(*this, record, &ReadLLong, kGreatest, mIsNull);
}

template <bool kGreatest>
double ENode_Link_Extreme<kGreatest>::get_Double(uint32_t record) {
  return ExtremeOf<double>(*this, record, &ReadDouble, kGreatest, mIsNull);
}

template <bool kGreatest>
String ENode_Link_Extreme<kGreatest>::get_String(uint32_t record, int32_t maxLength) {
  return ExtremeText(*this, record, maxLength, kGreatest, mIsNull);
}

template <bool kGreatest>
char16_t* ENode_Link_Extreme<kGreatest>::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, capacity);
  return CopyText(text, mIsNull, buffer, capacity);
}

template class ENode_Link_Extreme<false>;
template class ENode_Link_Extreme<true>;

// ---- AVG_LINKED

ENode_Link_Avg::ENode_Link_Avg() {
  Describe("Avg_Linked", kFuncCat_Link, 3, 4, kAggregateParams, kAggregateHelp);
}

smart_ptr<I_ENode> ENode_Link_Avg::Preprocess_alg(Environment* environment) {
  ResolveFieldAggregate(environment);
  return nullptr;
}

int64_t ENode_Link_Avg::get_LLong(uint32_t record) {
  std::vector<int64_t> const values = LinkedValues<int64_t>(record, &ReadLLong);
  mIsNull = values.empty();
  if (mIsNull) return 0;
  return WrappingSum(values) / static_cast<int64_t>(values.size());
}

int32_t ENode_Link_Avg::get_Long(uint32_t record) {
  return static_cast<int32_t>(get_LLong(record));
}

double ENode_Link_Avg::get_Double(uint32_t record) {
  std::vector<double> const values = LinkedValues<double>(record, &ReadDouble);
  mIsNull = values.empty();
  if (mIsNull) return 0.0;
  return Sum(values) / static_cast<double>(values.size());
}

String ENode_Link_Avg::get_String(uint32_t record, int32_t maxLength) {
  double const average = get_Double(record);
  return DoubleText(average, mIsNull, maxLength);
}

char16_t* ENode_Link_Avg::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, capacity);
  return CopyText(text, mIsNull, buffer, capacity);
}

}  // namespace tqr
