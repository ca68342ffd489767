#include "zkernel/sql/expressions/variables/variable_lookup.h"

#include <string_view>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

bool NamesCompareExactly(Environment const& environment) {
  I_Database* database = environment.get_Database();
  auto* extended = database ? static_cast<I_DatabaseEx*>(database->QueryInterface(kIID_DatabaseEx)) : nullptr;
  return extended != nullptr && extended->get_IdentsCaseSensitive();
}

bool StartsWith(String const& name, std::u16string_view prefix) {
  return std::u16string_view(name.c_str(), static_cast<size_t>(name.length())).starts_with(prefix);
}

}  // namespace

smart_ptr<I_ENode> FindDeclaredVariable(Environment::ParameterDefs const* definitions, bool binary,
                                        String const& name) {
  smart_ptr<I_ENode> found;
  if (definitions == nullptr) return found;
  for (uint32_t i = 1; i <= definitions->get_Count(); ++i) {
    ENode_ParameterDef* definition = definitions->get_ItemAt(i).get();
    if (definition == nullptr || StringCompare(definition->get_Name(), name, binary) != 0) continue;
    definition->SelectContextValue();
    found = definition->get_IsPerClient() ? smart_ptr<I_ENode>(definition)
                                          : smart_ptr<I_ENode>(definition->get_CurrentValueNode());
  }
  return found;
}

smart_ptr<I_ENode> FindVariable(Environment& environment, String const& name) {
  if (StartsWith(name, u"@@")) return FindOrCreateSystemVariable(&environment, name);
  if (StartsWith(name, u"@")) return FindOrCreateUserVariable(&environment, name);
  for (Environment* level = &environment; level != nullptr; level = level->get_Parent()) {
    // Each level compares as its own database does.
    if (smart_ptr<I_ENode> found =
            FindDeclaredVariable(level->get_Variables(), NamesCompareExactly(*level), name))
      return found;
  }
  return nullptr;
}

smart_ptr<ArrayOfENodes> FindVariables(Environment& environment, std::vector<String> const& names) {
  smart_ptr<ArrayOfENodes> nodes(new ArrayOfENodes(static_cast<uint32_t>(names.size())));
  for (String const& name : names) {
    smart_ptr<I_ENode> found = FindVariable(environment, name);
    if (!found) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, name.c_str());
    nodes->AddItem(found);
  }
  return nodes;
}

}  // namespace tqr
