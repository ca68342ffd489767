#include "zkernel/sql/changes/node_update.h"

#include <algorithm>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/merge_builders.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zkernel/sql/tables/table_resolution.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

void AddOnce(ArrayOfFields& list, I_Field* field) {
  if (!field) return;
  for (uint32_t i = 1; i <= list.get_Count(); ++i)
    if (list.get_ItemAt(i).get() == field) return;
  list.AddItem(smart_ptr<I_Field>(field));
}

// The subquery's one table and its one comparison, when the subquery is a
// plain SELECT of one field of one table.
struct CorrelatedSelect {
  Node_Table_NonJoin* table = nullptr;
  I_ENode* comparison = nullptr;
  ENode_Field_Desc* operands[2] = {nullptr, nullptr};
  ENode_Field_Desc* selected = nullptr;
};

bool ReadCorrelatedSelect(I_ENode* value, CorrelatedSelect& found) {
  auto* subquery = dynamic_cast<ENode_QExpr*>(value);
  auto* select = subquery ? dynamic_cast<Node_QuerySelect*>(subquery->get_Query()) : nullptr;
  if (!select || !select->mAll || select->mPivotFlag || select->mIntoNames || select->mWindowClause)
    return false;
  // LIMIT and OFFSET choose among a record's matches, which the join does not.
  if (select->mLimitRows >= 0 || select->mLimitOffset != 0) return false;
  auto* expression = dynamic_cast<Node_TableExpr*>(select->mTableExpr.get());
  if (!expression || expression->mFromDistinct || expression->mSelectDistinct || expression->mGroupBy ||
      expression->mHaving || !expression->mFrom || expression->mFrom->get_Count() != 1)
    return false;
  auto* table = dynamic_cast<Node_Table_NonJoin*>(expression->mFrom->get_ItemAt(1).get());
  if (!table || table->mSubquery) return false;
  auto* comparison = dynamic_cast<ENode_Pred*>(expression->mWhere.get());
  if (!comparison || comparison->GetPredicateKind() != kPred_Equal || comparison->get_ArgCount() != 2)
    return false;
  auto* left = dynamic_cast<ENode_Field_Desc*>(comparison->get_Arg(1));
  auto* right = dynamic_cast<ENode_Field_Desc*>(comparison->get_Arg(2));
  if (!left || !right || left->get_DescQualifier() == right->get_DescQualifier()) return false;
  Node_SelectList* list = select->mSelectList.get();
  if (!list || list->get_Count() != 1) return false;
  auto* element = dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(1));
  auto* selected = element ? dynamic_cast<ENode_Field_Desc*>(element->mExpression.get()) : nullptr;
  if (!selected || selected->get_Path() || selected->get_Element()) return false;
  found = {table, comparison, {left, right}, selected};
  return true;
}

}  // namespace

Node_Update::Node_Update(String targetName, smart_ptr<ArrayOfENodes> targets, smart_ptr<ArrayOfENodes> values,
                         smart_ptr<I_ENode> where)
    : mTargetName(std::move(targetName)),
      mTargets(std::move(targets)),
      mValues(std::move(values)),
      mWhere(std::move(where)) {}

Node_Update::Node_Update(Node_Update const& other)
    : I_Unknown(other),
      SqlNode(other),
      mTargetName(other.mTargetName),
      mTargets(CloneENodes(other.mTargets.get())),
      mValues(CloneENodes(other.mValues.get())) {
  GetNodeCloneRegistries().CloneNode(mWhere, other.mWhere.get());
}

smart_ptr<I_Node> Node_Update::Clone() const {
  return new Node_Update(*this);
}

void Node_Update::Print(I_OStream& stream) {
  PrintNodeText(stream, "Update");
  stream.IndentRight();
  if (!mTargetName.isEmpty()) PrintNodeText(stream, mTargetName);
  PrintSetList(stream, mTargets.get(), mValues.get());
  if (mWhere)
    PrintParsedNode(stream, mWhere.get());
  else
    PrintNodeText(stream, "NUL");
  stream.IndentLeft();
}

void Node_Update::PreprocessSql(SqlEnvironment& environment) {
  mView = ViewTarget::Find(environment, mTargetName, kTriggerEvent_Update);
  if (mView) {
    mFirstOnView = true;
    return;
  }
  mMerge = RewriteAsMerge(environment);
  if (mMerge) {
    mMerge->PreprocessSql(environment);
    return;
  }
  smart_ptr<I_View> view;
  ResolveTableOrView(String(), environment, mTargetName, mTable, view);
  if (!mTable) throw xTableError(ERR_TABLE_NOT_FOUND, mTargetName.c_str());
  BindToTable(environment);
}

smart_ptr<Node_Merge> Node_Update::RewriteAsMerge(SqlEnvironment& environment) const {
  if (mWhere || !mTargets || !mValues || mTargets->get_Count() != 1 || mValues->get_Count() != 1)
    return nullptr;
  auto* target = dynamic_cast<ENode_Field_Desc*>(mTargets->get_ItemAt(1).get());
  CorrelatedSelect found;
  if (!target || target->get_Element() || !ReadCorrelatedSelect(mValues->get_ItemAt(1).get(), found))
    return nullptr;
  // A subquery over the target itself stays one: a MERGE cannot join a
  // table with itself.
  smart_ptr<I_Table> targetTable, sourceTable;
  smart_ptr<I_View> targetView, sourceView;
  ResolveTableOrView(String(), environment, mTargetName, targetTable, targetView);
  if (!found.table->mQualifier.isEmpty()) AddQualifiedDatabase(environment, found.table->mQualifier);
  ResolveTableOrView(found.table->mQualifier, environment, found.table->mName, sourceTable, sourceView);
  if (!targetTable || !sourceTable || targetTable.get() == sourceTable.get()) return nullptr;
  // An unqualified operand that the subquery's table has names that table's
  // field, so the comparison does not tie the subquery to the target: in
  // the join it would name the field of both sides, or of the source only.
  auto* sourceEx = dynamic_cast<I_TableEx*>(sourceTable.get());
  {
    // A miss is the answer, not a fault to warn of.
    StWarningsModeSaver quiet;
    for (ENode_Field_Desc* operand : found.operands)
      if (operand->get_DescQualifier().isEmpty() &&
          (!sourceEx || sourceEx->get_FieldByName(operand->get_Name())))
        return nullptr;
  }
  // Nor does a comparison of which neither side names the subquery's table.
  String const& sourceName = found.table->mAlias.isEmpty() ? found.table->mName : found.table->mAlias;
  if (std::none_of(std::begin(found.operands), std::end(found.operands), [&](ENode_Field_Desc* operand) {
        return operand->get_DescQualifier().caseCompare(sourceName) == 0;
      }))
    return nullptr;
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  smart_ptr<Node_Table_NonJoin> source;
  registries.CloneParsedNode(source, found.table);
  smart_ptr<I_ENode> on;
  registries.CloneNode(on, found.comparison);
  // An unqualified field is the subquery's table's, never the target's.
  smart_ptr<I_ENode> selected;
  if (found.selected->get_DescQualifier().isEmpty())
    selected = new ENode_Field_Desc(found.table->mAlias.isEmpty() ? found.table->mName : found.table->mAlias,
                                    found.selected->get_Name());
  else
    registries.CloneNode(selected, found.selected);
  auto pair = [&](smart_ptr<I_ENode> value) {
    smart_ptr<ArrayOfENodes> targets(new ArrayOfENodes(1)), values(new ArrayOfENodes(1));
    targets->AddItem(smart_ptr<I_ENode>(new ENode_Field_Desc(target->get_Name())));
    values->AddItem(std::move(value));
    return std::make_pair(targets, values);
  };
  auto [matchedTargets, matchedValues] = pair(selected);
  auto [otherTargets, otherValues] = pair(smart_ptr<I_ENode>(new ENode_Null()));
  Node_Merge::Actions actions;
  actions.push_back(CreateNode_MergeUpdate(Node_Merge_Action::kMatched, matchedTargets, matchedValues));
  actions.push_back(
      CreateNode_MergeUpdate(Node_Merge_Action::kNotMatchedBySource, otherTargets, otherValues));
  smart_ptr<Node_Table_NonJoin> into(new Node_Table_NonJoin(String(), mTargetName, String()));
  smart_ptr<Node_Merge> merge(new Node_Merge(std::move(into), std::move(source),
                                             new Node_JoinSpec(kJoin_Inner, on, true), std::move(actions)));
  merge->put_SingleMatch(true);
  return merge;
}

void Node_Update::BindToTable(SqlEnvironment& environment, String const& alias) {
  environment.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable, alias)));
  mBlobLike = mArrayElement = mNotConstant = false;
  mPairs.clear();
  mFaces.clear();
  mChanged.clear();
  mCondition = nullptr;
  mLoadList = nullptr;
  uint32_t const count = mTargets ? mTargets->get_Count() : 0;
  if (!mValues || mValues->get_Count() != count) throw xCardinalitySQLError(ERR_SQL_SEMANTIC_ERROR);
  if (mTargets)
    mPairs = ResolveSetTargets(*mTargets, mTable, environment,
                               [] { throw xCardinalitySQLError(ERR_SQL_SEMANTIC_ERROR); });
  for (SetPair const& pair : mPairs) {
    uint32_t const type = pair.field->get_Type();
    if (IsBlobLikeType(type) || type == kTypeText) mBlobLike = true;
    if (pair.index) mArrayElement = true;
    auto* kernel = static_cast<I_FieldEx*>(pair.field->QueryInterface(kIID_FieldEx));
    mFaces.push_back(kernel);
    if (kernel && !pair.field->get_IsMethod() &&
        std::find(mChanged.begin(), mChanged.end(), kernel) == mChanged.end())
      mChanged.push_back(kernel);
  }
  if (mWhere) {
    if (mWhere->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
    if (smart_ptr<I_ENode> replacement = mWhere->Preprocess(&environment)) mWhere = std::move(replacement);
  }
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_ENode>& value = mValues->get_ItemAt(i);
    if (IsDefaultMarker(value.get())) {
      // A default expression is told for each record.
      mNotConstant = true;
    } else if (value) {
      if (value->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
      if (smart_ptr<I_ENode> replacement = value->Preprocess(&environment)) value = std::move(replacement);
    }
    if (value && value->get_Stability() != kStability_Constant) mNotConstant = true;
    mPairs[i - 1].value = value;
  }
}

void Node_Update::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  StRunningStatement running(environment);
  environment.mCountsRecords = true;
  if (mMerge) {
    StStatementUndo undo(mMerge->get_TargetTable().get());
    // UPDATE sets the count: the MERGE adds its records to none.
    // The statement's own update triggers fire around it as around the
    // records of any UPDATE.
    uint32_t const counted = environment.mAffectedCount;
    environment.mAffectedCount = 0;
    try {
      Table& table = ChangeTarget(mMerge->get_TargetTable(), "UPDATE");
      FireTriggerGroup(table, kTriggerEvent_Update, kTriggeredTime_Before);
      mMerge->Execute(environment, explain);
      if (environment.mAffectedCount > 0) FireTriggerGroup(table, kTriggerEvent_Update, kTriggeredTime_After);
    } catch (...) {
      undo.Undo();
      environment.mAffectedCount = counted;
      throw;
    }
    undo.Commit();
    return;
  }
  StStatementUndo undo(mView ? nullptr : mTable.get());
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  try {
    if (mView) {
      CheckViewChangePrivilege(environment, kPrivilege_Update, u"UPDATE");
      ExecuteOnView(environment, explain);
    } else {
      CheckChangePrivilege(*mTable, kPrivilege_Update, u"UPDATE");
      environment.mAffectedCount = Run();
    }
  } catch (...) {
    undo.Undo();
    throw;
  }
  undo.Commit();
  if (!entry) return;
  entry->mRows = environment.mAffectedCount;
  entry->mHasRows = true;
  entry->Finish(String(u"Update"));
}

void Node_Update::ExecuteOnView(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Table> table = mView->Materialize(environment, true, explain);
  if (!table) return;
  if (mFirstOnView) {
    // The view keeps its table: the lists are bound to it once.
    mTable = smart_ptr<I_Table>(table.get());
    BindToTable(environment, mView->get_Name());
    mFirstOnView = false;
  }
  mView->RunLent([&] { environment.mAffectedCount = Run(); });
}

uint32_t Node_Update::Run() {
  Table& table = ChangeTarget(mTable, "UPDATE");
  smart_ptr<I_Set> set;
  if (mWhere) {
    if (!mCondition) mCondition = std::make_unique<WhereCondition>(mTable, mWhere);
    // The search's own set of records: a row set around it would be made
    // only to be unwrapped. A condition that selects nothing must never
    // reach every record.
    set = ResolveWhereSet(*mCondition, nullptr);
    if (!set && table.get_TriggerCount() > 0) set = smart_ptr<I_Set>(new BitSet(0));
    if (!set) return 0;
  }
  if (!mNotConstant && !mBlobLike && !mArrayElement) return UpdateAllAtOnce(table, set);
  uint32_t const visits = set ? set->get_Count() : table.get_RecordCount();
  ArrayOfFields const* loadList = nullptr;
  if (!mNotConstant && visits > kLoadListThreshold && table.get_TriggerCount() == 0) {
    if (!mLoadList) BuildLoadList(table);
    loadList = mLoadList.get();
  }
  return UpdateRecordByRecord(table, loadList, set);
}

uint32_t Node_Update::UpdateAllAtOnce(Table& table, smart_ptr<I_Set> const& set) {
  // Row triggers make the set-wise update go record by record, and a
  // trigger may refuse a record after others were written: the statement's
  // journal takes those back (there is one whenever the table has triggers).
  table.ClearChangeMarks();
  // NOT NULL holds for the records written: when none is, a NULL breaks it
  // in none.
  bool const someRecord = (set ? set->get_Count() : table.get_RecordCount()) > 0;
  try {
    for (size_t i = 0; i < mPairs.size(); ++i) {
      SetPair const& pair = mPairs[i];
      // The values read no field: each is told straight into its field's
      // value. The table reads each record's stored value as the previous
      // one before it writes the record, so the value replaced here is not
      // kept.
      if (I_FieldEx* kernel = mFaces[i]) {
        // A text kept in a chain (a JSON column's) gives no value but one
        // that prepares its chain for the write.
        I_Value* into = kernel->get_ValueForUpdate(kValueAccess_Undefined);
        if (!into) into = kernel->get_ValueForUpdate(kValueAccess_ForUpdate);
        EvaluateIntoFieldValue(*pair.field, *into, pair.value.get(), someRecord);
      } else {
        smart_ptr<I_Value> copy = pair.field->get_Value()->Clone(true);
        EvaluateIntoFieldValue(*pair.field, *copy, pair.value.get(), someRecord);
        pair.field->put_Value(copy);
      }
      pair.field->put_IsDirty(true);
    }
    // The fields marked changed are the targets alone: the table of its own
    // class takes them as they are listed instead of looking for the marks
    // over every field.
    if (ExactCast<Table>(&table))
      table.UpdateAllRecordsOf(set, mChanged);
    else
      table.UpdateAllRecords(set);
  } catch (...) {
    for (SetPair const& pair : mPairs) pair.field->put_IsDirty(false);
    StStatementUndo::UndoCurrent();
    throw;
  }
  return set ? set->get_Count() : table.get_RecordCount();
}

uint32_t Node_Update::UpdateRecordByRecord(Table& table, ArrayOfFields const* loadList,
                                           smart_ptr<I_Set> const& set) {
  FireTriggerGroup(table, kTriggerEvent_Update, kTriggeredTime_Before);
  // The ids first: an update moves nothing, but a trigger may add records.
  std::vector<uint32_t> const ids = Table::IDsOf(set ? set : table.SelectAllRecordIDs());
  // The stored values of the targets of each record written, so that a
  // failing statement leaves the table as it was.
  std::vector<WrittenRecord> written;
  // A record is written back when a later one fails, or the statement's
  // triggers after it: without triggers the last record's values would be
  // kept for nothing, and a long text was held once more while it changed.
  bool const noTriggers = table.get_TriggerCount() == 0;
  try {
    for (uint32_t id : ids) {
      CheckCancellationPeriodically();
      bool const found = loadList ? table.put_RecIDFields(id, loadList) : table.put_RecID(id);
      if (!found || table.get_RecID() != id) continue;
      WrittenRecord before =
          noTriggers && id == ids.back() ? WrittenRecord{id, false, {}, {}} : SaveTargets(id, mPairs);
      UpdateCurrentRecord(table, mPairs);
      written.push_back(std::move(before));
    }
    if (!written.empty()) FireTriggerGroup(table, kTriggerEvent_Update, kTriggeredTime_After);
  } catch (...) {
    StStatementUndo::UndoCurrent();
    PutBackAfterFailure(table, [&] { WriteBackTargets(table, mPairs, written); });
    throw;
  }
  return static_cast<uint32_t>(written.size());
}

void Node_Update::BuildLoadList(Table& table) {
  mLoadList = new ArrayOfFields(8);
  for (SetPair const& pair : mPairs) {
    AddOnce(*mLoadList, pair.field.get());
    if (pair.value) {
      smart_ptr<ArrayOfENodeFields> read(new ArrayOfENodeFields(4));
      pair.value->CollectFields(read);
      for (uint32_t i = 1; i <= read->get_Count(); ++i) AddOnce(*mLoadList, read->get_ItemAt(i).get());
    }
  }
  for (uint16_t c = 1; c <= table.get_ConstraintCount(); ++c) {
    I_Constraint* constraint = table.get_ConstraintAt(c);
    if (!constraint || constraint->get_Kind() == kConstraint_Index) continue;
    for (uint16_t f = 1; f <= constraint->get_FieldCount(); ++f)
      AddOnce(*mLoadList, constraint->get_Field(f));
  }
}

}  // namespace tqr::zsql
