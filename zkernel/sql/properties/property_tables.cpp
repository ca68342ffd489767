#include "zkernel/sql/properties/property_tables.h"

#include <array>

namespace tqr::zsql {
namespace {

template <typename E>
struct PropertyRow {
  char16_t const* mName;
  E mId;
  uint16_t mFlags;
};

template <typename E, size_t N>
PropertyTable<E> BuildPropertyTable(std::array<PropertyRow<E>, N> const& rows) {
  PropertyTable<E> table;
  for (PropertyRow<E> const& row : rows) table.Insert(String(row.mName), row.mId, row.mFlags);
  return table;
}

struct ServerRow {
  char16_t const* mName;
  uint16_t mFlags;
  EServerSetAction mAction;
};

constexpr EServerSetAction kRefused = EServerSetAction::kRefused;
constexpr EServerSetAction kForward = EServerSetAction::kForward;
constexpr EServerSetAction kIgnore = EServerSetAction::kIgnore;

// The server's names; a name's id is its position here.
constexpr ServerRow kServerRows[] = {
    {u"OS", 3, kRefused},
    {u"OS_ARCH", 3, kRefused},
    {u"zKernel_TYPE", 3, kRefused},
    {u"HOSTINGMODE", 1, kForward},
    {u"ACCESSCONTROLLIST", 1, kForward},
    {u"SINGLECONNECTIONPERLOGIN", 1, kForward},
    {u"ENABLE_BONJOUR", 1, kForward},
    {u"BONJOURPROTOCOLNAME", 1, kForward},
    {u"BONJOURSERVICENAME", 1, kForward},
    {u"CACHESIZE", 1, kForward},
    {u"ENABLE_MAIL", 1, kForward},
    {u"ENABLE_JS_SP", 1, kForward},
    {u"ENABLE_PYTHON_SP", 1, kForward},
    {u"ENABLE_UDPMESSAGE", 1, kForward},
    {u"DISABLEDNS", 1, kForward},
    {u"FLUSHEACHDATACHANGES", 1, kForward},
    {u"LOGTOCONSOLE", 1, kForward},
    {u"LOGTOFILE", 1, kForward},
    {u"SPLITLOGFILETIMEOUT", 1, kForward},
    {u"SPLITLOGFILESIZE", 1, kForward},
    {u"SLOWQUERYTIME", 1, kForward},
    {u"LOGFILESFOLDER", 1, kForward},
    {u"LOGTOSYSLOG", 1, kForward},
    {u"MAXCONNECTIONTIMEOUT", 1, kForward},
    {u"MAXIDLECLIENTTIMEOUT", 1, kForward},
    {u"MAXTRANSFERTIMEOUT", 1, kForward},
    {u"INITSLEEPTIME", 1, kForward},
    {u"PORT", 1, kForward},
    {u"PORT_HTTP", 1, kForward},
    {u"PORT_HTTPS", 1, kForward},
    {u"PORT_REST", 1, kForward},
    {u"PORT_REST_SSL", 1, kForward},
    {u"PORT_SSL", 1, kForward},
    {u"PORT_SNMP", 1, kForward},
    {u"PORT_NOTIFICATION", 1, kForward},
    {u"ENABLE_PRIVILEGES", 1, kForward},
    {u"ENABLE_SCHEDULE", 1, kForward},
    {u"SYSTEMFOLDER", 1, kForward},
    {u"SYSTEMBACKUPFOLDER", 1, kForward},
    {u"SYSTEMSSHKEYSFOLDER", 1, kForward},
    {u"SYSTEMPROJECTFOLDER", 1, kForward},
    {u"SSL_CERTIFICATE", 1, kForward},
    {u"SSL_PRIVATEKEY", 1, kForward},
    {u"HTTPS_CERTIFICATE", 1, kForward},
    {u"REST_SSL_CERTIFICATE", 1, kForward},
    {u"THREADS", 1, kForward},
    {u"USEOLDPASSWORDS", 1, kForward},
    {u"VERBOSELEVEL", 1, kForward},
    {u"CONNECTIONSAVAILABLE", 3, kRefused},
    {u"CONNECTIONSMAX", 3, kRefused},
    {u"SQLITECONNECTIONSAVAILABLE", 3, kRefused},
    {u"SQLITECONNECTIONSMAX", 3, kRefused},
    {u"DUCKDBCONNECTIONSAVAILABLE", 3, kRefused},
    {u"DUCKDBCONNECTIONSMAX", 3, kRefused},
    {u"RESTCONNECTIONSAVAILABLE", 3, kRefused},
    {u"RESTCONNECTIONSMAX", 3, kRefused},
    {u"VERSION", 3, kRefused},
    {u"CRASH_REPORTER_SEND", 1, kForward},
    {u"CRASH_REPORTER_OWNER_NAME", 1, kForward},
    {u"CRASH_REPORTER_OWNER_EMAIL", 1, kForward},
    {u"CRASH_REPORTER_LAST_CRASH", 1, kForward},
    {u"SLAVEMODE", 1, kForward},
    {u"EARLYOPENINGDATABASES", 1, kForward},
    {u"SQLITESYSTEMFOLDER", 1, kForward},
    {u"PORT_SQLITE", 1, kForward},
    {u"PORT_SQLITE_SSL", 1, kForward},
    {u"DUCKDBSYSTEMFOLDER", 1, kForward},
    {u"PORT_DUCKDB", 1, kForward},
    {u"PORT_DUCKDB_SSL", 1, kForward},
    {u"SERVERPATH", 1, kIgnore},
    {u"CONNECTIONSCOUNT", 3, kRefused},
    {u"SQLITECONNECTIONSCOUNT", 3, kRefused},
    {u"DUCKDBCONNECTIONSCOUNT", 3, kRefused},
    {u"RESTCONNECTIONSCOUNT", 3, kRefused},
    {u"SERVERSUSPENDED", 5, kForward},
    {u"SQLITEJOURNALMODE", 1, kForward},
    {u"SQLITESYNCHRONOUS", 1, kForward},
    {u"SQLITECACHESIZE", 1, kForward},
    {u"SQLITEBUSYTIMEOUT", 1, kForward},
    {u"SQLITEMMAPSIZE", 1, kForward},
    {u"DUCKDBRWMODE", 1, kForward},
    {u"DUCKDBTHREADS", 1, kForward},
    {u"DUCKDBMEMORYLIMIT", 1, kForward},
    {u"DUCKDBTEMPFOLDER", 1, kForward},
    {u"DUCKDBENABLEEXTERNALACCESS", 1, kForward},
    {u"DUCKDBHOMEFOLDER", 1, kForward},
    {u"DUCKDBSECRETFOLDER", 1, kForward},
    {u"EXTENSIONS_ZDB", 1, kForward},
    {u"EXTENSIONS_DUCKDB", 1, kForward},
    {u"EXTENSIONS_SQLITE", 1, kForward},
};

}  // namespace

PropertyTable<GlobalPropertyName> const& Get_SysProperties_Global() {
  using E = GlobalPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 11>{{
      {u"WarningMode", E::WarningMode, 5},
      {u"TuneMode", E::TuneMode, 5},
      {u"OnChangeTypeZeroPtr", E::OnChangeTypeZeroPtr, 5},
      {u"ReportLogMode", E::ReportLogMode, 5},
      {u"Language", E::Language, 5},
      {u"DumpSortOrder", E::DumpSortOrder, 5},
      {u"LogFilesLocation", E::LogFilesLocation, 1},
      {u"LazySQLCompilation", E::LazySQLCompilation, 1},
      {u"AsyncSQLTreesClone", E::AsyncSQLTreesClone, 5},
      {u"KeyPointOptimisation", E::KeyPointOptimisation, 5},
      {u"UDFReusableTreeOptimisation", E::UDFReusableTreeOptimisation, 5},
  }});
  return table;
}

PropertyTable<ServerPropertyName> const& Get_SysProperties_Server() {
  static PropertyTable<ServerPropertyName> const table = [] {
    PropertyTable<ServerPropertyName> built;
    int32_t id = 0;
    for (ServerRow const& row : kServerRows)
      built.Insert(String(row.mName), static_cast<ServerPropertyName>(id++), row.mFlags);
    return built;
  }();
  return table;
}

EServerSetAction ServerSetActionOf(ServerPropertyName id) {
  auto const position = static_cast<size_t>(id);
  return position < std::size(kServerRows) ? kServerRows[position].mAction : kRefused;
}

bool IsServerConstant(ServerPropertyName id) {
  return id == ServerPropertyName::OS || id == ServerPropertyName::OS_ARCH ||
         id == ServerPropertyName::zKernel_TYPE;
}

String const& GetRealVarName_Server(String const& name) {
  static std::array<std::pair<String, String>, 12> const aliases = {{
      {String(u"BONJOURENABLE"), String(u"ENABLE_BONJOUR")},
      {String(u"MAILENABLE"), String(u"ENABLE_MAIL")},
      {String(u"UDPMESSAGEENABLE"), String(u"ENABLE_UDPMESSAGE")},
      {String(u"LOGFILESLOCATION"), String(u"LOGFILESFOLDER")},
      {String(u"PRIVILEGESENABLE"), String(u"ENABLE_PRIVILEGES")},
      {String(u"SCHEDULEENABLE"), String(u"ENABLE_SCHEDULE")},
      {String(u"SYSTEMCATALOG"), String(u"SYSTEMFOLDER")},
      {String(u"SYSTEMBACKUPCATALOG"), String(u"SYSTEMBACKUPFOLDER")},
      {String(u"SYSTEMPROJECTCATALOG"), String(u"SYSTEMPROJECTFOLDER")},
      {String(u"SQLITESYSTEMCATALOG"), String(u"SQLITESYSTEMFOLDER")},
      {String(u"DUCKDBSYSTEMCATALOG"), String(u"DUCKDBSYSTEMFOLDER")},
      {String(u"DUCKDBTEMPDIRECTORY"), String(u"DUCKDBTEMPFOLDER")},
  }};
  for (auto const& [old, current] : aliases)
    if (old.caseCompare(name) == 0) return current;
  return name;
}

PropertyTable<ConnectionPropertyName> const& Get_SysProperties_Connection() {
  using E = ConnectionPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 19>{{
      {u"Connection_SSL", E::SSL, 3},
      {u"Connection_SSL_cipherBits", E::SSL_cipherBits, 3},
      {u"Connection_SSL_compression", E::SSL_compression, 3},
      {u"Connection_SSL_cipher", E::SSL_cipher, 3},
      {u"Connection_SSL_version", E::SSL_version, 3},
      {u"Connection_SSL_cipher_version", E::SSL_cipher_version, 3},
      {u"Connection_SSL_client_X509_info", E::SSL_client_X509_info, 3},
      {u"Connection_SSL_server_X509_info", E::SSL_server_X509_info, 3},
      {u"Connection_ClientID", E::ClientID, 3},
      {u"Connection_RemoteID", E::RemoteID, 3},
      {u"Connection_Login", E::Login, 3},
      {u"Connection_AppName", E::AppName, 3},
      {u"Connection_Address", E::Address, 3},
      {u"Connection_Port", E::Port, 3},
      {u"Connection_LoginTime", E::LoginTime, 3},
      {u"Connection_LastActivityTime", E::LastActivityTime, 3},
      {u"Connection_ActiveDatabase", E::ActiveDatabase, 3},
      {u"Connection_CursorCount", E::CursorCount, 3},
      {u"Connection_Kind", E::Kind, 3},
  }});
  return table;
}

PropertyTable<EncryptionPropertyName> const& Get_SysProperties_Encryption() {
  using E = EncryptionPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 3>{{
      {u"Encrypted", E::Encrypted, 3},
      {u"StructureEncrypted", E::StructureEncrypted, 3},
      {u"RequiresEncryptionKey", E::RequiresEncryptionKey, 3},
  }});
  return table;
}

PropertyTable<CollationPropertyName> const& Get_SysProperties_Collation() {
  using E = CollationPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 11>{{
      {u"AlternateHandling", E::AlternateHandling, 1},
      {u"CaseFirst", E::CaseFirst, 1},
      {u"CaseLevel", E::CaseLevel, 1},
      {u"FrenchCollation", E::FrenchCollation, 1},
      {u"HiraganaQuaternaryMode", E::HiraganaQuaternaryMode, 1},
      {u"IOEncoding", E::IOEncoding, 5},
      {u"LocaleName", E::LocaleName, 1},
      {u"NormalizationMode", E::NormalizationMode, 1},
      {u"NumericCollation", E::NumericCollation, 1},
      {u"StorageEncoding", E::StorageEncoding, 1},
      {u"Strength", E::Strength, 1},
  }});
  return table;
}

PropertyTable<DatabasePropertyName> const& Get_SysProperties_Database() {
  using E = DatabasePropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 38>{{
      {u"ACL", E::ACL, 1},
      {u"CenturyBound", E::CenturyBound, 1},
      {u"Century1", E::Century1, 1},
      {u"Century2", E::Century2, 1},
      {u"DateTimeFormat", E::DateTimeFormat, 1},
      {u"DateSeparator", E::DateSeparator, 1},
      {u"Mode", E::Mode, 1},
      {u"IndexCount", E::IndexCount, 3},
      {u"LinkCount", E::LinkCount, 3},
      {u"Path", E::Path, 3},
      {u"ProcedureCount", E::ProcedureCount, 3},
      {u"SegmentSize", E::SegmentSize, 1},
      {u"SchemaVersion", E::SchemaVersion, 1},
      {u"SchemaChangesCounter", E::SchemaChangesCounter, 3},
      {u"Size", E::Size, 3},
      {u"StorageType", E::StorageType, 3},
      {u"TableCount", E::TableCount, 3},
      {u"TmpTableCount", E::TmpTableCount, 3},
      {u"UserTableCount", E::UserTableCount, 3},
      {u"KeyValueCount", E::KeyValueCount, 3},
      {u"TimeSeparator", E::TimeSeparator, 1},
      {u"TriggerCount", E::TriggerCount, 3},
      {u"ViewCount", E::ViewCount, 3},
      {u"EnableQueryPool", E::EnableQueryPool, 5},
      {u"QueryPoolMaxSize", E::QueryPoolMaxSize, 5},
      {u"EventCount", E::EventCount, 3},
      {u"Journaled", E::Journaled, 1},
      {u"IsMonitored", E::IsMonitored, 1},
      {u"TypeCount", E::TypeCount, 3},
      {u"UserTypeCount", E::UserTypeCount, 3},
      {u"SequenceCount", E::SequenceCount, 3},
      {u"ID", E::ID, 3},
      {u"IdentsCaseSensitive", E::IdentsCaseSensitive, 1},
      {u"ReadOnly", E::ReadOnly, 1},
      {u"KeyDelimiter", E::KeyDelimiter, 1},
      {u"ReindexMTFlag", E::ReindexMTFlag, 5},
      {u"DiagnoseMTFlag", E::DiagnoseMTFlag, 5},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<TablePropertyName> const& Get_SysProperties_Table() {
  using E = TablePropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 18>{{
      {u"ID", E::ID, 3},
      {u"TableKind", E::TableKind, 3},
      {u"StorageType", E::StorageType, 3},
      {u"FieldCount", E::FieldCount, 3},
      {u"IndexCount", E::IndexCount, 3},
      {u"LinkCount", E::LinkCount, 3},
      {u"MethodCount", E::MethodCount, 3},
      {u"PhysicalRecordCount", E::PhysicalRecordCount, 3},
      {u"RecordCount", E::RecordCount, 3},
      {u"Size", E::Size, 3},
      {u"TriggerCount", E::TriggerCount, 3},
      {u"PrimaryKey", E::PrimaryKey, 3},
      {u"PrimaryKeyConstraint", E::PrimaryKeyConstraint, 3},
      {u"IndexChanges", E::IndexChanges, 1},
      {u"CompoundIndexCount", E::CompoundIndexCount, 3},
      {u"IndexSize", E::IndexSize, 3},
      {u"KeyValueCount", E::KeyValueCount, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<ViewPropertyName> const& Get_SysProperties_View() {
  using E = ViewPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 5>{{
      {u"ID", E::ID, 3},
      {u"FieldCount", E::FieldCount, 3},
      {u"Text", E::Text, 3},
      {u"TriggerCount", E::TriggerCount, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<FieldPropertyName> const& Get_SysProperties_Field() {
  using E = FieldPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 18>{{
      {u"ID", E::ID, 3},
      {u"Size", E::Size, 3},
      {u"Type", E::Type, 3},
      {u"IndexByWords", E::IndexByWords, 3},
      {u"Hashed", E::Hashed, 3},
      {u"Compressed", E::Compressed, 3},
      {u"SegmentSize", E::SegmentSize, 3},
      {u"Nullable", E::Nullable, 3},
      {u"Indexed", E::Indexed, 3},
      {u"Unique", E::Unique, 3},
      {u"Identity", E::Identity, 3},
      {u"MethodText", E::MethodText, 3},
      {u"MaxLength", E::MaxLength, 3},
      {u"LinkName", E::LinkName, 3},
      {u"Precision", E::Precision, 3},
      {u"Scale", E::Scale, 3},
      {u"MethodDeterministicLevel", E::MethodDeterministicLevel, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<LinkPropertyName> const& Get_SysProperties_Link() {
  using E = LinkPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 15>{{
      {u"ID", E::ID, 3},
      {u"Kind", E::Kind, 3},
      {u"Keys", E::Keys, 3},
      {u"Ptrs", E::Ptrs, 3},
      {u"LeftType", E::LeftType, 3},
      {u"RightType", E::RightType, 3},
      {u"Count", E::Count, 3},
      {u"BranchCount", E::BranchCount, 3},
      {u"OnDelete", E::OnDelete, 3},
      {u"OnUpdate", E::OnUpdate, 3},
      {u"Owner", E::Owner, 3},
      {u"LinkedTables", E::LinkedTables, 3},
      {u"Size", E::Size, 3},
      {u"KeyValueCount", E::KeyValueCount, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<ProcedurePropertyName> const& Get_SysProperties_Procedure() {
  using E = ProcedurePropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 5>{{
      {u"ID", E::ID, 3},
      {u"UDF", E::UDF, 3},
      {u"Text", E::Text, 3},
      {u"LANGUAGE", E::LANGUAGE, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<TriggerPropertyName> const& Get_SysProperties_Trigger() {
  using E = TriggerPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 9>{{
      {u"ID", E::ID, 3},
      {u"Enabled", E::Enabled, 3},
      {u"Events", E::Events, 3},
      {u"ForEachRow", E::ForEachRow, 3},
      {u"ObjectName", E::ObjectName, 3},
      {u"ObjectType", E::ObjectType, 3},
      {u"Text", E::Text, 3},
      {u"Time", E::Time, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<IndexStylePropertyName> const& Get_SysProperties_IndexStyle() {
  using E = IndexStylePropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 3>{{
      {u"ID", E::ID, 3},
      {u"Temporary", E::Temporary, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<IndexPropertyName> const& Get_SysProperties_Index() {
  using E = IndexPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 2>{{
      {u"ID", E::ID, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<ConstraintPropertyName> const& Get_SysProperties_Constraint() {
  using E = ConstraintPropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 1>{{
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<SequencePropertyName> const& Get_SysProperties_Sequence() {
  using E = SequencePropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 3>{{
      {u"ID", E::ID, 3},
      {u"Temporary", E::Temporary, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

PropertyTable<TypePropertyName> const& Get_SysProperties_Type() {
  using E = TypePropertyName;
  static PropertyTable<E> const table = BuildPropertyTable<E>(std::array<PropertyRow<E>, 5>{{
      {u"ID", E::ID, 3},
      {u"Name", E::Name, 3},
      {u"Internal", E::Internal, 3},
      {u"Category", E::Category, 3},
      {u"PropertyCount", E::PropertyCount, 3},
  }});
  return table;
}

}  // namespace tqr::zsql
