#include "zkernel/sql/aggregates/aggregate_node.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/aggregates/hash_grouping.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/functions/standard_aggregates.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/enums/value_enum.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr::zsql {
namespace {

smart_ptr<I_Value> NewNullableValue(uint32_t code, void* arg = nullptr) {
  smart_ptr<I_Value> value(internal::CreateValue(code, internal::kValueNullable, arg));
  if (value) value->put_IsNull(true);
  return value;
}

// NULL first, as the sort of a result puts it.
int CompareNullable(I_Value const* a, I_Value const* b) {
  if (!a || a->get_IsNull()) return (!b || b->get_IsNull()) ? 0 : -1;
  if (!b || b->get_IsNull()) return 1;
  return a->Compare(*b);
}

// A whole-number literal below 2^63 is a signed number wherever it is read
// (IsUnsigned64): the aggregates that keep or add their argument's numbers
// take it as one, or SUM(1) - 5 would overflow and a UNION with it would
// show -2 as 18446744073709551614.
smart_ptr<I_ENode> SignedWhereALiteralFits(smart_ptr<I_ENode> argument, int32_t kind) {
  switch (kind) {
    case kAggr_Sum:
    case kAggr_Min:
    case kAggr_Max:
    case kAggr_First:
    case kAggr_Last:
      break;
    default:
      return argument;
  }
  if (!argument || argument->get_NodeType() != kENode_IntConst || argument->get_ValueType() != kTypeULLong ||
      argument->get_ResultType() != I_ENode::kResult_INT || IsUnsigned64(*argument))
    return argument;
  return smart_ptr<I_ENode>(new ENode_Int(argument->get_LLong(0)));
}

}  // namespace

I_Value* ArgumentReader::Read(uint32_t record) {
  record = BindRow(mRows, mNode, record);
  if (!mValue) {
    mValue = MakeValueFromNode(mNode, record);
    if (!mValue) return nullptr;
  } else {
    EvaluateNodeIntoValue(mNode, *mValue, record);
  }
  return mValue->get_IsNull() ? nullptr : mValue.get();
}

ENode_AgrFunc_Base::ENode_AgrFunc_Base(String sourceSpan, int32_t kind)
    : mKind(kind), mSourceSpan(std::move(sourceSpan)) {}

ENode_AgrFunc_Base::ENode_AgrFunc_Base(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan,
                                       int32_t kind, smart_ptr<OrderByList> orderBy)
    : ENode_Func(SignedWhereALiteralFits(std::move(argument), kind)),
      mDistinct(distinct),
      mKind(kind),
      mSourceSpan(std::move(sourceSpan)),
      mOrderBy(std::move(orderBy)) {}

ENode_AgrFunc_Base::ENode_AgrFunc_Base(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, String sourceSpan,
                                       int32_t kind)
    : ENode_Func(std::move(first), std::move(second)), mKind(kind), mSourceSpan(std::move(sourceSpan)) {}

ENode_AgrFunc_Base::ENode_AgrFunc_Base(ENode_AgrFunc_Base const& other)
    : I_Unknown(other),
      ENode_Func(other),
      mDistinct(other.mDistinct),
      mKind(other.mKind),
      mSourceSpan(other.mSourceSpan),
      mOrderBy(CloneOrderByList(other.mOrderBy.get())) {}

void ENode_AgrFunc_Base::ComputeAggregate(void* group, void*) {
  if (!group) return;
  auto const& rows = *static_cast<AggregateGroup const*>(group);
  if (rows.mCollect) {
    rows.mCollect->push_back(this);
    return;
  }
  mJoinRows = rows.mJoinRows;
  if (rows.mAnswered) {
    mIsNull = !mResult || mResult->get_IsNull();
    return;
  }
  if (rows.mPasses)
    for (auto const& [node, pass] : *rows.mPasses)
      if (node == this) {
        pass->Finish(rows.mGroupIndex);
        mIsNull = !mResult || mResult->get_IsNull();
        return;
      }
  if (rows.mUnlisted && mKind != kAggr_CountStar)
    throw xInternalError(ERR_INTERNAL_ERROR, "Aggregates", "An aggregate of a fused grouping has no pass");
  Calculate(rows);
  mIsNull = !mResult || mResult->get_IsNull();
}

bool ENode_AgrFunc_Base::StartRunning(JoinRows const* rows, bool backwards) {
  mJoinRows = rows;
  mRunningValue = nullptr;
  mRunningBackwards = backwards;
  if (backwards && !get_RunsBackwards()) return false;
  return !mDistinct && !get_HasOrderBy() && DoStartRunning();
}

void ENode_AgrFunc_Base::FinishRunning() {
  DoFinishRunning();
  mIsNull = !mResult || mResult->get_IsNull();
}

I_Value* ENode_AgrFunc_Base::ReadRunning(I_ENode& argument, uint32_t record) {
  record = At(argument, record);
  if (!mRunningValue) {
    mRunningValue = MakeValueFromNode(argument, record);
    if (!mRunningValue) return nullptr;
  } else {
    EvaluateNodeIntoValue(argument, *mRunningValue, record);
  }
  return mRunningValue->get_IsNull() ? nullptr : mRunningValue.get();
}

I_Value& ENode_AgrFunc_Base::CheckedResult() {
  if (!mResult) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IMPROPER_USAGE);
  mIsNull = mResult->get_IsNull();
  return *mResult;
}

I_Value& ENode_AgrFunc_Base::ReadableResult() {
  I_Value& result = CheckedResult();
  // A variant's own bytes are its stored form, which the result keeps for the
  // statements that store it; read, it is the value it holds, as the column
  // reads, and one holding none is NULL.
  if (mIsNull || !result.QueryInterface(kIID_ValueVariant)) return result;
  mHeldResult = HeldValueOf(result);
  if (mHeldResult) return *mHeldResult;
  mIsNull = true;
  return result;
}

int32_t ENode_AgrFunc_Base::get_Long(uint32_t) {
  I_Value& result = ReadableResult();
  return mIsNull ? 0 : result.get_Long();
}

int64_t ENode_AgrFunc_Base::get_LLong(uint32_t) {
  I_Value& result = ReadableResult();
  if (mIsNull) return 0;
  // A double result read as an integer is cut, as every conversion of a real does.
  return result.get_LLong();
}

double ENode_AgrFunc_Base::get_Double(uint32_t) {
  I_Value& result = ReadableResult();
  return mIsNull ? 0.0 : result.get_Double();
}

int64_t ENode_AgrFunc_Base::get_Amount(uint32_t) {
  I_Value& result = ReadableResult();
  if (mIsNull) return 0;
  return AmountOfNumber(result);
}

String ENode_AgrFunc_Base::get_String(uint32_t, int32_t maxLength) {
  I_Value& result = ReadableResult();
  if (mIsNull) return String();
  // A real reads as a real column does, where its own text pads it to six
  // decimals (" 1234567.000000").
  return ColumnTextOf(result, maxLength);
}

smart_ptr<I_Value> ENode_AgrFunc_Base::get_Array(uint32_t) {
  I_Value& result = CheckedResult();
  if (mIsNull || get_ResultType() != kResult_ARRAY) return Null(smart_ptr<I_Value>());
  return result.Clone(true);
}

char16_t* ENode_AgrFunc_Base::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, capacity);
  if (mIsNull) return nullptr;
  return CopyUnitsTo(text.view(), buffer, capacity);
}

int32_t ENode_AgrFunc_Base::get_MaxStringLength(uint32_t record) {
  if (get_ResultType() != kResult_STRING) return ENode_Func::get_MaxStringLength(record);
  return mResult ? static_cast<int32_t>(mResult->get_Length()) : 0;
}

int32_t ENode_AgrFunc_Base::CalcStringLength(uint32_t record) {
  // The text of bytes need not count one unit a byte.
  if (get_Bytes(record)) return mIsNull || !mResult ? 0 : static_cast<int32_t>(mResult->get_Length());
  return get_String(record, -1).length();
}

uint8_t const* ENode_AgrFunc_Base::get_Bytes(uint32_t) {
  static constexpr uint8_t kNoBytes = 0;
  bool const keepsArgument =
      mKind == kAggr_Min || mKind == kAggr_Max || mKind == kAggr_First || mKind == kAggr_Last;
  I_ENode* argument = keepsArgument ? get_FirstArg() : nullptr;
  if (!argument || !HoldsRawBytes(*argument)) return nullptr;
  if (!mResult || mIsNull || mResult->get_Category() != VALUE_CATEGORY::Binary || !mResult->begin())
    return &kNoBytes;
  return reinterpret_cast<uint8_t const*>(mResult->begin());
}

uint32_t ENode_AgrFunc_Base::get_StorageValueType(uint32_t* length,
                                                  smart_ptr<PropertyContainer>* properties) {
  bool const keepsArgument =
      mKind == kAggr_Min || mKind == kAggr_Max || mKind == kAggr_First || mKind == kAggr_Last;
  I_ENode* argument = keepsArgument ? get_FirstArg() : nullptr;
  if (argument && HoldsRawBytes(*argument)) return argument->get_StorageValueType(length, properties);
  return ENode_Func::get_StorageValueType(length, properties);
}

uint32_t ENode_AgrFunc_Base::get_ValueType() const {
  if (mResult) return mResult->get_Type();
  if (mValueType != 0) return mValueType;
  // The columns and comparisons that a statement makes before its first group
  // is computed read the type here: the aggregates that give the unsigned
  // 64-bit numbers of their argument say so already, or numbers above 2^63
  // would read as negative.
  switch (mKind) {
    case kAggr_Max:
    case kAggr_Min:
    case kAggr_First:
    case kAggr_Last:
    case kAggr_Sum:
      if (I_ENode const* argument = get_Arg(1);
          argument && get_ResultType() == kResult_INT && IsUnsigned64(*argument))
        return kTypeULLong;
      return 0;
    default:
      return 0;
  }
}

smart_ptr<I_Value> ENode_AgrFunc_Base::get_Value() {
  return CheckedResult().Clone(true);
}

smart_ptr<I_ENode> ENode_AgrFunc_Base::Preprocess_alg(Environment* environment) {
  ENode_Func::Preprocess_alg(environment);
  for (uint16_t i = 1; i <= mArgCount; ++i)
    if (I_ENode* argument = get_Arg(i); argument && argument->get_HasAggregate())
      throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_WITH_AGGR_PARAM);
  if (mOrderBy)
    for (uint32_t i = 1; i <= mOrderBy->get_Count(); ++i) {
      Node_Select_OrderBy_Elem* element = mOrderBy->get_ItemAt(i).get();
      if (!element || !element->mKey) continue;
      if (smart_ptr<I_ENode> replacement = element->mKey->Preprocess(environment))
        element->mKey = std::move(replacement);
      if (element->mKey->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_WITH_AGGR_PARAM);
    }
  return nullptr;
}

void ENode_AgrFunc_Base::PrintJoinIndex(I_OStream& stream) {
  ENode_Func::PrintJoinIndex(stream);
  stream.IndentRight();
  stream.WriteIndent();
  stream.put(mDistinct ? "Distinct" : "All");
  stream.put("\n");
  stream.IndentLeft();
}

std::vector<smart_ptr<I_Value>> ENode_AgrFunc_Base::CollectValues(I_ENode& argument,
                                                                  std::span<uint32_t const> records) {
  std::vector<smart_ptr<I_Value>> values;
  ArgumentReader reader(argument, mJoinRows);
  if (mDistinct && gHashGroupingAllowed) {
    // Numbers and texts find their duplicates in a hash set, which keeps the
    // first of each as the sort below does.
    DistinctValueSet seen;
    for (uint32_t record : records) {
      I_Value* value = reader.Read(record);
      if (!value) continue;
      if (seen.Insert(*value)) values.push_back(value->Clone(true));
      if (!seen.get_Usable()) break;
    }
    if (seen.get_Usable()) return values;
    values.clear();
  }
  values.reserve(records.size());
  for (uint32_t record : records)
    if (I_Value* value = reader.Read(record)) values.push_back(value->Clone(true));
  if (!mDistinct || values.size() < 2) return values;
  // Equal values meet in the sorted positions; the first of each run (by
  // place in the group) stays.
  std::vector<uint32_t> order(values.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return values[a]->Compare(*values[b]) < 0; });
  std::vector<bool> keep(values.size(), false);
  keep[order[0]] = true;
  for (size_t i = 1; i < order.size(); ++i)
    if (values[order[i - 1]]->Compare(*values[order[i]]) != 0) keep[order[i]] = true;
  std::vector<smart_ptr<I_Value>> distinct;
  for (size_t i = 0; i < values.size(); ++i)
    if (keep[i]) distinct.push_back(std::move(values[i]));
  return distinct;
}

uint64_t ENode_AgrFunc_Base::CountDistinctValues(I_ENode& argument, std::span<uint32_t const> records) {
  if (gHashGroupingAllowed) {
    DistinctValueSet seen;
    ArgumentReader reader(argument, mJoinRows);
    uint64_t count = 0;
    for (uint32_t record : records) {
      I_Value* value = reader.Read(record);
      if (value && seen.Insert(*value)) ++count;
      if (!seen.get_Usable()) break;
    }
    if (seen.get_Usable()) return count;
  }
  return CollectValues(argument, records).size();
}

std::vector<uint32_t> ENode_AgrFunc_Base::OrderRecords(std::span<uint32_t const> records) {
  std::vector<uint32_t> ordered(records.begin(), records.end());
  if (!get_HasOrderBy() || ordered.size() < 2) return ordered;
  const uint32_t keyCount = mOrderBy->get_Count();
  // One row of key values per record, read once.
  std::vector<std::vector<smart_ptr<I_Value>>> keys(ordered.size());
  for (uint32_t k = 1; k <= keyCount; ++k) {
    Node_Select_OrderBy_Elem* element = mOrderBy->get_ItemAt(k).get();
    I_ENode* key = element ? element->mKey.get() : nullptr;
    if (!key) continue;
    ArgumentReader reader(*key, mJoinRows);
    for (size_t i = 0; i < ordered.size(); ++i) {
      I_Value* value = reader.Read(ordered[i]);
      keys[i].push_back(value ? value->Clone(true) : nullptr);
    }
  }
  std::vector<uint32_t> order(ordered.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    for (size_t k = 0; k < keys[a].size(); ++k) {
      Node_Select_OrderBy_Elem* element = mOrderBy->get_ItemAt(static_cast<uint32_t>(k + 1)).get();
      I_Value const* x = keys[a][k].get();
      I_Value const* y = keys[b][k].get();
      // NULL is the smallest key, as the query's own ORDER BY places it.
      int c = CompareNullable(x, y);
      if (c == 0) continue;
      return element->mAscending ? c < 0 : c > 0;
    }
    return false;
  });
  std::vector<uint32_t> result;
  result.reserve(order.size());
  for (uint32_t i : order) result.push_back(ordered[i]);
  return result;
}

void ENode_AgrFunc_Base::DescribeAs(char const* registeredName) {
  for (StandardAggregate const& entry : GetStandardAggregates())
    if (std::string_view(entry.mName) == registeredName) {
      Describe(entry.mDisplayName, 1, entry.mMinArgs, entry.mMaxArgs, entry.mParams, entry.mHelp);
      return;
    }
}

I_Value& ENode_AgrFunc_Base::EnsureResult(uint32_t valueType) {
  if (!mResult && (valueType == kTypeEnum8 || valueType == kTypeEnum16)) {
    // An item keeps its argument's enumeration, also when the first group
    // has none: the result's column is typed by it and reads items by name.
    I_ENode* argument = get_FirstArg();
    smart_ptr<I_Type> type = argument ? argument->get_UserType() : nullptr;
    if (auto* enumerated =
            type ? static_cast<I_Type_Enumerated*>(type->QueryInterface(I_Type_Enumerated::kInterfaceId))
                 : nullptr)
      mResult = CreateEnumValue(smart_ptr<I_Type_Enumerated>(enumerated), true);
  }
  if (!mResult) {
    int32_t length = 1;
    const bool text = valueType == kTypeString || valueType == kTypeText || valueType == kTypeVarChar;
    mResult = NewNullableValue(text ? kTypeString : valueType, text ? &length : nullptr);
    if (!mResult) mResult = NewNullableValue(kTypeLLong);
  }
  return *mResult;
}

void ENode_AgrFunc_Base::SetResultNull() {
  if (mResult) mResult->put_IsNull(true);
  mIsNull = true;
}

void ENode_AgrFunc_Base::SetResultDouble(double value) {
  try {
    mResult->put_Double(value);
  } catch (xValueError const&) {
    // Only a money result refuses a number: one beyond its range, which is an
    // overflow as it is for the money arithmetic and the integer sums.
    throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  }
  mResult->put_IsNull(false);
  mIsNull = false;
}

void ENode_AgrFunc_Base::SetResultLLong(int64_t value) {
  mResult->put_LLong(value);
  mResult->put_IsNull(false);
  mIsNull = false;
}

void ENode_AgrFunc_Base::SetResultValue(I_Value const* value) {
  if (!value || value->get_IsNull()) {
    SetResultNull();
    return;
  }
  // An array takes another's items only into its own shape, and the result
  // made for a group with no value has none: the next group's array would
  // come out empty.
  if (!mResult || mResult->get_Type() != value->get_Type() ||
      value->get_Category() == VALUE_CATEGORY::Array) {
    mResult = value->Clone(true);
    mResult->put_IsNull(false);
    mIsNull = false;
    return;
  }
  const VALUE_CATEGORY category = mResult->get_Category();
  if (category == VALUE_CATEGORY::String || category == VALUE_CATEGORY::Binary) {
    const uint32_t needed = value->get_Length() * 2 + 2;
    if (mResult->get_Allocated() < needed) mResult->put_Allocated(needed);
  }
  mResult->Assign(*value);
  mResult->put_IsNull(false);
  mIsNull = false;
}

uint32_t ValueTypeOfResultType(I_ENode::ResultType type, uint32_t otherwise) {
  switch (type) {
    case I_ENode::kResult_INT:
      return kTypeLLong;
    case I_ENode::kResult_DOUBLE:
      return kTypeDouble;
    case I_ENode::kResult_STRING:
      return kTypeString;
    case I_ENode::kResult_MONEY:
      return kTypeMoney;
    case I_ENode::kResult_DATE:
      return kTypeDate;
    case I_ENode::kResult_TIME:
      return kTypeTime;
    case I_ENode::kResult_DATETIME:
      return kTypeDateTime;
    default:
      return otherwise;
  }
}

}  // namespace tqr::zsql
