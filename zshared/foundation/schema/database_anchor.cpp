#include "zshared/foundation/schema/database_anchor.h"

#include "zshared/foundation/schema/i_database.h"

namespace tqr {

DatabaseRef::DatabaseRef(I_Database* database) {
  if (!database) return;
  mAnchor = database->get_Anchor();
  if (!mAnchor) mCounted = smart_ptr<I_Database>(database);
}

}  // namespace tqr
