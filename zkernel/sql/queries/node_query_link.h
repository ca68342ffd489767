// LINK name: a query term of the record pairs a link joins, one RecID column
// per table of the link, named "fld_" table "_RecID" (a name already taken
// gets "_" and the column's position), one row per linked pair. The result
// lives in a table of its own that its cursor drops; it takes no locks.
#pragma once

#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr {
class I_Link;
}

namespace tqr::zsql {

class Node_QueryLink final : public Node_QueryExpr {
 public:
  explicit Node_QueryLink(String linkName) : mLinkName(std::move(linkName)) {}

  smart_ptr<I_Node> Clone() const override;
  // The link's branch count once prepared.
  uint16_t get_ColumnCount() const override;

  String mLinkName;

 protected:
  void PrintBody(I_OStream& stream) override;
  // No link of the name: xLinkError ERR_LINK_NOT_FOUND.
  void DoPreprocessSql(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_QueryLink(Node_QueryLink const& other)
      : I_Unknown(other), Node_QueryExpr(other), mLinkName(other.mLinkName) {}

  smart_ptr<I_Link> mLink;
};

}  // namespace tqr::zsql
