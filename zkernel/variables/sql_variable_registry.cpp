#include "zkernel/variables/sql_variable_registry.h"

#include <memory>
#include <mutex>

#include "zkernel/database/i_database_ex.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {
namespace {

std::unique_ptr<SqlVariableRegistry> gRegistry;

SqlVariableRegistry& RequireRegistry() {
  if (!gRegistry) throw xInternalError(ERR_INTERNAL_ERROR, u"The kernel is not started.");
  return *gRegistry;
}

smart_ptr<ENode_ParameterDef> FindOrCreate(std::vector<smart_ptr<ENode_ParameterDef>>& list,
                                           zsql::SqlEnvironment*, String const& name) {
  for (smart_ptr<ENode_ParameterDef> const& variable : list) {
    if (variable->get_Name() == name) {
      variable->SelectContextValue();
      return variable;
    }
  }
  smart_ptr<ENode_ParameterDef> made(new ENode_ParameterDef(name));
  made->SelectContextValue();
  list.push_back(made);
  return made;
}

}  // namespace

SqlVariableRegistry::SqlVariableRegistry() {
  mUserVariables.reserve(10);
  mSystemVariables.reserve(10);
}

void CreateSqlVariableRegistry() {
  gRegistry = std::make_unique<SqlVariableRegistry>();
}

void DestroySqlVariableRegistry() {
  gRegistry.reset();
}

SqlVariableRegistry* GetSqlVariableRegistry() {
  return gRegistry.get();
}

smart_ptr<ENode_ParameterDef> FindOrCreateUserVariable(zsql::SqlEnvironment* environment,
                                                       String const& name) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  return FindOrCreate(registry.mUserVariables, environment, name);
}

smart_ptr<ENode_ParameterDef> FindOrCreateSystemVariable(zsql::SqlEnvironment* environment,
                                                         String const& name) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  return FindOrCreate(registry.mSystemVariables, environment, name);
}

std::optional<String> GetUserVariableText(std::vector<String> const& names, uint32_t index) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  if (index < 1 || index > names.size()) return std::nullopt;
  String const& wanted = names[index - 1];
  for (smart_ptr<ENode_ParameterDef> const& variable : registry.mUserVariables) {
    if (variable->get_Name() != wanted) continue;
    variable->SelectContextValue();
    return variable->get_CurrentValue()->get_Text();
  }
  return std::nullopt;
}

void FillVariablesTable(I_Table* table, I_Field* nameField, I_Field* valueField) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  for (smart_ptr<ENode_ParameterDef> const& variable : registry.mUserVariables) {
    table->SetBlank(kValueAccess_ForAdd);
    variable->SelectContextValue();
    nameField->get_Value()->put_String(variable->get_Name());
    valueField->get_Value()->put_String(variable->get_CurrentValue()->get_Text());
    table->AddRecord();
  }
}

void OnClientDestroy(uint32_t connectionId) {
  if (SqlVariableRegistry* registry = GetSqlVariableRegistry()) {
    std::lock_guard lock(registry->mLock);
    // System variables too: the last error of one connection must not show
    // through to the next connection that gets the same id.
    for (auto* list : {&registry->mUserVariables, &registry->mSystemVariables}) {
      for (smart_ptr<ENode_ParameterDef> const& variable : *list) {
        variable->DropClientValue(connectionId);
        variable->ForgetCurrentConnection();
      }
    }
  }
  // The registry's lock is released first: it is never held together with
  // the engine lock here, while statements take them in the other order.
  StGlobalEngineLock lock;
  DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
  for (uint32_t i = 1; i <= manager->get_DatabaseCount(); ++i) {
    I_Database* database = manager->get_Database(i);
    if (auto* extended =
            database ? static_cast<I_DatabaseEx*>(database->QueryInterface(kIID_DatabaseEx)) : nullptr)
      extended->OnClientDestroy(connectionId);
  }
}

}  // namespace tqr
