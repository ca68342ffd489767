// The grouping of a SELECT: GROUP BY (columns, result positions or result
// aliases), WITH ROLLUP, HAVING and aggregates without GROUP BY (one group
// of every row). The rows that FROM and WHERE select are ordered by the
// GROUP BY keys alone, so that each group is a run of rows; every aggregate
// of the select list and of HAVING computes each group from that run (and
// each ROLLUP level from the run of its groups: a level's result comes from
// its rows, never from the results of the groups below it). The result is
// one row of values per group that HAVING keeps, in key order, NULL keys
// first, each ROLLUP level's row right after its last group and the grand
// total last; DISTINCT, ORDER BY and LIMIT then shape those rows as any
// rows in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zkernel/sql/aggregates/hash_grouping.h"
#include "zkernel/sql/queries/order_by.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_Set;
class Node_Explain;
class Table;
}  // namespace tqr

namespace tqr::zsql {

class Node_SelectList;
class Node_TableExpr;
class SqlEnvironment;

class ENode_HavingAlias;
class ENode_RolledUpKey;

// The operands of an expression: its arguments, and those that CASE (its
// operand, conditions, branches), IN (the tested value) and a truth test
// (both sides) keep beside them.
std::vector<I_ENode*> OperandsOf(I_ENode& node);

class GroupingExecutor {
 public:
  // Whether the SELECT groups: GROUP BY, an aggregate in the select list,
  // or HAVING over an aggregate.
  static bool IsGrouped(Node_TableExpr const& tableExpr, Node_SelectList const* selectList);
  // A HAVING without grouping is one more condition on the rows: it joins
  // the WHERE (before the WHERE is prepared).
  static void MoveHavingIntoWhere(Node_TableExpr& tableExpr);

  // After the select list is prepared: binds the keys and HAVING and checks
  // that every column of the select list is grouped or aggregated
  // (ERR_MIX_AGREGATIVE_AND_NORMAL) and that no column or expression is
  // written twice as a key (ERR_DUPLICATE_COLUMN).
  // Without a table expression (SELECT COUNT(*)) the one group is the one
  // row of a SELECT without FROM.
  void Prepare(SqlEnvironment& environment, Node_TableExpr* tableExpr, Node_SelectList& selectList);
  // ORDER BY of grouped rows names their columns, by name or position, or a
  // GROUP BY column (not with DISTINCT), which the rows then carry as hidden
  // columns; any other name fails with ERR_FIELD_NOT_FOUND.
  void PrepareOrderBy(OrderByList* orderBy, Node_SelectList& selectList, bool distinct);
  // The shaped rows without the hidden columns.
  smart_ptr<ArrayOfENodeRows> DropHiddenColumns(smart_ptr<ArrayOfENodeRows> rows) const;
  // The result rows.
  smart_ptr<ArrayOfENodeRows> Execute(SqlEnvironment& environment, Node_TableExpr* tableExpr,
                                      Node_Explain* explain);

  std::vector<String> const& get_ColumnNames() const { return mNames; }
  // A row of the result's column types, for a result of no rows.
  smart_ptr<ArrayOfENodes> get_ShapeRow() const { return mShapeRow; }

 private:
  struct Key {
    smart_ptr<I_ENode> mNode;
    // The key's field when it is a plain column; null for an expression.
    I_Field* mField = nullptr;
    // The 1-based select-list element the key came from (position or alias); 0 for a column.
    uint32_t mElement = 0;
  };

  void PrepareKeys(SqlEnvironment& environment, Node_TableExpr& tableExpr, Node_SelectList& selectList);
  void CheckSelectList(Node_SelectList& selectList) const;
  // Whether the node reads only the keys: a key expression itself, fields
  // that are keys, constants, or a function of those.
  bool IsCoveredByKeys(I_ENode& node, smart_ptr<ArrayOfENodeFields> const& fields) const;
  // Whether the fields a node of one joined table reads are keys of that
  // table, not of another name the table is joined under.
  bool ReadsKeysOfItsTable(I_ENode& node) const;
  // Refuses a column that HAVING reads outside every aggregate and that no
  // key covers: a group of several records has no one value of it.
  void CheckHavingGrouped(I_ENode& node, smart_ptr<ArrayOfENodeFields> const& fields) const;
  // The key shown by select element `element` (1-based), or -1.
  int32_t KeyOfElement(uint32_t element) const;
  // One result row over the records; `rolledFrom` keys and the later are
  // rolled up (the key count for an ordinary group). False when HAVING drops it.
  void EmitRow(std::span<uint32_t const> records, size_t rolledFrom, ArrayOfENodeRows& rows,
               uint64_t rowCount);
  // Whether the row that rolls up the keys from `rolledFrom` on shows the
  // select item (0-based) as NULL.
  bool RollsUp(size_t item, size_t rolledFrom) const;
  // Wraps HAVING's references to key columns, and its expressions equal to
  // an expression key, so that a rolled-up row reads them as NULL; collects
  // the wrappers (also those of an earlier prepare).
  void WrapRolledUpKeys(smart_ptr<I_ENode>& node);
  // Puts a result column in place of each unqualified HAVING name that a
  // select item's alias gives (HAVING tests the grouped rows, whose columns
  // the aliases name, before the FROM tables' columns); collects them (also
  // those of an earlier prepare).
  void BindHavingAliases(smart_ptr<I_ENode>& node, SqlEnvironment& environment, Node_SelectList& selectList);
  // The groups by hashing the keys, in the order sorting them gives; false
  // when a key cannot be hashed.
  bool HashesKeys(std::span<uint32_t const> records, HashedGroups& groups) const;
  // One number key of the records' table, and aggregates that each read a
  // number column of it (or COUNT(*)): the groups and every aggregate come
  // from one scan of the columns, no group's records listed, and the rows
  // go into `rows`. False, and nothing written, for anything else.
  bool EmitsFused(ScanRecords& records, ArrayOfENodeRows& rows);
  // No GROUP BY, and aggregates that each read a number column of the
  // records' table (or COUNT(*)): the one row from one scan of the columns,
  // its `count` records unlisted, `first` the first of them (0 for none).
  bool EmitsUngrouped(ScanRecords& records, uint32_t first, uint64_t count, ArrayOfENodeRows& rows);
  // The passes of the aggregates a row computes, COUNT(*) but, each once;
  // false when one has none.
  bool MakeFusedPasses(bool grouped, std::vector<std::unique_ptr<FusedPass>>& owned,
                       std::vector<FusedPass*>& fused, GroupedPasses& passes);
  // Over every record of one stored table without WHERE, the rows of
  // EmitsFused or EmitsUngrouped from its record bits, no record listed;
  // false, and nothing written, when neither applies.
  bool EmitsUnlisted(Node_TableExpr& tableExpr, ArrayOfENodeRows& rows);
  // The same over the records of the table a set of bits holds (`whole`:
  // every record of it); false, and nothing written, for another set.
  bool EmitsOverBits(Table& table, I_Set const* records, bool whole, ArrayOfENodeRows& rows);
  // COUNT(*) alone over one table without a condition counts that table's
  // records without listing them; false (and no count) for anything else.
  bool CountsWholeTable(Node_TableExpr& tableExpr, uint64_t& count) const;
  // The table when the one group is every record of it: no GROUP BY, no
  // WHERE, one table in FROM; null otherwise.
  I_TableEx* WholeTableOf(Node_TableExpr& tableExpr) const;
  // The one table in FROM when there is no WHERE; null otherwise.
  I_TableEx* UnfilteredTableOf(Node_TableExpr& tableExpr) const;
  // Without HAVING, whether every item is a constant or an aggregate that
  // answered over the whole table without its records (AnswerWholeTable).
  bool AnswersWholeTable(I_TableEx const& table) const;

  std::vector<Key> mKeys;
  // GROUP BY a link name alone: passed over, with a warning at each run.
  uint32_t mIgnoredLinkKeys = 0;
  std::vector<GroupingColumn> mColumns;
  bool mRollup = false;
  smart_ptr<I_ENode> mHaving;
  std::vector<smart_ptr<ENode_RolledUpKey>> mHavingKeys;
  std::vector<smart_ptr<ENode_HavingAlias>> mHavingAliases;
  std::vector<smart_ptr<I_ENode>> mItems;
  // Each item as an aggregate (null for one that is not), during Execute.
  std::vector<ENode_AgrFunc_Base*> mItemAggregates;
  std::vector<int32_t> mItemKeys;
  std::vector<String> mNames;
  smart_ptr<ArrayOfENodes> mShapeRow;
  // The keys the rows carry after the select list's columns, for ORDER BY.
  std::vector<size_t> mHiddenKeys;
  // The table whose records a group lists, during Execute; null over a join,
  // whose rows are read through mJoinRows.
  I_Table const* mSourceTable = nullptr;
  JoinRows const* mJoinRows = nullptr;
  // The aggregates that computed every group at once, and the group being
  // written, during Execute.
  GroupedPasses const* mPasses = nullptr;
  size_t mGroupIndex = 0;
  // The passes computed the groups without listing their records.
  bool mUnlisted = false;
  // The table whose every record is the one group, and whether the
  // aggregates answered it already, during Execute.
  I_TableEx const* mWholeTable = nullptr;
  bool mAnswered = false;
};

}  // namespace tqr::zsql
