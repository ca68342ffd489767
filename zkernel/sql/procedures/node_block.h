// A statement list of the procedure language: BEGIN ... END with its
// optional EXCEPTION section, and every list the walker wraps on its own
// (IF and CASE branches, loop bodies, a routine body written without BEGIN).
// The block owns the local scope of what it holds: the parameters of a body,
// the DECLAREd variables and cursors, one environment per statement.
//
// Each statement is prepared and run in an environment of its own, a copy of
// the block's, that sees the block's variables and cursors first and then
// those of the environment the block itself is prepared in. After every
// statement the block takes over its result cursor, adds its count, ORs its
// flags and keeps its prepared statements, so what the last statement left is
// what the block leaves. A RETURN with a value stops the block and passes the
// value outward; LEAVE and ITERATE pass as the jump rules say.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zkernel/sql/procedures/cursor_def.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"

namespace tqr {
class I_Goods;
}

namespace tqr::zsql {

class Node_ExceptionWhen;

// A statement of a body that is prepared only when it comes to run (its
// table was made by a statement before it) tells what it uses to the
// routine or trigger whose body runs it, which registers it as it did what
// the rest of the body uses when the body was prepared. The innermost scope
// on the thread hears it; a scope without a receiver keeps what runs inside
// it (dynamic SQL) apart from the body around it.
class StLateUses {
 public:
  using Receiver = std::function<void(I_Goods&)>;
  explicit StLateUses(Receiver receiver);
  ~StLateUses();
  StLateUses(StLateUses const&) = delete;
  StLateUses& operator=(StLateUses const&) = delete;

  // Tells the receiver the used objects from position `from` on: those
  // before it were told when they were new.
  static void Tell(std::span<I_Goods* const> used, size_t from = 0);

 private:
  StLateUses* mOuter;
  Receiver mReceiver;
};
class SqlEnvironment;

class Node_Block final : public SqlNode {
 public:
  // What encloses the block lexically, for the LEAVE rule: nothing, a
  // BEGIN ... END block, or a list the walker wrapped.
  enum class EUpper : uint8_t { kNone, kReal, kWrapped };

  Node_Block(bool realBlock, EUpper upper);
  ~Node_Block() override;

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // The parameter signature, then one environment per statement (and one for
  // the exception section), each statement prepared in its own. Two
  // variables, or two cursors, of one name: xZarquineError
  // ERR_ZARQUINE_PARAM_NAME_ALREADY_EXISTS; a parameter without a default
  // after one with a default: xStoredProcedureError
  // ERR_SP_NO_DEFAULT_ARGUMENT_VALUE_ERROR.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void ResetCachedResults() override;

  void AddStatement(smart_ptr<I_SqlNode> statement);
  void put_ExceptionSection(smart_ptr<Node_ExceptionWhen> section);
  // Moves a routine's parameters in front of the variables and makes the
  // block a routine body, which sees no names of its caller.
  void put_Parameters(smart_ptr<Environment::ParameterDefs> parameters);

  // Arguments bind by position; missing ones take their parameter's
  // default. Too few for the parameters without defaults:
  // xCardinalitySQLError ERR_TOO_FEW_VALUES; more than the parameters:
  // ERR_TOO_MUCH_VALUES. A body without parameters ignores its arguments.
  // A column given for an OUT or INOUT parameter must be one that SET could
  // assign in the environment's trigger body (ENode_Field::CheckAssignment).
  void BindArguments(ArrayOfENodes const* arguments, Environment const& environment);

  bool get_IsRealBlock() const { return mRealBlock; }
  EUpper get_Upper() const { return mUpper; }
  uint32_t get_StatementCount() const { return mStatements.get_Count(); }
  uint16_t get_RequiredParameterCount() const { return mRequiredParameters; }
  uint16_t get_TotalParameterCount() const { return mTotalParameters; }
  String const& get_ParameterSignature() const { return mSignature; }
  Environment::ParameterDefs* get_Variables() const { return mVariables.get(); }
  // The first variables are the parameters, also before preparation.
  uint32_t get_ParameterCount() const { return mParameterCount; }
  // A function body's declared return type, which its RETURN value takes.
  std::optional<DeclaredType> const& get_ReturnType() const { return mReturnType; }
  void put_ReturnType(std::optional<DeclaredType> type) { mReturnType = std::move(type); }

 private:
  Node_Block(Node_Block const& other);

  void PrepareSignature(SqlEnvironment& environment);
  void AppendVariable(ENode_ParameterDef* variable);
  void AppendCursor(CursorDef* cursor);
  // Environment `index` into the block's: cursor, count, flags; the
  // prepared statements come back with the list the block lent it.
  // A statement's environment, a child of the block's.
  std::unique_ptr<SqlEnvironment> MakeStatementEnvironment(SqlEnvironment& environment) const;
  void Merge(SqlEnvironment& block, SqlEnvironment& statement);
  void RunStatements(SqlEnvironment& environment, Node_Explain* explain);
  // The section handled the error: the block ends normally.
  bool HandleError(SqlEnvironment& environment, Node_Explain* explain, xException const& error);

  ArrayOfSmartPtrs<smart_ptr<I_SqlNode>> mStatements;
  bool mRealBlock;
  EUpper mUpper;
  bool mRoutineBody = false;
  smart_ptr<Node_ExceptionWhen> mExceptionSection;
  smart_ptr<Environment::ParameterDefs> mVariables;
  smart_ptr<CursorDefs> mCursors;
  uint32_t mParameterCount = 0;
  std::vector<std::unique_ptr<SqlEnvironment>> mEnvironments;
  // Per statement: its preparation waits for its run (a table it uses was
  // missing when the block was prepared).
  std::vector<bool> mDeferred;
  // Per statement: its parsed form, kept for a statement that is prepared
  // again when the schema has changed since it was prepared (an earlier
  // statement altered a table it reads); null for the declarations, which
  // make the block's variables and cursors, and for the statements that
  // hold blocks of their own, whose statements see to themselves.
  std::vector<smart_ptr<I_SqlNode>> mWritten;
  // Per statement: the schema stamp of its environment when it was
  // prepared.
  std::vector<uint64_t> mPreparedStamps;
  // The prepared statements that a preparation again replaced, with their
  // environments: they stay until the block goes, so that nothing they
  // referred to goes earlier than it would have without the change.
  std::vector<smart_ptr<I_SqlNode>> mRetired;
  std::vector<std::unique_ptr<SqlEnvironment>> mRetiredEnvironments;
  uint16_t mRequiredParameters = 0;
  uint16_t mTotalParameters = 0;
  String mSignature;
  std::optional<DeclaredType> mReturnType;
};

}  // namespace tqr::zsql
