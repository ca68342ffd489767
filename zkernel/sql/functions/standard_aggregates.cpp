#include "zkernel/sql/functions/standard_aggregates.h"

#include <array>

#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

constexpr char16_t kGroupConcatParams[] = u"arg1 [ORDER_BY_CLAUSE] [SEPARATOR ',']";
constexpr char16_t kGroupConcatHelp[] =
    u"Returns a string result with the concatenated non-NULL, optionally sorted by ORDER_BY_CLAUSE criteria, "
    u"values from a group.";

constexpr I_ENode::ResultType kNull = I_ENode::kResult_NULL;
constexpr I_ENode::ResultType kInt = I_ENode::kResult_INT;
constexpr I_ENode::ResultType kDouble = I_ENode::kResult_DOUBLE;
constexpr I_ENode::ResultType kString = I_ENode::kResult_STRING;

constexpr std::array<StandardAggregate, 29> kStandardAggregates = {{
    {"avg", "AVG", kNull, 1, 1, u"arg1", u"Returns the average of all field values."},
    {"bit_and_agg", "BitAnd", kInt, 1, 1, u"arg1",
     u"Calculates bitwise AND for values of group. Returns value with all bits 1 if there is no records in "
     u"the group."},
    {"bit_or_agg", "BitOr", kInt, 1, 1, u"arg1",
     u"Calculates bitwise OR for values of group. Returns zero (0) if there is no records in the group."},
    {"bit_xor_agg", "BitXor", kInt, 1, 1, u"arg1",
     u"Calculates bitwise XOR for values of group. Returns zero (0) if there is no records in the group."},
    {"corr", "CORR", kNull, 2, 2, u"arg1, arg2",
     u"Returns the coefficient of correlation of a set of number pairs."},
    {"count", "COUNT( fldName )", kInt, 1, 2, u"arg1 [, arg2]", u"Counts the value number in the field."},
    {"count(*)", "COUNT(*)", kInt, 0, 0, u"", u"Counts the number of records in the resulting table."},
    {"covar_pop", "COVAR_POP", kNull, 2, 2, u"arg1, arg2",
     u"Returns the population covariance of a set of number pairs."},
    {"covar_samp", "COVAR_SAMP", kNull, 2, 2, u"arg1, arg2",
     u"Returns the sample covariance of a set of number pairs."},
    {"first", "FIRST", kNull, 1, 1, u"arg1",
     u"Returns the first value (optionally sorted by ORDER_BY_CLAUSE criteria) in the group."},
    {"group_concat", "GROUP_CONCAT", kString, 1, kUnlimitedArgs, kGroupConcatParams, kGroupConcatHelp},
    {"concat_agg", "GROUP_CONCAT", kString, 1, kUnlimitedArgs, kGroupConcatParams, kGroupConcatHelp},
    {"last", "LAST", kNull, 1, 1, u"arg1 [ORDER_BY_CLAUSE]",
     u"Returns the last value (optionally sorted by ORDER_BY_CLAUSE criteria) in the group."},
    {"min", "MIN", kNull, 1, 1, u"arg1", u"Returns the less inside all field values."},
    {"max", "MAX", kNull, 1, 1, u"arg1", u"Returns the greatest inside all field values"},
    {"regr_avgx", "RegrAvgX", kDouble, 2, 2, u"y, x",
     u"Evaluates the average of the independent variable (x) of the regression line after the elimination of "
     u"null (y, x) pairs."},
    {"regr_avgy", "RegrAvgY", kDouble, 2, 2, u"y, x",
     u"Evaluates the average of the independent variable (y) of the regression line after the elimination of "
     u"null (y, x) pairs."},
    {"regr_count", "Regr_Count", kInt, 2, 2, u"y, x",
     u"Returns the number of non-null (Y, X) pairs used in regression calculations."},
    {"regr_sxx", "RegrSxx", kDouble, 2, 2, u"y, x",
     u"Returns the sum of squares of the deviations of the independent variable X from its mean, for all "
     u"non-null (X, Y) pairs:"},
    {"regr_sxy", "RegrSxy", kDouble, 2, 2, u"y, x",
     u"Returns the sum of the products of deviations of X and Y from their respective means, over all "
     u"non-null "
     u"(X, Y) pairs."},
    {"regr_syy", "RegrSyy", kDouble, 2, 2, u"y, x",
     u"Returns the sum of squares of the deviations of the dependent variable Y from its mean \u2014 for all "
     u"non-null (X, Y) pairs."},
    {"regr_slope", "RegrSlope", kDouble, 2, 2, u"y, x",
     u"Returns the slope of the line. The return value is a numeric data type and can be null. After the "
     u"elimination of null (y, x) pairs, it makes the following computation: COVAR_POP(y, x) / VAR_POP(x)"},
    {"regr_intercept", "RegrIntercept", kDouble, 2, 2, u"y, x",
     u"Returns the intercept of the linear regression line. The return value is a double type and can be "
     u"null."},
    {"regr_r2", "RegrR2", kDouble, 2, 2, u"y, x",
     u"Returns the coefficient of determination (also called R-squared, or R^2), which measures how well the "
     u"linear regression line fits the data."},
    {"stddev_samp", "STDDEV_SAMP", kNull, 1, 1, u"arg1",
     u"Returns sample standard deviation of arg1, a set of numbers."},
    {"stddev_pop", "STDDEV_POP", kNull, 1, 1, u"arg1",
     u"Calculates population standard deviation and returns the square root of the population variance."},
    {"sum", "SUM", kNull, 1, 1, u"arg1", u"Returns the sum of all field values."},
    {"var_samp", "VAR_SAMP", kNull, 1, 1, u"arg1", u"Returns sample variance of arg1."},
    {"var_pop", "VAR_POP", kNull, 1, 1, u"arg1", u"Returns population variance of arg1."},
}};

smart_ptr<I_FuncNode> MakesNoNode(FactoryContext) {
  return {};
}

}  // namespace

std::span<StandardAggregate const> GetStandardAggregates() {
  return kStandardAggregates;
}

FuncInfo DescribeStandardAggregate(StandardAggregate const& aggregate) {
  return DescribeFunction(aggregate.mDisplayName, kFuncCat_Aggregation, aggregate.mResultType,
                          aggregate.mMinArgs, aggregate.mMaxArgs, aggregate.mParams, aggregate.mHelp);
}

namespace zsql {

void register_standart_aggr_funcs() {
  for (StandardAggregate const& aggregate : kStandardAggregates) {
    MakeFuncDesc entry;
    entry.mCreator = &MakesNoNode;
    entry.mDescription = DescribeStandardAggregate(aggregate);
    // A taken name keeps its entry: the first registration wins.
    RegisterBuiltinEntry(String(aggregate.mName), std::move(entry), gAggrFuncMap);
  }
}

}  // namespace zsql
}  // namespace tqr
