// DROP VIEW [IF EXISTS] name, ... [CASCADE | RESTRICT]: the views in order;
// a missing one fails with xViewError ERR_VIEW_NOT_FOUND unless IF EXISTS is
// written, and the views before it stay dropped. The drop behaviour is kept
// and printed; nothing depends on it.
#pragma once

#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

class Node_ViewDrop final : public SqlNode {
 public:
  // `behaviour` 0 CASCADE (also when none is written), 1 RESTRICT.
  Node_ViewDrop(smart_ptr<ViewName_List> names, int32_t behaviour, bool ifExists)
      : mNames(std::move(names)), mDropBehaviour(behaviour), mIfExists(ifExists) {}

  smart_ptr<I_Node> Clone() const override;
  // "DropView", "if exists = 1" when set, the behaviour, then the names.
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  smart_ptr<ViewName_List> mNames;
  int32_t mDropBehaviour;
  bool mIfExists;

 private:
  Node_ViewDrop(Node_ViewDrop const& other);
};

}  // namespace tqr::zsql
