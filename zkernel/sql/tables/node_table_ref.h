// The items of a FROM clause. Node_TableRef is their base: the table an item
// stands for once it is resolved. Node_Table_NonJoin is one item that is not
// a join chain: a named table (with an optional database qualifier and
// alias), or a subquery. Preparing a named item binds its name and appends
// its alias to the statement's table list; its position there is what the
// field references of the statement point at.
#pragma once

#include <cstdint>

#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class Node_QueryExpr;

class Node_TableRef : public SqlNode {
 public:
  // The table the item stands for; null until it is resolved or opened.
  smart_ptr<I_TableEx> mTable;

 protected:
  Node_TableRef() = default;
  // The resolved table is not copied: a copy is prepared again.
  Node_TableRef(Node_TableRef const& other) : I_Unknown(other), SqlNode(other) {}
};

class Node_Table_NonJoin final : public Node_TableRef {
 public:
  // A named table.
  Node_Table_NonJoin(String qualifier, String name, String alias);
  // A subquery (derived table).
  Node_Table_NonJoin(String alias, smart_ptr<Node_QueryExpr> subquery);

  smart_ptr<I_Node> Clone() const override;
  // "Table_NonJoin - Table" with qualifier, name and alias, or
  // "Table_NonJoin - Query" with the subquery and the alias.
  void Print(I_OStream& stream) override;
  // A named item is resolved (ResolveTable); a derived table is refused
  // until statements run subqueries in FROM.
  void PreprocessSql(SqlEnvironment& environment) override;

  // Binds the name: the table, then its alias appended to the environment's
  // table list. No such table: xTableError ERR_TABLE_NOT_FOUND with the name.
  void ResolveTable(SqlEnvironment& environment);

  // The alias, else the table's name.
  String get_AliasOrName() const;

  String mQualifier;
  String mName;
  String mAlias;
  smart_ptr<Node_QueryExpr> mSubquery;
  // The 1-based position of the item's alias in the table list; 0 before.
  uint32_t mPosition = 0;

 private:
  Node_Table_NonJoin(Node_Table_NonJoin const& other);
};

}  // namespace tqr::zsql
