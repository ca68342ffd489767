#include "zkernel/sql/aggregates/aggregate_builders.h"

#include <cctype>
#include <string_view>

#include "zkernel/sql/aggregates/aggregate_functions.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {
namespace {

String Utf8Text(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

struct KeywordKind {
  std::string_view mKeyword;
  int32_t mKind;
};

constexpr KeywordKind kKeywordKinds[] = {
    {"count", kAggr_Count},
    {"avg", kAggr_Avg},
    {"max", kAggr_Max},
    {"min", kAggr_Min},
    {"sum", kAggr_Sum},
    {"group_concat", kAggr_GroupConcat},
    {"concat_agg", kAggr_GroupConcat},
    {"stddev_pop", kAggr_StdDevPop},
    {"stddev_samp", kAggr_StdDevSamp},
    {"var_pop", kAggr_VarPop},
    {"var_samp", kAggr_VarSamp},
    {"corr", kAggr_Corr},
    {"covar_pop", kAggr_CovarPop},
    {"covar_samp", kAggr_CovarSamp},
    {"regr_avgx", kAggr_RegrAvgX},
    {"regr_avgy", kAggr_RegrAvgY},
    {"regr_count", kAggr_RegrCount},
    {"regr_intercept", kAggr_RegrIntercept},
    {"regr_r2", kAggr_RegrR2},
    {"regr_slope", kAggr_RegrSlope},
    {"regr_sxx", kAggr_RegrSxx},
    {"regr_sxy", kAggr_RegrSxy},
    {"regr_syy", kAggr_RegrSyy},
    {"bit_and_agg", kAggr_BitAnd},
    {"bit_or_agg", kAggr_BitOr},
    {"bit_xor_agg", kAggr_BitXor},
    {"first", kAggr_First},
    {"last", kAggr_Last},
};

}  // namespace

smart_ptr<I_ENode> MakeAggregateCall(std::string const& keyword, ArrayOfENodes const& arguments,
                                     AggregateCallParts const& parts) {
  std::string lower(keyword);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int32_t kind = -1;
  for (KeywordKind const& entry : kKeywordKinds)
    if (entry.mKeyword == lower) kind = entry.mKind;
  if (kind < 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, keyword.c_str());
  smart_ptr<I_ENode> first = arguments.get_Count() >= 1 ? arguments.get_ItemAt(1) : nullptr;
  smart_ptr<I_ENode> second = arguments.get_Count() >= 2 ? arguments.get_ItemAt(2) : nullptr;
  String span = Utf8Text(parts.mSourceSpan);
  switch (kind) {
    case kAggr_GroupConcat:
      return smart_ptr<I_ENode>(new ENode_AgrFunc_Group_Concat(
          first, parts.mDistinct, Utf8Text(parts.mSeparator), parts.mOrderBy, parts.mMaxLength, span));
    case kAggr_First:
    case kAggr_Last:
      return CreateENode_AgrFunc_FirstLast(kind, span, first, parts.mOrderBy);
    default:
      if (kind >= kAggr_Corr && kind <= kAggr_RegrSyy)
        return CreateENode_AgrFunc_TwoArgs(kind, first, second, span);
      return CreateENode_AgrFunc(kind, !parts.mDistinct, first, span);
  }
}

smart_ptr<I_ENode> CreateENode_AgrFunc(int32_t kind, bool all, smart_ptr<I_ENode> argument, String text) {
  const bool distinct = !all;
  switch (kind) {
    case kAggr_Count:
      return smart_ptr<I_ENode>(new ENode_AgrFunc_Count(std::move(argument), distinct, std::move(text)));
    case kAggr_CountStar:
      return smart_ptr<I_ENode>(new ENode_AgrFunc_CountStar(std::move(text)));
    case kAggr_Avg:
      return smart_ptr<I_ENode>(new ENode_AgrFunc_Avg(std::move(argument), distinct, std::move(text)));
    case kAggr_Sum:
      return smart_ptr<I_ENode>(new ENode_Func_Sum(std::move(argument), distinct, std::move(text)));
    case kAggr_Max:
    case kAggr_Min:
      return smart_ptr<I_ENode>(
          new ENode_AgrFunc_MinMax_Base(std::move(argument), distinct, std::move(text), kind));
    case kAggr_StdDevPop:
    case kAggr_StdDevSamp:
    case kAggr_VarPop:
    case kAggr_VarSamp:
      return smart_ptr<I_ENode>(
          new ENode_AgrFunc_PopSamp_Base(std::move(argument), distinct, std::move(text), kind));
    case kAggr_BitAnd:
    case kAggr_BitOr:
    case kAggr_BitXor:
      return smart_ptr<I_ENode>(new ENode_AgrFunc_Bit_Base(std::move(argument), std::move(text), kind));
    default:
      return nullptr;
  }
}

smart_ptr<I_ENode> CreateENode_AgrFunc_FirstLast(int32_t kind, String text, smart_ptr<I_ENode> argument,
                                                 smart_ptr<OrderByList> orderBy) {
  return smart_ptr<I_ENode>(new ENode_AgrFunc_FirstLast_Base(std::move(argument), std::move(orderBy),
                                                             std::move(text),
                                                             kind == kAggr_First ? kAggr_First : kAggr_Last));
}

smart_ptr<I_ENode> CreateENode_AgrFunc_TwoArgs(int32_t kind, smart_ptr<I_ENode> first,
                                               smart_ptr<I_ENode> second, String text) {
  if (kind < kAggr_Corr || kind > kAggr_RegrSyy) return nullptr;
  return smart_ptr<I_ENode>(
      new ENode_AgrFunc_Paired_Base(std::move(first), std::move(second), std::move(text), kind));
}

smart_ptr<I_ENode> CreateENode_AgrFunc_Grouping(smart_ptr<ArrayOfENodes> arguments, String text) {
  return smart_ptr<I_ENode>(new ENode_AgrFunc_Grouping(std::move(arguments), std::move(text)));
}

smart_ptr<I_ENode> MakeCountStar(std::string const& sourceSpan) {
  return CreateENode_AgrFunc(kAggr_CountStar, true, nullptr, Utf8Text(sourceSpan));
}

smart_ptr<I_ENode> MakeGroupingCall(smart_ptr<ArrayOfENodes> columns) {
  return CreateENode_AgrFunc_Grouping(std::move(columns), String());
}

smart_ptr<Node_TableExpr> CreateNode_TableExprGrouped(smart_ptr<TableRefArray> from, smart_ptr<I_ENode> where,
                                                      bool fromDistinct, smart_ptr<ArrayOfENodes> groupBy,
                                                      bool rollup, smart_ptr<I_ENode> having) {
  smart_ptr<Node_TableExpr> node(new Node_TableExpr(fromDistinct, std::move(from), std::move(where),
                                                    std::move(groupBy), std::move(having)));
  node->mRollup = rollup;
  return node;
}

}  // namespace tqr::zsql
