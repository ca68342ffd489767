// CREATE PROCEDURE, DROP PROCEDURE and CALL. A stored procedure keeps its
// whole CREATE statement as its text and, once compiled, a producer of its
// body block: every call runs a fresh prepared clone, so calls (also nested
// and recursive ones) never share run state. A call is a body boundary: a
// LEAVE or ITERATE that leaves the body is refused there, never passed on to
// the caller's loop.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/procedures/node_block.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/enums/enum_types.h"

namespace tqr {
class I_StoredProcedure;
}

namespace tqr::zsql {

class Node_Procedure_Def final : public SqlNode {
 public:
  // The parameters become the body's first variables.
  Node_Procedure_Def(String name, bool orReplace, smart_ptr<Environment::ParameterDefs> parameters,
                     smart_ptr<Node_Block> body, SP_Language language);
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // Keeps an unprepared copy of the body for the calls, then prepares the
  // body, so that its errors are the CREATE's.
  void PreprocessSql(SqlEnvironment& environment) override;
  // A name taken without OR REPLACE: xStoredProcedureError
  // ERR_SP_NAME_NOT_UNIQUE; replacing a function: ERR_SP_CANT_BE_DROPPED_ERROR.
  // A replacement that fails brings the old procedure back.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  Node_Block* get_Body() const { return mBody.get(); }

 private:
  String mName;
  bool mOrReplace;
  smart_ptr<Node_Block> mBody;
  SP_Language mLanguage;
  smart_ptr<tqr::I_SqlNode> mCompiled;
};

class Node_ProcedureDropDef final : public SqlNode {
 public:
  Node_ProcedureDropDef(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
  smart_ptr<I_Node> Clone() const override { return new Node_ProcedureDropDef(mName, mIfExists); }
  void Print(I_OStream& stream) override;
  // A function: ERR_SP_CANT_BE_DROPPED_ERROR; a missing name without IF
  // EXISTS: ERR_SP_NOT_FOUND.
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
};

// The procedure of the name in the environment's database; null for none.
smart_ptr<I_StoredProcedure> FindProcedure(SqlEnvironment& environment, String const& name);

// A fresh clone of the procedure's body, prepared in the environment;
// compiles the stored text on the first call. A text that gives no
// definition: xZSQL_Semantic ERR_INVALID_OBJECT; another language than the
// procedure language: xFeatureError naming it.
smart_ptr<Node_Block> ObtainRoutineBody(SqlEnvironment& environment, I_StoredProcedure& procedure);

// Keeps the depth of routine calls on this thread; one level too many is
// xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED, before anything of the call runs.
class StRoutineCallDepth {
 public:
  static constexpr uint32_t kMaxDepth = 64;
  StRoutineCallDepth();
  ~StRoutineCallDepth();
  StRoutineCallDepth(StRoutineCallDepth const&) = delete;
  StRoutineCallDepth& operator=(StRoutineCallDepth const&) = delete;
};

// Makes the prepare hook of stored procedures compile through the walker.
void InstallProcedureHooks();

}  // namespace tqr::zsql
