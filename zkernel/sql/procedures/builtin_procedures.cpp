#include "zkernel/sql/procedures/builtin_procedures.h"

#include <atomic>
#include <mutex>
#include <string>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/startup/kernel_globals.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {
namespace {

constexpr int32_t kIndexNameMaxLength = 2044;
constexpr int32_t kQueryMaxLength = 65537;
constexpr int64_t kDefaultSearchLimit = 100;
constexpr int64_t kMaxSearchLimit = 100000;

// The argument's value, or null for a missing or NULL one.
I_ENode* ArgumentOf(ArrayOfENodes const* arguments, uint32_t position) {
  return arguments && position <= arguments->get_Count() ? arguments->get_ItemAt(position).get() : nullptr;
}

bool ReadText(I_ENode* argument, int32_t maxLength, String& text) {
  if (!argument) return false;
  text = argument->get_String(0, maxLength);
  return !argument->get_IsNull();
}

// The table whose full-text index has the name, and the catalog's spelling of it.
I_TableEx* FindFullTextIndexTable(I_DatabaseEx* database, std::string const& name, std::string& spelling) {
  ArrayOfTables const* tables = database ? database->get_Tables() : nullptr;
  for (uint32_t i = 1; tables && i <= tables->get_Count(); ++i) {
    I_Table* table = tables->get_ItemAt(i).get();
    auto* kernel = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
    if (!kernel || kernel->get_IsTemporary() || !kernel->get_TableStorage() || !kernel->Fts_HasIndexes())
      continue;
    for (FtsCatalog::Definition const& index :
         FtsCatalog(kernel->get_TableStorage(), kernel->Fts_GetManifestState()).LoadEntries())
      if (FtsNamesEqualNoCase(index.name, name)) {
        spelling = index.name;
        return kernel;
      }
  }
  return nullptr;
}

smart_ptr<I_ENode> RecIdNode(uint32_t recId) {
  smart_ptr<ENode_UInt> node(new ENode_UInt(recId));
  node->put_ValueType(kTypeULong);
  return smart_ptr<I_ENode>(node.get());
}

void RunFtsSearch(SqlEnvironment& environment, ArrayOfENodes const* arguments) {
  String name;
  if (!ReadText(ArgumentOf(arguments, 1), kIndexNameMaxLength + 1, name))
    throw xIndexError(ERR_INDEX_FTS_EMPTY_INDEX_NAME);
  if (name.length() > kIndexNameMaxLength)
    throw xIndexError(ERR_INDEX_FTS_SEARCH_INDEX_NAME_TOO_LARGE, name.c_str());
  String query;
  if (!ReadText(ArgumentOf(arguments, 2), kQueryMaxLength, query))
    throw xIndexError(ERR_INDEX_FTS_SEARCH_QUERY_MISSING, name.c_str());
  int64_t limit = kDefaultSearchLimit;
  if (I_ENode* given = ArgumentOf(arguments, 3)) {
    int64_t const value = given->get_LLong(0);
    if (!given->get_IsNull()) {
      String const text(std::to_string(value).c_str());
      if (value < 0) throw xIndexError(ERR_INDEX_FTS_SEARCH_LIMIT_NEGATIVE, query.c_str(), text.c_str());
      if (value > kMaxSearchLimit)
        throw xIndexError(ERR_INDEX_FTS_QUERY_SEARCH_LIMIT_TOO_LARGE, query.c_str(), text.c_str());
      limit = value;
    }
  }
  std::string const wanted = name.getBufferUtf8();
  std::string const words = query.getBufferUtf8();
  std::string spelling;
  I_TableEx* table =
      FindFullTextIndexTable(dynamic_cast<I_DatabaseEx*>(environment.get_Database()), wanted, spelling);
  if (!table) throw xIndexError(ERR_INDEX_NOT_FOUND, name.c_str());
  FtsSearchResult hits;
  FtsManager(smart_ptr<I_TableEx>(table))
      .SearchByName(hits, spelling.data(), spelling.size(), words.data(), words.size(),
                    static_cast<int32_t>(limit));
  smart_ptr<ArrayOfENodeRows> rows(new ArrayOfENodeRows());
  for (FtsSearchHit const& hit : hits) {
    smart_ptr<ArrayOfENodes> row(new ArrayOfENodes());
    row->AddItem(RecIdNode(hit.mRecID));
    row->AddItem(smart_ptr<I_ENode>(new ENode_Double(hit.mScore)));
    rows->AddItem(row);
  }
  smart_ptr<ArrayOfENodes> shape(new ArrayOfENodes());
  shape->AddItem(RecIdNode(0));
  shape->AddItem(smart_ptr<I_ENode>(new ENode_Double(0)));
  environment.mResultCursor =
      MakeCursorOnRows(environment, rows, {String(u"RecId"), String(u"score")}, shape);
}

std::atomic<ExtensionProcedureCaller> gExtensionProcedureCaller{nullptr};

// The argument's value now; a NULL value for a missing argument.
smart_ptr<I_Value> ArgumentValue(I_ENode* argument) {
  if (!argument) return MakeNullArgumentValue();
  if (argument->get_ResultType() == I_ENode::kResult_ARRAY) {
    smart_ptr<I_Value> array = argument->get_Array(0);
    return array ? array->Clone(true) : MakeNullArgumentValue();
  }
  smart_ptr<I_Value> value = MakeValueFromNode(*argument, 0);
  if (!value) return MakeNullArgumentValue();
  EvaluateNodeIntoValue(*argument, *value, 0);
  return value;
}

}  // namespace

smart_ptr<I_Value> MakeNullArgumentValue() {
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 0, nullptr));
  if (!value) throw xInternalError(ERR_INTERNAL_ERROR);
  value->put_IsNull(true);
  return value;
}

ExtensionProcedureCaller SetExtensionProcedureCaller(ExtensionProcedureCaller caller) {
  return gExtensionProcedureCaller.exchange(caller);
}

void RunExtensionProcedure(SqlEnvironment& environment, I_StoredProcedure& procedure,
                           ArrayOfENodes const* arguments) {
  // A server lets native code of extensions run where it lets Python run.
  if (I_ClientHandler* handler = GetClientContext()->ClientHandler; handler && !handler->IsPythonEnabled())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Extension SP/UDF");
  auto* extension = dynamic_cast<StoredProcedure_Extension*>(&procedure);
  ExtensionProcedureCaller const caller = gExtensionProcedureCaller.load();
  if (!extension || !caller) throw xInternalError(ERR_INTERNAL_ERROR);
  CheckArgumentCount(procedure, arguments);
  std::vector<smart_ptr<I_Value>> values;
  for (uint32_t i = 1; arguments && i <= arguments->get_Count(); ++i)
    values.push_back(ArgumentValue(arguments->get_ItemAt(i).get()));
  smart_ptr<I_Cursor> cursor = caller(*extension, environment.get_Database(), values);
  environment.mResultCursor = std::move(cursor);
}

StoredProcedure_FtsSearch::StoredProcedure_FtsSearch()
    : StoredProcedure(nullptr, 0, String(u"fts_search"), String(), nullptr, kSP_Builtin) {
  SetArgumentCounts(2, 3);
}

smart_ptr<I_StoredProcedure> FindRegisteredProcedure(String const& name) {
  ProcedureRegistry& registry = GetProcedureRegistry();
  std::lock_guard lock(registry.mMutex);
  std::u16string const key(name.c_str(), name.length());
  auto const exact = registry.mProcedures.find(key);
  if (exact != registry.mProcedures.end() && exact->second.mProcedure) return exact->second.mProcedure;
  String wanted = name;
  wanted.toLower();
  for (auto const& [entryName, entry] : registry.mProcedures) {
    if (!entry.mProcedure) continue;
    String candidate(entryName.c_str());
    candidate.toLower();
    if (candidate == wanted) return entry.mProcedure;
  }
  return nullptr;
}

void CheckArgumentCount(I_StoredProcedure const& procedure, ArrayOfENodes const* arguments) {
  uint32_t const given = arguments ? arguments->get_Count() : 0;
  if (given < procedure.get_MinArgumentCount()) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  if (given > procedure.get_MaxArgumentCount()) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
}

void RunBuiltinProcedure(SqlEnvironment& environment, I_StoredProcedure& procedure,
                         ArrayOfENodes const* arguments) {
  CheckArgumentCount(procedure, arguments);
  if (!dynamic_cast<StoredProcedure_FtsSearch*>(&procedure))
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "unknown builtin procedure");
  RunFtsSearch(environment, arguments);
}

}  // namespace tqr::zsql
