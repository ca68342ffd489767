#include "zkernel/sql/tables/join_builders.h"

#include <utility>
#include <vector>

#include "zkernel/sql/queries/node_query_tref.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

JoinSpecPtr CreateJoinSpec_On(smart_ptr<I_ENode> condition) {
  return JoinSpecPtr(new Node_JoinSpec(kJoin_Inner, std::move(condition), true));
}

JoinSpecPtr CreateJoinSpec_OnLink(std::string const& linkName, int32_t direction) {
  return Node_JoinSpec::MakeOnLink(
      kJoin_Inner, String(linkName.data(), static_cast<int>(linkName.size()), "UTF-8"), direction);
}

JoinSpecPtr CreateJoinSpec_Using(smart_ptr<ColumnName_List> const& columns) {
  std::vector<String> names = columns ? columns->get_Names() : std::vector<String>();
  return Node_JoinSpec::MakeUsing(kJoin_Inner, std::move(names));
}

namespace {

// What a FROM item in parentheses without an alias stands for: the join or
// the table inside; any other item as it is.
TableRefPtr WithoutParentheses(TableRefPtr item) {
  for (;;) {
    auto* nonJoin = dynamic_cast<Node_Table_NonJoin*>(item.get());
    if (!nonJoin || !nonJoin->mSubquery || !nonJoin->mAlias.isEmpty()) return item;
    auto* inside = dynamic_cast<Node_QueryTRef*>(nonJoin->mSubquery.get());
    if (!inside || !inside->mTableRef) return item;
    item = inside->mTableRef;
  }
}

}  // namespace

TableRefPtr CreateNode_Table_Join(TableRefPtr left, TableRefPtr right, JoinSpecPtr spec, bool natural,
                                  int32_t kind) {
  left = WithoutParentheses(std::move(left));
  // A join in parentheses on the right stays an operand of its own, which
  // the chain's preparation flattens; a table in parentheses is the table.
  if (!Node_Table_Join::NestedJoinOf(right.get())) right = WithoutParentheses(std::move(right));
  if (kind < kJoin_LeftOuter || kind > kJoin_Cross) kind = kJoin_Inner;
  // NATURAL keeps the kind written with it.
  if (natural) spec = Node_JoinSpec::MakeNatural(static_cast<EJoinType>(kind));
  if (!spec) spec = Node_JoinSpec::MakeOnLink(static_cast<EJoinType>(kind), String(), 0);
  spec->mType = static_cast<EJoinType>(kind);
  smart_ptr<Node_Table_NonJoin> operand(dynamic_cast<Node_Table_NonJoin*>(right.get()));
  if (!operand) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join with subquery");
  if (auto* chain = dynamic_cast<Node_Table_Join*>(left.get())) {
    chain->Extend(std::move(operand), std::move(spec));
    return left;
  }
  smart_ptr<Node_Table_NonJoin> first(dynamic_cast<Node_Table_NonJoin*>(left.get()));
  if (!first) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join with subquery");
  return TableRefPtr(new Node_Table_Join({first, operand}, {spec}, false));
}

}  // namespace tqr::zsql
