// WITH name [(columns)] AS (query) followed by the query it serves. While the
// following query is prepared, a FROM item of that name (the innermost WITH
// of the name wins) stands for a copy of the WITH query, opened like any
// subquery; each item runs its own copy at each run of the statement, so no
// result outlives the run it belongs to. A WITH query that names itself is
// refused: xFeatureError "Recursive With".
#pragma once

#include <vector>

#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

class Node_QueryWith final : public Node_QueryExpr {
 public:
  Node_QueryWith(String name, smart_ptr<ColumnName_List> columns, smart_ptr<Node_QueryExpr> query,
                 smart_ptr<Node_QueryExpr> body);

  smart_ptr<I_Node> Clone() const override;
  uint16_t get_ColumnCount() const override { return mBody ? mBody->get_ColumnCount() : 0; }
  smart_ptr<Node_SelectList> get_SelectList() const override {
    return mBody ? mBody->get_SelectList() : nullptr;
  }
  void ResetCachedResults() override;

  String mName;
  smart_ptr<ColumnName_List> mColumnList;
  smart_ptr<Node_QueryExpr> mCteQuery;
  smart_ptr<Node_QueryExpr> mBody;

 protected:
  void PrintBody(I_OStream& stream) override;
  void DoPreprocessSql(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_QueryWith(Node_QueryWith const& other);
};

// A WITH name in scope while its following query is prepared.
struct WithScope {
  Node_QueryWith const* with;
  // A copy of its query is being opened: a reference to the same name now
  // is a WITH that names itself.
  bool opening = false;
};

// The innermost WITH of the name in scope on this thread; null when none.
WithScope* FindWithScope(String const& name);

// While a stored query (a view's) is prepared, no WITH name is in scope: its
// names mean the tables they meant when it was made, whatever WITH the
// statement that reads it has.
class StWithNamesHidden {
 public:
  StWithNamesHidden();
  ~StWithNamesHidden();
  StWithNamesHidden(StWithNamesHidden const&) = delete;
  StWithNamesHidden& operator=(StWithNamesHidden const&) = delete;

 private:
  std::vector<WithScope*> mHidden;
};

}  // namespace tqr::zsql
