// MIN, MAX, FIRST, LAST, GROUP_CONCAT and GROUPING: the aggregates that keep
// values rather than sums.
#include <algorithm>
#include <cmath>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/aggregates/aggregate_functions.h"
#include "zkernel/sql/aggregates/column_scan.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr::zsql {
namespace {

// The value type a typed NULL result takes when no value came.
uint32_t ValueTypeOfResult(I_ENode& node) {
  if (const uint32_t code = node.get_ValueType()) return code;
  return ValueTypeOfResultType(node.get_ResultType(), kTypeLLong);
}

// An array's own text is its stored bytes: the items' text stands for it,
// as an array column read as a text gives it. A variant's own is its stored
// bytes too: the value it holds (`held`, the argument a VARIANT) gives the
// text, as the column read as a text does.
String TextOfValue(I_Value& value, bool held) {
  if (auto const* variant =
          held ? static_cast<I_ValueVariant const*>(value.QueryInterface(kIID_ValueVariant)) : nullptr) {
    smart_ptr<I_Value> const content = variant->get_VariantValue();
    if (!content || content->get_IsNull()) return String();
    return TextOfValue(*content, false);
  }
  if (auto* array = static_cast<I_ValueArray*>(value.QueryInterface(kIID_ValueArray)))
    return Array2String_Bare(array);
  return ColumnTextOf(value, -1);
}

// The order of MIN and MAX: the values' own, but for a real NaN, which
// compares with nothing: it is above every number (where ORDER BY puts it)
// and equal to another NaN, so that the extreme does not hang on the order
// in which the rows come.
bool IsRealNaN(I_Value const& value) {
  return value.get_Category() == VALUE_CATEGORY::Real && std::isnan(value.get_Double());
}

int CompareForExtreme(I_Value const& a, I_Value const& b) {
  const bool aNaN = IsRealNaN(a), bNaN = IsRealNaN(b);
  if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
  return a.Compare(b);
}

// The items of an array argument, which an aggregate that gives one of its
// argument's values holds.
I_ENode::ResultType ArgumentItemType(ENode_AgrFunc_Base const& node) {
  I_ENode const* argument = node.get_Arg(1);
  return argument ? argument->get_ElementResultType() : I_ENode::kResult_NULL;
}

// An empty value of the real column the argument reads, whose declared scale
// (DECIMAL(10,2)) its text keeps, as a CAST of the column gives it: the
// values an aggregate collects are plain reals, and listed 1.5 for 1.50.
// Null for any other argument.
smart_ptr<I_Value> RealColumnValue(I_ENode& argument) {
  if (!dynamic_cast<ENode_Field*>(&argument)) return nullptr;
  I_Field* const field = argument.FindField();
  if (!field || (field->get_Type() != kTypeDouble && field->get_Type() != kTypeFloat)) return nullptr;
  smart_ptr<I_Value> const value = field->get_Value();
  return value ? value->Clone(false) : nullptr;
}

uint32_t ArgumentItemCount(ENode_AgrFunc_Base const& node) {
  I_ENode const* argument = node.get_Arg(1);
  return argument ? argument->get_ElementCount() : 0;
}

}  // namespace

// ---- MIN and MAX

ENode_AgrFunc_MinMax_Base::ENode_AgrFunc_MinMax_Base(smart_ptr<I_ENode> argument, bool distinct,
                                                     String sourceSpan, int32_t kind)
    : ENode_AgrFunc_Base(std::move(argument), distinct, std::move(sourceSpan), kind, nullptr) {
  DescribeAs(kind == kAggr_Min ? "min" : "max");
}

I_ENode::ResultType ENode_AgrFunc_MinMax_Base::CalcResultType() {
  I_ENode* argument = get_FirstArg();
  mResultType = argument ? argument->get_ResultType() : kResult_NULL;
  return mResultType;
}

smart_ptr<I_Type> ENode_AgrFunc_MinMax_Base::get_UserType() const {
  I_ENode* argument = get_FirstArg();
  return argument ? argument->get_UserType() : nullptr;
}

I_ENode::ResultType ENode_AgrFunc_MinMax_Base::get_ElementResultType() const {
  return ArgumentItemType(*this);
}

uint32_t ENode_AgrFunc_MinMax_Base::get_ElementCount() const {
  return ArgumentItemCount(*this);
}

void ENode_AgrFunc_MinMax_Base::InitStringKind() {
  I_ENode* argument = get_FirstArg();
  mStringKind = argument && argument->get_ResultType() == kResult_STRING ? argument->get_StringKind()
                                                                         : kStringKind_Variable;
}

int32_t ENode_AgrFunc_MinMax_Base::get_MaxStringLength(uint32_t record) {
  const int32_t length = ENode_AgrFunc_Base::get_MaxStringLength(record);
  I_ENode* argument = get_FirstArg();
  if (get_ResultType() != kResult_STRING || get_StringKind() != kStringKind_Fixed || !argument) return length;
  return std::max(length, argument->get_MaxStringLength(0));
}

void ENode_AgrFunc_MinMax_Base::Calculate(AggregateGroup const& group) {
  I_ENode* argument = get_FirstArg();
  if (!argument) {
    EnsureResult(kTypeLLong);
    SetResultNull();
    return;
  }
  if (group.mWholeTable && !mJoinRows && AnswerWholeTable(*group.mWholeTable)) return;
  ArgumentReader reader(*argument, mJoinRows);
  smart_ptr<I_Value> best;
  if (DirectColumn column; GetDirectColumn(argument, group.mTable, false, column)) {
    // The extreme's record is found in the column; its value is read once.
    ColumnExtreme extreme;
    ScanColumnWith(column, group.mRecords, [&](ColumnNumber const& number) { extreme.Take(number, mKind); });
    FinishColumnExtreme(extreme);
    return;
  }
  for (uint32_t record : group.mRecords) {
    I_Value* value = reader.Read(record);
    if (!value) continue;
    if (!best) {
      best = value->Clone(true);
      continue;
    }
    const int order = CompareForExtreme(*value, *best);
    if (mKind == kAggr_Min ? order < 0 : order > 0) best = value->Clone(true);
  }
  if (!best) {
    EnsureResult(ValueTypeOfResult(*argument));
    SetResultNull();
    return;
  }
  SetResultValue(best.get());
}

bool ENode_AgrFunc_MinMax_Base::AnswerWholeTable(I_TableEx const& table) {
  I_ENode* argument = get_FirstArg();
  Index_Imp* index = GetValueOrderedIndex(argument, table);
  // Keys cut from long texts need not order as the texts: under a collation
  // a difference of case within the kept units ranks below one of letters
  // past them. The records give the extreme.
  if (!index || KeysMayBeCut(*index)) return false;
  try {
    smart_ptr<IndexIterator_Imp> keys = index->get_IndexIterator();
    if (!keys) return false;
    const bool max = mKind == kAggr_Max;
    bool keyChanged = false;
    uint32_t record = max ? keys->Last() : keys->First();
    // The keys hold no NULL: no key is no value.
    if (record == 0) {
      EnsureResult(ValueTypeOfResult(*argument));
      SetResultNull();
      return true;
    }
    ArgumentReader reader(*argument);
    I_Value* value = reader.Read(record);
    if (!value || !KeysCompareAsValues(*index, *value)) return false;
    smart_ptr<I_Value> best = value->Clone(true);
    // Texts that a collation finds equal may still differ (in letter case):
    // as the walk over the records in their order, the lowest record of the
    // extreme's key gives the value. Its records are neighbours in the keys.
    if (best->get_Category() == VALUE_CATEGORY::String)
      for (uint32_t next = max ? keys->Prev(&keyChanged) : keys->Next(&keyChanged); next != 0 && !keyChanged;
           next = max ? keys->Prev(&keyChanged) : keys->Next(&keyChanged)) {
        I_Value* other = reader.Read(next);
        if (!other) break;
        int const order = other->Compare(*best);
        if (order != 0) break;
        if ((max ? order > 0 : order < 0) || (order == 0 && next < record)) {
          record = next;
          best = other->Clone(true);
        }
      }
    SetResultValue(best.get());
    return true;
  } catch (xException const&) {
    // The keys are a shortcut only: whatever fails in them, the records
    // still give the result.
    return false;
  }
}

void ENode_AgrFunc_MinMax_Base::ColumnExtreme::Take(ColumnNumber const& number, int32_t kind) {
  int order = 0;
  if (mFound) {
    if (number.mReal && (std::isnan(number.mDouble) || std::isnan(mExtreme.mDouble)))
      order = std::isnan(number.mDouble) == std::isnan(mExtreme.mDouble) ? 0
              : std::isnan(number.mDouble)                               ? 1
                                                                         : -1;
    else if (number.mReal)
      order = number.mDouble < mExtreme.mDouble ? -1 : (number.mDouble > mExtreme.mDouble ? 1 : 0);
    else if (number.mUnsigned)
      order = static_cast<uint64_t>(number.mInteger) < static_cast<uint64_t>(mExtreme.mInteger)   ? -1
              : static_cast<uint64_t>(number.mInteger) > static_cast<uint64_t>(mExtreme.mInteger) ? 1
                                                                                                  : 0;
    else
      order = number.mInteger < mExtreme.mInteger ? -1 : (number.mInteger > mExtreme.mInteger ? 1 : 0);
  }
  if (!mFound || (kind == kAggr_Min ? order < 0 : order > 0)) {
    mExtreme = number;
    mFound = true;
  }
}

void ENode_AgrFunc_MinMax_Base::FinishColumnExtreme(ColumnExtreme const& extreme) {
  I_ENode& argument = *get_FirstArg();
  ArgumentReader reader(argument, mJoinRows);
  I_Value* value = extreme.mFound ? reader.Read(extreme.mExtreme.mRecord) : nullptr;
  if (!value) {
    EnsureResult(ValueTypeOfResult(argument));
    SetResultNull();
    return;
  }
  SetResultValue(value);
}

std::unique_ptr<GroupedPass> ENode_AgrFunc_MinMax_Base::RunGroupedPass(GroupedRecords const& records) {
  I_ENode* argument = get_FirstArg();
  DirectColumn column;
  if (!argument || !GetDirectColumn(argument, records.mTable, false, column)) return nullptr;
  return MakeColumnGroupedPass<ColumnExtreme>(
      records, column,
      [this](ColumnExtreme& extreme, ColumnNumber const& number) { extreme.Take(number, mKind); },
      [this](ColumnExtreme const& extreme) { FinishColumnExtreme(extreme); });
}

std::unique_ptr<FusedPass> ENode_AgrFunc_MinMax_Base::MakeFusedPass(I_Table const* table) {
  I_ENode* argument = get_FirstArg();
  DirectColumn column;
  if (!argument || !GetDirectColumn(argument, table, false, column)) return nullptr;
  return MakeColumnFusedPass<ColumnExtreme>(
      column, [this](ColumnExtreme& extreme, ColumnNumber const& number) { extreme.Take(number, mKind); },
      [this](ColumnExtreme const& extreme) { FinishColumnExtreme(extreme); });
}

// ---- FIRST and LAST

ENode_AgrFunc_FirstLast_Base::ENode_AgrFunc_FirstLast_Base(smart_ptr<I_ENode> argument,
                                                           smart_ptr<OrderByList> orderBy, String sourceSpan,
                                                           int32_t kind)
    : ENode_AgrFunc_Base(std::move(argument), false, std::move(sourceSpan), kind, std::move(orderBy)) {
  DescribeAs(kind == kAggr_First ? "first" : "last");
}

I_ENode::ResultType ENode_AgrFunc_FirstLast_Base::get_ElementResultType() const {
  return ArgumentItemType(*this);
}

uint32_t ENode_AgrFunc_FirstLast_Base::get_ElementCount() const {
  return ArgumentItemCount(*this);
}

I_ENode::ResultType ENode_AgrFunc_FirstLast_Base::CalcResultType() {
  I_ENode* argument = get_FirstArg();
  mResultType = argument ? argument->get_ResultType() : kResult_NULL;
  return mResultType;
}

smart_ptr<I_Type> ENode_AgrFunc_FirstLast_Base::get_UserType() const {
  I_ENode* argument = get_FirstArg();
  return argument ? argument->get_UserType() : nullptr;
}

void ENode_AgrFunc_FirstLast_Base::Calculate(AggregateGroup const& group) {
  I_ENode* argument = get_FirstArg();
  if (!argument || group.mRecords.empty()) {
    EnsureResult(argument ? ValueTypeOfResult(*argument) : kTypeLLong);
    SetResultNull();
    return;
  }
  uint32_t record = 0;
  if (get_HasOrderBy()) {
    std::vector<uint32_t> ordered = OrderRecords(group.mRecords);
    record = mKind == kAggr_First ? ordered.front() : ordered.back();
  } else {
    record = mKind == kAggr_First ? group.mRecords.front() : group.mRecords.back();
  }
  ArgumentReader reader(*argument, mJoinRows);
  I_Value* value = reader.Read(record);
  if (!value) {
    EnsureResult(ValueTypeOfResult(*argument));
    SetResultNull();
    return;
  }
  SetResultValue(value);
}

// ---- GROUP_CONCAT

ENode_AgrFunc_Group_Concat::ENode_AgrFunc_Group_Concat(smart_ptr<I_ENode> argument, bool distinct,
                                                       String separator, smart_ptr<OrderByList> orderBy,
                                                       uint32_t maxLength, String sourceSpan)
    : ENode_AgrFunc_Base(std::move(argument), distinct, std::move(sourceSpan), kAggr_GroupConcat,
                         std::move(orderBy)),
      mSeparator(std::move(separator)),
      mMaxLength(maxLength) {
  DescribeAs("group_concat");
  mResultType = kResult_STRING;
}

void ENode_AgrFunc_Group_Concat::Calculate(AggregateGroup const& group) {
  EnsureResult(kTypeString);
  I_ENode* argument = get_FirstArg();
  if (!argument) {
    SetResultNull();
    return;
  }
  if (group.mRecords.empty() && group.mRowCount == 0) {
    SetResultNull();
    return;
  }
  // A constant is the group's text once, not once per record.
  if (argument->get_Stability() == kStability_Constant) {
    smart_ptr<I_Value> value = argument->get_Value();
    if (!value || value->get_IsNull()) {
      SetResultNull();
      return;
    }
    PutJoined(TextOfValue(*value, value->get_Type() == kTypeVariant));
    return;
  }
  bool const held = argument->get_ResultType() == kResult_VARIANT;
  std::vector<uint32_t> ordered = OrderRecords(group.mRecords);
  std::vector<smart_ptr<I_Value>> values = CollectValues(*argument, ordered);
  if (values.empty()) {
    SetResultNull();
    return;
  }
  smart_ptr<I_Value> const column = RealColumnValue(*argument);
  String joined;
  bool first = true;
  for (smart_ptr<I_Value> const& value : values) {
    if (column) column->Assign(*value);
    String const text = TextOfValue(column ? *column : *value, held);
    if (text.isEmpty()) continue;
    if (!first) joined += mSeparator;
    first = false;
    joined += text;
    if (mMaxLength != 0 && static_cast<uint32_t>(joined.length()) >= mMaxLength) break;
  }
  PutJoined(std::move(joined));
}

void ENode_AgrFunc_Group_Concat::PutJoined(String joined) {
  if (mMaxLength != 0 && static_cast<uint32_t>(joined.length()) > mMaxLength)
    joined = joined.left(static_cast<int>(mMaxLength));
  const auto needed = static_cast<uint32_t>(joined.length()) * 2 + 2;
  if (mResult->get_Allocated() < needed) mResult->put_Allocated(needed);
  mResult->put_String(joined);
  mResult->put_IsNull(false);
  mIsNull = false;
}

// ---- GROUPING

ENode_AgrFunc_Grouping::ENode_AgrFunc_Grouping(smart_ptr<ArrayOfENodes> columns, String sourceSpan)
    : ENode_AgrFunc_Base(std::move(sourceSpan), kAggr_Grouping), mColumns(std::move(columns)) {
  mName = "GROUPING";
  mResultType = kResult_INT;
  if (mColumns && mColumns->get_Count() > kMaxColumns)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "GROUPING of more than 32 columns");
}

ENode_AgrFunc_Grouping::ENode_AgrFunc_Grouping(ENode_AgrFunc_Grouping const& other)
    : I_Unknown(other), ENode_AgrFunc_Base(other), mColumns(other.mColumns) {}

void ENode_AgrFunc_Grouping::BindColumns(std::vector<GroupingColumn> const& columns) {
  mColumnIndexes.clear();
  for (uint32_t i = 1; mColumns && i <= mColumns->get_Count(); ++i) {
    auto* descriptor = dynamic_cast<ENode_Field_Desc*>(mColumns->get_ItemAt(i).get());
    if (!descriptor || descriptor->get_Name().isEmpty())
      throw xInternalError(ERR_INTERNAL_ERROR, "Parser", "Not a column name in GROUPING argument");
    String const& name = descriptor->get_Name();
    String const& qualifier = descriptor->get_DescQualifier();
    uint32_t found = 0;
    for (size_t c = 0; c < columns.size() && !found; ++c)
      if (columns[c].mName.caseCompare(name) == 0 &&
          (qualifier.isEmpty() || columns[c].mQualifier.caseCompare(qualifier) == 0))
        found = static_cast<uint32_t>(c + 1);
    if (!found) {
      String written = qualifier;
      if (!written.isEmpty()) written += String(u".");
      written += name;
      throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_GROUPING_IMPROPER_USAGE, written.c_str());
    }
    mColumnIndexes.push_back(found - 1);
  }
  mBound = true;
}

void ENode_AgrFunc_Grouping::Calculate(AggregateGroup const& group) {
  EnsureResult(kTypeLLong);
  uint32_t mask = 0;
  if (group.mColumns) {
    if (!mBound) BindColumns(*group.mColumns);
    const size_t count = mColumnIndexes.size();
    for (size_t i = 0; i < count; ++i)
      if ((*group.mColumns)[mColumnIndexes[i]].mRolledUp) mask |= uint32_t{1} << (count - 1 - i);
  }
  SetResultLLong(mask);
}

}  // namespace tqr::zsql

// ---- the running forms

namespace tqr::zsql {

bool ENode_AgrFunc_MinMax_Base::DoStartRunning() {
  mRunningBest = nullptr;
  return get_FirstArg() != nullptr;
}

void ENode_AgrFunc_MinMax_Base::AddRunning(uint32_t record) {
  I_Value* value = ReadRunning(*get_FirstArg(), record);
  if (!value) return;
  if (!mRunningBest) {
    mRunningBest = value->Clone(true);
    return;
  }
  // Of equal values the first row's stays: backwards the later one fed wins.
  const int order = CompareForExtreme(*value, *mRunningBest);
  if (mKind == kAggr_Min ? order < 0 || (mRunningBackwards && order == 0)
                         : order > 0 || (mRunningBackwards && order == 0))
    mRunningBest = value->Clone(true);
}

void ENode_AgrFunc_MinMax_Base::DoFinishRunning() {
  if (!mRunningBest) {
    EnsureResult(ValueTypeOfResult(*get_FirstArg()));
    SetResultNull();
    return;
  }
  SetResultValue(mRunningBest.get());
}

bool ENode_AgrFunc_FirstLast_Base::DoStartRunning() {
  mRunningCount = 0;
  return get_FirstArg() != nullptr;
}

void ENode_AgrFunc_FirstLast_Base::AddRunning(uint32_t record) {
  uint32_t& earliest = mRunningBackwards ? mRunningLast : mRunningFirst;
  uint32_t& latest = mRunningBackwards ? mRunningFirst : mRunningLast;
  if (mRunningCount++ == 0) earliest = record;
  latest = record;
}

void ENode_AgrFunc_FirstLast_Base::DoFinishRunning() {
  I_ENode& argument = *get_FirstArg();
  I_Value* value = mRunningCount == 0
                       ? nullptr
                       : ReadRunning(argument, mKind == kAggr_First ? mRunningFirst : mRunningLast);
  if (!value) {
    EnsureResult(ValueTypeOfResult(argument));
    SetResultNull();
    return;
  }
  SetResultValue(value);
}

}  // namespace tqr::zsql
