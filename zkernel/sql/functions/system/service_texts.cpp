#include "zkernel/sql/functions/system/service_texts.h"

#include <string>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/storage/header/database_header.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/system/kernel_version.h"

namespace tqr {

namespace {

// The native storage of the environment's database; null without one.
DbStorage* StorageOf(Environment* environment) {
  I_Database* const database = environment ? environment->get_Database() : nullptr;
  auto* const native =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  return native ? native->get_Storage() : nullptr;
}

String Decimal(uint16_t number) {
  return String(std::to_string(number).c_str());
}

}  // namespace

bool VersionText::Compute(uint32_t, int32_t, std::u16string_view& result) {
  result = std::u16string_view(mVersionText.getBuffer(), static_cast<size_t>(mVersionText.length()));
  return true;
}

ENode_Func_KernelVersion::ENode_Func_KernelVersion() {
  Describe("kernelVersion", kFuncCat_Service, 0, 0, u"",
           u"Returns the version of Zarquine engine (and therefore Zarquine Server itself).");
  mVersionText = String(GetKernelVersionString());
}

ENode_Func_DatabaseVersion::ENode_Func_DatabaseVersion() {
  Describe("databaseVersion", kFuncCat_Service, 0, 0, u"",
           u"Returns the current version of database file format.");
}

smart_ptr<I_ENode> ENode_Func_DatabaseVersion::Preprocess_alg(Environment* environment) {
  VersionText::Preprocess_alg(environment);
  StGlobalEngineLock const lock;
  DbStorage* const storage = StorageOf(environment);
  mVersionText = storage ? Decimal(storage->Header().get_FormatVersion()) : String();
  return nullptr;
}

ENode_Func_SchemaVersion::ENode_Func_SchemaVersion() {
  Describe("schemaVersion", kFuncCat_Service, 0, 0, u"", u"Returns the current version of database schema.");
}

smart_ptr<I_ENode> ENode_Func_SchemaVersion::Preprocess_alg(Environment* environment) {
  VersionText::Preprocess_alg(environment);
  StGlobalEngineLock const lock;
  DbStorage* const storage = StorageOf(environment);
  mVersionText = storage ? Decimal(storage->Header().get_SchemaVersion()) : String();
  return nullptr;
}

ENode_Func_Current_User::ENode_Func_Current_User() {
  Describe("Current_UserName", kFuncCat_Service, 0, 0, u"Str", u"Returns current user login name.");
}

int32_t ENode_Func_Current_User::CalcStringLength(uint32_t record) {
  std::u16string_view name;
  return Compute(record, -1, name) ? static_cast<int32_t>(name.size()) : 0;
}

bool ENode_Func_Current_User::Compute(uint32_t, int32_t, std::u16string_view& result) {
  ClientContext const* const context = GetClientContext();
  if (context->ClientHandler == nullptr) return false;
  mName = context->ClientHandler->get_UserName();
  result = std::u16string_view(mName.getBuffer(), static_cast<size_t>(mName.length()));
  return true;
}

void RegisterServiceTextClasses() {
  SetFuncClassMaker("ENode_Func_KernelVersion", &MakeForCatalogue<ENode_Func_KernelVersion>);
  SetFuncClassMaker("ENode_Func_DatabaseVersion", &MakeForCatalogue<ENode_Func_DatabaseVersion>);
  SetFuncClassMaker("ENode_Func_SchemaVersion", &MakeForCatalogue<ENode_Func_SchemaVersion>);
  SetFuncClassMaker("ENode_Func_Current_User", &MakeForCatalogue<ENode_Func_Current_User>);
}

}  // namespace tqr
