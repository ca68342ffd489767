#include "zkernel/sql/changes/insert_action.h"

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/queries/node_query_values.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

void CheckInsertPrivilege(I_Table const& table) {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  if (handler && !handler->CheckTablePrivilege(table, kPrivilege_Insert))
    throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, u"INSERT", table.get_Name().c_str());
}

}  // namespace

// ---- the shared machinery

void Node_Insert_Action::CheckValueCount(uint32_t values, uint32_t columns) {
  if (values > columns) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  if (values < columns) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
}

bool Node_Insert_Action::IsBlobLike(uint32_t type) {
  return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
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
  auto* table = dynamic_cast<I_TableEx*>(mTable.get());
  smart_ptr<I_Database> database = table ? table->get_Database() : nullptr;
  if (!database) return;
  if (!database->get_IsOpen()) throw xOSFileError(ERR_OS_FILE_NOT_OPEN, database->get_Name().c_str());
  if (database->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

I_Field* Node_Insert_Action::TargetField(std::vector<smart_ptr<I_Field>> const& columns,
                                         uint32_t position) const {
  if (!columns.empty()) return columns[position - 1].get();
  return mTable->get_Field(static_cast<uint16_t>(position)).get();
}

void Node_Insert_Action::BlankRecord(std::vector<smart_ptr<I_Field>> const& columns) {
  mPartialRow = true;
  if (mBlobTargets) {
    mTable->SetBlank(kValueAccess_ForUpdate);
  } else if (!columns.empty()) {
    // Fields the list leaves out keep the blank record's values.
    if (columns.size() == mTable->get_FieldCount())
      mPartialRow = false;
    else
      mTable->SetBlank(kValueAccess_ForAdd);
  } else {
    mPartialRow = false;
  }
}

uint32_t Node_Insert_Action::InsertRow(std::vector<smart_ptr<I_Field>> const& columns,
                                       ArrayOfENodes const* row) {
  CheckWritable();
  BlankRecord(columns);
  if (row) FillFields(columns, *row);
  AddRecord();
  return 1;
}

void Node_Insert_Action::FillFields(std::vector<smart_ptr<I_Field>> const& columns,
                                    ArrayOfENodes const& row) {
  for (uint32_t i = 1; i <= row.get_Count(); ++i) {
    I_ENode* node = row.get_ItemAt(i).get();
    I_Field* field = TargetField(columns, i);
    if (!field) continue;
    if (dynamic_cast<ENode_Default*>(node)) {
      if (!mPartialRow) field->SetBlank(kValueAccess_ForAdd);
      continue;
    }
    // A NULL leaves a raw-data field as the blank left it.
    if (IsBlobLike(field->get_Type()) && (!node || node->get_IsNull())) continue;
    EvaluateNodeIntoValue(*field->get_Value(), node, 0, true);
  }
}

void Node_Insert_Action::AddRecord() {
  uint32_t const recID = mTable->AddRecord();
  if (recID != 0) mAddedThisRun.push_back(recID);
  if (mCollected && recID != 0) mCollected->Append(recID);
}

void Node_Insert_Action::UndoRun() {
  auto* table = dynamic_cast<Table*>(mTable.get());
  std::vector<uint32_t> added = std::move(mAddedThisRun);
  mAddedThisRun.clear();
  if (!table) return;
  for (auto it = added.rbegin(); it != added.rend(); ++it) table->DeleteRecordNoTriggers(*it);
}

void Node_Insert_Action::CopyRow(std::vector<smart_ptr<I_Field>> const& columns, I_Table& source) {
  const uint32_t count = columns.empty() ? mTable->get_FieldCount() : static_cast<uint32_t>(columns.size());
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_Field> from = source.get_Field(static_cast<uint16_t>(i));
    I_Field* to = TargetField(columns, i);
    if (!from || !to || from->get_IsNull()) continue;
    if (IsBlobLike(to->get_Type()) && !IsBlobLike(from->get_Type()))
      throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
    to->put_Value(from->get_Value());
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
  CheckWritable();
  const uint32_t count = columns.empty() ? mTable->get_FieldCount() : static_cast<uint32_t>(columns.size());
  CheckValueCount(result->get_FieldCount(), count);
  uint32_t added = 0;
  for (bool more = result->FirstRecord(); more; more = result->NextRecord()) {
    mTable->SetBlank(mBlobTargets ? kValueAccess_ForUpdate : kValueAccess_ForAdd);
    CopyRow(columns, *result);
    AddRecord();
    ++added;
  }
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

void Node_Insert_Rows::BindColumns() {
  mColumns.clear();
  if (!mColumnNames) return;
  auto* table = dynamic_cast<I_TableEx*>(mTable.get());
  for (uint32_t i = 1; i <= mColumnNames->get_Count(); ++i) {
    auto* name = dynamic_cast<ENode_Field_Desc*>(mColumnNames->get_ItemAt(i).get());
    if (!name) continue;
    smart_ptr<I_Field> field = table ? table->get_FieldByName(name->get_Name()) : nullptr;
    if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, name->get_Name().c_str());
    mColumns.push_back(field);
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
  BindColumns();
  const uint32_t count = mColumns.empty() ? mTable->get_FieldCount() : static_cast<uint32_t>(mColumns.size());
  for (uint32_t r = 1; mRows && r <= mRows->get_Count(); ++r) {
    ArrayOfENodes* row = mRows->get_ItemAt(r).get();
    CheckValueCount(row ? row->get_Count() : 0, count);
    for (uint32_t i = 1; i <= row->get_Count(); ++i) {
      I_ENode* value = row->get_ItemAt(i).get();
      if (!value || dynamic_cast<ENode_Default*>(value)) continue;
      if (smart_ptr<I_ENode> replacement = value->Preprocess(&environment))
        row->get_ItemAt(i) = std::move(replacement);
    }
  }
}

void Node_Insert_Rows::DetectBlobTargets() {
  mBlobTargets = false;
  if (!mColumns.empty()) {
    for (smart_ptr<I_Field> const& field : mColumns)
      if (IsBlobLike(field->get_Type())) mBlobTargets = true;
    return;
  }
  for (uint16_t i = 1; i <= mTable->get_FieldCount(); ++i)
    if (smart_ptr<I_Field> field = mTable->get_Field(i); field && IsBlobLike(field->get_Type()))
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
