// UPDATE name SET f1 = e1, ... [WHERE condition]: the statement node. A SET
// target may name one element of an Array field (f[i] = e). Constant values
// without raw-data, Text or array-element targets are evaluated once and
// written to every selected record by one table operation; anything else
// visits the records one by one between the statement-level update trigger
// groups, loading only the fields the change touches when the values are
// constant and more than 36 records are visited. The count of updated
// records becomes the environment's affected count. A statement that fails
// part way writes the records it changed back as they were.
//
// UPDATE t SET f = (SELECT s.g FROM s WHERE s.k = t.k), one SET item whose
// value is such a correlated subquery over one table and no WHERE, runs as
// a MERGE of s into t on the subquery's comparison: a matched record takes
// s.g, any other NULL, in one join instead of one subquery per record. A
// record of t that two records of s match fails the statement before
// anything changes, as the subquery would.
#pragma once

#include <memory>
#include <vector>

#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_record.h"
#include "zkernel/sql/changes/node_merge.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/changes/view_target.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

class Node_Update final : public SqlNode {
 public:
  // The targets are field descriptors (an element index set on the
  // descriptor), the values one expression per target.
  Node_Update(String targetName, smart_ptr<ArrayOfENodes> targets, smart_ptr<ArrayOfENodes> values,
              smart_ptr<I_ENode> where);

  smart_ptr<I_Node> Clone() const override;
  // "Update", the target name, "=" with target and value for each pair,
  // then the condition or "NUL".
  void Print(I_OStream& stream) override;
  // The target must be a table or a view with an INSTEAD OF UPDATE trigger
  // (view_target.h): xTableError ERR_TABLE_NOT_FOUND otherwise; a
  // calculated target is xFieldError ERR_FIELD_IS_CALCULATED.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  // Records visited one by one above this count load only the fields the
  // change touches.
  static constexpr uint32_t kLoadListThreshold = 36;

 private:
  Node_Update(Node_Update const& other);
  // The MERGE the statement runs as, when it has that form; null otherwise.
  smart_ptr<Node_Merge> RewriteAsMerge(SqlEnvironment& environment) const;
  // A view's rows in its table, changed with its INSTEAD OF UPDATE trigger
  // lent to the table (view_target.h).
  void ExecuteOnView(SqlEnvironment& environment, Node_Explain* explain);
  // `alias`: the name the statement's conditions know the table by.
  void BindToTable(SqlEnvironment& environment, String const& alias = String());
  uint32_t Run();
  uint32_t UpdateAllAtOnce(Table& table, smart_ptr<I_Set> const& set);
  uint32_t UpdateRecordByRecord(Table& table, ArrayOfFields const* loadList, smart_ptr<I_Set> const& set);
  void BuildLoadList(Table& table);

  String mTargetName;
  smart_ptr<ArrayOfENodes> mTargets;
  smart_ptr<ArrayOfENodes> mValues;
  smart_ptr<I_ENode> mWhere;
  smart_ptr<I_Table> mTable;
  std::vector<SetPair> mPairs;
  // Each pair's kernel face (null for a field without one), and the faces
  // of the stored targets, each once: what the set-wise update marks
  // changed. Told when the pairs are bound, so that no run asks again.
  std::vector<I_FieldEx*> mFaces;
  std::vector<I_FieldEx*> mChanged;
  std::unique_ptr<WhereCondition> mCondition;
  smart_ptr<ArrayOfFields> mLoadList;
  bool mNotConstant = false;
  bool mBlobLike = false;
  bool mArrayElement = false;
  smart_ptr<Node_Merge> mMerge;
  std::unique_ptr<ViewTarget> mView;
  bool mFirstOnView = true;
};

}  // namespace tqr::zsql
