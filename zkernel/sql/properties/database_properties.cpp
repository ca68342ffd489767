#include "zkernel/sql/properties/database_properties.h"

#include <cstdint>
#include <string>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/query_pool.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/header/version_probes.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace {

std::string AsciiText(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// Whether the name is the database's own: as its file gives it ("test.zdb"),
// or as a database's name is looked up everywhere else ("test"); letter case
// aside.
bool IsOwnName(String const& name, I_Database& database) {
  return name.caseCompare(database.get_Name()) == 0 || DatabaseManager::NameMatches(&database, name);
}

// The environment's database; the name written after DATABASE must be its own.
void ResolveStatementDatabase(SqlEnvironment& environment, String const& name, I_SqlDatabaseEx*& sql,
                              smart_ptr<I_DatabaseEx>& database) {
  sql = environment.mSqlDatabase;
  auto* object = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!sql || !object) throw xDBError(ERR_DB_NO_ACTIVE_DB);
  if (!name.isEmpty() && !IsOwnName(name, *object)) throw xDBError(ERR_DB_NOT_FOUND, name.c_str());
  database = smart_ptr<I_DatabaseEx>(object);
}

I_ServerSettings* AdministratorSettings() {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  return handler ? handler->get_SqlServer() : nullptr;
}

[[noreturn]] void RefuseAccessList() {
  throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, "Admin (SET PROPERTY)", "ACL");
}

char16_t FirstUnitOf(String const& text) {
  if (text.isEmpty()) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  return text.c_str()[0];
}

}  // namespace

// ---- SET

void Node_SetProperty_Database::DumpTarget(I_OStream& stream) {
  PrintNodeText(stream, "Database");
}

void Node_SetProperty_Database::PreprocessSql(SqlEnvironment& environment) {
  ResolveStatementDatabase(environment, mName, mSqlDatabase, mDatabase);
  TakeFaces(mDatabase.get(), true, true);
  Node_SetProperty::PreprocessSql(environment);
  for (uint32_t i = 1; i <= mNameCount; ++i)
    if (IsBuiltInName(NameAt(i))) CheckValueNotNull(i);
}

bool Node_SetProperty_Database::IsBuiltInName(String const& name) const {
  return Get_SysProperties_Database().Find(name) || Get_SysProperties_Encryption().Find(name) ||
         Get_SysProperties_Collation().Find(name);
}

smart_ptr<Node_GetProperty> Node_SetProperty_Database::MatchingGet() const {
  return smart_ptr<Node_GetProperty>(new Node_GetProperty_Database(mName));
}

void Node_SetProperty_Database::ApplyName(SqlEnvironment& environment, uint32_t index) {
  String const& name = NameAt(index);
  if (auto const* entry = Get_SysProperties_Database().Find(name)) {
    if (entry->get_IsReadOnly()) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
    I_DatabaseEx& database = *mDatabase;
    switch (entry->mDesc.mId) {
      case DatabasePropertyName::ACL: {
        I_ServerSettings* server = AdministratorSettings();
        if (!server) RefuseAccessList();
        I_ClientHandler* handler = GetClientContext()->ClientHandler;
        String const acl = ValueText(index);
        if (get_IsProject(smart_ptr<I_Database>(&database)))
          handler->put_ProjectACL(database.get_Name(), acl);
        else
          handler->put_DatabaseACL(database.get_Name(), acl);
        return;
      }
      case DatabasePropertyName::CenturyBound:
        database.put_CenturyBound(ValueInWidth<uint16_t>(index));
        return;
      case DatabasePropertyName::Century1:
        database.put_Century1(ValueInWidth<int32_t>(index));
        return;
      case DatabasePropertyName::Century2:
        database.put_Century2(ValueInWidth<int32_t>(index));
        return;
      case DatabasePropertyName::DateTimeFormat: {
        EDateFormat const format = String2DateFormat(AsciiText(ValueText(index)).c_str());
        if (!DateFormat2String(format)) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
        database.put_DateFormat(format);
        return;
      }
      case DatabasePropertyName::DateSeparator:
        database.put_DateSep(FirstUnitOf(ValueText(index)));
        return;
      case DatabasePropertyName::TimeSeparator:
        database.put_TimeSep(FirstUnitOf(ValueText(index)));
        return;
      case DatabasePropertyName::KeyDelimiter:
        database.put_KeyDelimiter(FirstUnitOf(ValueText(index)));
        return;
      case DatabasePropertyName::Mode: {
        DbMode const mode = String2DatabaseMode(AsciiText(ValueText(index)).c_str());
        if (!DatabaseMode2String(mode)) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
        // The open database keeps its files as they are: only its own mode
        // is accepted, and changes nothing. A dump being loaded names the
        // mode of the database it was made from, whose files are laid out
        // otherwise: the loaded one keeps its own, and the dump's other
        // settings still apply.
        if (database.get_IsOpen() && mode != database.get_Mode()) {
          if (environment.mDumpReplay) return;
          throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
        }
        database.put_Mode(mode);
        return;
      }
      case DatabasePropertyName::SegmentSize:
        database.put_SegmentSize(ValueInWidth<uint32_t>(index));
        return;
      case DatabasePropertyName::SchemaVersion:
        database.put_SchemaVersion(ValueInWidth<uint16_t>(index));
        return;
      case DatabasePropertyName::EnableQueryPool:
        mSqlDatabase->put_EnableQueryPool(ValueInteger(index) != 0);
        return;
      case DatabasePropertyName::QueryPoolMaxSize: {
        int64_t const size = ValueInteger(index);
        if (size < 1 || size > int64_t{0xFFFFFFFF}) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
        QueryPoolOf(*mSqlDatabase).put_MaxSize(static_cast<uint32_t>(size));
        return;
      }
      case DatabasePropertyName::Journaled:
        database.put_Journaled(ValueInteger(index) != 0);
        return;
      case DatabasePropertyName::IsMonitored:
        if (auto* own = dynamic_cast<Database_imp*>(&database))
          own->put_IsMonitored(ValueInteger(index) != 0);
        return;
      case DatabasePropertyName::IdentsCaseSensitive:
        database.put_IdentsCaseSensitive(ValueInteger(index) != 0);
        return;
      case DatabasePropertyName::ReadOnly:
        database.put_IsReadOnly(ValueInteger(index) != 0);
        return;
      case DatabasePropertyName::ReindexMTFlag:
        database.put_ReindexMTFlag(ValueInteger(index) != 0);
        return;
      case DatabasePropertyName::DiagnoseMTFlag:
        database.put_DiagnoseMTFlag(ValueInteger(index) != 0);
        return;
      default:
        return;
    }
  }
  if (Get_SysProperties_Encryption().Find(name)) {
    SetEncryptionProperty();
    return;
  }
  if (auto const* entry = Get_SysProperties_Collation().Find(name)) {
    SetLocalizableAttribute(entry->mDesc.mId, entry->mDesc.mFlags, index);
    return;
  }
  SetStoredProperty(environment, index);
}

// ---- GET

void Node_GetProperty_Database::DumpTarget(I_OStream& stream) {
  PrintNodeText(stream, "Database");
}

void Node_GetProperty_Database::Resolve(SqlEnvironment& environment) {
  ResolveStatementDatabase(environment, mName, mSqlDatabase, mDatabase);
  TakeFaces(mDatabase.get(), true, true);
}

smart_ptr<I_ENode> Node_GetProperty_Database::ValueOf(SqlEnvironment&, uint32_t index) {
  String const& name = NameAt(index);
  if (auto const* entry = Get_SysProperties_Database().Find(name)) return BuiltInValue(entry->mDesc.mId);
  if (auto const* entry = Get_SysProperties_Encryption().Find(name))
    return GetEncryptionProperty(entry->mDesc.mId);
  if (auto const* entry = Get_SysProperties_Collation().Find(name))
    return GetLocalizableAttribute(entry->mDesc.mId);
  return GetStoredProperty(index);
}

smart_ptr<I_ENode> Node_GetProperty_Database::BuiltInValue(DatabasePropertyName id) const {
  I_DatabaseEx& database = *mDatabase;
  auto one = [](char16_t unit) { return MakePropertyText(String(&unit, 1)); };
  auto flag = [](bool on) { return MakePropertyInteger(on ? 1 : 0); };
  switch (id) {
    case DatabasePropertyName::ACL: {
      I_ClientHandler* handler = GetClientContext()->ClientHandler;
      if (!handler) return MakePropertyText(String());
      if (!handler->get_SqlServer()) RefuseAccessList();
      return MakePropertyText(get_IsProject(smart_ptr<I_Database>(&database))
                                  ? handler->get_ProjectACL(database.get_Name())
                                  : handler->get_DatabaseACL(database.get_Name()));
    }
    case DatabasePropertyName::CenturyBound:
      return MakePropertyInteger(database.get_CenturyBound());
    case DatabasePropertyName::Century1: {
      DTFormat* format = database.get_DTFormat();
      return MakePropertyInteger(format ? format->Century1 : database.get_Century1());
    }
    case DatabasePropertyName::Century2: {
      DTFormat* format = database.get_DTFormat();
      return MakePropertyInteger(format ? format->Century2 : database.get_Century2());
    }
    case DatabasePropertyName::DateTimeFormat:
      return MakePropertyText(DateFormatToString(database.get_DateFormat()));
    case DatabasePropertyName::DateSeparator:
      return one(database.get_DateSep());
    case DatabasePropertyName::TimeSeparator:
      return one(database.get_TimeSep());
    case DatabasePropertyName::KeyDelimiter:
      return one(database.get_KeyDelimiter());
    case DatabasePropertyName::Mode:
      return MakePropertyText(DatabaseMode2String(database.get_Mode()));
    case DatabasePropertyName::IndexCount:
      return MakePropertyInteger(database.get_IndexCount());
    case DatabasePropertyName::LinkCount:
      return MakePropertyInteger(database.get_LinkCount());
    case DatabasePropertyName::Path:
      return MakePropertyText(GetDatabaseName(smart_ptr<I_Database>(&database)));
    case DatabasePropertyName::ProcedureCount:
      return MakePropertyInteger(database.get_ProcedureCount());
    case DatabasePropertyName::SegmentSize:
      return MakePropertyInteger(database.get_SegmentSize());
    case DatabasePropertyName::SchemaVersion:
      return MakePropertyInteger(database.get_SchemaVersion());
    case DatabasePropertyName::SchemaChangesCounter:
      return MakePropertyInteger(static_cast<int64_t>(database.get_SchemaChangesCounter(true)));
    case DatabasePropertyName::Size:
      return MakePropertyInteger(static_cast<int64_t>(database.get_Size()));
    case DatabasePropertyName::StorageType: {
      DbStorage* storage = database.get_Storage();
      return MakePropertyText(StorageType2String(storage ? storage->get_StorageType() : kStorage_Default));
    }
    case DatabasePropertyName::TableCount:
    case DatabasePropertyName::TmpTableCount:
    case DatabasePropertyName::UserTableCount: {
      uint32_t const total = database.get_TableCount();
      int64_t temporary = 0;
      int64_t system = 0;
      for (uint32_t i = 1; i <= total; ++i) {
        smart_ptr<I_Table> table = database.get_Table(i);
        auto* own = dynamic_cast<I_TableEx*>(table.get());
        if (!own) continue;
        if (own->get_IsTemporary())
          ++temporary;
        else if (own->get_IsSystem())
          ++system;
      }
      if (id == DatabasePropertyName::TmpTableCount) return MakePropertyInteger(temporary);
      if (id == DatabasePropertyName::TableCount) return MakePropertyInteger(total - temporary);
      return MakePropertyInteger(total - temporary - system);
    }
    case DatabasePropertyName::KeyValueCount:
      return MakePropertyInteger(database.get_KeyValueCount());
    case DatabasePropertyName::TriggerCount:
      return MakePropertyInteger(database.get_TriggerCount());
    case DatabasePropertyName::ViewCount:
      return MakePropertyInteger(database.get_ViewCount());
    case DatabasePropertyName::EnableQueryPool:
      return flag(mSqlDatabase->get_EnableQueryPool());
    case DatabasePropertyName::QueryPoolMaxSize:
      return MakePropertyInteger(QueryPoolOf(*mSqlDatabase).get_MaxSize());
    // Scheduled events live in the server's master database.
    case DatabasePropertyName::EventCount:
      return MakePropertyInteger(0);
    case DatabasePropertyName::Journaled:
      return flag(database.get_Journaled());
    case DatabasePropertyName::IsMonitored: {
      auto* own = dynamic_cast<Database_imp*>(&database);
      return flag(own && own->get_IsMonitored());
    }
    case DatabasePropertyName::TypeCount:
      return MakePropertyInteger(database.get_TypeCount());
    case DatabasePropertyName::UserTypeCount:
      return MakePropertyInteger(static_cast<int64_t>(database.get_TypeCount()) -
                                 database.get_BuiltInTypeCount());
    case DatabasePropertyName::SequenceCount:
      return MakePropertyInteger(database.get_SequenceCount());
    case DatabasePropertyName::ID:
      return MakePropertyText(database.get_ID());
    case DatabasePropertyName::IdentsCaseSensitive:
      return flag(database.get_IdentsCaseSensitive());
    case DatabasePropertyName::ReadOnly:
      return flag(database.get_IsReadOnly());
    case DatabasePropertyName::ReindexMTFlag:
      return flag(database.get_ReindexMTFlag());
    case DatabasePropertyName::DiagnoseMTFlag:
      return flag(database.get_DiagnoseMTFlag());
    case DatabasePropertyName::PropertyCount:
      return MakePropertyInteger(StoredPropertyCount());
  }
  return MakePropertyNull();
}

}  // namespace tqr::zsql
