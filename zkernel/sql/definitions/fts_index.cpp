#include "zkernel/sql/definitions/fts_index.h"

#include <algorithm>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/definitions/alter_table.h"
#include "zkernel/sql/definitions/full_text_names.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

namespace {

I_TableEx* FtsKernelTable(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

// Whether the table has a full-text index over exactly these fields.
bool IndexesSameFields(I_TableEx& table, std::vector<uint16_t> const& sortedIds) {
  if (!table.Fts_HasIndexes()) return false;
  for (FtsCatalog::Definition const& index :
       FtsCatalog(table.get_TableStorage(), table.Fts_GetManifestState()).LoadEntries()) {
    std::vector<uint16_t> ids = index.fieldIds;
    std::sort(ids.begin(), ids.end());
    if (ids == sortedIds) return true;
  }
  return false;
}

}  // namespace

Node_FtsIndex_Create::Node_FtsIndex_Create(String name, String table, std::vector<String> columns,
                                           String analyzer, String language)
    : mName(std::move(name)),
      mTableName(std::move(table)),
      mColumns(std::move(columns)),
      mAnalyzer(std::move(analyzer)),
      mLanguage(std::move(language)) {}

Node_FtsIndex_Create::Node_FtsIndex_Create(Node_FtsIndex_Create const& other)
    : I_Unknown(other),
      SqlNode(other),
      mName(other.mName),
      mTableName(other.mTableName),
      mColumns(other.mColumns),
      mAnalyzer(other.mAnalyzer),
      mLanguage(other.mLanguage),
      mAnalyzerText(other.mAnalyzerText),
      mLanguageText(other.mLanguageText) {}

smart_ptr<I_Node> Node_FtsIndex_Create::Clone() const {
  return smart_ptr<I_Node>(new Node_FtsIndex_Create(*this));
}

void Node_FtsIndex_Create::Print(I_OStream& stream) {
  PrintNodeText(stream, "Create FTS Index");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeText(stream, mTableName);
  for (String const& column : mColumns) PrintNodeText(stream, column);
  if (!mAnalyzer.isEmpty()) PrintNodeText(stream, mAnalyzer);
  if (!mLanguage.isEmpty()) PrintNodeText(stream, mLanguage);
  stream.IndentLeft();
}

void Node_FtsIndex_Create::PreprocessSql(SqlEnvironment& environment) {
  mTable = nullptr;
  mFields.clear();
  I_DatabaseEx* database =
      environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
  smart_ptr<I_Table> table;
  if (database) {
    StWarningsModeSaver quiet;
    table = database->get_Table(mTableName);
  }
  I_TableEx* kernel = FtsKernelTable(table.get());
  if (!kernel) throw xTableError(ERR_TABLE_NOT_FOUND, mTableName.c_str());
  if (mColumns.empty()) throw xIndexError(ERR_INDEX_FTS_MANAGER_INVALID_FIELDS);
  std::vector<smart_ptr<I_Field>> fields;
  std::vector<uint16_t> ids;
  for (String const& column : mColumns) {
    I_Field* field = nullptr;
    {
      StWarningsModeSaver quiet;
      field = kernel->FindField(column);
    }
    if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, column.c_str());
    uint32_t const type = field->get_Type();
    if (type != kTypeString && type != kTypeVarChar && type != kTypeText)
      throw xIndexError(ERR_INDEX_FTS_CREATE_FIELD_TYPE_NOT_SUPPORTED, mName.c_str(),
                        field->get_Name().c_str());
    fields.emplace_back(field);
    ids.push_back(field->get_ID());
  }
  smart_ptr<I_Storage> storage = kernel->get_TableStorage();
  auto const* files = dynamic_cast<TableStorage_Imp const*>(storage.get());
  auto const* own = dynamic_cast<Table const*>(kernel);
  if (!files || files->get_StorageType() == kStorage_RAM || (own && own->get_AskedInMemory()) ||
      !kernel->Fts_GetManifestState())
    throw xIndexError(ERR_INDEX_FTS_CREATE_REQUIRES_PERSISTENT_TABLE, mName.c_str(), mTableName.c_str());
  if (kernel->get_IsTemporary())
    throw xIndexError(ERR_INDEX_FTS_CREATE_TEMPORARY_TABLE_NOT_SUPPORTED, mName.c_str(), mTableName.c_str());
  mAnalyzerText = FtsUtf8OfText(mAnalyzer);
  mLanguageText = FtsUtf8OfText(mLanguage);
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
    throw xIndexError(ERR_INDEX_FTS_MANAGER_NOT_UNIQUE_FIELDS);
  if (IsFullTextIndexName(*database, mName) || IndexesSameFields(*kernel, ids))
    throw xIndexError(ERR_INDEX_EXISTS, mName.c_str());
  mTable = table;
  mFields = std::move(fields);
}

void Node_FtsIndex_Create::Execute(SqlEnvironment& environment, Node_Explain*) {
  if (!mTable || mFields.empty()) PreprocessSql(environment);
  I_TableEx* kernel = FtsKernelTable(mTable.get());
  FtsManager::CreateIndexRequest request;
  request.fields = mFields;
  request.name = FtsUtf8OfText(mName);
  // Empty texts leave the engine's defaults.
  if (!mAnalyzerText.empty()) request.analyzer = mAnalyzerText;
  if (!mLanguageText.empty()) request.language = mLanguageText;
  try {
    {
      FtsManager manager{smart_ptr<I_TableEx>(kernel)};
      manager.CreateIndex(std::move(request));
    }
    // Inside a running statement the index goes again with its files if that
    // statement fails: it held nothing before, and its drop is refused there
    // meanwhile, so the name finds it.
    if (StStatementUndo::TakesBackChangesOf(*mTable))
      NoteTakeBack(environment.get_Database(), [table = mTable, name = mName] {
        if (I_TableEx* own = FtsKernelTable(table.get())) DropFullTextIndexNamed(*own, name);
      });
    FlushAfterDefinition(environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr);
  } catch (xOSFileError const& error) {
    // A refused write stopped the catalog, the store's files or the commit
    // half way, which the session cannot read back: the rollback journal
    // gives back the state before once the database is opened again.
    RefuseCommitsAfterFileFailure(environment.get_Database(), error);
    throw;
  }
  // A statement kept for another run holds no table between runs.
  mTable = nullptr;
  mFields.clear();
  environment.mQueryFlags |= kSchemaWasModified;
}

}  // namespace tqr::zsql
