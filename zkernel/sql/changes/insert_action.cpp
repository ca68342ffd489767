#include "zkernel/sql/changes/insert_action.h"

#include <algorithm>
#include <typeinfo>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/tables/expression_column.h"
#include "zkernel/catalog/tables/memory_column.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/queries/node_query_set_operation.h"
#include "zkernel/sql/queries/node_query_values.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {

namespace {

// A stored table by its exact class first: each added row asks, and a cast
// searches the table's whole class tree.
Table* InsertedTableOf(I_Table* table) {
  if (table && typeid(*table) == typeid(Table)) return static_cast<Table*>(table);
  return dynamic_cast<Table*>(table);
}

// The value that fills the added record. Taken for adding, it marks the
// field changed, which the checks of the field's constraints (a foreign
// key's among them) look for.
I_Value& ValueForAdd(I_Field& field) {
  if (auto* kernel = static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx)))
    return *kernel->get_ValueForUpdate(kValueAccess_ForAdd);
  return *field.get_Value();
}

void CheckInsertPrivilege(I_Table const& table) {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  if (handler && !handler->CheckTablePrivilege(table, kPrivilege_Insert))
    throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, u"INSERT", table.get_Name().c_str());
}

// Whether the result works a column out as its row is read, by a formula
// that reads more than that row (a subquery, a routine): read after rows
// were added, the formula would see them.
bool WorksOutRowsWhenRead(I_Cursor& result) {
  smart_ptr<I_Table> const shown = result.get_Table();
  auto* rows = dynamic_cast<Table_Indirect*>(shown.get());
  if (!rows) return false;
  for (smart_ptr<I_Field> const& column : rows->get_CalculatedFields()) {
    auto* field = column ? static_cast<I_FieldEx*>(column->QueryInterface(kIID_FieldEx)) : nullptr;
    smart_ptr<I_Method> const method = field && field->get_IsMethod() ? field->get_Method() : nullptr;
    // A formula not compiled yet tells nothing of what it reads.
    I_ENode* node = method ? get_MethodNode(method.get()) : nullptr;
    if (!node || node->get_Stability() < kStability_PerRecord) return true;
  }
  return false;
}

// Whether the result reads `target`'s records as its rows are read: an
// upsert's updates of those records would then show in the later rows.
bool ReadsRecordsWhenRead(I_Cursor& result, I_Table const* target) {
  smart_ptr<I_Table> const shown = result.get_Table();
  auto* rows = dynamic_cast<Table_Indirect*>(shown.get());
  return rows && (rows->get_IsJoin() || rows->get_BaseTable().get() == target);
}

}  // namespace

// ---- the shared machinery

void Node_Insert_Action::CheckValueCount(uint32_t values, uint32_t columns) {
  if (values > columns) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  if (values < columns) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
}

smart_ptr<ArraySet> Node_Insert_Action::ExecuteCollecting(SqlEnvironment& environment,
                                                          Node_Explain* explain) {
  mCollected = new ArraySet(10);
  try {
    Execute(environment, explain);
  } catch (...) {
    mCollected = nullptr;
    throw;
  }
  smart_ptr<ArraySet> collected = std::move(mCollected);
  mCollected = nullptr;
  return collected;
}

void Node_Insert_Action::CheckWritable() const {
  I_TableEx* table = InsertedTableOf(mTable.get());
  if (!table && mTable) table = static_cast<I_TableEx*>(mTable->QueryInterface(I_TableEx::kInterfaceId));
  if (!table) table = dynamic_cast<I_TableEx*>(mTable.get());
  // Asked for every row added: the table's own pointer takes no reference.
  I_Database* database = table ? table->get_DatabasePtr() : nullptr;
  if (!database) return;
  if (!database->get_IsOpen()) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, database->get_Name().c_str());
  if (database->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

I_Field* Node_Insert_Action::TargetField(std::vector<smart_ptr<I_Field>> const& columns,
                                         uint32_t position) const {
  if (!columns.empty()) return columns[position - 1].get();
  return mTable->get_Field(static_cast<uint16_t>(position)).get();
}

void Node_Insert_Action::PlanBlank(std::vector<smart_ptr<I_Field>> const& columns) {
  mBlankFields.clear();
  mListGivesEveryField = false;
  if (!mTable) return;
  bool skips = false;
  bool everyGiven = !columns.empty();
  const uint16_t count = mTable->get_FieldCount();
  for (uint16_t i = 1; i <= count; ++i) {
    smart_ptr<I_Field> field = mTable->get_Field(i);
    if (!field) continue;
    bool const given =
        columns.empty() || std::any_of(columns.begin(), columns.end(),
                                       [&](auto const& column) { return column.get() == field.get(); });
    everyGiven = everyGiven && given;
    bool const skip = given && !field->get_DefaultExpression().isEmpty();
    skips = skips || skip;
    mBlankFields.emplace_back(std::move(field), skip);
  }
  mListGivesEveryField = everyGiven;
  if (!skips) mBlankFields.clear();
}

void Node_Insert_Action::BlankForRow(EValueAccess access) {
  mDefaultsSkipped = !mBlankFields.empty() && mBlankFields.size() == mTable->get_FieldCount();
  if (!mDefaultsSkipped) {
    mTable->SetBlank(access);
    return;
  }
  for (auto const& [field, skip] : mBlankFields) {
    if (skip)
      field->put_IsNull(true, access);
    else
      field->SetBlank(access);
  }
}

void Node_Insert_Action::BlankRecord(std::vector<smart_ptr<I_Field>> const& columns) {
  mPartialRow = true;
  mDefaultsSkipped = false;
  if (mBlobTargets) {
    BlankForRow(kValueAccess_ForUpdate);
  } else if (!columns.empty()) {
    // Fields the list leaves out keep the blank record's values. A list as
    // long as the table may still leave one out: it may name RecID or OID.
    if (columns.size() == mTable->get_FieldCount() && mListGivesEveryField)
      mPartialRow = false;
    else
      BlankForRow(kValueAccess_ForAdd);
  } else {
    mPartialRow = false;
  }
}

uint32_t Node_Insert_Action::InsertRow(std::vector<smart_ptr<I_Field>> const& columns,
                                       ArrayOfENodes const* row) {
  CheckWritable();
  BlankRecord(columns);
  FireTriggerGroup(*mTable, kTriggerEvent_Insert, kTriggeredTime_Before);
  BoundTextLoan loan;
  if (row) FillFields(columns, *row, loan);
  loan.Lend();
  AddRecord();
  // Given back before the statement's triggers, whose bodies may change
  // the record buffer.
  loan.Return(true);
  FireTriggerGroup(*mTable, kTriggerEvent_Insert, kTriggeredTime_After);
  return 1;
}

bool Node_Insert_Action::MayLendBoundTexts() const {
  // An upsert reads the existing record into the buffer; row triggers may
  // write the buffer's fields.
  if (mUpsert) return false;
  auto const* table = dynamic_cast<Table const*>(mTable.get());
  return table && !table->get_Trigger(kTriggerEvent_Insert, kTriggeredTime_Before, true) &&
         !table->get_Trigger(kTriggerEvent_Insert, kTriggeredTime_After, true);
}

void Node_Insert_Action::FillFields(std::vector<smart_ptr<I_Field>> const& columns, ArrayOfENodes const& row,
                                    BoundTextLoan& loan) {
  for (uint32_t i = 1; i <= row.get_Count(); ++i) {
    I_ENode* node = row.get_ItemAt(i).get();
    I_Field* field = TargetField(columns, i);
    if (!field) continue;
    if (IsDefaultMarker(node)) {
      // A given field's default expression was left out of the blank.
      if (!mPartialRow || (mDefaultsSkipped && !field->get_DefaultExpression().isEmpty()))
        field->SetBlank(kValueAccess_ForAdd);
      continue;
    }
    // A statement that found no raw-data target asks no field its type.
    if (mBlobTargets && IsBlobLikeType(field->get_Type())) {
      // A NULL leaves a raw-data field as the blank left it; bytes go in
      // through the field, which owns the chain they are stored in.
      if (node && !node->get_IsNull()) WriteBlobValue(*field, *node);
      continue;
    }
    I_FieldEx* kernel = i <= mColumnFaces.size() && !columns.empty() ? mColumnFaces[i - 1] : nullptr;
    I_Value& target = kernel ? *kernel->get_ValueForUpdate(kValueAccess_ForAdd) : ValueForAdd(*field);
    if (BoundTextLoan::MayTake(target) && MayLendBoundTexts() && loan.Note(*field, target, node)) continue;
    EvaluateGivenIntoFieldValue(*field, target, node);
  }
}

void Node_Insert_Action::AddRecord() {
  if (uint32_t const existing = mUpsert ? FindConflictingRecord() : 0; existing != 0) {
    UpdateConflictingRecord(existing);
    if (mCollected) mCollected->Append(existing);
    return;
  }
  bool const journaled = StStatementUndo::IsJournaling();
  if (!journaled && mAddedThisRun.empty())
    if (Table* table = InsertedTableOf(mTable.get())) mLastAddedBeforeRun = table->get_LastAddedRecIDs();
  uint32_t const recID = AddRecordOfRow();
  // A record added while a journal is current is taken back by it.
  if (recID != 0 && !StStatementUndo::IsJournaling()) mAddedThisRun.push_back(recID);
  if (mCollected && recID != 0) mCollected->Append(recID);
}

uint32_t Node_Insert_Action::FindConflictingRecord() const {
  auto* table = dynamic_cast<Table*>(mTable.get());
  if (!table) return 0;
  StGlobalEngineLock lock;
  for (uint16_t i = 1; i <= table->get_ConstraintCount(); ++i) {
    I_Constraint* constraint = table->get_ConstraintAt(i);
    if (!constraint || !constraint->get_IsEnabled()) continue;
    EConstraintKind const kind = constraint->get_Kind();
    if (kind != kConstraint_PrimaryKey && kind != kConstraint_Unique) continue;
    if (uint32_t const found = constraint->FindDuplicate(); found != 0) return found;
  }
  return 0;
}

void Node_Insert_Action::UpdateConflictingRecord(uint32_t recID) {
  Table& table = ChangeTarget(mTable, "UPSERT");
  // The buffer still holds the row: the providers take its values before
  // the existing record replaces it.
  for (smart_ptr<ENode_DataProvider_Field_ForUpsert> const& provider : mUpsert->providers) {
    I_FieldEx* field = provider->get_BoundField();
    if (!field) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, provider->get_Name().c_str());
    smart_ptr<I_Value> value = field->get_Value();
    provider->Bind(field,
                   value ? MakeConstNodeFromValue(value->Clone(true)) : smart_ptr<I_ENode>(new ENode_Null()));
  }
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    if (I_Field* field = table.get_FieldPtr(i)) field->put_IsDirty(false);
  table.put_RecID(recID);
  WrittenRecord before = SaveTargets(recID, mUpsert->update.pairs);
  UpdateCurrentRecord(table, mUpsert->update);
  mUpdatedThisRun.push_back(std::move(before));
}

uint32_t Node_Insert_Action::AddRecordOfRow() {
  Table* table = InsertedTableOf(mTable.get());
  if (!table) return mTable->AddRecord();
  // The statement fires the statement-level groups itself.
  StGlobalEngineLock lock;
  table->CheckChangePreconditions();
  return table->AddRecordWithRowTriggers();
}

namespace {

// The added records are taken out, then the upsert's updates written back
// last first, neither with triggers. Taking records out never meets a key,
// and what is left is the records the statement found, which the updates
// put back through the states the statement passed them through; written
// back first, an old key could meet a row added after it moved away.
void UndoInsertRun(smart_ptr<I_Table> const& target, std::vector<uint32_t> const& added,
                   LastAddedRecIDs lastAddedBefore, std::vector<WrittenRecord> const& updated,
                   std::vector<SetPair> const& pairs) {
  // What a journal noted it took back already: these are the changes made
  // before one was current.
  auto* table = dynamic_cast<Table*>(target.get());
  if (!table) return;
  StGlobalEngineLock lock;
  PutBackAfterFailure(*table, [&] {
    for (auto it = added.rbegin(); it != added.rend(); ++it) table->DeleteRecordNoTriggers(*it);
    // A record the statement added and then updated is gone: its write-back
    // is passed over.
    WriteBackTargets(*table, pairs, updated);
  });
  if (!added.empty()) table->put_LastAddedRecIDs(lastAddedBefore);
}

}  // namespace

void Node_Insert_Action::UndoRun() {
  std::vector<uint32_t> added = std::move(mAddedThisRun);
  std::vector<WrittenRecord> updated = std::move(mUpdatedThisRun);
  mAddedThisRun.clear();
  mUpdatedThisRun.clear();
  UndoInsertRun(mTable, added, mLastAddedBeforeRun, updated,
                mUpsert ? mUpsert->update.pairs : std::vector<SetPair>());
}

void Node_Insert_Action::CopyRow(std::vector<smart_ptr<I_Field>> const& columns, I_Table& source) {
  const uint32_t count = columns.empty() ? mTable->get_FieldCount() : static_cast<uint32_t>(columns.size());
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_Field> from = source.get_Field(static_cast<uint16_t>(i));
    I_Field* to = TargetField(columns, i);
    if (!from || !to) continue;
    if (from->get_IsNull()) {
      // The blank value is no NULL: the field is made NULL, when it may be.
      if (!to->get_Nullable()) {
        throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, to->get_Name().c_str(),
                               mTable->get_Name().c_str());
      }
      to->put_IsNull(true, mBlobTargets ? kValueAccess_ForUpdate : kValueAccess_ForAdd);
      continue;
    }
    if (mQueryFillsCalculated && to->get_IsMethod())
      throw xFieldError(ERR_FIELD_IS_CALCULATED, to->get_Name().c_str());
    if (IsBlobLikeType(to->get_Type())) {
      // A BLOB's bytes that an expression of the query gives are the
      // value of its column, which holds no data of its own.
      if (HoldsBlobBytes(*from)) {
        WriteCurrentData(*to, from->get_Value().get());
        continue;
      }
      if (!IsBlobLikeType(from->get_Type())) throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
      CopyCurrentData(*to, *from);
      continue;
    }
    smart_ptr<I_Value> value = from->get_Value();
    // A BLOB's value is the reference of its data: its bytes are what goes
    // into a column of another kind, as an UPDATE from the column gives them.
    if (auto const* blob =
            IsBlobLikeType(from->get_Type()) ? dynamic_cast<ZBlob const*>(from.get()) : nullptr;
        blob && value) {
      smart_ptr<I_Value> bytes(internal::CreateValue(kTypeVarBinary, internal::kValueNullable, nullptr));
      blob->ReadDataAtInto(value->get_IsNull() ? 0 : value->get_ULong(), *bytes);
      value = std::move(bytes);
    }
    if (I_ENode* literal = i <= mLiteralColumns.size() ? mLiteralColumns[i - 1] : nullptr;
        literal && (IsNumberCategory(ValueForAdd(*to).get_Category()) ||
                    ValueForAdd(*to).get_Category() == VALUE_CATEGORY::String)) {
      // A column showing a hexadecimal literal gives the number the literal
      // spells, or the text of its bytes as UTF-16 units, where the value's
      // own conversion reads its bytes, or its text, for decimal digits or as
      // 8-bit text. A query of one shows its row's bytes.
      smart_ptr<I_ENode> cell;
      if (!dynamic_cast<ENode_HexStr*>(literal) && value && value->get_Category() == VALUE_CATEGORY::Binary)
        cell = MakeConstNodeFromValue(value);
      if (cell || dynamic_cast<ENode_HexStr*>(literal)) {
        EvaluateGivenIntoFieldValue(*to, ValueForAdd(*to), cell ? cell.get() : literal);
        continue;
      }
    }
    // Another column's bytes spell no number.
    if (value && value->get_Category() == VALUE_CATEGORY::Binary &&
        IsNumberCategory(ValueForAdd(*to).get_Category()))
      throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
    to->put_Value(value ? ValueFittingField(*to, value) : value);
  }
}

void Node_Insert_Action::FindLiteralColumns(Node_QueryExpr& query) {
  mLiteralColumns.clear();
  // A set operation's list is its first operand's: the rows of the others
  // show their own columns.
  if (dynamic_cast<Node_RelationalAlgebra*>(&query)) return;
  smart_ptr<Node_SelectList> const list = query.get_SelectList();
  for (uint32_t i = 1; list && i <= list->get_Count(); ++i) {
    auto* element = dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(i));
    I_ENode* shown = element ? element->mExpression.get() : nullptr;
    auto* subquery = dynamic_cast<ENode_QExpr*>(shown);
    bool const literal = dynamic_cast<ENode_HexStr*>(shown) || (subquery && subquery->get_SpellsLiteral());
    mLiteralColumns.push_back(literal ? shown : nullptr);
  }
}

uint32_t Node_Insert_Action::InsertFromQuery(SqlEnvironment& environment,
                                             std::vector<smart_ptr<I_Field>> const& columns,
                                             Node_QueryExpr& query, Node_Explain* explain) {
  query.Execute(environment, explain);
  smart_ptr<I_Cursor> result = query.get_Result();
  // The rows are the statement's to add, not a result it returns.
  environment.mResultCursor = nullptr;
  if (!result || result->get_RecordCount() == 0) return 0;
  // The rows are the query's as it ran, none of those it adds or updates.
  if (WorksOutRowsWhenRead(*result) ||
      (mUpsert && ReadsRecordsWhenRead(*result, InsertedTableOf(mTable.get()))))
    result =
        smart_ptr<I_Cursor>(MakeCursorOwningCopy(environment, *result->get_Table(), String(), explain).get());
  CheckWritable();
  const uint32_t count = columns.empty() ? mTable->get_FieldCount() : static_cast<uint32_t>(columns.size());
  FireTriggerGroup(*mTable, kTriggerEvent_Insert, kTriggeredTime_Before);
  CheckValueCount(result->get_FieldCount(), count);
  FindLiteralColumns(query);
  uint32_t added = 0;
  for (bool more = result->FirstRecord(); more; more = result->NextRecord()) {
    CheckCancellationPeriodically();
    BlankForRow(mBlobTargets ? kValueAccess_ForUpdate : kValueAccess_ForAdd);
    CopyRow(columns, *result);
    AddRecord();
    ++added;
  }
  FireTriggerGroup(*mTable, kTriggerEvent_Insert, kTriggeredTime_After);
  return added;
}

void Node_Insert_Action::Finish(SqlEnvironment& environment, uint32_t added, Node_Explain* entry,
                                char16_t const* text) const {
  environment.mAffectedCount += added;
  if (!entry) return;
  entry->mRows = environment.mAffectedCount;
  entry->mHasRows = true;
  entry->Finish(String(text));
}

// ---- DEFAULT VALUES

void Node_Insert_Default::Print(I_OStream& stream) {
  PrintNodeText(stream, "Default");
}

void Node_Insert_Default::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  CheckInsertPrivilege(*mTable);
  mTable->SetBlank(kValueAccess_ForUpdate);
  mBlobTargets = false;
  const uint32_t added = InsertRow({}, nullptr);
  Finish(environment, added, entry.get(), u"Insert default values");
}

// ---- rows of values or of a query

Node_Insert_Rows::Node_Insert_Rows(smart_ptr<ArrayOfENodes> columns, smart_ptr<Node_QueryExpr> query)
    : mColumnNames(std::move(columns)), mQuery(std::move(query)) {}

Node_Insert_Rows::Node_Insert_Rows(Node_Insert_Rows const& other)
    : I_Unknown(other), Node_Insert_Action(other) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  if (other.mColumnNames) {
    mColumnNames = new ArrayOfENodes(other.mColumnNames->get_Count());
    for (uint32_t i = 1; i <= other.mColumnNames->get_Count(); ++i) {
      smart_ptr<I_ENode> name;
      registries.CloneNode(name, other.mColumnNames->get_ItemAt(i).get());
      mColumnNames->AddItem(std::move(name));
    }
  }
  if (other.mQuery) registries.CloneParsedNode(mQuery, other.mQuery.get());
  if (other.mRows) {
    mRows = new ArrayOfENodeRows(other.mRows->get_Count());
    for (uint32_t r = 1; r <= other.mRows->get_Count(); ++r) {
      ArrayOfENodes const* row = other.mRows->get_ItemAt(r).get();
      smart_ptr<ArrayOfENodes> copy(new ArrayOfENodes(row ? row->get_Count() : 0));
      for (uint32_t i = 1; row && i <= row->get_Count(); ++i) {
        smart_ptr<I_ENode> value;
        registries.CloneNode(value, row->get_ItemAt(i).get());
        copy->AddItem(std::move(value));
      }
      mRows->AddItem(std::move(copy));
    }
  }
}

void Node_Insert_Rows::PrintRows(I_OStream& stream, char const* title) {
  PrintNodeText(stream, title);
  stream.IndentRight();
  if (mColumnNames)
    for (uint32_t i = 1; i <= mColumnNames->get_Count(); ++i)
      PrintParsedNode(stream, mColumnNames->get_ItemAt(i).get());
  if (mQuery) PrintParsedNode(stream, mQuery.get());
  stream.IndentLeft();
}

void Node_Insert_Rows::BindColumns(SqlEnvironment& environment) {
  mColumns.clear();
  mColumnFaces.clear();
  if (!mColumnNames) return;
  // The shared column-list resolution: a name the table lacks, or a column
  // named twice, is refused.
  ArrayOfFieldNodes nodes(mColumnNames->get_Count());
  for (uint32_t i = 1; i <= mColumnNames->get_Count(); ++i)
    nodes.AddItem(smart_ptr<ENode_Field>(dynamic_cast<ENode_Field*>(mColumnNames->get_ItemAt(i).get())));
  ResolveColumnDescriptors(nodes, mTable, &environment);
  for (uint32_t i = 1; i <= nodes.get_Count(); ++i)
    if (ENode_Field* node = nodes.get_ItemAt(i).get())
      mColumns.push_back(smart_ptr<I_Field>(node->get_BoundField()));
  // Each row's values go through these: asked once here, not per value.
  for (smart_ptr<I_Field> const& field : mColumns)
    mColumnFaces.push_back(field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr);
}

bool Node_Insert_Rows::RowsGiveNoValueAt(uint32_t position) const {
  if (!mRows) return false;
  for (uint32_t r = 1; r <= mRows->get_Count(); ++r) {
    ArrayOfENodes const* row = mRows->get_ItemAt(r).get();
    I_ENode const* value = row && position <= row->get_Count() ? row->get_ItemAt(position).get() : nullptr;
    if (value && !IsDefaultMarker(value) && typeid(*value) != typeid(ENode_Null)) return false;
  }
  return true;
}

void Node_Insert_Rows::RefuseValuesOfCalculated() {
  mQueryFillsCalculated = false;
  const uint32_t count = mColumns.empty() ? mTable->get_FieldCount() : static_cast<uint32_t>(mColumns.size());
  for (uint32_t i = 1; i <= count; ++i) {
    I_Field* field = TargetField(mColumns, i);
    if (!field || !field->get_IsMethod()) continue;
    // DEFAULT and NULL give it none: a dump lists every field of a table
    // whose fields are all calculated, with NULLs. A query's NULLs are
    // told from its other values row by row; a listed field takes none.
    if (!mRows && mColumns.empty()) {
      mQueryFillsCalculated = true;
      continue;
    }
    if (!RowsGiveNoValueAt(i)) throw xFieldError(ERR_FIELD_IS_CALCULATED, field->get_Name().c_str());
  }
}

void Node_Insert_Rows::PreprocessSql(SqlEnvironment& environment) {
  // VALUES rows are the statement's own: their width is known now.
  if (auto* values = dynamic_cast<Node_QueryValues*>(mQuery.get()); values && !mRows) {
    mRows = values->mRows;
    mQuery = nullptr;
    if (!mRows || mRows->get_Count() == 0) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  }
  if (mQuery) mQuery->PreprocessSql(environment);
  BindColumns(environment);
  PlanBlank(mColumns);
  const uint32_t count = mColumns.empty() ? mTable->get_FieldCount() : static_cast<uint32_t>(mColumns.size());
  for (uint32_t r = 1; mRows && r <= mRows->get_Count(); ++r) {
    ArrayOfENodes* row = mRows->get_ItemAt(r).get();
    CheckValueCount(row ? row->get_Count() : 0, count);
    for (uint32_t i = 1; i <= row->get_Count(); ++i) {
      I_ENode* value = row->get_ItemAt(i).get();
      if (!value || IsDefaultMarker(value)) continue;
      if (smart_ptr<I_ENode> replacement = value->Preprocess(&environment))
        row->get_ItemAt(i) = std::move(replacement);
    }
  }
  RefuseValuesOfCalculated();
}

void Node_Insert_Rows::DetectBlobTargets() {
  mBlobTargets = false;
  if (!mColumns.empty()) {
    for (smart_ptr<I_Field> const& field : mColumns)
      if (IsBlobLikeType(field->get_Type())) mBlobTargets = true;
    return;
  }
  for (uint16_t i = 1; i <= mTable->get_FieldCount(); ++i)
    if (smart_ptr<I_Field> field = mTable->get_Field(i); field && IsBlobLikeType(field->get_Type()))
      mBlobTargets = true;
}

void Node_Insert_Rows::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  CheckInsertPrivilege(*mTable);
  uint32_t added = 0;
  if (mRows) {
    for (uint32_t r = 1; r <= mRows->get_Count(); ++r)
      added += InsertRow(mColumns, mRows->get_ItemAt(r).get());
  } else if (mQuery) {
    added = InsertFromQuery(environment, mColumns, *mQuery, explain);
  }
  Finish(environment, added, entry.get(), mColumnNames ? u"Insert some values" : u"Insert all values");
}

}  // namespace tqr::zsql
