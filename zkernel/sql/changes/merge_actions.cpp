#include "zkernel/sql/changes/merge_actions.h"

#include <algorithm>
#include <vector>

#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/functions/conditional/case_functions.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

void FinishMergeEntry(smart_ptr<Node_Explain> const& entry, SqlEnvironment& environment,
                      char16_t const* text) {
  if (!entry) return;
  entry->mRows = environment.mAffectedCount;
  entry->mHasRows = true;
  entry->Finish(String(text));
}

// Makes the record the table's current one; nothing for 0.
void MoveTo(I_Table* table, uint32_t record) {
  if (auto* tableEx = dynamic_cast<I_TableEx*>(table); tableEx && record != 0) tableEx->put_RecID(record);
}

// The field nodes of an expression that read the table at the position.
void CollectFieldsAt(I_ENode* node, uint32_t position, std::vector<smart_ptr<I_ENode>>& fields) {
  if (!node) return;
  if (dynamic_cast<ENode_Field*>(node)) {
    JoinIndex const index = node->get_JoinIndex();
    if (index.mKind == JoinIndex::kOneTable && index.mPosition == position) fields.emplace_back(node);
    return;
  }
  // A CASE keeps its operands apart from its arguments.
  if (auto* choice = dynamic_cast<ENode_Func_Case*>(node)) {
    if (auto* simple = dynamic_cast<ENode_Func_SimpleCase*>(node))
      CollectFieldsAt(simple->get_Switch(), position, fields);
    for (uint32_t i = 1; i <= std::max(choice->get_WhenCount(), choice->get_ThenCount()); ++i) {
      CollectFieldsAt(choice->get_When(i), position, fields);
      CollectFieldsAt(choice->get_Then(i), position, fields);
    }
    CollectFieldsAt(choice->get_Else(), position, fields);
    return;
  }
  for (uint32_t i = 1; i <= node->get_ArgCount(); ++i) CollectFieldsAt(node->get_Arg(i), position, fields);
}

// While it lives the fields read NULL, as those of a table without a
// record in a joined row do, instead of the record last current.
class StNullFields {
 public:
  StNullFields(std::vector<smart_ptr<I_ENode>> const& fields, uint32_t position, bool active)
      : mFields(active ? &fields : nullptr) {
    if (!mFields) return;
    std::vector<uint32_t> const row(position, 0);
    for (smart_ptr<I_ENode> const& field : *mFields) field->BindJoinRow(row);
  }
  ~StNullFields() {
    if (mFields)
      for (smart_ptr<I_ENode> const& field : *mFields) field->put_ValueLoaded(false);
  }
  StNullFields(StNullFields const&) = delete;
  StNullFields& operator=(StNullFields const&) = delete;

 private:
  std::vector<smart_ptr<I_ENode>> const* mFields;
};

}  // namespace

// ---- the base

char const* Node_Merge_Action::get_KindText() const {
  switch (mKind) {
    case kMatched:
      return "Matched";
    case kNotMatchedByTarget:
      return "Not matched by target";
    case kNotMatchedBySource:
      return "Not matched by source";
    default:
      return "Unknown";
  }
}

void Node_Merge_Action::CheckPrivilegeOnce(uint32_t privilege, char16_t const* operation) {
  if (mPrivilegeAsked) return;
  CheckChangePrivilege(*mTarget, privilege, operation);
  mPrivilegeAsked = true;
}

void Node_Merge_Action::PrintHeader(I_OStream& stream, char const* title) const {
  PrintNodeText(stream, title);
  stream.IndentRight();
  PrintNodeText(stream, get_KindText());
  stream.IndentLeft();
}

// ---- DELETE

void Node_Merge_Action_Delete::Print(I_OStream& stream) {
  PrintHeader(stream, "Merge_Action_Delete");
}

uint32_t Node_Merge_Action_Delete::Perform(uint32_t, uint32_t target, SqlEnvironment& environment,
                                           Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  CheckPrivilegeOnce(kPrivilege_Delete, u"DELETE");
  Table& table = ChangeTarget(mTarget, "MERGE");
  // An earlier action's trigger may have taken it already.
  if (!table.get_RecordExists(target) || IsRetired(target)) return 0;
  Retire(target);
  table.DeleteRecord(target);
  ++environment.mAffectedCount;
  FinishMergeEntry(entry, environment, u"Delete record");
  return 1;
}

// ---- INSERT

Node_Merge_Action_Insert::Node_Merge_Action_Insert(Node_Merge_Action_Insert const& other)
    : I_Unknown(other), Node_Merge_Action(other) {
  GetNodeCloneRegistries().CloneParsedNode(mInsert, other.mInsert.get());
}

void Node_Merge_Action_Insert::Print(I_OStream& stream) {
  PrintHeader(stream, "Merge_Action_Insert");
  stream.IndentRight();
  if (mInsert) mInsert->Print(stream);
  stream.IndentLeft();
}

void Node_Merge_Action_Insert::PreprocessSql(SqlEnvironment& environment) {
  if (!mInsert) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  // Every row starts from a record blanked for update, raw-data fields or
  // not: the flag keeps the value it was made with.
  mInsert->mTable = mTarget;
  mInsert->PreprocessSql(environment);
  mTargetFields.clear();
  auto* rows = dynamic_cast<Node_Insert_Rows*>(mInsert.get());
  if (!rows || !rows->mRows || mTargetPosition == 0) return;
  for (uint32_t r = 1; r <= rows->mRows->get_Count(); ++r)
    if (ArrayOfENodes const* row = rows->mRows->get_ItemAt(r).get())
      for (uint32_t i = 1; i <= row->get_Count(); ++i)
        CollectFieldsAt(row->get_ItemAt(i).get(), mTargetPosition, mTargetFields);
}

uint32_t Node_Merge_Action_Insert::Perform(uint32_t source, uint32_t, SqlEnvironment& environment,
                                           Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  // The row's expressions read the source record.
  MoveTo(mSource.get(), source);
  uint32_t const before = environment.mAffectedCount;
  {
    // No target record: its fields are NULL, not the row being filled.
    StNullFields nulls(mTargetFields, mTargetPosition, true);
    smart_ptr<ArraySet> added = mInsert->ExecuteCollecting(environment, nullptr);
    if (added)
      for (uint32_t record : *added) Retire(record);
  }
  FinishMergeEntry(entry, environment, u"Insert record");
  return environment.mAffectedCount - before;
}

// ---- UPDATE

Node_Merge_Action_Update::Node_Merge_Action_Update(Node_Merge_Action_Update const& other)
    : I_Unknown(other),
      Node_Merge_Action(other),
      mTargets(CloneENodes(other.mTargets.get())),
      mValues(CloneENodes(other.mValues.get())) {}

void Node_Merge_Action_Update::Print(I_OStream& stream) {
  PrintHeader(stream, "Merge_Action_Update");
  stream.IndentRight();
  PrintSetList(stream, mTargets.get(), mValues.get());
  stream.IndentLeft();
}

void Node_Merge_Action_Update::PreprocessSql(SqlEnvironment& environment) {
  mPairs.clear();
  uint32_t const count = mTargets ? mTargets->get_Count() : 0;
  if (count == 0 || !mValues || mValues->get_Count() != count) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  mPairs = ResolveSetTargets(*mTargets, mTarget, environment,
                             [] { throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR); });
  for (uint32_t i = 1; i <= count; ++i) {
    SetPair& pair = mPairs[i - 1];
    smart_ptr<I_ENode>& value = mValues->get_ItemAt(i);
    if (value && !IsDefaultMarker(value.get())) {
      if (value->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
      if (smart_ptr<I_ENode> replacement = value->Preprocess(&environment)) value = std::move(replacement);
    }
    pair.value = value;
  }
  mSourceFields.clear();
  for (SetPair const& pair : mPairs)
    if (mSourcePosition != 0) CollectFieldsAt(pair.value.get(), mSourcePosition, mSourceFields);
}

uint32_t Node_Merge_Action_Update::Perform(uint32_t source, uint32_t target, SqlEnvironment& environment,
                                           Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  CheckPrivilegeOnce(kPrivilege_Update, u"UPDATE");
  Table& table = ChangeTarget(mTarget, "MERGE");
  MoveTo(mSource.get(), source);
  if (IsRetired(target) || !table.put_RecID(target) || table.get_RecID() != target) return 0;
  WrittenRecord before = SaveTargets(target, mPairs);
  {
    StNullFields nulls(mSourceFields, mSourcePosition, source == 0);
    UpdateCurrentRecord(table, mPairs);
  }
  mWritten.push_back(std::move(before));
  ++environment.mAffectedCount;
  FinishMergeEntry(entry, environment, u"Update record");
  return 1;
}

void Node_Merge_Action_Update::UndoRun() {
  std::vector<WrittenRecord> written = std::move(mWritten);
  mWritten.clear();
  if (auto* table = dynamic_cast<Table*>(mTarget.get()))
    PutBackAfterFailure(*table, [&] { WriteBackTargets(*table, mPairs, written); });
}

}  // namespace tqr::zsql
