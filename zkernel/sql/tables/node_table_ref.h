// The items of a FROM clause. Node_TableRef is their base: the table an item
// stands for once it is resolved. Node_Table_NonJoin is one item that is not
// a join chain: a named table (with an optional database qualifier and
// alias), a WITH name, a view, or a subquery. Preparing a named item binds its name and appends
// its alias to the statement's table list; its position there is what the
// field references of the statement point at.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::zsql {

class DerivedTable;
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
  // A named item is resolved (ResolveTable); a subquery, a WITH name and a
  // view are opened: their query runs and its result becomes the item's
  // table (DerivedTable), registered under the alias, else the name.
  void PreprocessSql(SqlEnvironment& environment) override;
  // An opened query runs again for this run of the statement.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  // The cursor of this run over an opened query's table.
  void put_DerivedShownBy(smart_ptr<I_Cursor> cursor);

  // Binds the name: the table, then its alias appended to the environment's
  // table list. The database qualifier is upper-cased first. No such table:
  // xTableError ERR_TABLE_NOT_FOUND with the name, after "QUALIFIER." if any.
  void ResolveTable(SqlEnvironment& environment);

  // The alias, else the table's name.
  String get_AliasOrName() const;

  String mQualifier;
  String mName;
  String mAlias;
  smart_ptr<Node_QueryExpr> mSubquery;
  // The 1-based position of the item's alias in the table list; 0 before.
  uint32_t mPosition = 0;
  // The opened query of a subquery, WITH name or view; not copied.
  std::shared_ptr<DerivedTable> mDerived;

 private:
  Node_Table_NonJoin(Node_Table_NonJoin const& other);
  void OpenDerived(SqlEnvironment& environment, std::shared_ptr<DerivedTable> derived);
};

}  // namespace tqr::zsql
