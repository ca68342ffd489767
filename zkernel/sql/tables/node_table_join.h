// A join chain of FROM: a JOIN b ON ... LEFT JOIN c USING (...) is one node
// with the operands (items that are not joins) in written order and one
// join clause per operand after the first: join clause i joins
// operand i + 1 to the operands before it. A parenthesised join is no
// operand of its own: written first it is the start of the chain, written
// after a table (a JOIN (b JOIN c ON ...) ON ...) the chain is that join
// with the table joined on last, the kind mirrored, which gives the same
// rows; the tables keep their written order. The table expression also makes
// one from a comma list, with the join clauses it found in the WHERE and
// among the tables' links.
//
// Preparation registers every operand's alias, then prepares the
// join clauses against them. Execution hands one kernel join step per
// join clause, in written order, with each operand's records (all of
// them, or the ones the table expression's conditions left), and keeps the
// join table the kernel returns, whose column j holds the records of the
// statement's table j.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/tables/node_join_spec.h"
#include "zkernel/sql/tables/node_table_ref.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr::zsql {

class Node_Table_Join final : public Node_TableRef {
 public:
  using Operands = std::vector<smart_ptr<Node_Table_NonJoin>>;
  using Specs = std::vector<smart_ptr<Node_JoinSpec>>;

  Node_Table_Join(Operands operands, Specs specs, bool distinct);

  // The chain written on: `right` joined by `spec` to what is there.
  void Extend(smart_ptr<Node_Table_NonJoin> right, smart_ptr<Node_JoinSpec> spec);
  // `left` written before the chain, joined to it by `spec` (its kind
  // relative to that written order): the chain takes it as its last
  // operand with the kind mirrored, and its table comes first among the
  // statement's tables as written.
  void ExtendBefore(smart_ptr<Node_Table_NonJoin> left, smart_ptr<Node_JoinSpec> spec);

  smart_ptr<I_Node> Clone() const override;
  // "Table_Join", then each join clause with its operands.
  void Print(I_OStream& stream) override;
  // Fewer join clauses than operands - 1: xCardinalitySQLError
  // ERR_TOO_FEW_JOIN_CONDITIONS; more: xZSQL_Semantic. An operand that
  // names no table of the statement: xFeatureError "Join with subquery".
  void PreprocessSql(SqlEnvironment& environment) override;
  // A comma list's join: its operands are prepared already and its
  // join clauses made; the sides of each are put in table order.
  void AdoptPreparedOperands(SqlEnvironment& environment);
  // Runs the join; the join table becomes the node's table.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  // The AND of the join clauses' residual conditions (none is changed);
  // null without one.
  smart_ptr<I_ENode> ResidualCondition() const;
  // Whether the statement's table at the position is the NULL-supplying
  // side of an outer join clause.
  bool IsNullSupplying(uint32_t position) const;
  // A condition that no NULL-extended row of the table at the position can
  // satisfy makes the outer join clauses that supply NULLs for it keep
  // only matched rows on that side.
  void NarrowOuterJoins(uint32_t position);
  bool get_HasOuterJoin() const;

  Operands const& get_Operands() const { return mOperands; }
  Specs const& get_Specs() const { return mSpecs; }
  // The statement-table positions of the operands, in operand order.
  std::vector<uint32_t> const& get_Positions() const { return mPositions; }
  // The records of each operand (in operand order; null: none) for the next
  // execution, in place of every record of its table.
  void put_RowSets(std::vector<smart_ptr<I_RowSet>> rows);

 private:
  Node_Table_Join(Node_Table_Join const& other);

  Operands mOperands;
  Specs mSpecs;
  // The operands' indexes in the order they are written, which is the order
  // they register their tables in; empty: the operands' own order.
  std::vector<size_t> mWrittenOrder;
  bool mDistinct;
  std::vector<uint32_t> mPositions;
  std::vector<smart_ptr<I_RowSet>> mRowSets;
  bool mHasRowSets = false;
};

}  // namespace tqr::zsql
