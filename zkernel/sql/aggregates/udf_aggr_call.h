// A call of an aggregate of CREATE AGGREGATE: for each group the running
// state starts at INITCOND and every row steps it through the stored SFUNC
// function (state, the row's value, the call's further arguments); the
// result is FINALFUNC (state, the count of accepted rows) or the state as
// RTYPE. The state, the row's value and the step's answer are of STYPE's
// kind (a real cut toward zero for an integer, a text parsed as a number);
// a step written in a script language is not handed NULL values. A row
// whose step gives NULL is not accepted; a group without accepted rows is
// NULL. With DISTINCT each non-NULL value is stepped once, at its first row.
// Every call steps through the stored functions with its own arguments, so
// two calls of one aggregate in a statement do not share them.
#pragma once

#include "zkernel/catalog/aggregates/udf_aggr_description.h"
#include "zkernel/sql/aggregates/aggregate_node.h"

namespace tqr {
class I_DatabaseEx;
}

namespace tqr::zsql {

class ENode_UDF_Aggr final : public ENode_AgrFunc_Base {
 public:
  ENode_UDF_Aggr(String name, bool distinct);
  smart_ptr<I_Node> Clone() const override { return new ENode_UDF_Aggr(*this); }
  // Finds the aggregate: none of the name: xUDF_AggrError
  // ERR_AGGR_FUNCTION_NOT_FOUND; an argument count outside the
  // definition's: xMethodError ERR_METHOD_PARAMS_TOO_FEW or _TOO_MUCH.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ResultType CalcResultType() override;

 protected:
  void Calculate(AggregateGroup const& group) override;

 private:
  ENode_UDF_Aggr(ENode_UDF_Aggr const& other);
  // The step's value for the state, the row's value and the further
  // arguments at the record, of the state's kind; null for NULL.
  smart_ptr<I_ENode> Step(smart_ptr<I_ENode> state, I_Value const* value, uint32_t record);

  String mName;
  I_DatabaseEx* mDatabase = nullptr;
  smart_ptr<UDF_Aggr_Description> mDescription;
};

// Compiles the texts of a definition for the calls: STYPE and RTYPE to value
// types, INITCOND to a constant of the state's type.
void InstallUserAggregatePreparer();

}  // namespace tqr::zsql
