// PREPARE name FROM text, EXECUTE name [USING variables], EXECUTE IMMEDIATE
// text [USING variables] and DEALLOCATE PREPARE name: statement objects made
// from SQL text and kept under a name in the SQL environment. A name is
// looked for in the running statement's environment and then outward
// through the enclosing ones, by the database's rule for identifiers; a
// PREPARE may hide a name an enclosing environment defines, but not define
// one its own environment has. EXECUTE's count stays the statement's own.
#pragma once

#include <string>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::zsql {

class Node_Prepare final : public SqlNode {
 public:
  Node_Prepare(String name, smart_ptr<I_ENode> query) : mName(std::move(name)), mQuery(std::move(query)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  // xZarquineError ERR_ZARQUINE_PARAM_NAME_ALREADY_EXISTS for a name this
  // environment has; xFeatureError for an empty name or query text.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  smart_ptr<I_ENode> mQuery;
};

class Node_Execute final : public SqlNode {
 public:
  Node_Execute(String name, smart_ptr<VariableName_List> usingNames)
      : mName(std::move(name)), mUsing(std::move(usingNames)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Execute(mName, mUsing); }
  void Print(I_OStream& stream) override;
  // xDynamicSQLError ERR_NAMED_SQLSTATEMENT_NOT_FOUND for a name no
  // environment has.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  smart_ptr<VariableName_List> mUsing;
};

class Node_ExecuteImmediate final : public SqlNode {
 public:
  Node_ExecuteImmediate(smart_ptr<I_ENode> query, smart_ptr<VariableName_List> usingNames)
      : mQuery(std::move(query)), mUsing(std::move(usingNames)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  // The text's result cursor and count become the statement's; an empty
  // text changes neither.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  smart_ptr<I_ENode> mQuery;
  smart_ptr<VariableName_List> mUsing;
};

class Node_DeallocatePrepare final : public SqlNode {
 public:
  explicit Node_DeallocatePrepare(String name) : mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_DeallocatePrepare(mName); }
  void Print(I_OStream& stream) override;
  // xDynamicSQLError ERR_NAMED_SQLSTATEMENT_NOT_FOUND for a name no
  // environment has.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
};

// The walker's builders (names in UTF-8).
smart_ptr<I_SqlNode> CreateNode_Prepare(std::string const& name, smart_ptr<I_ENode> query);
smart_ptr<I_SqlNode> CreateNode_Execute(std::string const& name, smart_ptr<VariableName_List> usingNames);
smart_ptr<I_SqlNode> CreateNode_ExecuteImmediate(smart_ptr<I_ENode> query,
                                                 smart_ptr<VariableName_List> usingNames);
smart_ptr<I_SqlNode> CreateNode_DeallocatePrepare(std::string const& name);

// The statement object a name of the environment (or an enclosing one)
// holds; null for none.
smart_ptr<I_SqlStatement> FindNamedStatement(SqlEnvironment const& environment, String const& name);

}  // namespace tqr::zsql
