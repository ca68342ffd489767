// The process-wide registry of SQL variables, shared by every database and
// connection: user variables ("@x") and system variables ("@@x") in two
// lists, in creation order. A variable stays until the kernel stops; the
// values of a connection go when the connection ends. Names compare exactly.
// The registry's lock is re-entrant; callers that hold the engine lock take it
// second.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zshared/foundation/locks/thread_mutex.h"

namespace tqr {

class Environment;
class I_Table;
class I_Field;
class I_Value;

class SqlVariableRegistry {
 public:
  SqlVariableRegistry();
  SqlVariableRegistry(SqlVariableRegistry const&) = delete;
  SqlVariableRegistry& operator=(SqlVariableRegistry const&) = delete;

  Thread_Mutex_Win mLock;
  std::vector<smart_ptr<ENode_ParameterDef>> mUserVariables;
  std::vector<smart_ptr<ENode_ParameterDef>> mSystemVariables;
};

// Made by the kernel start and destroyed by the stop.
void CreateSqlVariableRegistry();
void DestroySqlVariableRegistry();
// Null while the kernel is stopped.
SqlVariableRegistry* GetSqlVariableRegistry();

// Makes the variable of a name the registry does not hold yet; by default a
// plain variable of that name. Answers the maker it replaces (null: the
// default).
using SqlVariableMaker = smart_ptr<ENode_ParameterDef> (*)(String const& name);
SqlVariableMaker SetSqlVariableMaker(SqlVariableMaker maker);

// The node of the variable of that name, with the calling thread's
// connection current in it. A missing variable is made and preprocessed in
// the environment (may be null); the node its preprocessing answers, if any,
// is returned in its place. Throws xInternalError while the kernel is stopped.
smart_ptr<I_ENode> FindOrCreateUserVariable(Environment* environment, String const& name);
smart_ptr<I_ENode> FindOrCreateSystemVariable(Environment* environment, String const& name);
// The node of the user variable of that name as FindOrCreateUserVariable
// gives it, or null when the registry holds none: nothing is made.
smart_ptr<I_ENode> FindExistingUserVariable(String const& name);

// A text constant holding the value of the user variable named at `index`
// (from 1) of `names` for the calling thread's connection, empty for NULL;
// null when the index lies beyond the names or no such variable exists.
smart_ptr<I_ENode> GetUserVariableText(std::vector<String> const& names, uint32_t index);

// One record per user variable, in creation order, written under the
// registry's lock: its name and its value's text for the calling thread's
// connection (empty for NULL) into the two value objects of the table's
// record buffer.
void ListUserVariables(I_Table& table, I_Value& name, I_Value& value);
// The same pairs of name and value text, read under the registry's lock.
std::vector<std::pair<String, String>> UserVariableTexts();

// The text of the variable's value for the calling thread's connection: a
// user variable ("@x") or, for "@@x", a system variable. Nothing when no such
// variable exists or its value is NULL; no variable is made.
std::optional<String> FindUserVariableValue(String const& name);

// A connection ended: its values of every variable, user and system, go.
void OnClientDestroy(uint32_t connectionId);

}  // namespace tqr
