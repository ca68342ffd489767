#include "zkernel/sql/show/show_server.h"

#include <array>
#include <ctime>
#include <optional>
#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/base/context/notification_center.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/show/show_faces.h"
#include "zkernel/sql/show/show_resolvers.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/databases/db_file_names.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr::zsql {
namespace {

using K = ShowKind;

enum ChannelsColumn : size_t { kChnName, kChnSubscribed };

constexpr std::array<ShowColumn, 2> kChannelsLayout{{
    {u"fld_channels", K::kVarChar},
    {u"fld_subscribed", K::kBoolean},
}};

enum BackupsColumn : size_t { kBakName, kBakLocation, kBakKind, kBakLength };

constexpr std::array<ShowColumn, 4> kBackupsLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_location", K::kVarChar},
    {u"fld_kind", K::kString},
    {u"fld_length", K::kULLong},
}};

enum ConnectionsColumn : size_t {
  kCnxUid,
  kCnxRemoteId,
  kCnxAddress,
  kCnxPort,
  kCnxLogin,
  kCnxAppName,
  kCnxDatabase,
  kCnxLoginTime,
  kCnxLastActivity,
  kCnxCursorCount,
  kCnxCursorsSize,
  kCnxKind,
  kCnxSsl,
  kCnxSslCipherBits,
  kCnxSslCompression,
  kCnxSslVersion,
  kCnxSslCipher,
  kCnxSslCipherVersion,
  kCnxSslClientX509,
};

constexpr std::array<ShowColumn, 19> kConnectionsLayout{{
    {u"fld_uid", K::kULLong},
    {u"fld_remoteid", K::kULLong},
    {u"fld_address", K::kString, 20},
    {u"fld_port", K::kULLong},
    {u"fld_login", K::kString, 64},
    {u"fld_appname", K::kString, 64},
    {u"fld_database", K::kVarChar},
    {u"fld_login_time", K::kDateTime},
    {u"fld_last_activity", K::kDateTime},
    {u"fld_cursor_count", K::kULong},
    {u"fld_cursors_size", K::kULLong},
    {u"fld_kind", K::kString},
    {u"fld_ssl", K::kBoolean},
    {u"fld_ssl_cipherBits", K::kLong, 0, true},
    {u"fld_ssl_compression", K::kBoolean, 0, true},
    {u"fld_ssl_version", K::kVarChar, 0, true},
    {u"fld_ssl_cipher", K::kVarChar, 0, true},
    {u"fld_ssl_cipher_version", K::kVarChar, 0, true},
    {u"fld_ssl_client_X509_info", K::kText, 2044, true},
}};

enum DatabasesColumn : size_t {
  kDbsName,
  kDbsLocale,
  kDbsEncoding,
  kDbsTableCount,
  kDbsLinkCount,
  kDbsCaseSensitive,
  kDbsRegistered,
  kDbsExists,
  kDbsAcl,
};

constexpr std::array<ShowColumn, 9> kDatabasesLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_locale", K::kString, 0, true},
    {u"fld_encoding", K::kString, 0, true},
    {u"fld_table_count", K::kULong, 0, true},
    {u"fld_link_count", K::kULong, 0, true},
    {u"fld_idents_case_sensitive", K::kBoolean, 0, true},
    {u"fld_registered", K::kBoolean, 0, true},
    {u"fld_exists", K::kBoolean, 0, true},
    {u"fld_ACL", K::kVarChar},
}};

enum LogsColumn : size_t { kLgsName, kLgsSize };
enum LogColumn : size_t { kLogText, kLogOffset, kLogChunk, kLogSize };

constexpr std::array<ShowColumn, 2> kLogsLayout{{
    {u"fld_log_name", K::kText, 0, true},
    {u"fld_log_size", K::kULLong, 0, true},
}};

constexpr std::array<ShowColumn, 4> kLogLayout{{
    {u"fld_log", K::kText, 0, true},
    {u"fld_log_offset", K::kULLong, 0, true},
    {u"fld_chunk_size", K::kULLong, 0, true},
    {u"fld_log_size", K::kULLong, 0, true},
}};

enum UsersColumn : size_t { kUsrName, kUsrIsAdmin };

constexpr std::array<ShowColumn, 2> kUsersLayout{{
    {u"fld_Name", K::kString, 64},
    {u"fld_IsAdmin", K::kBoolean},
}};

enum GrantsColumn : size_t { kGrtUser, kGrtPrivilege, kGrtOption, kGrtObjectType, kGrtObjectName };

constexpr std::array<ShowColumn, 5> kGrantsLayout{{
    {u"userName", K::kString, 64},
    {u"privilegeName", K::kVarChar, 100},
    {u"privilegeOption", K::kBoolean},
    {u"privilegeObjectType", K::kString, 20},
    {u"privilegeObjectName", K::kVarChar, 500},
}};

struct PrivilegeBit {
  uint32_t mBit;
  char16_t const* mText;
};

// In this order; each name keeps its trailing blank.
constexpr std::array<PrivilegeBit, 5> kPrivilegeTexts{{
    {0x1, u"Read "},
    {0x2, u"Insert "},
    {0x4, u"Update "},
    {0x8, u"Delete "},
    {0x10, u"Alter schema "},
}};

// By object type, from 0.
constexpr std::array<char16_t const*, 8> kPrivilegeObjectTexts{
    u"Unknown", u"Server", u"Database", u"Project", u"Table", u"Link", u"SP", u"Field",
};

enum ProceduresColumn : size_t {
  kPrcName,
  kPrcText,
  kPrcCategory,
  kPrcSystem,
  kPrcReturnType,
  kPrcMinArgs,
  kPrcMaxArgs,
  kPrcArguments,
  kPrcDescription,
  kPrcCustomProperties,
  kPrcId,
  kPrcLanguage,
};

// Without ALL only the first two columns.
constexpr std::array<ShowColumn, 12> kProceduresLayout{{
    {u"fld_Procedure", K::kVarChar},
    {u"fld_Create_Procedure", K::kText, 128},
    {u"fld_Category", K::kVarChar},
    {u"fld_System", K::kBoolean},
    {u"fld_ReturnType", K::kVarChar},
    {u"fld_MinArgCount", K::kUShort},
    {u"fld_MaxArgCount", K::kUShort},
    {u"fld_Arguments", K::kVarChar},
    {u"fld_Description", K::kVarChar},
    {u"fld_custom_property_count", K::kULong, 0, true},
    {u"fld_id", K::kLong},
    {u"fld_Language", K::kVarChar},
}};

void PutFunctionRows(ShowRows& rows, FuncMap const& map) {
  for (FunctionListing const& function : ListFunctions(map)) {
    rows.NewRow();
    rows.PutText(kPrcName, function.mName);
    rows.PutText(kPrcCategory, function.mCategoryTitle);
    rows.PutBool(kPrcSystem, true);
    rows.PutText(kPrcReturnType, function.mResultTypeName);
    rows.PutNumber(kPrcMinArgs, function.mMinArgs);
    rows.PutNumber(kPrcMaxArgs, function.mMaxArgs);
    rows.PutText(kPrcArguments, function.mParams);
    rows.PutText(kPrcDescription, function.mHelp);
    rows.PutNumber(kPrcId, 0);
    rows.AddRow();
  }
}

I_ClientHandler* CallingHandler() {
  return GetClientContext()->ClientHandler;
}

// The server's own listings are an administrator's.
bool ServesAdministrator() {
  I_ClientHandler* handler = CallingHandler();
  return handler && handler->get_IsAdministrator();
}

// The local date and time of the second (milliseconds dropped); left unset
// when the time cannot be converted.
void PutLocalTime(I_Value& value, uint64_t milliseconds) {
  auto* dateTime = dynamic_cast<I_ValueDateTime*>(&value);
  std::time_t const seconds = static_cast<std::time_t>(milliseconds / 1000);
  std::tm local{};
  if (!dateTime || !localtime_r(&seconds, &local)) return;
  dateTime->put_DateTime(local.tm_year + 1900, static_cast<uint16_t>(local.tm_mon + 1),
                         static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
                         static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(local.tm_sec), 0);
}

uint32_t PermanentTableCount(I_Database& database) {
  uint32_t count = 0;
  for (uint32_t i = 1; i <= database.get_TableCount(); ++i) {
    auto* table = dynamic_cast<Table*>(database.get_Table(i).get());
    if (table && table->get_TableKind() == kTblPermanent) ++count;
  }
  return count;
}

}  // namespace

void Node_Show_Channels::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show Channels");
}

void Node_Show_Channels::CreateResult(SqlEnvironment&, Node_Explain*) {
  ShowRows rows = MakeRows(kChannelsLayout);
  smart_ptr<NotificationCenter> center = GetNotificationCenterEx();
  smart_ptr<ChannelList> channels = center ? center->GetChannels() : nullptr;
  if (!channels) return;
  smart_ptr<ChannelList> subscribed = center->GetSubscribedChannels();
  for (uint32_t i = 1; i <= channels->get_Count(); ++i) {
    String const& name = channels->get_ItemAt(i);
    bool mine = false;
    for (uint32_t j = 1; subscribed && !mine && j <= subscribed->get_Count(); ++j)
      mine = subscribed->get_ItemAt(j).compare(name) == 0;
    rows.NewRow();
    rows.PutText(kChnName, name);
    rows.PutBool(kChnSubscribed, mine);
    rows.AddRow();
  }
}

void Node_Show_Backups::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show Backups");
}

void Node_Show_Backups::CreateResult(SqlEnvironment&, Node_Explain*) {
  I_ClientHandler* handler = CallingHandler();
  if (!handler) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Local mode");
  ShowRows rows = MakeRows(kBackupsLayout);
  for (ServerBackupInfo const& backup : handler->GetBackups()) {
    char const* kind = GetZObjectKindAsString(backup.mKind);
    rows.NewRow();
    rows.PutText(kBakName, backup.mName);
    rows.PutText(kBakLocation, backup.mLocation);
    rows.PutText(kBakKind, String(kind ? kind : ""));
    rows.PutNumber(kBakLength, static_cast<int64_t>(backup.mLength));
    rows.AddRow();
  }
}

void Node_Show_Connections::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show Connections");
}

void Node_Show_Connections::CreateResult(SqlEnvironment&, Node_Explain*) {
  ShowRows rows = MakeRows(kConnectionsLayout);
  I_ClientHandler* handler = CallingHandler();
  if (!handler) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "SHOW CONNECTIONS");
  if (!handler->get_IsAdministrator())
    throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, u"Admin (SHOW CONNECTIONS)", u"Server");
  for (ServerClientInfo const& client : handler->GetClientInfos()) {
    char const* kind = GetClientInfoKindAsString(static_cast<EZClientHandlerKind>(client.mKind));
    rows.NewRow();
    rows.PutNumber(kCnxUid, static_cast<int64_t>(client.mUid));
    rows.PutNumber(kCnxRemoteId, static_cast<int64_t>(client.mRemoteId));
    rows.PutText(kCnxAddress, client.mAddress);
    rows.PutNumber(kCnxPort, client.mPort);
    rows.PutText(kCnxLogin, client.mLogin);
    rows.PutText(kCnxAppName, client.mAppName);
    rows.PutText(kCnxDatabase, client.mDatabase);
    PutLocalTime(rows.ValueOf(kCnxLoginTime), client.mLoginTime);
    PutLocalTime(rows.ValueOf(kCnxLastActivity), client.mLastActivity);
    rows.PutNumber(kCnxCursorCount, client.mCursorCount);
    rows.PutNumber(kCnxCursorsSize, static_cast<int64_t>(client.mCursorsSize));
    rows.PutText(kCnxKind, String(kind ? kind : ""));
    rows.PutBool(kCnxSsl, client.mSsl);
    if (client.mSsl) {
      rows.PutNumber(kCnxSslCipherBits, client.mSslCipherBits);
      rows.PutBool(kCnxSslCompression, client.mSslCompression);
      rows.PutText(kCnxSslVersion, client.mSslVersion);
      rows.PutText(kCnxSslCipher, client.mSslCipher);
      rows.PutText(kCnxSslCipherVersion, client.mSslCipherVersion);
      rows.PutText(kCnxSslClientX509, client.mSslClientX509Info);
    }
    rows.AddRow();
  }
}

void Node_Show_Logs::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show logs");
}

void Node_Show_Logs::CreateResult(SqlEnvironment&, Node_Explain*) {
  ShowRows rows = MakeRows(kLogsLayout);
  if (!ServesAdministrator()) return;
  for (ServerLogFile const& file : CallingHandler()->GetServerLogFiles()) {
    rows.NewRow();
    rows.PutText(kLgsName, file.mName);
    rows.PutNumber(kLgsSize, static_cast<int64_t>(file.mSize));
    rows.AddRow();
  }
}

void Node_Show_Log::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show log");
}

void Node_Show_Log::CreateResult(SqlEnvironment&, Node_Explain*) {
  ShowRows rows = MakeRows(kLogLayout);
  if (!ServesAdministrator()) return;
  // A name that leaves the log folder is refused, whatever the server does.
  for (int i = 0; i < mLogName.length(); ++i)
    if (mLogName[i] == u'/' || mLogName[i] == u'\\')
      throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, u"READING LOG", mLogName.c_str());
  ServerLogChunk const chunk = CallingHandler()->ReadServerLog(mLogName, mChunk, mOffset, mFromEnd);
  rows.NewRow();
  rows.PutText(kLogText, chunk.mText);
  rows.PutNumber(kLogOffset, static_cast<int64_t>(chunk.mOffset));
  rows.PutNumber(kLogChunk, static_cast<int64_t>(chunk.mChunkSize));
  rows.PutNumber(kLogSize, static_cast<int64_t>(chunk.mTotalSize));
  rows.AddRow();
}

void Node_Show_Users::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show Users");
}

void Node_Show_Users::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  auto* users = database ? dynamic_cast<I_TableEx*>(database->FindTable(String(u"sysuser"))) : nullptr;
  if (!users) throw xTableError(ERR_TABLE_NOT_FOUND, u"sysuser");
  I_Field* name = users->FindField(String(u"fld_name"));
  if (!name) throw xFieldError(ERR_FIELD_NOT_FOUND, u"fld_name");
  I_Field* admin = users->FindField(String(u"fld_is_admin"));
  if (!admin) throw xFieldError(ERR_FIELD_NOT_FOUND, u"fld_is_admin");
  ShowRows rows = MakeRows(kUsersLayout);
  for (bool more = users->FirstRecord(); more; more = users->NextRecord()) {
    String const userName = name->get_Value()->get_String();
    bool const isAdmin = admin->get_Value()->get_Boolean();
    rows.NewRow();
    rows.PutText(kUsrName, userName);
    rows.PutBool(kUsrIsAdmin, isAdmin);
    rows.AddRow();
  }
}

namespace {

I_TableEx& MasterTable(I_DatabaseEx* database, char16_t const* name) {
  auto* table = database ? dynamic_cast<I_TableEx*>(database->FindTable(String(name))) : nullptr;
  if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, name);
  return *table;
}

I_Field& MasterField(I_TableEx& table, char16_t const* name) {
  I_Field* field = table.FindField(String(name));
  if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, name);
  return *field;
}

I_LinkEx& MasterLink(I_DatabaseEx* database, char16_t const* name) {
  smart_ptr<I_Link> link = database ? database->get_Link(String(name)) : nullptr;
  I_LinkEx* kernel = link ? LinkExOf(link.get()) : nullptr;
  if (!kernel) throw xLinkError(ERR_LINK_NOT_FOUND, name);
  return *kernel;
}

// Every record of the set, in its order.
std::vector<uint32_t> RecordsOf(smart_ptr<I_RowSet> const& records) {
  std::vector<uint32_t> out;
  smart_ptr<I_Set> set = records ? records->get_Set() : nullptr;
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) out.push_back(**walk);
  return out;
}

}  // namespace

void Node_Show_User_Privileges::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show user privileges");
  stream.IndentRight();
  PrintNodeText(stream, mUser == kAllUsers ? String(u"NULL") : mUserName);
  stream.IndentLeft();
}

void Node_Show_User_Privileges::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  String user = mUserName;
  if (mUser == kCurrentUser) {
    I_ClientHandler* handler = CallingHandler();
    user = handler ? handler->get_UserName() : String();
  }
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  I_TableEx& users = MasterTable(database, u"sysuser");
  I_Field& userName = MasterField(users, u"fld_name");
  I_TableEx& privileges = MasterTable(database, u"sysprivilege");
  I_Field& flags = MasterField(privileges, u"fld_privilege_flag");
  I_Field& option = MasterField(privileges, u"fld_privilege_option");
  I_Field& objectType = MasterField(privileges, u"fld_object_type");
  I_Field& objectName = MasterField(privileges, u"fld_object_name");
  I_LinkEx& ofUser = MasterLink(database, u"Lnk_sysprivilege_sysuser");
  MasterLink(database, u"Lnk_sysprivilege_sysprivilege");
  ShowRows rows = MakeRows(kGrantsLayout);

  std::vector<uint32_t> granted;
  if (user.isEmpty()) {
    granted = RecordsOf(privileges.SelectAllRecords());
  } else {
    uint32_t owner = 0;
    for (bool more = users.FirstRecord(); more && !owner; more = users.NextRecord())
      if (userName.get_Value()->get_String().compare(user) == 0) owner = users.get_RecID();
    // A name that matches no user grants nothing.
    if (!owner) return;
    granted = RecordsOf(ofUser.FindLinked(owner, &users, &privileges, kFromParentToChild));
  }
  for (uint32_t record : granted) {
    if (!privileges.put_RecID(record)) continue;
    String holder = user;
    if (holder.isEmpty()) {
      std::vector<uint32_t> owners =
          RecordsOf(ofUser.FindLinked(record, &privileges, &users, kFromParentToChild));
      if (!owners.empty() && users.put_RecID(owners.front())) holder = userName.get_Value()->get_String();
    }
    uint32_t const bits = flags.get_Value()->get_ULong();
    String names;
    for (PrivilegeBit const& bit : kPrivilegeTexts)
      if (bits & bit.mBit) names += String(bit.mText);
    bool const withOption = option.get_Value()->get_Boolean();
    int32_t const type = objectType.get_Value()->get_Long();
    smart_ptr<I_Value> object = objectName.get_Value();
    String const objectText = object->get_IsNull() ? String(u"*") : object->get_String();
    rows.NewRow();
    rows.PutText(kGrtUser, holder);
    rows.PutText(kGrtPrivilege, names);
    rows.PutBool(kGrtOption, withOption);
    if (type >= 0 && static_cast<size_t>(type) < kPrivilegeObjectTexts.size())
      rows.PutText(kGrtObjectType, String(kPrivilegeObjectTexts[static_cast<size_t>(type)]));
    rows.PutText(kGrtObjectName, objectText);
    rows.AddRow();
  }
}

void Node_Show_Databases::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show databases");
}

void Node_Show_Projects::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show projects");
}

void Node_Show_Databases::CreateResult(SqlEnvironment&, Node_Explain*) {
  ShowRows rows = MakeRows(kDatabasesLayout);
  I_ClientHandler* server = CallingHandler();
  std::vector<String> listed;
  // The objects open in the process.
  DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
  for (uint32_t i = 1; i <= manager->get_DatabaseCount(); ++i) {
    I_Database* database = manager->get_Database(i);
    if (!database || IsProjectDatabase(database) != mProjects) continue;
    String name = database->get_Name();
    if (server) name.toLower();
    rows.NewRow();
    rows.PutText(kDbsName, name);
    if (auto* locale = static_cast<I_Localizable*>(database->QueryInterface(kIID_Localizable))) {
      char const* localeName = locale->get_LocaleName();
      rows.PutText(kDbsLocale, String(localeName ? localeName : ""));
      rows.PutText(kDbsEncoding, locale->get_StorageEncoding());
    }
    rows.PutNumber(kDbsTableCount, PermanentTableCount(*database));
    rows.PutNumber(kDbsLinkCount, database->get_LinkCount());
    if (auto* kernel = dynamic_cast<I_DatabaseEx*>(database))
      rows.PutBool(kDbsCaseSensitive, kernel->get_IdentsCaseSensitive());
    rows.PutBool(kDbsRegistered, true);
    rows.PutBool(kDbsExists, server ? server->RegisteredFileExists(name, mProjects) : true);
    rows.PutText(kDbsAcl, server ? server->GetAccessList(name, mProjects) : String());
    rows.AddRow();
    if (server) listed.push_back(name);
  }
  if (!server) return;
  // Registered on the server and not open: listed by the server alone.
  for (String const& name : server->GetRegisteredNames(mProjects)) {
    String const file = ExtractFileName(name);
    if (manager->get_Database(file.c_str())) continue;
    rows.NewRow();
    rows.PutText(kDbsName, name);
    rows.PutBool(kDbsRegistered, true);
    rows.PutBool(kDbsExists, server->RegisteredFileExists(name, mProjects));
    rows.PutText(kDbsAcl, server->GetAccessList(name, mProjects));
    rows.AddRow();
    listed.push_back(name);
  }
  // Files lying in the server's folder without a registration.
  for (String const& name : server->GetUnregisteredFiles(listed, mProjects)) {
    rows.NewRow();
    rows.PutText(kDbsName, name);
    rows.PutBool(kDbsRegistered, false);
    rows.PutBool(kDbsExists, true);
    rows.PutText(kDbsAcl, String());
    rows.AddRow();
  }
}

void Node_Show_Procedures::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show Procedures");
}

void Node_Show_Procedures::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  ShowRows rows = MakeRows(mAll ? ShowLayout(kProceduresLayout) : ShowLayout(kProceduresLayout).first(2));
  if (mAll) {
    PutFunctionRows(rows, gFuncMap);
    PutFunctionRows(rows, gAggrFuncMap);
  }
  for (uint32_t i = 1; i <= database.get_ProcedureCount(); ++i) {
    smart_ptr<I_StoredProcedure> procedure = database.get_Procedure(i);
    if (!procedure) continue;
    rows.NewRow();
    rows.PutText(kPrcName, procedure->get_Name());
    rows.PutText(kPrcText, procedure->get_Text());
    if (mAll) {
      // The user's CATEGORY and COMMENT properties, when it stores them.
      smart_ptr<I_PropertyContainer> properties = SchemaPropertiesOf(procedure.get());
      smart_ptr<I_Property> category = properties ? properties->get_Property(u"CATEGORY") : nullptr;
      smart_ptr<I_Property> comment = properties ? properties->get_Property(u"COMMENT") : nullptr;
      rows.PutText(kPrcCategory, category ? category->get_String()
                                          : String(procedure->get_IsUDF() ? u"User Defined Functions"
                                                                          : u"User Stored Procedures"));
      rows.PutBool(kPrcSystem, false);
      rows.PutText(kPrcDescription, comment ? comment->get_String() : procedure->get_Description());
      // A function's signature counts once the database registers it.
      String lowered = procedure->get_Name();
      lowered.toLower();
      smart_ptr<I_FuncNode> const registered =
          procedure->get_IsUDF() ? MakeFuncFromMap(lowered, database.get_Functions()) : nullptr;
      if (!procedure->get_IsUDF() || registered) {
        if (auto* face = registered ? static_cast<I_ENode*>(registered->QueryInterface(I_ENode::kInterfaceId))
                                    : nullptr)
          rows.PutText(kPrcReturnType, face->get_ResultTypeName());
        rows.PutNumber(kPrcMinArgs, procedure->get_MinArgumentCount());
        rows.PutNumber(kPrcMaxArgs, procedure->get_MaxArgumentCount());
        rows.PutText(kPrcArguments, procedure->get_Signature());
      }
      rows.PutNumber(kPrcId, procedure->get_ID());
      if (std::optional<uint32_t> custom = CustomPropertyCount(procedure.get()))
        rows.PutNumber(kPrcCustomProperties, *custom);
      char const* language = SP_Language2String(procedure->get_Language());
      rows.PutText(kPrcLanguage, String(language ? language : ""));
    }
    rows.AddRow();
  }
  if (!mAll) return;
  for (uint32_t i = 1; i <= database.get_UDF_AggrCount(); ++i) {
    smart_ptr<I_UDF_Aggr> aggregate = database.get_UDF_Aggr(i);
    if (!aggregate) continue;
    UDF_Aggr_Signature const signature = aggregate->get_Signature();
    rows.NewRow();
    rows.PutText(kPrcName, aggregate->get_Name());
    rows.PutText(kPrcText, aggregate->get_Text());
    rows.PutText(kPrcCategory, String(u"Aggregation functions"));
    rows.PutBool(kPrcSystem, false);
    rows.PutText(kPrcReturnType, signature.mResultType);
    rows.PutNumber(kPrcMinArgs, signature.mMinArgCount);
    rows.PutNumber(kPrcMaxArgs, signature.mMaxArgCount);
    rows.PutText(kPrcArguments, signature.mArgumentsDescription);
    rows.PutText(kPrcDescription, signature.mFunctionDescription);
    rows.PutNumber(kPrcId, aggregate->get_ID());
    rows.AddRow();
  }
  PutFunctionRows(rows, database.get_Functions());
}

}  // namespace tqr::zsql
