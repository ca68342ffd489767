#include "zkernel/sql/aggregates/udf_aggr_call.h"

#include <string>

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
  smart_ptr<ArrayOfENodes> arguments(new ArrayOfENodes(mArgCount + 1));
  arguments->AddItem(state);
  arguments->AddItem(value && !value->get_IsNull() ? MakeConstNodeFromValue(value->Clone(true))
                                                   : smart_ptr<I_ENode>(new ENode_Null()));
  for (uint32_t i = 2; i <= mArgCount; ++i) {
    I_ENode* further = get_Arg(i);
    further->LoadValue(record);
    arguments->AddItem(ConstantOfValue(*further));
  }
  smart_ptr<I_ENode> result =
      ExecuteStoredFunction(smart_ptr<I_DatabaseEx>(mDatabase), mDescription->mSFUNC, arguments);
  if (!result || result->get_ResultType() == kResult_NULL) return nullptr;
  return result;
}

void ENode_UDF_Aggr::Calculate(AggregateGroup const& group) {
  I_Value& result = EnsureResult(mDescription ? mDescription->mResultValueType : kTypeLLong);
  I_ENode* argument = get_FirstArg();
  if (!mDescription || group.mRecords.empty() || !argument) {
    SetResultNull();
    return;
  }
  smart_ptr<I_ENode> state = mDescription->mInitialValue;
  int64_t accepted = 0;
  auto stepOne = [&](I_Value const* value, uint32_t record) {
    if (smart_ptr<I_ENode> next = Step(state, value, record)) {
      state = next;
      ++accepted;
    }
  };
  if (mDistinct) {
    // Distinct values carry no record for further arguments: the first one stands.
    for (smart_ptr<I_Value> const& value : CollectValues(*argument, group.mRecords))
      stepOne(value.get(), group.mRecords.front());
  } else {
    ArgumentReader reader(*argument);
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
  EvaluateNodeIntoValue(result, state.get(), 0, true);
  mIsNull = result.get_IsNull();
}

}  // namespace tqr::zsql
