#include "zkernel/sql/predicates/subquery/subquery_predicates.h"

#include <array>
#include <optional>

#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zkernel/sql/predicates/subquery/result_row_reader.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/conversion/smart_compare.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {
namespace {

// A date, time or date-time as the comparison operators read it: a date at
// midnight, a time on the empty date. Nothing for any other value (a
// variant's is HeldPair's).
std::optional<int64_t> CalendarWord(I_Value const& value) {
  std::optional<uint64_t> const packed = PackedDateTimeOf(value);
  if (!packed) return std::nullopt;
  return static_cast<int64_t>(*packed);
}

// A text beside a date, time or date-time read as the comparison operators
// read it (a time beside a time, else a date-time); nothing for any other
// pair. Compared as texts, the date's own text would meet only texts in the
// database's format.
std::optional<int64_t> TextAsCalendarWord(I_Value const& text, I_Value const& beside) {
  if (text.get_Category() != VALUE_CATEGORY::String || !CalendarWord(beside)) return std::nullopt;
  smart_ptr<I_ENode> const node = MakeConstNodeFromValue(text.Clone(true));
  return static_cast<int64_t>(GetDateTimeOperand(*node, 0, beside.get_Type() == kTypeTime));
}

__int128 WholeNumberOf(I_Value const& value) {
  return value.get_Type() == kTypeULLong ? static_cast<__int128>(value.get_ULLong())
                                         : static_cast<__int128>(value.get_LLong());
}

// What CompareValues gives a pair with a variant: the value it holds decides
// (HeldPair).
constexpr int kHeldValues = 2;

// Two arrays compare by one items type, the left one's unless its items
// are variants (a literal's): the other array's items are converted to it,
// each array keeping its size. Items of two types would compare unequal.
int CompareArrays(I_Value const& left, I_Value const& right) {
  auto const* a = static_cast<I_ValueArray const*>(left.QueryInterface(kIID_ValueArray));
  auto const* b = static_cast<I_ValueArray const*>(right.QueryInterface(kIID_ValueArray));
  if (!a || !b || a->get_ItemsType() == b->get_ItemsType()) return left.Compare(right);
  bool const toRight = a->get_ItemsType() == kTypeVariant || a->get_ItemsType() == 0;
  I_Value const& kept = toRight ? right : left;
  I_Value const& other = toRight ? left : right;
  smart_ptr<I_Value> converted = kept.Clone(false);
  static_cast<I_ValueArray*>(converted->QueryInterface(kIID_ValueArray))
      ->put_DimSize((toRight ? a : b)->get_DimSize());
  converted->Assign(other);
  return toRight ? converted->Compare(right) : left.Compare(*converted);
}

int CompareValues(I_Value const& left, I_Value const& right) {
  uint32_t const type = left.get_Type();
  uint32_t const rightType = right.get_Type();
  if (type == rightType) {
    if (type == kTypeVariant) return kHeldValues;
    int const order = type == kTypeArray ? CompareArrays(left, right) : left.Compare(right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  if (type == kTypeVariant || rightType == kTypeVariant) return kHeldValues;
  // Two whole numbers compare as SmartCompare compares them, exactly.
  if (IsWholeNumberType(type) && IsWholeNumberType(rightType)) {
    __int128 const a = WholeNumberOf(left);
    __int128 const b = WholeNumberOf(right);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // Converted into the other's type a date would be a time of 0 (midnight),
  // and a time a date of 0.
  std::optional<int64_t> a = CalendarWord(left);
  std::optional<int64_t> b = CalendarWord(right);
  if (!a) a = TextAsCalendarWord(left, right);
  if (!b) b = TextAsCalendarWord(right, left);
  if (a && b) return *a < *b ? -1 : (*a > *b ? 1 : 0);
  return SmartCompare(smart_ptr<I_Value const>(&left), smart_ptr<I_Value const>(&right));
}

bool IsNullValue(smart_ptr<I_Value> const& value) {
  return !value || value->get_IsNull();
}

// A variant beside another value met as = and the order comparisons meet
// it: by the value it holds, numbers, amounts and texts, dates and times
// with each other, and a date beside a text as MeetDateBesideText meets
// them; any other pair (a held date beside a number) is no comparison. Compared as two variants, their bytes
// would tell a LONG 5 from a DOUBLE 5 and a date from the same day's midnight.
class HeldPair {
 public:
  HeldPair(I_Value const& left, I_Value const& right)
      : mLeft(MakeConstNodeFromValue(HeldValue(left))), mRight(MakeConstNodeFromValue(HeldValue(right))) {
    I_ENode::ResultType const leftType = mLeft->get_ResultType();
    I_ENode::ResultType const rightType = mRight->get_ResultType();
    CmpKind const kind = GetCmpKind(leftType, rightType);
    if (MeetsDates(leftType, rightType) && !ComparesHeldDates(leftType, rightType)) {
      DateBesideText const meeting = MeetDateBesideText(*mLeft, *mRight);
      mCompares = meeting == DateBesideText::kAsDates;
      mNoDate = meeting == DateBesideText::kNoDate;
      return;
    }
    mCompares = MeetsDates(leftType, rightType)
                    ? ComparesHeldDates(leftType, rightType)
                    : kind == kCmp_Int || kind == kCmp_Double || kind == kCmp_Money || kind == kCmp_Str;
  }

  // Whether the comparison holds; nothing where it is UNKNOWN.
  std::optional<bool> Holds(uint32_t comparison) const {
    if (mNoDate) return NoDateHolds(static_cast<PredicateKind>(comparison));
    if (!mCompares) return std::nullopt;
    smart_ptr<I_ENode> const test = MakeCmpPredicate(mLeft, mRight, static_cast<int32_t>(comparison), true);
    if (!test) return std::nullopt;
    bool const holds = test->get_Long(0) != 0;
    if (test->get_IsNull()) return std::nullopt;
    return holds;
  }

 private:
  static smart_ptr<I_Value> HeldValue(I_Value const& value) {
    if (value.get_Type() != kTypeVariant) return value.Clone(true);
    auto const* variant = static_cast<I_ValueVariant const*>(value.QueryInterface(kIID_ValueVariant));
    return variant ? variant->get_VariantValue() : nullptr;
  }

  smart_ptr<I_ENode> mLeft;
  smart_ptr<I_ENode> mRight;
  bool mCompares = false;
  // A date beside a text that reads as none.
  bool mNoDate = false;
};

TruthValue Not(TruthValue truth) {
  if (truth == kTruth_Unknown) return truth;
  return truth == kTruth_True ? kTruth_False : kTruth_True;
}

bool Satisfies(int order, uint32_t comparison) {
  switch (comparison) {
    case kPred_Less:
      return order < 0;
    case kPred_LessEqual:
      return order <= 0;
    case kPred_NotEqual:
      return order != 0;
    case kPred_GreaterEqual:
      return order >= 0;
    case kPred_Greater:
      return order > 0;
    case kPred_Equal:
      return order == 0;
    default:
      return false;
  }
}

// A whole number tested against a one-column result of stored whole numbers
// compares with each cell exactly, as CompareRows compares the pair, the
// cells read straight from their column. Nothing for any other pair, and for
// a NULL tested value, whose rows CompareRows goes through.
std::optional<TruthValue> SearchWholeNumbers(ResultRowReader& rows,
                                             std::vector<smart_ptr<I_Value>> const& left, uint32_t comparison,
                                             TruthValue decisive) {
  if (left.size() != 1 || IsNullValue(left.front()) || !IsWholeNumberType(left.front()->get_Type()) ||
      comparison < kPred_Less || comparison > kPred_Equal)
    return std::nullopt;
  std::array<bool, 3> decides{};
  for (int order = -1; order <= 1; ++order)
    decides[order + 1] = (Satisfies(order, comparison) ? kTruth_True : kTruth_False) == decisive;
  std::optional<ResultRowReader::WholeNumberSearch> const search =
      rows.SearchWholeNumbers(WholeNumberOf(*left.front()), decides);
  if (!search) return std::nullopt;
  if (search->mDecided) return decisive;
  if (search->mSawNull) return kTruth_Unknown;
  return decisive == kTruth_True ? kTruth_False : kTruth_True;
}

char16_t const* QuantifierName(uint32_t quantifier) {
  switch (quantifier) {
    case 0:
      return u"ALL";
    case 1:
      return u"SOME";
    default:
      return u"ANY";
  }
}

}  // namespace

TruthValue CompareRows(std::vector<smart_ptr<I_Value>> const& left,
                       std::vector<smart_ptr<I_Value>> const& right, uint32_t comparison) {
  if (comparison < kPred_Less || comparison > kPred_Equal || left.size() != right.size())
    return kTruth_Unknown;
  if (comparison == kPred_Equal || comparison == kPred_NotEqual) {
    bool sawNull = false;
    for (size_t i = 0; i < left.size(); ++i) {
      if (IsNullValue(left[i]) || IsNullValue(right[i])) {
        sawNull = true;
        continue;
      }
      int const order = CompareValues(*left[i], *right[i]);
      if (order == kHeldValues) {
        std::optional<bool> const same = HeldPair(*left[i], *right[i]).Holds(kPred_Equal);
        if (!same) sawNull = true;
        if (same && !*same) return comparison == kPred_NotEqual ? kTruth_True : kTruth_False;
        continue;
      }
      if (order != 0) return comparison == kPred_NotEqual ? kTruth_True : kTruth_False;
    }
    if (sawNull) return kTruth_Unknown;
    return comparison == kPred_Equal ? kTruth_True : kTruth_False;
  }
  for (size_t i = 0; i < left.size(); ++i) {
    if (IsNullValue(left[i]) || IsNullValue(right[i])) return kTruth_Unknown;
    int const order = CompareValues(*left[i], *right[i]);
    if (order == kHeldValues) {
      HeldPair const pair(*left[i], *right[i]);
      std::optional<bool> const same = pair.Holds(kPred_Equal);
      if (!same) return kTruth_Unknown;
      if (*same) continue;
      std::optional<bool> const holds = pair.Holds(comparison);
      if (!holds) return kTruth_Unknown;
      return *holds ? kTruth_True : kTruth_False;
    }
    if (order != 0) return Satisfies(order, comparison) ? kTruth_True : kTruth_False;
  }
  return Satisfies(0, comparison) ? kTruth_True : kTruth_False;
}

// ---- the base

ENode_Pred_Primary_Sql::ENode_Pred_Primary_Sql(smart_ptr<ArrayOfENodes> left, smart_ptr<Node_QueryExpr> query)
    : ENode_Pred(left ? std::move(left) : smart_ptr<ArrayOfENodes>(new ArrayOfENodes())),
      mQuery(std::move(query)) {}

ENode_Pred_Primary_Sql::ENode_Pred_Primary_Sql(ENode_Pred_Primary_Sql const& other)
    : I_Unknown(other), ENode_Pred(other), ZSQL_NodePredicateImp(other) {
  GetNodeCloneRegistries().CloneParsedNode(mQuery, other.mQuery.get());
}

void ENode_Pred_Primary_Sql::Print(I_OStream& stream) {
  ENode_Pred::Print(stream);
  stream.IndentRight();
  PrintParsedNode(stream, mQuery.get());
  stream.IndentLeft();
}

smart_ptr<I_ENode> ENode_Pred_Primary_Sql::Preprocess_alg(Environment* environment) {
  auto* sql = dynamic_cast<SqlEnvironment*>(environment);
  if (!sql) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using subqueries in methods");
  if (!mQuery && !get_QueryOptional())
    throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
  Reset();
  ENode_Pred::Preprocess_alg(environment);
  if (!mQuery) return nullptr;
  PrepareSubqueryEnvironment(*sql, false);
  PrepareSubquery(*mQuery, *sql);
  uint32_t const expected = ExpectedColumns();
  if (expected != 0) {
    uint32_t columns = mQuery->get_ColumnCount();
    if (smart_ptr<Node_SelectList> list = mQuery->get_SelectList()) {
      columns = list->get_Count();
      // A * stands for the columns of its tables: the count is the result's,
      // checked when the query runs.
      for (uint32_t i = 1; i <= list->get_Count(); ++i)
        if (!dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(i))) columns = 0;
    }
    if (columns != 0 && columns != expected) throw xCardinalitySQLError(ERR_FIELD_COUNT);
  }
  return nullptr;
}

void ENode_Pred_Primary_Sql::BindJoinRow(std::span<uint32_t const> row) {
  ENode_Pred::BindJoinRow(row);
  StoreOuterJoinRow(row);
}

void ENode_Pred_Primary_Sql::Reset() {
  ENode_Pred::Reset();
  mRows.rows.clear();
  mRows.count = 0;
  mRows.loaded = false;
}

SubqueryRows const& ENode_Pred_Primary_Sql::RowsFor(uint32_t record) {
  if (!mChildEnvironment) throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
  uint64_t const execution = CurrentExecution();
  if (mCacheable && mRows.loaded && execution != 0 && execution == mRows.execution) return mRows;
  RefreshOuterReferences(record);
  // The subquery runs until its rows are read.
  StRunningStatement running(*mChildEnvironment);
  smart_ptr<I_Cursor> cursor = RunSubquery(*mQuery);
  mRows.rows.clear();
  mRows.loaded = false;
  uint32_t const expected = ExpectedColumns();
  uint16_t const columns = cursor->get_FieldCount();
  if (expected != 0 && columns != expected) throw xCardinalitySQLError(ERR_FIELD_COUNT);
  uint32_t const count = cursor->get_RecordCount();
  mRows.count = count;
  if (count > 0 && expected != 0) {
    mRows.rows.reserve(count);
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::vector<smart_ptr<I_Value>> row;
      row.reserve(columns);
      for (uint16_t c = 1; c <= columns; ++c) row.push_back(CopyFieldValue(*cursor, c));
      mRows.rows.push_back(std::move(row));
    }
  }
  mRows.loaded = true;
  mRows.execution = execution;
  ++mRows.load;
  return mRows;
}

std::vector<smart_ptr<I_Value>> const& ENode_Pred_Primary_Sql::LeftValues(uint32_t record) {
  ArgumentValues(record, 1, LeftCount(), mLeft);
  return mLeft;
}

void ENode_Pred_Primary_Sql::ArgumentValues(uint32_t record, uint32_t first, uint32_t count,
                                            std::vector<smart_ptr<I_Value>>& values) {
  values.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    I_ENode* operand = get_Arg(first + i);
    smart_ptr<I_Value>& value = values[i];
    // A value of the operand's own type, made at its first read. A BLOB-like
    // operand's is its data, as the result's cells hold it: a PICTURE's own
    // value beside them would be read as text, its bytes decoded.
    if (!value && operand && IsBlobLikeType(operand->get_ValueType()))
      value = internal::CreateValue(kTypeVarBinary, internal::kValueNullable, nullptr);
    if (value)
      EvaluateNodeIntoValue(*value, operand, record, true);
    else if (operand)
      value = MakeValueFromNode(*operand, record);
  }
}

bool ENode_Pred_Primary_Sql::TestsOneValueCorrelated() const {
  I_ENode* const tested = get_Arg(1);
  return mQuery && !mCacheable && LeftCount() == 1 && tested && tested->get_ResultType() != kResult_ARRAY;
}

int32_t ENode_Pred_Primary_Sql::Answer(TruthValue truth) {
  mIsNull = truth == kTruth_Unknown;
  return truth == kTruth_True ? 1 : 0;
}

TruthValue ENode_Pred_Primary_Sql::ScanCorrelated(uint32_t record, uint32_t comparison, TruthValue decisive) {
  if (!mChildEnvironment) throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
  TruthValue const otherwise = decisive == kTruth_True ? kTruth_False : kTruth_True;
  RefreshOuterReferences(record);
  StRunningStatement running(*mChildEnvironment);
  smart_ptr<I_Cursor> cursor = RunSubquery(*mQuery);
  uint16_t const columns = cursor->get_FieldCount();
  if (columns != LeftCount()) throw xCardinalitySQLError(ERR_FIELD_COUNT);
  if (cursor->get_RecordCount() == 0) return otherwise;
  ResultRowReader rows(*cursor);
  std::vector<smart_ptr<I_Value>> const& left = LeftValues(record);
  if (std::optional<TruthValue> const searched = SearchWholeNumbers(rows, left, comparison, decisive))
    return *searched;
  bool sawUnknown = false;
  for (bool more = rows.First(); more; more = rows.Next()) {
    TruthValue const truth = CompareRows(left, rows.get_Cells(), comparison);
    if (truth == decisive) return truth;
    if (truth == kTruth_Unknown) sawUnknown = true;
  }
  return sawUnknown ? kTruth_Unknown : otherwise;
}

// ---- IN

ENode_Pred_In_Subq::ENode_Pred_In_Subq(smart_ptr<ArrayOfENodes> left, smart_ptr<Node_QueryExpr> query,
                                       bool isNot)
    : ENode_Pred_Primary_Sql(std::move(left), std::move(query)), mIsNot(isNot) {
  Describe(isNot ? "Pred_Not_In_Subq" : "Pred_In_Subq", kFuncCat_Predicates, 1, 0xFFFF, u"arg1", u"");
}

ENode_Pred_In_Subq::ENode_Pred_In_Subq(ENode_Pred_In_Subq const& other)
    : I_Unknown(other), ENode_Pred_Primary_Sql(other), mIsNot(other.mIsNot) {}

void ENode_Pred_In_Subq::Reset() {
  ENode_Pred_Primary_Sql::Reset();
  mIndex.Clear();
  mIndexedLoad = 0;
  mBounds.Forget();
}

smart_ptr<I_ENode> ENode_Pred_In_Subq::Preprocess_alg(Environment* environment) {
  smart_ptr<I_ENode> const replaced = ENode_Pred_Primary_Sql::Preprocess_alg(environment);
  mBounds.Clear();
  if (TestsOneValueCorrelated()) mBounds.Prepare(*mQuery, get_SoleStoredTable(), get_SchemaStamp());
  return replaced;
}

std::optional<TruthValue> ENode_Pred_In_Subq::LookUp(SubqueryRows const& result, uint32_t record) {
  // Rows that serve one record only are scanned.
  if (!mCacheable || LeftCount() != 1) return std::nullopt;
  if (mIndexedLoad != result.load) {
    mIndexedLoad = result.load;
    mIndex.Build(result.rows, mChildEnvironment->get_Database());
  }
  if (!mIndex.get_IsBuilt()) return std::nullopt;
  smart_ptr<I_Value> const& probe = LeftValues(record).front();
  if (!probe || probe->get_IsNull() || probe->get_Type() != mIndex.get_ValueType()) return std::nullopt;
  if (mIndex.Holds(*probe)) return kTruth_True;
  return mIndex.get_HasNull() ? kTruth_Unknown : kTruth_False;
}

std::optional<TruthValue> ENode_Pred_In_Subq::ScanCorrelatedIn(uint32_t record) {
  I_ENode* const tested = get_Arg(1);
  if (mCacheable || (LeftCount() == 1 && tested && tested->get_ResultType() == kResult_ARRAY))
    return std::nullopt;
  return ScanCorrelated(record, kPred_Equal, kTruth_True);
}

int32_t ENode_Pred_In_Subq::get_Long(uint32_t record) {
  mIsNull = false;
  if (!mCacheable) {
    RefreshOuterReferences(record);
    std::optional<TruthValue> const bounded =
        mBounds.Truth(CurrentExecution(), get_SchemaStamp(),
                      [&]() -> smart_ptr<I_Value> const& { return LeftValues(record).front(); });
    if (bounded) return Answer(mIsNot ? Not(*bounded) : *bounded);
  }
  if (std::optional<TruthValue> const scanned = ScanCorrelatedIn(record)) {
    // The run found the query's columns as prepared on this schema.
    mBounds.TakeSchema(get_SchemaStamp());
    return Answer(mIsNot ? Not(*scanned) : *scanned);
  }
  SubqueryRows const& result = RowsFor(record);
  if (result.rows.empty()) return Answer(mIsNot ? kTruth_True : kTruth_False);
  if (std::optional<TruthValue> const found = LookUp(result, record))
    return Answer(mIsNot ? Not(*found) : *found);
  std::vector<smart_ptr<I_Value>> const& left = ProbeValues(result, record);
  TruthValue truth = kTruth_False;
  for (std::vector<smart_ptr<I_Value>> const& row : result.rows) {
    TruthValue const match = CompareRows(left, row, kPred_Equal);
    if (match == kTruth_True) {
      truth = kTruth_True;
      break;
    }
    if (match == kTruth_Unknown) truth = kTruth_Unknown;
  }
  return Answer(mIsNot ? Not(truth) : truth);
}

std::vector<smart_ptr<I_Value>> const& ENode_Pred_In_Subq::ProbeValues(SubqueryRows const& result,
                                                                       uint32_t record) {
  I_ENode* const tested = get_Arg(1);
  if (LeftCount() != 1 || !tested || tested->get_ResultType() != kResult_ARRAY) return LeftValues(record);
  // An array compares by its items' type: the tested one is read into a
  // value of the rows' array type, whose items it converts to theirs.
  for (std::vector<smart_ptr<I_Value>> const& row : result.rows)
    if (!row.empty() && !IsNullValue(row.front()) && row.front()->get_Type() == kTypeArray) {
      mArrayProbe.assign(1, row.front()->Clone(false));
      EvaluateNodeIntoValue(*mArrayProbe.front(), tested, record, true);
      return mArrayProbe;
    }
  return LeftValues(record);
}

void ENode_Pred_In_Subq::PrintJoinIndex(I_OStream& stream) {
  ENode_Pred_Primary_Sql::PrintJoinIndex(stream);
  PrintNodeValueIfSet(stream, mIsNot ? 1 : 0, "mIsNot");
}

// ---- EXISTS

ENode_Pred_Exists::ENode_Pred_Exists(smart_ptr<Node_QueryExpr> query, bool isNot)
    : ENode_Pred_Primary_Sql(nullptr, std::move(query)), mIsNot(isNot) {
  Describe(isNot ? "NOT EXISTS" : "EXISTS", kFuncCat_Predicates, 0, 0, u"", u"");
}

smart_ptr<I_ENode> ENode_Pred_Exists::Preprocess_alg(Environment* environment) {
  if (auto* select = dynamic_cast<Node_QuerySelect*>(mQuery.get())) {
    if (select->mLimitRows == 0) select->mLimitRows = 1;
    select->mOnlyPresenceRead = true;
  }
  smart_ptr<I_ENode> const replaced = ENode_Pred_Primary_Sql::Preprocess_alg(environment);
  mKeys.Clear();
  if (mQuery && !mCacheable) mKeys.Prepare(*mQuery, get_SoleStoredTable(), get_SchemaStamp());
  return replaced;
}

void ENode_Pred_Exists::Reset() {
  ENode_Pred_Primary_Sql::Reset();
  mKeys.Forget();
}

int32_t ENode_Pred_Exists::get_Long(uint32_t record) {
  mIsNull = false;
  if (!mCacheable) {
    RefreshOuterReferences(record);
    if (std::optional<bool> const matches = mKeys.Matches(CurrentExecution(), get_SchemaStamp()))
      return Answer(*matches != mIsNot ? kTruth_True : kTruth_False);
  }
  bool const any = RowsFor(record).count != 0;
  // The run found the query's columns as prepared on this schema.
  if (!mCacheable) mKeys.TakeSchema(get_SchemaStamp());
  return Answer(any != mIsNot ? kTruth_True : kTruth_False);
}

// ---- quantified comparisons

ENode_Pred_Row_QuantCmp::ENode_Pred_Row_QuantCmp(smart_ptr<ArrayOfENodes> left,
                                                 smart_ptr<Node_QueryExpr> query, uint32_t comparison,
                                                 uint32_t quantifier)
    : ENode_Pred_Primary_Sql(std::move(left), std::move(query)),
      mComparison(comparison),
      mQuantifier(quantifier) {
  Describe("Row_Quant_Cmp", kFuncCat_Predicates, 1, 0xFFFF, u"", u"");
}

void ENode_Pred_Row_QuantCmp::Reset() {
  ENode_Pred_Primary_Sql::Reset();
  mQuantified.Forget();
}

smart_ptr<I_ENode> ENode_Pred_Row_QuantCmp::Preprocess_alg(Environment* environment) {
  smart_ptr<I_ENode> const replaced = ENode_Pred_Primary_Sql::Preprocess_alg(environment);
  mQuantified.Clear();
  if (TestsOneValueCorrelated())
    mQuantified.Prepare(*mQuery, get_SoleStoredTable(), get_SchemaStamp(),
                        static_cast<PredicateKind>(mComparison), mQuantifier == 0);
  return replaced;
}

int32_t ENode_Pred_Row_QuantCmp::get_Long(uint32_t record) {
  mIsNull = false;
  bool const all = mQuantifier == 0;
  if (!mCacheable) {
    RefreshOuterReferences(record);
    std::optional<TruthValue> const tallied =
        mQuantified.Truth(CurrentExecution(), get_SchemaStamp(),
                          [&]() -> smart_ptr<I_Value> const& { return LeftValues(record).front(); });
    if (tallied) return Answer(*tallied);
    // ALL is decided by a row that compares false, SOME and ANY by one that compares true.
    TruthValue const scanned = ScanCorrelated(record, mComparison, all ? kTruth_False : kTruth_True);
    // The run found the query's columns as prepared on this schema.
    mQuantified.TakeSchema(get_SchemaStamp());
    return Answer(scanned);
  }
  SubqueryRows const& result = RowsFor(record);
  if (result.rows.empty()) return Answer(all ? kTruth_True : kTruth_False);
  std::vector<smart_ptr<I_Value>> const& left = LeftValues(record);
  bool sawUnknown = false;
  for (std::vector<smart_ptr<I_Value>> const& row : result.rows) {
    TruthValue const truth = CompareRows(left, row, mComparison);
    if (truth == kTruth_Unknown) {
      sawUnknown = true;
      continue;
    }
    if (all && truth == kTruth_False) return Answer(kTruth_False);
    if (!all && truth == kTruth_True) return Answer(kTruth_True);
  }
  if (sawUnknown) return Answer(kTruth_Unknown);
  return Answer(all ? kTruth_True : kTruth_False);
}

void ENode_Pred_Row_QuantCmp::PrintJoinIndex(I_OStream& stream) {
  ENode_Pred_Primary_Sql::PrintJoinIndex(stream);
  PrintNodeValueIfSet(stream, mComparison, "mComp");
  String line(u"mQuantifier = ");
  line += QuantifierName(mQuantifier);
  PrintNodeText(stream, line);
}

}  // namespace tqr::zsql
