#include "zkernel/sql/predicates/subquery/subquery_scope.h"

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zkernel/sql/functions/conditional/case_functions.h"
#include "zkernel/sql/predicates/membership/in_list.h"
#include "zkernel/sql/predicates/subquery/outer_reference.h"
#include "zkernel/sql/predicates/subquery/outer_row_value.h"
#include "zkernel/sql/predicates/truth_tests.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr::zsql {
namespace {

using ParameterDefs = Environment::ParameterDefs;

smart_ptr<ParameterDefs> CopyOfDefinitions(ParameterDefs const* source) {
  smart_ptr<ParameterDefs> copy(new ParameterDefs());
  for (uint32_t i = 1; source && i <= source->get_Count(); ++i) copy->AddItem(source->get_ItemAt(i));
  return copy;
}

bool Listed(ParameterDefs const& definitions, String const& name) {
  for (uint32_t i = 1; i <= definitions.get_Count(); ++i) {
    ENode_ParameterDef const* definition = definitions.get_ItemAt(i).get();
    if (definition && definition->get_Name() == name) return true;
  }
  return false;
}

// A variable of the child that reads `reference`; its value node is what
// the child's expressions hold when they name it.
smart_ptr<ENode_ParameterDef> MakeOuterVariable(SqlEnvironment& child, String name,
                                                smart_ptr<ENode_OuterReference> const& reference) {
  smart_ptr<ENode_ParameterDef> variable(new ENode_ParameterDef(std::move(name)));
  variable->Preprocess_alg(&child);
  variable->Assign(smart_ptr<I_ENode>(reference.get()));
  return variable;
}

// Restores the child's inherited mode on every path.
class StInheritedMode {
 public:
  StInheritedMode(SqlEnvironment& child, uint32_t mode) : mChild(child), mSaved(child.mInheritedMode) {
    child.mInheritedMode = mode;
  }
  ~StInheritedMode() { mChild.mInheritedMode = mSaved; }
  StInheritedMode(StInheritedMode const&) = delete;
  StInheritedMode& operator=(StInheritedMode const&) = delete;

 private:
  SqlEnvironment& mChild;
  uint32_t mSaved;
};

JoinIndex SubqueriesJoinIndex(I_ENode const& node) {
  JoinIndex read;
  if (auto const* subquery = dynamic_cast<ZSQL_NodePredicateImp const*>(&node))
    read = subquery->get_OuterJoinIndex();
  auto visit = [&read](I_ENode const* operand) {
    if (operand && read.mKind != JoinIndex::kSeveralTables)
      read = CombinedJoinIndex(read, SubqueriesJoinIndex(*operand));
  };
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i) visit(node.get_Arg(i));
  // The operands that are no arguments: a CASE's clauses, the tested value
  // of an IN list, both sides of IS TRUE.
  if (auto const* choice = dynamic_cast<ENode_Func_Case const*>(&node))
    choice->ForEachOperand([&visit](I_ENode& operand) { visit(&operand); });
  else if (auto const* in = dynamic_cast<ENode_Pred_In const*>(&node))
    visit(in->get_Left());
  else if (auto const* test = dynamic_cast<ENode_Pred_Test const*>(&node)) {
    visit(test->get_Left());
    visit(test->get_Right());
  }
  return read;
}

// The table that `table`'s database holds by its name now: `table` itself
// while it stays, another after a drop and a create, null after a drop or
// for a table that no database holds.
I_Table const* TableOfItsDatabase(I_Table& table) {
  auto* kernel = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
  auto* database = kernel ? dynamic_cast<I_DatabaseEx*>(kernel->get_DatabasePtr()) : nullptr;
  if (!database) return nullptr;
  // A name that is no table's is an answer here, not a warning.
  if (gWarningsMode.Get() == 0) return database->FindTable(table.get_Name());
  StWarningsModeSaver quiet(0);
  return database->FindTable(table.get_Name());
}

}  // namespace

JoinIndex JoinIndexWithSubqueries(I_ENode const& node) {
  return CombinedJoinIndex(node.get_JoinIndex(), SubqueriesJoinIndex(node));
}

bool ReadsOuterRowThroughSubquery(I_ENode const& node) {
  return SubqueriesJoinIndex(node).mKind != JoinIndex::kNoTable;
}

ZSQL_NodePredicateImp::~ZSQL_NodePredicateImp() = default;

void ZSQL_NodePredicateImp::PrepareSubqueryEnvironment(SqlEnvironment& parent, bool keepLockType) {
  mOuterFields.clear();
  mOuterReads.clear();
  mCacheable = false;
  auto child = std::make_unique<SqlEnvironment>(parent.mSqlDatabase, parent.mQueryText,
                                                smart_ptr<Environment::BindValues>(parent.get_BindValues()),
                                                smart_ptr<I_Location>(parent.get_Location()));
  // Not the enclosing environment: the result cursor, and the subquery
  // with it, may outlive the parent.
  child->mCursorLocation = parent.mCursorLocation;
  child->mCursorDirection = parent.mCursorDirection;
  child->mLockType = keepLockType ? parent.mLockType : kLock_NoLocks;
  child->mUsedBindPositions = parent.mUsedBindPositions;
  child->mDumpReplay = parent.mDumpReplay;
  child->mKeepTables = true;
  child->put_RunningTrigger(parent.get_RunningTrigger());
  child->put_Parent(parent.get_Parent());
  smart_ptr<ParameterDefs> variables = CopyOfDefinitions(parent.get_Variables());
  smart_ptr<ParameterDefs> definitions = CopyOfDefinitions(parent.get_ParameterDefs());

  ArrayOfTableOrAlias const& tables = parent.get_Tables();
  for (uint32_t i = 1; i <= tables.get_Count(); ++i) {
    TableOrAlias const* entry = tables.get_ItemAt(i).get();
    I_Table* table = entry ? entry->get_Table().get() : nullptr;
    if (!table) continue;
    String const tableName = entry->get_Name();
    // The record's ids are read as its columns are, though no list of the
    // table's fields holds them.
    std::vector<smart_ptr<I_Field>> fields;
    if (auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)))
      for (char16_t const* name : {u"RecID", u"OID"})
        if (smart_ptr<I_Field> field = kernel->get_FieldByName(String(name)))
          fields.push_back(std::move(field));
    for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
      if (smart_ptr<I_Field> field = table->get_Field(f)) fields.push_back(std::move(field));
    for (smart_ptr<I_Field> const& field : fields) {
      String const& fieldName = field->get_Name();
      smart_ptr<I_ENode> descriptor(new ENode_Field_Desc(tableName, fieldName));
      smart_ptr<I_ENode> bound = descriptor->Preprocess(&parent);
      smart_ptr<I_ENode> column = bound ? bound : descriptor;
      smart_ptr<ENode_OuterReference> reference(new ENode_OuterReference(column));
      mOuterFields.push_back(reference);
      String qualified(tableName);
      qualified += u".";
      qualified += fieldName;
      smart_ptr<ENode_ParameterDef> variable = MakeOuterVariable(*child, qualified, reference);
      definitions->AddItem(variable);
      uint32_t const position = reference->get_OuterJoinPosition();
      mOuterReads.push_back(
          OuterRead{smart_ptr<I_ENode>(variable->get_CurrentValueNode()), column, position});
      // The first outer table that has the column lends it its bare name.
      if (!Listed(*variables, fieldName)) {
        smart_ptr<ENode_ParameterDef> bare = MakeOuterVariable(*child, fieldName, reference);
        variables->AddItem(bare);
        mOuterReads.push_back(OuterRead{smart_ptr<I_ENode>(bare->get_CurrentValueNode()), column, position});
      }
    }
  }
  child->put_Variables(std::move(variables));
  child->put_ParameterDefs(std::move(definitions));
  mChildEnvironment = std::move(child);
}

void ZSQL_NodePredicateImp::PrepareSubquery(Node_QueryExpr& query, SqlEnvironment& parent) {
  SqlEnvironment& child = *mChildEnvironment;
  for (OuterRead& read : mOuterReads) read.uses = read.value ? read.value->get_RefsCount() : 0;
  // A subquery that reads a variable is read anew at every evaluation:
  // through the outer references it reads the enclosing rows, also those
  // two levels up that a subquery inside it names. The values are held
  // only while the query is prepared: a hold kept past it would count, for
  // a subquery around this one, as a name of every variable.
  std::vector<smart_ptr<I_ENode>> values;
  for (ParameterDefs const* list : {child.get_Variables(), child.get_ParameterDefs()})
    for (uint32_t i = 1; list && i <= list->get_Count(); ++i)
      if (ENode_ParameterDef const* definition = list->get_ItemAt(i).get())
        if (I_ENode* value = definition->get_CurrentValueNode()) values.emplace_back(value);
  std::vector<uint32_t> uses;
  uses.reserve(values.size());
  for (smart_ptr<I_ENode> const& value : values) uses.push_back(value->get_RefsCount());
  {
    StInheritedMode mode(child, parent.mInheritedMode);
    query.PreprocessSql(child);
  }
  KeepColumnsPrepared_();
  // What the subquery reads, the statement reads: a routine or trigger
  // holding it depends on those tables too.
  for (I_Goods* goods : child.get_GoodsUsed()) parent.AddGoodsUsed(goods, true);
  // A name of the subquery that reached an outer column holds its value
  // node: the subquery reads the outer row.
  bool correlated = child.mUsedOuterReference;
  for (size_t i = 0; i < values.size() && !correlated; ++i) correlated = values[i]->get_RefsCount() > uses[i];
  values.clear();
  mCacheable = !correlated;
  if (correlated) {
    KeepOuterRowValuesOf_(query);
    // Every caller reads a run's rows before the next run and lets its cursor
    // go: the result table, its columns and the cursor serve every run.
    if (auto* select = dynamic_cast<Node_QuerySelect*>(&query)) select->KeepResultForReruns();
  }
  mOuterJoinIndex = {};
  for (OuterRead const& read : mOuterReads) {
    if (!read.value || read.value->get_RefsCount() <= read.uses) continue;
    JoinIndex const index = read.position == 0 ? JoinIndex{JoinIndex::kSeveralTables, 0}
                                               : JoinIndex{JoinIndex::kOneTable, read.position};
    mOuterJoinIndex = CombinedJoinIndex(mOuterJoinIndex, index);
  }
}

void ZSQL_NodePredicateImp::KeepOuterRowValuesOf_(Node_QueryExpr& query) {
  auto* select = dynamic_cast<Node_QuerySelect*>(&query);
  auto* tableExpr = select ? dynamic_cast<Node_TableExpr*>(select->mTableExpr.get()) : nullptr;
  if (!tableExpr || !tableExpr->mWhere) return;
  std::vector<I_ENode const*> reads;
  reads.reserve(mOuterReads.size());
  for (OuterRead const& read : mOuterReads)
    if (read.value) reads.push_back(read.value.get());
  KeepOuterRowValues(*tableExpr->mWhere, reads, mRuns);
}

std::vector<I_ENode*> ZSQL_NodePredicateImp::get_OuterColumnsRead() const {
  std::vector<I_ENode*> columns;
  for (OuterRead const& read : mOuterReads)
    if (read.value && read.column && read.value->get_RefsCount() > read.uses)
      columns.push_back(read.column.get());
  return columns;
}

void ZSQL_NodePredicateImp::RefreshOuterReferences(uint32_t record) {
  for (smart_ptr<ENode_OuterReference> const& reference : mOuterFields) {
    reference->put_OuterRecord(record);
    if (!mOuterJoinRow.empty()) reference->put_OuterJoinRow(mOuterJoinRow);
  }
}

smart_ptr<Node_Explain> ZSQL_NodePredicateImp::OpenExplainEntry() {
  Node_Explain* statement = CurrentStatementExplain();
  uint64_t const execution = CurrentExecution();
  if (!statement || execution == 0 || execution == mExplainedRun) return nullptr;
  mExplainedRun = execution;
  return Node_Explain::AddTimedEntry(statement);
}

bool ZSQL_NodePredicateImp::get_ExplainPending() const {
  uint64_t const execution = CurrentExecution();
  return CurrentStatementExplain() && execution != 0 && execution != mExplainedRun;
}

void ZSQL_NodePredicateImp::KeepColumnsPrepared_() {
  mColumnsPrepared.clear();
  mTablesPrepared.clear();
  ArrayOfTableOrAlias const& tables = mChildEnvironment->get_Tables();
  for (uint32_t i = 1; i <= tables.get_Count(); ++i) {
    TableOrAlias const* entry = tables.get_ItemAt(i).get();
    smart_ptr<I_Table> const table = entry ? entry->get_Table() : nullptr;
    if (!table) continue;
    // The tables of queries in FROM and of views are the statement's own:
    // only those the database holds can be dropped under it.
    if (TableOfItsDatabase(*table) == table.get()) mTablesPrepared.push_back(table);
    for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
      if (smart_ptr<I_Field> column = table->get_Field(f)) mColumnsPrepared.push_back({table, column});
  }
  mColumnsSchema = mChildEnvironment->get_SchemaStamp();
}

void ZSQL_NodePredicateImp::CheckColumnsPrepared_() {
  uint64_t const stamp = mChildEnvironment->get_SchemaStamp();
  if (stamp == mColumnsSchema) return;
  String const instead(u"the query run again");
  for (smart_ptr<I_Table> const& table : mTablesPrepared) {
    I_Table const* now = TableOfItsDatabase(*table);
    if (now == table.get()) continue;
    if (!now) throw xTableError(ERR_TABLE_NOT_FOUND, table->get_Name().c_str());
    String what(u"Running a subquery after a change of its table ");
    what << table->get_Name();
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_ADV, what.c_str(), instead.c_str());
  }
  for (ColumnPrepared const& kept : mColumnsPrepared) {
    bool shown = false;
    for (uint16_t f = 1; f <= kept.table->get_FieldCount() && !shown; ++f)
      shown = kept.table->get_Field(f).get() == kept.column.get();
    if (shown) continue;
    String what(u"Running a subquery after a change of its column ");
    what << kept.column->get_Name();
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_ADV, what.c_str(), instead.c_str());
  }
  mColumnsSchema = stamp;
}

smart_ptr<I_Cursor> ZSQL_NodePredicateImp::RunSubquery(Node_QueryExpr& query, Node_Explain* explain) {
  SqlEnvironment& child = *mChildEnvironment;
  // What was kept of the outer row belongs to the last run.
  ++*mRuns;
  CheckColumnsPrepared_();
  {
    StStatementExplain current(explain ? explain : CurrentStatementExplain());
    query.Execute(child, explain);
  }
  smart_ptr<I_Cursor> cursor = query.get_Result();
  if (!cursor) cursor = child.mResultCursor;
  // The caller copies what it reads: the rows go with its cursor, where the
  // environment, kept with the statement, kept them and the tables they
  // came from, which a later statement of a block could then not drop.
  child.mResultCursor = nullptr;
  if (!cursor) throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
  return cursor;
}

void FinishQueryNodeEntry(Node_Explain* entry, uint32_t rows) {
  if (!entry) return;
  entry->mRows = rows;
  entry->mHasRows = true;
  entry->Finish(String(u"QueryNode"));
}

uint64_t ZSQL_NodePredicateImp::CurrentExecution() const {
  return CurrentStatementRun();
}

Table* ZSQL_NodePredicateImp::get_SoleStoredTable() const {
  if (!mChildEnvironment || mTablesPrepared.size() != 1 || mChildEnvironment->get_Tables().get_Count() != 1)
    return nullptr;
  return dynamic_cast<Table*>(mTablesPrepared.front().get());
}

uint64_t ZSQL_NodePredicateImp::get_SchemaStamp() const {
  return mChildEnvironment ? mChildEnvironment->get_SchemaStamp() : 0;
}

smart_ptr<I_Value> CopyFieldValue(I_Cursor& cursor, uint16_t column) {
  smart_ptr<I_Field> field = cursor.get_Field(column);
  // A BLOB-like column's value is the reference of its data; the row gives the data.
  if (field && IsBlobLikeType(field->get_Type())) return CurrentBlobDataValue(*field);
  smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
  return value ? value->Clone(true) : nullptr;
}

}  // namespace tqr::zsql
