// Aggregates that extensions add. An extension registers a name with its
// description, result type and three steps (start a group, take one row,
// give the result); the registration puts the name into an aggregate
// catalogue with a creator of ENode_ExtUDF_Aggr nodes, and the walker makes
// a call of that name through the creator. The steps are std::functions, so
// that the extension host adapts whatever its interface calls them with.
//
// Per group the node calls the start once, the row step once per row (every
// row, NULL first arguments included; with DISTINCT each distinct non-NULL
// value once) and the result step once; an empty group calls the start
// only and is NULL. The arguments after the first are evaluated once per
// group. An error text a step leaves in the context fails the statement
// with ERR_AGGR_EXT_FUNCTION_ERROR naming the aggregate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zkernel/faces/nodes/func_map.h"
#include "zkernel/sql/aggregates/aggregate_builders.h"
#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zshared/foundation/schema/i_database.h"

namespace tqr::zsql {

// The factory context a creator is given for a plain (not window) call.
inline constexpr FactoryContext kFactoryContext_PlainAggregate = static_cast<FactoryContext>(2);

// What every step of one node sees.
struct ExtensionCallContext {
  // The argument values of the current row, in argument order.
  std::vector<smart_ptr<I_Value>> mArgs;
  // Set by a step that fails.
  std::optional<std::string> mError;
  smart_ptr<I_Database> mDatabase;
  void* mUserData = nullptr;
  // The extension's own state, made once per node by the registration.
  std::shared_ptr<void> mState;
};

struct ExtensionAggregateDef {
  FuncInfo mDescription;
  I_ENode::ResultType mResultType = I_ENode::kResult_NULL;
  // 1 volatile, 2 stable, 3 immutable.
  int32_t mLevel = 1;
  void* mUserData = nullptr;
  std::function<std::shared_ptr<void>()> mNewState;
  std::function<void(ExtensionCallContext&)> mInit;
  std::function<void(ExtensionCallContext&)> mStep;
  // The group's result; null for NULL.
  std::function<smart_ptr<I_Value>(ExtensionCallContext&)> mFinish;
};

class ENode_ExtUDF_Aggr final : public ENode_AgrFunc_Base {
 public:
  explicit ENode_ExtUDF_Aggr(std::shared_ptr<ExtensionAggregateDef const> definition);
  smart_ptr<I_Node> Clone() const override { return new ENode_ExtUDF_Aggr(*this); }
  // The registration's level: how far the result may be kept.
  int32_t get_Stability() const override { return mDefinition->mLevel; }
  // The statement's database becomes the context's.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ResultType CalcResultType() override { return mResultType = mDefinition->mResultType; }

  void put_Distinct(bool distinct) { mDistinct = distinct; }

 protected:
  void Calculate(AggregateGroup const& group) override;

 private:
  // A copy shares the registration and starts with a state of its own.
  ENode_ExtUDF_Aggr(ENode_ExtUDF_Aggr const& other);
  void CheckError();
  void Step(I_Value* value);

  std::shared_ptr<ExtensionAggregateDef const> mDefinition;
  ExtensionCallContext mContext;
};

// Registers the aggregate in the map (the process-wide catalogue or a
// database's) under its lower-cased name, with category 17; false when the
// name is taken.
bool RegisterExtensionAggregate(String const& name, std::shared_ptr<ExtensionAggregateDef const> definition,
                                FuncMap& map);

// The node of a call of a name the parser took for an aggregate that is not
// a standard one: an extension aggregate of the process or of the database.
// Without arguments ERR_AGGR_FUNCTION_DESCR_PARAMS_TOO_FEW; any other name
// is an aggregate of CREATE AGGREGATE, whose steps are stored functions.
smart_ptr<I_ENode> MakeUserAggregateCall(std::string const& name, ArrayOfENodes const& arguments,
                                         AggregateCallParts const& parts, I_Database* database);

}  // namespace tqr::zsql
