#include "zkernel/sql/aggregates/udf_aggr_call.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/procedures/variable_statements.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace {

// The value type a definition's type text stands for; the texts are checked
// by CREATE AGGREGATE.
uint32_t UserAggregateValueType(String const& text) {
  if (text.caseCompare(String(u"DOUBLE")) == 0) return kTypeDouble;
  if (text.caseCompare(String(u"MONEY")) == 0) return kTypeMoney;
  if (text.caseCompare(String(u"STRING")) == 0) return kTypeString;
  return kTypeLLong;
}

I_ENode::ResultType UserAggregateResultType(uint32_t valueType) {
  switch (valueType) {
    case kTypeDouble:
      return I_ENode::kResult_DOUBLE;
    case kTypeMoney:
      return I_ENode::kResult_MONEY;
    case kTypeString:
      return I_ENode::kResult_STRING;
    default:
      return I_ENode::kResult_INT;
  }
}

smart_ptr<I_ENode> InitialValue(uint32_t valueType, String const& text) {
  switch (valueType) {
    case kTypeDouble:
    case kTypeMoney:
      return new ENode_Double(text.isEmpty() ? 0.0 : text.parseDouble());
    case kTypeString:
      return new ENode_Str(text);
    default:
      return new ENode_Int(text.isEmpty() ? 0 : text.parseLLong());
  }
}

// How a state or a result is held: the value types of STYPE and RTYPE
// fall into three kinds, MONEY counting as a double.
enum class UserAggregateKind : uint8_t { kInteger, kReal, kText };

UserAggregateKind KindOfValueType(uint32_t valueType) {
  switch (valueType) {
    case kTypeDouble:
    case kTypeMoney:
      return UserAggregateKind::kReal;
    case kTypeString:
      return UserAggregateKind::kText;
    default:
      return UserAggregateKind::kInteger;
  }
}

// A double cut toward zero; one that no 64-bit integer holds is an overflow
// rather than an undefined conversion.
int64_t TruncatedToInteger(double value) {
  if (!(value > -9223372036854775808.0 - 1024.0 && value < 9223372036854775808.0))
    throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return static_cast<int64_t>(value);
}

bool IsRealResult(I_ENode::ResultType type) {
  return type == I_ENode::kResult_DOUBLE || type == I_ENode::kResult_MONEY;
}

// A constant of the kind holding the node's value: a real cut toward zero
// for an integer, a text parsed as a number, a number written as text.
smart_ptr<I_ENode> ConstantOfKind(UserAggregateKind kind, I_ENode& node) {
  const I_ENode::ResultType from = node.get_ResultType();
  switch (kind) {
    case UserAggregateKind::kInteger:
      if (IsRealResult(from)) return new ENode_Int(TruncatedToInteger(node.get_Double(0)));
      if (from == I_ENode::kResult_STRING) return new ENode_Int(node.get_String(0, -1).parseLLong());
      return new ENode_Int(node.get_LLong(0));
    case UserAggregateKind::kReal:
      if (from == I_ENode::kResult_STRING) return new ENode_Double(node.get_String(0, -1).parseDouble());
      return new ENode_Double(node.get_Double(0));
    default: {
      if (from == I_ENode::kResult_STRING) return new ENode_Str(node.get_String(0, -1));
      String text;
      if (IsRealResult(from))
        text.setDouble(node.get_Double(0));
      else
        text.setLLong(node.get_LLong(0));
      return new ENode_Str(text);
    }
  }
}

// A row's value as the step's second argument: of the state's kind, NULL
// for NULL.
smart_ptr<I_ENode> ConstantOfValueKind(UserAggregateKind kind, I_Value const* value) {
  if (!value || value->get_IsNull()) return new ENode_Null();
  switch (kind) {
    case UserAggregateKind::kInteger:
      return new ENode_Int(value->get_LLong());
    case UserAggregateKind::kReal:
      return new ENode_Double(value->get_Double());
    default:
      return new ENode_Str(value->get_String(-1));
  }
}

// The group's distinct non-NULL values, each at the first row that has it,
// in the order of the rows, with that row (where the further arguments are
// read).
std::vector<std::pair<smart_ptr<I_Value>, uint32_t>> DistinctRowValues(I_ENode& argument,
                                                                       JoinRows const* rows,
                                                                       std::span<uint32_t const> records) {
  std::vector<std::pair<smart_ptr<I_Value>, uint32_t>> values;
  ArgumentReader reader(argument, rows);
  for (uint32_t record : records)
    if (I_Value* value = reader.Read(record)) values.emplace_back(value->Clone(true), record);
  if (values.size() < 2) return values;
  std::vector<uint32_t> order(values.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return values[a].first->Compare(*values[b].first) < 0; });
  std::vector<bool> keep(values.size(), false);
  keep[order[0]] = true;
  for (size_t i = 1; i < order.size(); ++i)
    if (values[order[i - 1]].first->Compare(*values[order[i]].first) != 0) keep[order[i]] = true;
  std::vector<std::pair<smart_ptr<I_Value>, uint32_t>> distinct;
  for (size_t i = 0; i < values.size(); ++i)
    if (keep[i]) distinct.push_back(std::move(values[i]));
  return distinct;
}

String CountText(uint32_t count) {
  String text;
  text.addUInt(count);
  return text;
}

}  // namespace

void InstallUserAggregatePreparer() {
  if (GetUDF_AggrPreparer()) return;
  SetUDF_AggrPreparer([](I_DatabaseEx&, UDF_Aggr_Description& description) {
    description.mStateValueType = UserAggregateValueType(description.mSTYPE);
    description.mResultValueType = UserAggregateValueType(description.mRTYPE);
    description.mInitialValue = InitialValue(description.mStateValueType, description.mINITCOND);
  });
}

ENode_UDF_Aggr::ENode_UDF_Aggr(String name, bool distinct)
    : ENode_AgrFunc_Base(String(), kAggr_UserDefined), mName(std::move(name)) {
  mDistinct = distinct;
}

ENode_UDF_Aggr::ENode_UDF_Aggr(ENode_UDF_Aggr const& other)
    : I_Unknown(other), ENode_AgrFunc_Base(other), mName(other.mName), mDatabase(other.mDatabase) {}

I_ENode::ResultType ENode_UDF_Aggr::CalcResultType() {
  if (mDescription) mResultType = UserAggregateResultType(mDescription->mResultValueType);
  return mResultType;
}

smart_ptr<I_ENode> ENode_UDF_Aggr::Preprocess_alg(Environment* environment) {
  smart_ptr<I_ENode> replacement = ENode_AgrFunc_Base::Preprocess_alg(environment);
  I_Database* database = environment ? environment->get_Database() : nullptr;
  mDatabase =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  smart_ptr<I_UDF_Aggr> aggregate = mDatabase ? mDatabase->get_UDF_Aggr(mName) : nullptr;
  if (!aggregate) throw xUDF_AggrError(ERR_AGGR_FUNCTION_NOT_FOUND, mName.c_str());
  mDescription = aggregate->get_Description();
  const uint32_t count = mArgCount;
  if (count < mDescription->mMinArgCount)
    throw xMethodError(ERR_METHOD_PARAMS_TOO_FEW, mName.c_str(),
                       CountText(mDescription->mMinArgCount).c_str());
  if (count > mDescription->mMaxArgCount)
    throw xMethodError(ERR_METHOD_PARAMS_TOO_MUCH, mName.c_str(),
                       CountText(mDescription->mMaxArgCount).c_str());
  CalcResultType();
  return replacement;
}

smart_ptr<I_ENode> ENode_UDF_Aggr::Step(smart_ptr<I_ENode> state, I_Value const* value, uint32_t record) {
  const UserAggregateKind kind = KindOfValueType(mDescription->mStateValueType);
  smart_ptr<ArrayOfENodes> arguments(new ArrayOfENodes(mArgCount + 1));
  arguments->AddItem(state);
  arguments->AddItem(ConstantOfValueKind(kind, value));
  // The further arguments are the row's, read where the row binds them.
  for (uint32_t i = 2; i <= mArgCount; ++i) {
    I_ENode& further = *get_Arg(i);
    smart_ptr<I_Value> given = MakeValueFromNode(further, At(further, record));
    arguments->AddItem(given && !given->get_IsNull() ? MakeConstNodeFromValue(std::move(given))
                                                     : smart_ptr<I_ENode>(new ENode_Null()));
  }
  smart_ptr<I_ENode> result =
      ExecuteStoredFunction(smart_ptr<I_DatabaseEx>(mDatabase), mDescription->mSFUNC, arguments);
  if (!result || result->get_ResultType() == kResult_NULL) return nullptr;
  return ConstantOfKind(kind, *result);
}

void ENode_UDF_Aggr::Calculate(AggregateGroup const& group) {
  I_Value& result = EnsureResult(mDescription ? mDescription->mResultValueType : kTypeLLong);
  I_ENode* argument = get_FirstArg();
  if (!mDescription || group.mRecords.empty() || !argument) {
    SetResultNull();
    return;
  }
  // A step written in a script language is never handed a NULL; one in SQL
  // is, and decides itself what the row counts for.
  I_StoredProcedure const* function = mDescription->mStateFunction.get();
  const bool skipsNull = (function && function->get_Language() != kSP_SQL);
  smart_ptr<I_ENode> state = mDescription->mInitialValue;
  int64_t accepted = 0;
  auto stepOne = [&](I_Value const* value, uint32_t record) {
    if (!value && skipsNull) return;
    if (smart_ptr<I_ENode> next = Step(state, value, record)) {
      state = next;
      ++accepted;
    }
  };
  if (mDistinct) {
    for (auto const& [value, record] : DistinctRowValues(*argument, mJoinRows, group.mRecords))
      stepOne(value.get(), record);
  } else {
    ArgumentReader reader(*argument, mJoinRows);
    for (uint32_t row : group.mRecords) stepOne(reader.Read(row), row);
  }
  if (accepted == 0) {
    SetResultNull();
    return;
  }
  if (!mDescription->mFINALFUNC.isEmpty()) {
    smart_ptr<ArrayOfENodes> arguments(new ArrayOfENodes(2));
    arguments->AddItem(state);
    arguments->AddItem(smart_ptr<I_ENode>(new ENode_Int(accepted)));
    state = ExecuteStoredFunction(smart_ptr<I_DatabaseEx>(mDatabase), mDescription->mFINALFUNC, arguments);
    if (!state || state->get_ResultType() == kResult_NULL) {
      SetResultNull();
      return;
    }
  }
  smart_ptr<I_ENode> finished = ConstantOfKind(KindOfValueType(mDescription->mResultValueType), *state);
  EvaluateNodeIntoValue(result, finished.get(), 0, true);
  mIsNull = result.get_IsNull();
}

}  // namespace tqr::zsql
