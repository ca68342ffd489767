// SHOW PROPERTIES [OF object]: one row per property of the object (the
// kernel's switches without OF) with its name, its value as text and its
// four flags. The names, their order and their flags are the property
// statements' own tables, and every value is read by the GET PROPERTY
// statement of the same target, so both always answer alike. After the
// kind's own rows come, where the object has them, its collation group, its
// encryption group and its user-defined properties ("PropertyCount" first).
// A name the object does not serve gives no row; a collation member the
// object takes from its parent is marked inherited.
//
// OF CONNECTION n lists the user variables in place of the user-defined
// properties, as connection n (0: the caller's) sees them. Inside the
// server only an administrator sees another connection's values: anyone
// else is refused with xConnectionError ERR_CONNECTION_OPERATION_REFUSED.
// Likewise a database's access list ("ACL") is listed for an administrator
// only; another user's listing leaves the row out.
#pragma once

#include "zkernel/sql/properties/property_builders.h"
#include "zkernel/sql/show/node_show.h"

namespace tqr::zsql {

class Node_ShowProperty final : public Node_Show {
 public:
  // xDataSQLError ERR_INVALID_PARAMETER_VALUE for a connection number
  // beyond 32 bits.
  explicit Node_ShowProperty(PropertyTarget target);
  smart_ptr<I_Node> Clone() const override { return new Node_ShowProperty(*this); }

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  // The copy prepares a field reference of its own.
  Node_ShowProperty(Node_ShowProperty const& other);

  PropertyTarget mTarget;
  uint32_t mConnection = 0;
};

}  // namespace tqr::zsql
