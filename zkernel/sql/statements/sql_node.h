// The base of every SQL statement node: a parsed node (print, clone) with the
// statement face, whose operations do nothing unless a class gives its own. A
// class that overrides none of them (the transaction statements, the empty
// statement) runs as if it were not there.
#pragma once

#include "zkernel/faces/nodes/node.h"
#include "zkernel/sql/statements/i_sql_node.h"

namespace tqr::zsql {

class SqlNode : public Node, public I_SqlNode {
 public:
  // Rows I_Node (first, so that id 1 answers it) and I_SqlNode.
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // A plain SqlNode; every statement class gives a copy of its own class.
  smart_ptr<I_Node> Clone() const override;

  // The node's Clone, through its statement face.
  smart_ptr<I_SqlNode> CloneSqlNode() const override;
  void Execute(SqlEnvironment&, Node_Explain*) override {}
  void PreprocessSql(SqlEnvironment&) override {}
  void ResetCachedResults() override {}

 protected:
  SqlNode() = default;
  SqlNode(SqlNode const&) = default;
};

// Prints any parsed node (an expression, a statement, a list) through its
// I_Node face; nothing for null or a node without one.
void PrintParsedNode(I_OStream& stream, I_Unknown const* node);

// The node of an empty statement (a lone ';'): nothing to run. The dump
// loader skips it.
class Node_EmptyExpr final : public SqlNode {
 public:
  Node_EmptyExpr() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_EmptyExpr(); }
  void Print(I_OStream& stream) override;
};

}  // namespace tqr::zsql
