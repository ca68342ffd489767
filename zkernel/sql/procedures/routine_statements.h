// CREATE PROCEDURE, DROP PROCEDURE and CALL. A stored procedure keeps its
// whole CREATE statement as its text and, once compiled, a producer of its
// body block: every call runs a fresh prepared clone, so calls (also nested
// and recursive ones) never share run state. A call is a body boundary: a
// LEAVE or ITERATE that leaves the body is refused there, never passed on to
// the caller's loop.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/func_map.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/procedures/node_block.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/enums/enum_types.h"

namespace tqr {
class I_DatabaseEx;
class I_SqlNode;
class I_StoredProcedure;
}  // namespace tqr

namespace tqr::zsql {

// CREATE PROCEDURE, and CREATE FUNCTION when it has a return type: a
// function is also an entry of the database's function catalog, whose call
// nodes run it through the executor hook.
class Node_Procedure_Def final : public SqlNode {
 public:
  // The parameters become the body's first variables; null for a copy,
  // whose body has them already.
  Node_Procedure_Def(String name, bool orReplace, smart_ptr<Environment::ParameterDefs> parameters,
                     smart_ptr<Node_Block> body, SP_Language language);
  // Makes it a function: RETURNS type, volatility 1 VOLATILE, 2 STABLE,
  // 3 IMMUTABLE, 4 CONST.
  void put_Returns(smart_ptr<ENode_TypeDef> type, int32_t volatility);
  bool get_IsFunction() const { return mReturnType != nullptr; }
  String const& get_Name() const { return mName; }
  // The function's catalog entry for the database: a return type without a
  // call node: xUDFError ERR_UDF_NOT_SUPPORTED_RETURN_TYPE; a name the
  // catalog has: ERR_UDF_NAME_NOT_UNIQUE.
  void RegisterDefinition(I_DatabaseEx& database) const;
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // Keeps an unprepared copy of the body for the calls, then, unless
  // compilation is lazy, prepares the body, so that its errors are the
  // CREATE's; a lazy one is prepared and counted at its first call.
  void PreprocessSql(SqlEnvironment& environment) override;
  // A name taken without OR REPLACE: xStoredProcedureError
  // ERR_SP_NAME_NOT_UNIQUE; replacing a function: ERR_SP_CANT_BE_DROPPED_ERROR;
  // a replacement whose parameters no longer bind, as before, the calls of a
  // table's check or field that reaches the routine: xUDFError
  // ERR_UDF_IN_USE naming the user. A replacement that fails brings the old
  // procedure back.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  Node_Block* get_Body() const { return mBody.get(); }
  // A Python or JavaScript routine's source; its body block holds only the
  // parameters.
  void put_Source(smart_ptr<I_ENode> source) { mSource = std::move(source); }
  I_ENode* get_Source() const { return mSource.get(); }
  SP_Language get_Language() const { return mLanguage; }
  ENode_TypeDef const* get_ReturnType() const { return mReturnType.get(); }

 private:
  void CreateProcedure(SqlEnvironment& environment, I_DatabaseEx& database, String const& text);
  void CreateFunction(SqlEnvironment& environment, I_DatabaseEx& database, String const& text);
  smart_ptr<I_StoredProcedure> CreateStored(SqlEnvironment& environment, I_DatabaseEx& database,
                                            String const& text);

  String mName;
  bool mOrReplace;
  smart_ptr<Node_Block> mBody;
  SP_Language mLanguage;
  smart_ptr<tqr::I_SqlNode> mCompiled;
  smart_ptr<ENode_TypeDef> mReturnType;
  int32_t mVolatility = 1;
  smart_ptr<I_ENode> mSource;
};

// DROP FUNCTION: a procedure of the name: xUDFError
// ERR_UDF_CANT_BE_DROPPED_ERROR; a built-in function's name:
// ERR_UDF_MASK_STANDARD_FUNCTION (also with IF EXISTS).
class Node_FunctionDropDef final : public SqlNode {
 public:
  Node_FunctionDropDef(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
  smart_ptr<I_Node> Clone() const override { return new Node_FunctionDropDef(mName, mIfExists); }
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  bool mIfExists;
};

// While it lives, a function being defined is in the database's catalog
// under its name (when the name is free), so that its body may call it.
class StLentFunctionName {
 public:
  StLentFunctionName(I_Database* database, String const& name, ENode_TypeDef const* returns);
  ~StLentFunctionName();
  StLentFunctionName(StLentFunctionName const&) = delete;
  StLentFunctionName& operator=(StLentFunctionName const&) = delete;

 private:
  I_DatabaseEx* mDatabase = nullptr;
  String mKey;
};

// The maker of the nodes that call a function of the return type, as its
// CREATE registers it; null for a return type no function can have.
FuncNodeMaker UserFunctionMakerOf(ENode_TypeDef const& returns, String const& name);

// The kind and count of the items of an array return type, which the calls
// of the function know before they run, as an array column's reads do (a
// comparison and a copy of rows are made from them); none for another type.
struct ReturnedItems {
  I_ENode::ResultType kind = I_ENode::kResult_NULL;
  uint32_t count = 0;
};
ReturnedItems ReturnedItemsOf(ENode_TypeDef const& returns);

// Removes the function's entry from the database's catalog; a built-in
// function's name: xUDFError ERR_UDF_MASK_STANDARD_FUNCTION. No entry is no
// error.
void UnregisterFunction(I_DatabaseEx& database, String const& name);

// The executor of stored functions: runs a fresh copy of the body with the
// arguments' current values and answers the RETURN value as a constant
// (null when the body returned none). A bare RETURN: xZSQL_Semantic
// ERR_COMMAND_NOT_ALLOWED "RETURN no-value".
smart_ptr<I_ENode> ExecuteStoredFunction(smart_ptr<I_DatabaseEx> database, String const& name,
                                         smart_ptr<ArrayOfENodes> arguments);

class Node_ProcedureDropDef final : public SqlNode {
 public:
  Node_ProcedureDropDef(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
  smart_ptr<I_Node> Clone() const override { return new Node_ProcedureDropDef(mName, mIfExists); }
  void Print(I_OStream& stream) override;
  // A function: ERR_SP_CANT_BE_DROPPED_ERROR; a missing name without IF
  // EXISTS: ERR_SP_NOT_FOUND; one that a table's check or field reaches
  // through a function: xUDFError ERR_UDF_IN_USE naming the user.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  bool mIfExists;
};

class Node_CallProcedureDef final : public SqlNode {
 public:
  Node_CallProcedureDef(String name, smart_ptr<ArrayOfENodes> arguments)
      : mName(std::move(name)), mArguments(std::move(arguments)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  // The body runs in this statement's environment, so its cursor, count and
  // flags are the CALL's. A missing procedure: ERR_SP_NOT_FOUND; a body
  // that leaves a RETURN value: xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED
  // "RETURN value".
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  smart_ptr<ArrayOfENodes> mArguments;
  smart_ptr<Node_Block> mBody;
  // Whether an argument calls a user-defined function: found at preparation.
  bool mArgumentsCallUdf = false;
};

// Whether a table's check or field calls the routine, itself or through
// other routines: such a routine may be replaced, by one that takes their
// calls, but not dropped.
bool TablesCallRoutine(SqlEnvironment& environment, I_DatabaseEx& database, String const& name);

// The procedure of the name in the environment's database; null for none.
smart_ptr<I_StoredProcedure> FindProcedure(SqlEnvironment& environment, String const& name);

// A fresh clone of the procedure's body, prepared in the environment;
// compiles the stored text on the first call. A text that gives no
// definition: xZSQL_Semantic ERR_INVALID_OBJECT; another language than the
// procedure language: xFeatureError naming it.
smart_ptr<Node_Block> ObtainRoutineBody(SqlEnvironment& environment, I_StoredProcedure& procedure);

// Whether the bodies of routines and triggers wait for their first run to
// be compiled: the connection's setting inside the server, the process's
// (the global property LazySQLCompilation) otherwise.
bool LazySqlCompilation();

// Keeps the depth of routine calls on this thread; one level too many is
// xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED, before anything of the call runs.
class StRoutineCallDepth {
 public:
  static constexpr uint32_t kMaxDepth = 64;
  // The calls under way on this thread.
  static uint32_t get_Depth();
  StRoutineCallDepth();
  ~StRoutineCallDepth();
  StRoutineCallDepth(StRoutineCallDepth const&) = delete;
  StRoutineCallDepth& operator=(StRoutineCallDepth const&) = delete;
};

// Compiles a stored function the database has loaded, so that its catalog
// entry has its return type; one that does not compile stays as loaded.
void PrepareStoredFunction(I_DatabaseEx& database, I_StoredProcedure& function);

// Makes the prepare hooks of stored procedures and functions, and the
// executor of stored functions, the SQL layer's.
void InstallProcedureHooks();

}  // namespace tqr::zsql
