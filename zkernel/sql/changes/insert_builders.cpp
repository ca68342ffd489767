#include "zkernel/sql/changes/insert_builders.h"

namespace tqr::zsql {

InsertPtr CreateNode_Insert(std::string const& targetName, InsertActionPtr action) {
  return InsertPtr(new Node_Insert(String(targetName.data(), static_cast<int>(targetName.size()), "UTF-8"),
                                   std::move(action)));
}

InsertActionPtr CreateNode_Insert_Default() {
  return InsertActionPtr(new Node_Insert_Default());
}

InsertActionPtr CreateNode_Insert_Source(smart_ptr<ArrayOfENodes> columns, smart_ptr<Node_QueryExpr> query) {
  if (columns && columns->get_Count() > 0)
    return InsertActionPtr(new Node_Insert_Columns_Source(std::move(columns), std::move(query)));
  return InsertActionPtr(new Node_Insert_Source(std::move(query)));
}

}  // namespace tqr::zsql
