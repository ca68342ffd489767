#include "zkernel/sql/tables/join_builders.h"

#include <utility>
#include <vector>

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

TableRefPtr CreateNode_Table_Join(TableRefPtr left, TableRefPtr right, JoinSpecPtr spec, bool natural,
                                  int32_t kind) {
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
