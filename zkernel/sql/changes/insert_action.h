// The sources of INSERT: the rows an INSERT statement adds and how it adds
// them. Node_Insert_Action holds the machinery every source shares (blanking
// the record buffer, filling its fields from a row of expressions or from a
// query's record, adding it); its three sources are DEFAULT VALUES, a source
// with a column list, and a source over every field of the table.
//
// A VALUES source checks every row's width when it is prepared, so a row too
// wide or too narrow fails before anything is written; a query source's
// width is only known when it runs, and is checked then, before its first
// record is added.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zkernel/base/context/rec_id_value.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/changes/bound_text_loan.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/fields/upsert_data_provider.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
class I_FieldEx;
}

namespace tqr::zsql {

class Node_Insert_Action : public SqlNode {
 public:
  // Equal counts pass; more values fail with xCardinalitySQLError
  // ERR_TOO_MUCH_VALUES, fewer with ERR_TOO_FEW_VALUES.
  static void CheckValueCount(uint32_t values, uint32_t columns);

  // Whether a target field holds raw data (BLOB, Picture, Sound, Movie):
  // such a record is blanked for update, so that the raw data starts empty.
  virtual void DetectBlobTargets() {}

  // Runs the action while collecting the ids of the records it adds.
  smart_ptr<ArraySet> ExecuteCollecting(SqlEnvironment& environment, Node_Explain* explain);

  // A statement that fails adds nothing: the records a run added so far are
  // taken out again, without triggers, last first.
  // An upsert's updates are written back first, as they were. What cannot
  // be put back leaves the database refusing commits (PutBackAfterFailure).
  void BeginRun() {
    mAddedThisRun.clear();
    mUpdatedThisRun.clear();
  }
  void UndoRun();

  // Set by the statement before the action is prepared.
  smart_ptr<I_Table> mTable;

  // Upsert mode: the UPDATE list a row runs on the record whose unique key
  // it repeats, and the providers of that list that read the row itself.
  struct Upsert {
    stateSqlUpdate update;
    std::vector<smart_ptr<ENode_DataProvider_Field_ForUpsert>> providers;
  };
  void put_Upsert(std::shared_ptr<Upsert> upsert) { mUpsert = std::move(upsert); }

 protected:
  Node_Insert_Action() = default;
  Node_Insert_Action(Node_Insert_Action const& other) : I_Unknown(other), SqlNode(other) {}

  // The table's database must be open and writable.
  void CheckWritable() const;
  // Adds one row of expressions (null for none); `columns` empty means every
  // field in order. Answers 1.
  uint32_t InsertRow(std::vector<smart_ptr<I_Field>> const& columns, ArrayOfENodes const* row);
  // Runs the query and adds each of its records; answers the count.
  uint32_t InsertFromQuery(SqlEnvironment& environment, std::vector<smart_ptr<I_Field>> const& columns,
                           Node_QueryExpr& query, Node_Explain* explain);
  // Adds the record buffer with its row-level triggers; in upsert mode a
  // row whose unique key exists updates that record instead.
  void AddRecord();
  // The plain addition; answers the new record id.
  uint32_t AddRecordOfRow();
  // The EXPLAIN entry of a run: the rows added, after the count is added to
  // the environment's.
  void Finish(SqlEnvironment& environment, uint32_t added, Node_Explain* entry, char16_t const* text) const;

  I_Field* TargetField(std::vector<smart_ptr<I_Field>> const& columns, uint32_t position) const;

  bool mPartialRow = true;
  // The table's fields, in order, each with whether a row gives it a value
  // while it has a default expression; empty when no given field has one,
  // and the whole record is blanked as it is.
  std::vector<std::pair<smart_ptr<I_Field>, bool>> mBlankFields;
  // Whether the last blank left given fields' default expressions out.
  bool mDefaultsSkipped = false;
  // Whether the column list names every field of the table.
  bool mListGivesEveryField = false;
  // Fills mBlankFields for the given fields (every field when `columns` is empty).
  void PlanBlank(std::vector<smart_ptr<I_Field>> const& columns);
  // Whether a target column may hold raw data; true until the target's
  // columns are known, so that only a statement that found none skips the
  // per-field type checks of its rows.
  bool mBlobTargets = true;
  // Whether a query's rows fill a calculated field, which takes no value
  // but NULL.
  bool mQueryFillsCalculated = false;
  // Per column of the query being copied: the hexadecimal literal, or the
  // query in parentheses of one, that it shows; null for another column.
  std::vector<I_ENode*> mLiteralColumns;
  // The kernel faces of the listed columns, in their order (null for a
  // column without one); empty when the row fills every field. They live
  // as long as the column list that holds their fields.
  std::vector<I_FieldEx*> mColumnFaces;

 private:
  void BlankRecord(std::vector<smart_ptr<I_Field>> const& columns);
  // Blanks the record buffer for a row. A field that the row gives a value
  // to is made NULL instead: its default expression is not evaluated, so a
  // default drawn from a sequence uses up no number for a given value.
  void BlankForRow(EValueAccess access);
  // Long bound texts that Text fields may take without a copy go into
  // `loan` instead, for the caller to lend while the record is added.
  void FillFields(std::vector<smart_ptr<I_Field>> const& columns, ArrayOfENodes const& row,
                  BoundTextLoan& loan);
  // Whether a row's long bound texts may be lent to its fields: nothing
  // but the addition itself may change the record buffer meanwhile.
  bool MayLendBoundTexts() const;
  void CopyRow(std::vector<smart_ptr<I_Field>> const& columns, I_Table& source);
  // Which columns of the query's select list show a hexadecimal literal.
  void FindLiteralColumns(Node_QueryExpr& query);

  // The record an existing unique key of the buffer names, or 0.
  uint32_t FindConflictingRecord() const;
  void UpdateConflictingRecord(uint32_t recID);

  smart_ptr<ArraySet> mCollected;
  std::vector<uint32_t> mAddedThisRun;
  // What the run's first record added without a journal replaced.
  LastAddedRecIDs mLastAddedBeforeRun;
  // The records an upsert updated, each with the stored values of its
  // targets before the update.
  std::vector<WrittenRecord> mUpdatedThisRun;
  std::shared_ptr<Upsert> mUpsert;
};

// INSERT INTO t DEFAULT VALUES: one record of the table's blank values.
class Node_Insert_Default final : public Node_Insert_Action {
 public:
  Node_Insert_Default() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_Insert_Default(*this); }
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Insert_Default(Node_Insert_Default const& other) : I_Unknown(other), Node_Insert_Action(other) {}
};

// The rows of a source: VALUES rows (taken from a VALUES query at
// preparation) or a query that runs at every execution.
class Node_Insert_Rows : public Node_Insert_Action {
 public:
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void DetectBlobTargets() override;

  // The written column names (field descriptions); empty for every field.
  smart_ptr<ArrayOfENodes> mColumnNames;
  smart_ptr<Node_QueryExpr> mQuery;
  smart_ptr<ArrayOfENodeRows> mRows;

 protected:
  Node_Insert_Rows(smart_ptr<ArrayOfENodes> columns, smart_ptr<Node_QueryExpr> query);
  Node_Insert_Rows(Node_Insert_Rows const& other);
  void PrintRows(I_OStream& stream, char const* title);

 private:
  void BindColumns(SqlEnvironment& environment);
  // Whether every VALUES row gives DEFAULT or NULL at the position.
  bool RowsGiveNoValueAt(uint32_t position) const;
  // A calculated field (RecID and OID among them) takes no value: one given
  // would be dropped unseen, so it is refused, as UPDATE refuses it.
  void RefuseValuesOfCalculated();

  std::vector<smart_ptr<I_Field>> mColumns;
};

// INSERT INTO t (a, b, ...) source.
class Node_Insert_Columns_Source final : public Node_Insert_Rows {
 public:
  Node_Insert_Columns_Source(smart_ptr<ArrayOfENodes> columns, smart_ptr<Node_QueryExpr> query)
      : Node_Insert_Rows(std::move(columns), std::move(query)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Insert_Columns_Source(*this); }
  void Print(I_OStream& stream) override { PrintRows(stream, "Columns_Query"); }

 private:
  Node_Insert_Columns_Source(Node_Insert_Columns_Source const& other)
      : I_Unknown(other), Node_Insert_Rows(other) {}
};

// INSERT INTO t source: every field of the table in order.
class Node_Insert_Source final : public Node_Insert_Rows {
 public:
  explicit Node_Insert_Source(smart_ptr<Node_QueryExpr> query)
      : Node_Insert_Rows(nullptr, std::move(query)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Insert_Source(*this); }
  void Print(I_OStream& stream) override { PrintRows(stream, "Query"); }

 private:
  Node_Insert_Source(Node_Insert_Source const& other) : I_Unknown(other), Node_Insert_Rows(other) {}
};

}  // namespace tqr::zsql
