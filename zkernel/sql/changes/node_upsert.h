// INSERT INTO name source ON DUPLICATE KEY UPDATE f1 = e1, ...: an INSERT
// whose rows, when they repeat a unique key of the table, update the record
// that holds the key instead of adding one. A value VALUE(g) reads field g
// of the row being inserted. Such a row runs the update with its row-level
// update triggers, not the row-level insert triggers, and counts as one
// inserted row.
#pragma once

#include "zkernel/sql/changes/node_insert.h"

namespace tqr::zsql {

class Node_Upsert final : public Node_Insert {
 public:
  Node_Upsert(String targetName, smart_ptr<Node_Insert_Action> action, smart_ptr<ArrayOfENodes> targets,
              smart_ptr<ArrayOfENodes> values);

  smart_ptr<I_Node> Clone() const override;
  // "Upsert_Into_Table", then "=" with target and value for each pair.
  void Print(I_OStream& stream) override;
  // The INSERT's preparation, then the UPDATE list: a calculated target is
  // xFieldError ERR_FIELD_IS_CALCULATED, a pair without a value
  // xCardinalitySQLError ERR_SQL_SEMANTIC_ERROR, a VALUE(g) of a column the
  // table lacks xDBError ERR_DB_IDENTIFIER_NOT_FOUND and one of a raw-data
  // column xFeatureError "BLOB-like field for upsert". The list names the
  // target's columns alone, whatever tables a source query brought in.
  void PreprocessSql(SqlEnvironment& environment) override;

 protected:
  // xFeatureError "Upsert for view".
  void RefuseTargetView(SqlEnvironment& environment) override;

 private:
  Node_Upsert(Node_Upsert const& other);
  // Binds and prepares the UPDATE list in an environment of the target.
  void PrepareUpdateList(SqlEnvironment& environment);

  smart_ptr<ArrayOfENodes> mUpdateTargets;
  smart_ptr<ArrayOfENodes> mUpdateValues;
};

}  // namespace tqr::zsql
