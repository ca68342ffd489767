// DECLARE of local variables, SET of variables (local, parameters, "@" user
// variables, trigger row fields), and the assignment of one query row to a
// list of variables (SELECT ... INTO, SET a, b = SELECT ...).
#pragma once

#include <optional>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

// One name of a DECLARE; the block appends the variable its preparation
// makes.
class Node_VariableDef final : public SqlNode {
 public:
  Node_VariableDef(String name, smart_ptr<ENode_TypeDef> type, smart_ptr<I_ENode> defaultValue)
      : mName(std::move(name)), mType(std::move(type)), mDefault(std::move(defaultValue)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  // The default's value, or the empty value of the type (0, false, an
  // empty text): so a DECLARE in a loop starts the variable again.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void ResetCachedResults() override;

  ENode_ParameterDef* get_Variable() const { return mVariable.get(); }

 private:
  String mName;
  smart_ptr<ENode_TypeDef> mType;
  smart_ptr<I_ENode> mDefault;
  smart_ptr<ENode_ParameterDef> mVariable;
};

// SET target = value { , target = value }: left to right, each value
// evaluated once when it is assigned.
class Node_AssignStatementListDef final : public SqlNode {
 public:
  struct Assignment {
    // The name as written until the preparation resolves it; null for a
    // user variable that does not exist yet, which the first assignment that
    // succeeds makes, so that a failing SET leaves none behind.
    smart_ptr<I_ENode> target;
    smart_ptr<I_ENode> value;
    String name;
    // Set for name[index] = value: the variable keeps its array with the
    // one element replaced.
    smart_ptr<I_ENode> index;
    // An IN parameter's declared type: its constant would take any value.
    std::optional<DeclaredType> declared;
  };

  Node_AssignStatementListDef() = default;
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // A target that is no name: xTypeError ERR_TYPE_ERROR; an "@@" name:
  // xZarquineError ERR_ZARQUINE_ASSIGN_TO_SYSTEM_VARIABLE_ERROR.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  // An element index out of the array, or NULL: xValueError
  // ERR_ARRAY_VALUE_BOUNDARY; an element of a variable that holds no array:
  // xFeatureError. The variable is left as it was.
  void AddAssignment(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value, smart_ptr<I_ENode> index = nullptr);

 private:
  void PrepareAssignments(SqlEnvironment& environment);
  void Assign(SqlEnvironment& environment, Node_Explain* explain);

  std::vector<Assignment> mAssignments;
  // Whether a value calls a user-defined function: found at preparation.
  bool mCallsUdf = false;
};

// The one row of a query into variables: a column count other than the
// variable count, or a second row, is xCardinalitySQLError; no row makes
// every variable NULL. Leaves no cursor.
class Node_AssignCursorDef final : public SqlNode {
 public:
  Node_AssignCursorDef(smart_ptr<VariableName_List> names, smart_ptr<I_SqlNode> query)
      : mNames(std::move(names)), mQuery(std::move(query)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void ResetCachedResults() override;

 private:
  void Assign(SqlEnvironment& environment, Node_Explain* explain);

  smart_ptr<VariableName_List> mNames;
  smart_ptr<I_SqlNode> mQuery;
  smart_ptr<ArrayOfENodes> mVariables;
  // Whether the query calls a user-defined function: found at preparation.
  bool mCallsUdf = false;
};

// The constant of an expression's current value: ENode_Null for NULL. With
// `keepBytes` a value of bytes is a binary constant of them; without, it
// fails with xFeatureError ERR_FEATURE_NOT_SUPPORTED. With `keepQueryBytes`
// a query in parentheses of a binary column gives the column's bytes.
smart_ptr<I_ENode> ConstantOfValue(I_ENode& expression, bool keepBytes = false, bool keepQueryBytes = false);

// A system variable ("@@x") is set by the kernel alone: naming one as the
// target of an assignment (SET, INTO, an OUT argument) is refused with
// xZarquineError ERR_ZARQUINE_ASSIGN_TO_SYSTEM_VARIABLE_ERROR.
void RefuseSystemVariable(String const& name);

// The variables that the names of an INTO list designate, as FindVariables
// finds them, but that a user variable ("@x") that does not exist yet stays
// null: MakeMissingUserVariables makes it once the statement assigns, so
// that a statement that fails leaves none behind. A system variable ("@@x")
// is refused: xZarquineError ERR_ZARQUINE_ASSIGN_TO_SYSTEM_VARIABLE_ERROR.
smart_ptr<ArrayOfENodes> FindAssignedVariables(SqlEnvironment& environment, std::vector<String> const& names);
void MakeMissingUserVariables(SqlEnvironment& environment, std::vector<String> const& names,
                              ArrayOfENodes& variables);

// The variable or parameter, declared by the environment or one of its
// parents, whose value the node is; null for none. An IN parameter's value is
// a constant, and yet the parameter's own.
ENode_ParameterDef* DeclaredVariableOf(Environment const& environment, I_ENode const* node);

}  // namespace tqr::zsql
