// DESCENDANTS | ANCESTORS | BROTHERS OF start [ON | TO level] USING link
// [ROOTS]: the records a recursive link (one that joins a table to itself,
// named or given as an equality of two of the table's fields) reaches from one record or from the records a
// condition selects. The result shows the link's table: RecID and OID, then every field, over the records
// found. A bound of 0 or LAST walks as deep as records are found; ON keeps only the records of that level,
// ROOTS keeps the start. The link ends a walk where it comes back to a record it has taken.
//
// With COLUMNS LEVEL and IS_LEAF the result is a table of its own, one row
// per record found at each level (the start at level 0): RecID, the table's
// fields, then the level and whether the record has no further step, named
// by their aliases or "LEVEL" and "IS_LEAF".
#pragma once

#include <optional>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
class I_Link;
}

namespace tqr::zsql {

class Node_QueryRecursive final : public Node_QueryExpr {
 public:
  enum Direction : int32_t { kDescendants = 0, kAncestors = 1, kBrothers = 2 };
  // The extra columns, by the token numbers of their words.
  static constexpr int32_t kLevelColumn = 540;
  static constexpr int32_t kIsLeafColumn = 545;
  struct ExtraColumn {
    int32_t kind;
    String alias;
  };

  // The link by name, or by a condition (`linkCondition` set, `linkName`
  // empty).
  Node_QueryRecursive(int32_t direction, smart_ptr<I_ENode> start, smart_ptr<I_ENode> level, bool onLevel,
                      String linkName, smart_ptr<I_ENode> linkCondition, bool roots,
                      std::vector<ExtraColumn> columns);
  ~Node_QueryRecursive() override;

  smart_ptr<I_Node> Clone() const override;

  int32_t mDirection;
  smart_ptr<I_ENode> mStart;
  smart_ptr<I_ENode> mLevel;
  bool mOnLevel;
  String mLinkName;
  smart_ptr<I_ENode> mLinkCondition;
  bool mRoots;
  std::vector<ExtraColumn> mColumns;

 protected:
  void PrintBody(I_OStream& stream) override;
  // Finds the link (by name: xLinkError ERR_LINK_NOT_FOUND; one between two
  // tables: ERR_LINK_MUST_BE_RECURSIVE), lists its table as the statement's
  // table and prepares the start and the level against it.
  void DoPreprocessSql(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;
  // With LEVEL or IS_LEAF the rows are a table of their own, whose columns
  // ORDER BY names: it is resolved against that table once it is made.
  bool get_DefersOrderBy() const override { return !mColumns.empty(); }

 private:
  Node_QueryRecursive(Node_QueryRecursive const& other);
  // A link given by a condition is a temporary link on the two fields'
  // values (the unique one, else the right one, is the key), made for this
  // statement and dropped with it.
  void FindLink(SqlEnvironment& environment);
  void DropOwnLink();
  smart_ptr<I_RowSet> Walk(uint32_t level, Node_Explain* explain);
  // The record that a start given by number names; none when no record of
  // the table has that number, so that WITH ROOT keeps no row of a record
  // that is not there.
  std::optional<uint32_t> StartRecord() const;
  // The start records, in order.
  std::vector<uint32_t> StartRecords(Node_Explain* explain);
  // The result with the extra columns.
  smart_ptr<I_Cursor> MakeLevelResult(SqlEnvironment& environment, uint32_t level, Node_Explain* explain);

  smart_ptr<I_Link> mLink;
  smart_ptr<I_Link> mOwnLink;
  smart_ptr<I_Table> mTable;
  bool mStartIsCondition = false;
};

}  // namespace tqr::zsql
