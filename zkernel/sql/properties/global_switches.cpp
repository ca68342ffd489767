#include "zkernel/sql/properties/global_switches.h"

#include <string>

#include "zkernel/access/indexes/key_points.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/global_properties.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_attachments.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locations/i_location.h"

namespace tqr::zsql {

bool gLazySQLCompilation = false;

namespace {

using Entry = PropertyTable<GlobalPropertyName>::Entry;

Entry const& GlobalEntryOf(String const& name) {
  Entry const* entry = Get_SysProperties_Global().Find(name);
  if (!entry) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  return *entry;
}

I_ClientHandler* StatementHandler() {
  return GetClientContext()->ClientHandler;
}

GTLS_Var& ModeWordOf(GlobalPropertyName id) {
  switch (id) {
    case GlobalPropertyName::TuneMode:
      return gTunesMode;
    case GlobalPropertyName::ReportLogMode:
      return gReportsMode;
    default:
      return gWarningsMode;
  }
}

bool IsModeWord(GlobalPropertyName id) {
  return id == GlobalPropertyName::WarningMode || id == GlobalPropertyName::TuneMode ||
         id == GlobalPropertyName::ReportLogMode;
}

// The names whose value the connection keeps, or the kernel thread, and
// which any user may therefore set.
bool IsOwnToTheConnection(GlobalPropertyName id) {
  return IsModeWord(id) || id == GlobalPropertyName::Language || id == GlobalPropertyName::DumpSortOrder ||
         id == GlobalPropertyName::LazySQLCompilation || id == GlobalPropertyName::LogFilesLocation ||
         id == GlobalPropertyName::AsyncSQLTreesClone;
}

char const* OnOff(bool on) {
  return on ? "ON" : "OFF";
}

std::string Utf8Of(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

EDumpSortOrder DumpSortOrderOf(String const& text) {
  if (text.caseCompare(String(u"kSorted")) == 0) return kSorted;
  if (text.caseCompare(String(u"kSchemaDefined")) == 0) return kSchemaDefined;
  // Any other word would silently mean the schema order.
  throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
}

void ReleaseReusableTreesOfEveryDatabase() {
  DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
  if (!manager) return;
  uint32_t const count = manager->get_DatabaseCount();
  for (uint32_t i = 1; i <= count; ++i)
    if (auto* database = dynamic_cast<I_DatabaseEx*>(manager->get_Database(i)))
      database->ResetReusableTrees();
}

}  // namespace

void Node_SetProperty_Global::DumpTarget(I_OStream& stream) {
  PrintNodeText(stream, "Global");
}

void Node_GetProperty_Global::DumpTarget(I_OStream& stream) {
  PrintNodeText(stream, "Global");
}

void Node_SetProperty_Global::PreprocessSql(SqlEnvironment& environment) {
  Node_SetProperty::PreprocessSql(environment);
  for (uint32_t i = 1; i <= mNameCount; ++i)
    if (Get_SysProperties_Global().Find(NameAt(i))) CheckValueNotNull(i);
}

void Node_SetProperty_Global::ApplyName(SqlEnvironment&, uint32_t index) {
  Entry const& entry = GlobalEntryOf(NameAt(index));
  if (entry.get_IsReadOnly()) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
  GlobalPropertyName const id = entry.mDesc.mId;
  I_ClientHandler* handler = StatementHandler();
  if (handler && !IsOwnToTheConnection(id) && !handler->get_SqlServer())
    throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, "Admin (SET PROPERTY)", "Global");
  switch (id) {
    case GlobalPropertyName::WarningMode:
    case GlobalPropertyName::TuneMode:
    case GlobalPropertyName::ReportLogMode: {
      GTLS_Var& word = ModeWordOf(id);
      uint16_t const mode = word.Get();
      word.Set(ValueInteger(index) != 0 ? static_cast<uint16_t>(mode | 1u)
                                        : static_cast<uint16_t>(mode & ~1u));
      return;
    }
    case GlobalPropertyName::OnChangeTypeZeroPtr:
      gOnChangeTypeZeroedObjectPtr = ValueInteger(index) != 0;
      return;
    case GlobalPropertyName::Language: {
      String const language = ValueText(index);
      if (handler)
        handler->put_Language(language);
      else
        GetGlobalProperties()->put_Language(language);
      return;
    }
    case GlobalPropertyName::DumpSortOrder: {
      EDumpSortOrder const order = DumpSortOrderOf(ValueText(index));
      if (handler)
        handler->put_DumpSortOrder(order);
      else
        gDumpSortOrder = order;
      return;
    }
    case GlobalPropertyName::LogFilesLocation:
      // The server's logs folder is its settings' business.
      if (!handler) SetKernelLogsFolder(Utf8Of(ValueText(index)).c_str());
      return;
    case GlobalPropertyName::LazySQLCompilation: {
      bool const lazy = ValueInteger(index) != 0;
      if (handler)
        handler->put_LazySQLCompilation(lazy);
      else
        gLazySQLCompilation = lazy;
      return;
    }
    case GlobalPropertyName::AsyncSQLTreesClone:
      return;
    case GlobalPropertyName::KeyPointOptimisation:
      gIndex_Opt2_Allowed = ValueInteger(index) != 0;
      return;
    case GlobalPropertyName::UDFReusableTreeOptimisation: {
      bool const allowed = ValueInteger(index) != 0;
      // A database releases its trees only while the switch is still on.
      if (!allowed) ReleaseReusableTreesOfEveryDatabase();
      gUDF_ReusableTree_Allowed = allowed;
      return;
    }
  }
}

smart_ptr<I_ENode> Node_GetProperty_Global::ValueOf(SqlEnvironment&, uint32_t index) {
  Entry const& entry = GlobalEntryOf(NameAt(index));
  I_ClientHandler* handler = StatementHandler();
  switch (entry.mDesc.mId) {
    case GlobalPropertyName::WarningMode:
    case GlobalPropertyName::TuneMode:
    case GlobalPropertyName::ReportLogMode:
      return MakePropertyText(OnOff((ModeWordOf(entry.mDesc.mId).Get() & 1u) != 0));
    case GlobalPropertyName::OnChangeTypeZeroPtr:
      return MakePropertyText(OnOff(gOnChangeTypeZeroedObjectPtr));
    case GlobalPropertyName::Language:
      return MakePropertyText(handler ? handler->get_Language() : GetGlobalProperties()->get_Language());
    case GlobalPropertyName::DumpSortOrder: {
      EDumpSortOrder const order = handler ? handler->get_DumpSortOrder() : gDumpSortOrder;
      return MakePropertyText(order == kSorted ? "kSorted" : "kSchemaDefined");
    }
    case GlobalPropertyName::LogFilesLocation: {
      if (handler) return MakePropertyText(String());
      smart_ptr<I_Disk_Location> folder =
          pgLogsFolderLocation ? pgLogsFolderLocation : I_Disk_Location::GetAppLocation();
      return MakePropertyText(folder ? folder->get_Path() : String());
    }
    case GlobalPropertyName::LazySQLCompilation:
      return MakePropertyInteger((handler ? handler->get_LazySQLCompilation() : gLazySQLCompilation) ? 1 : 0);
    case GlobalPropertyName::AsyncSQLTreesClone:
      return MakePropertyInteger(0);
    case GlobalPropertyName::KeyPointOptimisation:
      return MakePropertyInteger(gIndex_Opt2_Allowed ? 1 : 0);
    case GlobalPropertyName::UDFReusableTreeOptimisation:
      return MakePropertyInteger(gUDF_ReusableTree_Allowed ? 1 : 0);
  }
  return MakePropertyNull();
}

}  // namespace tqr::zsql
