// A join chain of FROM: a JOIN b ON ... LEFT JOIN c USING (...) is one node
// with the operands (items that are not joins) in written order and one
// join clause per operand after the first: join clause i joins
// operand i + 1 to the operands before it. A join in parentheses written
// first is the start of the chain; written after a JOIN it is an operand
// that preparation flattens: its tables take its place among the operands,
// in written order, and its own join clauses come before the clause that
// joins it, which joins all of its tables (the right side) to all of the
// tables before it (the left side). The table expression also makes one
// from a comma list, with the join clauses it found in the WHERE and among
// the tables' links.
//
// Preparation registers every operand's alias, then prepares the
// join clauses against them. Execution hands one kernel join step per
// join clause, in that order, with each operand's records (all of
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

  // The join a FROM item in parentheses without an alias stands for, also
  // through further parentheses; null for any other item.
  static smart_ptr<Node_Table_Join> NestedJoinOf(Node_TableRef* item);

  smart_ptr<I_Node> Clone() const override;
  // "Table_Join", then each join clause with its operands.
  void Print(I_OStream& stream) override;
  // Fewer join clauses than operands - 1 (also in a join in parentheses):
  // xCardinalitySQLError ERR_TOO_FEW_JOIN_CONDITIONS; more: xZSQL_Semantic.
  // An operand that names no table of the statement: xFeatureError "Join
  // with subquery".
  void PreprocessSql(SqlEnvironment& environment) override;
  // A comma list's join: its operands are prepared already and its
  // join clauses made; the clauses are put in table order
  // (OrderSpecsByTables), the sides of each in table order.
  void AdoptPreparedOperands(SqlEnvironment& environment);
  // The join clauses of three or more tables in the order of their pairs of
  // tables, the last table's pairs first: for i from the last operand down
  // to the first and j from i + 1 on, the first clause that joins operands
  // i and j. A chain with an outer clause runs its clauses in this order,
  // so its rows do not depend on the order the WHERE named them in.
  void OrderSpecsByTables();
  // Runs the join; the join table becomes the node's table.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  // The AND of the join clauses' residual conditions (none is changed);
  // null without one.
  smart_ptr<I_ENode> ResidualCondition() const;
  // Whether the statement's table at the position stands on the
  // NULL-supplying side of an outer join clause.
  bool IsNullSupplying(uint32_t position) const;
  // A condition that no NULL-extended row of the table at the position can
  // satisfy makes the outer join clauses that supply NULLs for its side
  // keep only matched rows on that side.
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
  // The operands of join clause i's two sides, as operand indexes: the
  // left side [mLeftBegin, mRightBegin), the right side [mRightBegin,
  // mRightEnd).
  struct SideRanges {
    size_t mLeftBegin = 0;
    size_t mRightBegin = 0;
    size_t mRightEnd = 0;
  };
  // The statement-table positions of join clause i's two sides.
  struct Sides {
    std::vector<uint32_t> mLeft;
    std::vector<uint32_t> mRight;
  };

  Node_Table_Join(Node_Table_Join const& other);
  // Replaces the operands and join clauses by the flat ones, the joins in
  // parentheses expanded; fills mRanges.
  void FlattenJoinOperands();
  static void CollectNestedJoin(Node_Table_Join& join, Operands& operands, Specs& specs,
                                std::vector<SideRanges>& ranges);
  // Whether every join clause inside the operands [begin, end) is an inner
  // or cross join.
  bool InnerWithin(size_t begin, size_t end) const;

  Operands mOperands;
  Specs mSpecs;
  // One per join clause once flattened; empty: the plain chain's sides.
  std::vector<SideRanges> mRanges;
  std::vector<Sides> mSides;
  bool mDistinct;
  std::vector<uint32_t> mPositions;
  std::vector<smart_ptr<I_RowSet>> mRowSets;
  bool mHasRowSets = false;
};

}  // namespace tqr::zsql
