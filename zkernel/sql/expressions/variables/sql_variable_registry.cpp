#include "zkernel/sql/expressions/variables/sql_variable_registry.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

std::unique_ptr<SqlVariableRegistry> gRegistry;
std::atomic<SqlVariableMaker> gMaker{nullptr};

SqlVariableRegistry& RequireRegistry() {
  if (!gRegistry) throw xInternalError(ERR_INTERNAL_ERROR, u"The kernel is not started.");
  return *gRegistry;
}

// The value text of a variable for the calling thread's connection, empty for NULL.
String ValueText(ENode_ParameterDef& variable) {
  variable.SelectContextValue();
  String text = variable.get_String(0, -1);
  return variable.get_IsNull() ? String() : text;
}

smart_ptr<I_ENode> FindOrCreate(std::vector<smart_ptr<ENode_ParameterDef>>& list, Environment* environment,
                                String const& name) {
  for (smart_ptr<ENode_ParameterDef> const& variable : list) {
    if (variable->get_Name() == name) {
      variable->SelectContextValue();
      // Every name in the lists begins with "@", so the variable answers for itself.
      return variable->get_IsPerClient() ? smart_ptr<I_ENode>(variable.get())
                                         : smart_ptr<I_ENode>(variable->get_CurrentValueNode());
    }
  }
  SqlVariableMaker const maker = gMaker.load();
  smart_ptr<ENode_ParameterDef> made =
      maker ? maker(name) : smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(name));
  if (!made) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "the variable maker made no variable");
  smart_ptr<I_ENode> replacement = made->Preprocess(environment);
  // Preprocessing may have reached the registry again on this thread.
  for (smart_ptr<ENode_ParameterDef> const& variable : list) {
    if (variable->get_Name() == name)
      throw xZarquineError(ERR_ZARQUINE_PARAM_NAME_ALREADY_EXISTS, name.c_str());
  }
  list.push_back(made);
  return replacement ? replacement : smart_ptr<I_ENode>(made.get());
}

}  // namespace

SqlVariableMaker SetSqlVariableMaker(SqlVariableMaker maker) {
  return gMaker.exchange(maker);
}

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

smart_ptr<I_ENode> FindExistingUserVariable(String const& name) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  for (smart_ptr<ENode_ParameterDef> const& variable : registry.mUserVariables) {
    if (variable->get_Name() != name) continue;
    variable->SelectContextValue();
    return variable->get_IsPerClient() ? smart_ptr<I_ENode>(variable.get())
                                       : smart_ptr<I_ENode>(variable->get_CurrentValueNode());
  }
  return nullptr;
}

smart_ptr<I_ENode> FindOrCreateUserVariable(Environment* environment, String const& name) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  return FindOrCreate(registry.mUserVariables, environment, name);
}

smart_ptr<I_ENode> FindOrCreateSystemVariable(Environment* environment, String const& name) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  return FindOrCreate(registry.mSystemVariables, environment, name);
}

smart_ptr<I_ENode> GetUserVariableText(std::vector<String> const& names, uint32_t index) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  if (index < 1 || index > names.size()) return nullptr;
  String const& wanted = names[index - 1];
  for (smart_ptr<ENode_ParameterDef> const& variable : registry.mUserVariables) {
    if (variable->get_Name() == wanted) return smart_ptr<I_ENode>(new ENode_Str(ValueText(*variable)));
  }
  return nullptr;
}

void ListUserVariables(I_Table& table, I_Value& name, I_Value& value) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  for (smart_ptr<ENode_ParameterDef> const& variable : registry.mUserVariables) {
    table.SetBlank(kValueAccess_ForAdd);
    name.put_String(variable->get_Name());
    value.put_String(ValueText(*variable));
    table.AddRecord();
  }
}

std::vector<std::pair<String, String>> UserVariableTexts() {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  std::vector<std::pair<String, String>> texts;
  texts.reserve(registry.mUserVariables.size());
  for (smart_ptr<ENode_ParameterDef> const& variable : registry.mUserVariables)
    texts.emplace_back(variable->get_Name(), ValueText(*variable));
  return texts;
}

std::optional<String> FindUserVariableValue(String const& name) {
  SqlVariableRegistry& registry = RequireRegistry();
  std::lock_guard lock(registry.mLock);
  bool const system = name.length() > 1 && name[0] == u'@' && name[1] == u'@';
  for (smart_ptr<ENode_ParameterDef> const& variable :
       system ? registry.mSystemVariables : registry.mUserVariables) {
    if (variable->get_Name() != name) continue;
    // The value is read first: reading it tells whether it is NULL.
    variable->SelectContextValue();
    String text = variable->get_String(0, -1);
    if (variable->get_IsNull()) return std::nullopt;
    return text;
  }
  return std::nullopt;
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
