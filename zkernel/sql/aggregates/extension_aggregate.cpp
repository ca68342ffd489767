#include "zkernel/sql/aggregates/extension_aggregate.h"

#include <cctype>

#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/aggregates/udf_aggr_call.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr::zsql {
namespace {

String Utf8Name(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

}  // namespace

ENode_ExtUDF_Aggr::ENode_ExtUDF_Aggr(std::shared_ptr<ExtensionAggregateDef const> definition)
    : ENode_AgrFunc_Base(String(), kAggr_UserDefined), mDefinition(std::move(definition)) {
  put_Description(mDefinition->mDescription);
  mResultType = mDefinition->mResultType;
  mContext.mUserData = mDefinition->mUserData;
  if (mDefinition->mNewState) mContext.mState = mDefinition->mNewState();
}

ENode_ExtUDF_Aggr::ENode_ExtUDF_Aggr(ENode_ExtUDF_Aggr const& other)
    : I_Unknown(other), ENode_AgrFunc_Base(other), mDefinition(other.mDefinition) {
  mResultType = mDefinition->mResultType;
  mContext.mUserData = mDefinition->mUserData;
  mContext.mDatabase = other.mContext.mDatabase;
  if (mDefinition->mNewState) mContext.mState = mDefinition->mNewState();
}

smart_ptr<I_ENode> ENode_ExtUDF_Aggr::Preprocess_alg(Environment* environment) {
  ENode_AgrFunc_Base::Preprocess_alg(environment);
  if (environment) mContext.mDatabase = smart_ptr<I_Database>(environment->get_Database());
  return nullptr;
}

void ENode_ExtUDF_Aggr::CheckError() {
  if (!mContext.mError) return;
  std::string const text = std::move(*mContext.mError);
  mContext.mError.reset();
  throw xUDF_AggrError(ERR_AGGR_EXT_FUNCTION_ERROR, std::string(get_DisplayName()), text);
}

void ENode_ExtUDF_Aggr::Step(I_Value* value) {
  smart_ptr<I_Value>& first = mContext.mArgs.front();
  if (!value) {
    first->put_IsNull(true);
  } else {
    if (value->get_Category() == VALUE_CATEGORY::String && first->get_Allocated() < value->get_Allocated())
      first->put_Allocated(value->get_Allocated());
    first->Assign(*value);
    first->put_IsNull(false);
  }
  mDefinition->mStep(mContext);
  CheckError();
}

void ENode_ExtUDF_Aggr::Calculate(AggregateGroup const& group) {
  EnsureResult(ValueTypeOfResultType(mResultType, kTypeVariant));
  mContext.mError.reset();
  mContext.mArgs.clear();
  const uint32_t record = group.mRecords.empty() ? 0 : group.mRecords.front();
  for (uint32_t i = 1; i <= mArgCount; ++i) {
    I_ENode* argument = get_Arg(i);
    smart_ptr<I_Value> value = MakeValueFromNode(*argument, record);
    if (!value) value = MakeValueByNodeKind(*argument, record);
    if (!value)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "An argument of this type to an extension aggregate");
    mContext.mArgs.push_back(std::move(value));
  }
  if (mDefinition->mInit) {
    mDefinition->mInit(mContext);
    CheckError();
  }
  I_ENode* argument = get_FirstArg();
  if (group.mRecords.empty() || !argument) {
    SetResultNull();
    return;
  }
  if (mDefinition->mStep) {
    if (mDistinct) {
      for (smart_ptr<I_Value> const& value : CollectValues(*argument, group.mRecords)) Step(value.get());
    } else {
      ArgumentReader reader(*argument);
      for (uint32_t row : group.mRecords) Step(reader.Read(row));
    }
  }
  smart_ptr<I_Value> result = mDefinition->mFinish ? mDefinition->mFinish(mContext) : nullptr;
  CheckError();
  if (result) {
    // A variant gives the value it holds.
    if (auto* variant = static_cast<I_ValueVariant*>(result->QueryInterface(kIID_ValueVariant)))
      if (mResult->get_Type() != kTypeVariant) result = variant->get_VariantValue();
  }
  if (!result || result->get_IsNull()) {
    SetResultNull();
    return;
  }
  if (mResult->get_Type() == kTypeVariant) {
    mResult = result->Clone(true);
    mResult->put_IsNull(false);
    mIsNull = false;
    return;
  }
  if (result->get_Category() == VALUE_CATEGORY::String && mResult->get_Allocated() < result->get_Allocated())
    mResult->put_Allocated(result->get_Allocated());
  mResult->Assign(*result);
  mResult->put_IsNull(false);
  mIsNull = false;
}

bool RegisterExtensionAggregate(String const& name, std::shared_ptr<ExtensionAggregateDef const> definition,
                                FuncMap& map) {
  FuncInfo description = definition->mDescription;
  description.mCategory = kFuncCat_ExtensionAggregation;
  FuncCreator creator = [definition](FactoryContext) -> smart_ptr<I_FuncNode> {
    return smart_ptr<I_FuncNode>(new ENode_ExtUDF_Aggr(definition));
  };
  return RegisterAggrFunc(name, std::move(creator), map, description);
}

smart_ptr<I_ENode> MakeUserAggregateCall(std::string const& name, ArrayOfENodes const& arguments,
                                         AggregateCallParts const& parts, I_Database* database) {
  String const written = Utf8Name(name);
  if (arguments.get_Count() == 0)
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAMS_TOO_FEW, written.c_str(), u"1");
  String key = written;
  key.toLower();
  smart_ptr<I_FuncNode> node = MakeFuncFromMap(key, gAggrFuncMap);
  auto* kernel =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  if (!node && kernel) node = MakeFuncFromMap(key, kernel->get_AggregateFunctions());
  // What the parser takes for an aggregate and no catalogue makes is an
  // aggregate of CREATE AGGREGATE, whose steps are stored functions.
  if (!node) {
    InstallUserAggregatePreparer();
    node = smart_ptr<I_FuncNode>(new ENode_UDF_Aggr(written, parts.mDistinct));
  }
  smart_ptr<FuncArguments> list(new FuncArguments(arguments.get_Count()));
  for (uint32_t i = 1; i <= arguments.get_Count(); ++i) list->AddItem(arguments.get_ItemAt(i));
  node->SetArguments(std::move(list));
  if (auto* extension = dynamic_cast<ENode_ExtUDF_Aggr*>(node.get()))
    extension->put_Distinct(parts.mDistinct);
  return smart_ptr<I_ENode>(static_cast<I_ENode*>(node->QueryInterface(I_ENode::kInterfaceId)));
}

}  // namespace tqr::zsql
