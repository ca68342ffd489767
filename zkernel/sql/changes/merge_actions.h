// The actions of MERGE's WHEN clauses. Each is bound to the statement's
// source and target tables when the statement is prepared and performed on
// one pair of records: the source record (0: none) and the target record
// (0: none). An action's expressions read the pair's records, which it makes
// the current records of the two tables first.
//
// A performed action remembers what it changed during the statement's run,
// so that a run that fails part way can put the target back as it was.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/changes/insert_action.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr::zsql {

class Node_Merge_Action : public SqlNode {
 public:
  enum EKind : int32_t { kUnknown = 0, kMatched = 1, kNotMatchedByTarget = 2, kNotMatchedBySource = 3 };

  EKind get_Kind() const { return mKind; }
  // "Unknown", "Matched", "Not matched by target", "Not matched by source".
  char const* get_KindText() const;

  // Runs the action on the pair; answers the records it changed.
  virtual uint32_t Perform(uint32_t source, uint32_t target, SqlEnvironment& environment,
                           Node_Explain* explain) = 0;
  // What a run changed is forgotten (before a run) or put back (after a
  // failed one), last change first; what cannot be put back leaves the
  // database refusing commits (PutBackAfterFailure).
  virtual void BeginRun() {}
  virtual void UndoRun() {}

  smart_ptr<I_Table> mSource;
  smart_ptr<I_Table> mTarget;
  // The source's and the target's positions in the statement's table list.
  uint32_t mSourcePosition = 0;
  uint32_t mTargetPosition = 0;
  // The target record numbers that may no longer name the record the join
  // paired, kept by the statement for its run: those its steps deleted, and
  // those of the records its steps added. A deleted record gives its number
  // to the next record added, by a step or by a trigger; a later step for
  // that number would change the new record.
  std::unordered_set<uint32_t>* mRetiredThisRun = nullptr;

 protected:
  explicit Node_Merge_Action(EKind kind) : mKind(kind) {}
  Node_Merge_Action(Node_Merge_Action const& other) : I_Unknown(other), SqlNode(other), mKind(other.mKind) {}
  // Asks the client handler once in the node's life.
  void CheckPrivilegeOnce(uint32_t privilege, char16_t const* operation);
  void PrintHeader(I_OStream& stream, char const* title) const;
  bool IsRetired(uint32_t target) const { return mRetiredThisRun && mRetiredThisRun->count(target) != 0; }
  void Retire(uint32_t target) {
    if (mRetiredThisRun) mRetiredThisRun->insert(target);
  }

  EKind mKind;
  bool mPrivilegeAsked = false;
};

class Node_Merge_Action_Delete final : public Node_Merge_Action {
 public:
  explicit Node_Merge_Action_Delete(EKind kind) : Node_Merge_Action(kind) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Merge_Action_Delete(*this); }
  void Print(I_OStream& stream) override;
  uint32_t Perform(uint32_t source, uint32_t target, SqlEnvironment& environment,
                   Node_Explain* explain) override;
  // A delete a trigger refuses after others went: the statement's journal
  // puts those back (see StStatementUndo).

 private:
  Node_Merge_Action_Delete(Node_Merge_Action_Delete const& other)
      : I_Unknown(other), Node_Merge_Action(other) {}
};

class Node_Merge_Action_Insert final : public Node_Merge_Action {
 public:
  // A source of one row (or DEFAULT VALUES) into the target.
  explicit Node_Merge_Action_Insert(smart_ptr<Node_Insert_Action> insert)
      : Node_Merge_Action(kNotMatchedByTarget), mInsert(std::move(insert)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Merge_Action_Insert(*this); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  uint32_t Perform(uint32_t source, uint32_t target, SqlEnvironment& environment,
                   Node_Explain* explain) override;
  void BeginRun() override { mInsert->BeginRun(); }
  void UndoRun() override { mInsert->UndoRun(); }

 private:
  Node_Merge_Action_Insert(Node_Merge_Action_Insert const& other);

  smart_ptr<Node_Insert_Action> mInsert;
  // The fields of the row's values that read the target.
  std::vector<smart_ptr<I_ENode>> mTargetFields;
};

class Node_Merge_Action_Update final : public Node_Merge_Action {
 public:
  // Field descriptors of the target and one value expression each.
  Node_Merge_Action_Update(EKind kind, smart_ptr<ArrayOfENodes> targets, smart_ptr<ArrayOfENodes> values)
      : Node_Merge_Action(kind), mTargets(std::move(targets)), mValues(std::move(values)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Merge_Action_Update(*this); }
  void Print(I_OStream& stream) override;
  // A calculated target is xFieldError ERR_FIELD_IS_CALCULATED.
  void PreprocessSql(SqlEnvironment& environment) override;
  uint32_t Perform(uint32_t source, uint32_t target, SqlEnvironment& environment,
                   Node_Explain* explain) override;
  void BeginRun() override { mWritten.clear(); }
  void UndoRun() override;

 private:
  Node_Merge_Action_Update(Node_Merge_Action_Update const& other);

  smart_ptr<ArrayOfENodes> mTargets;
  smart_ptr<ArrayOfENodes> mValues;
  std::vector<SetPair> mPairs;
  // The fields of the values that read the source: NULL for a pair
  // without a source record.
  std::vector<smart_ptr<I_ENode>> mSourceFields;
  // The stored values of the targets of each record written this run.
  std::vector<WrittenRecord> mWritten;
};

}  // namespace tqr::zsql
