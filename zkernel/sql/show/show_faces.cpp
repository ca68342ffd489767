#include "zkernel/sql/show/show_faces.h"

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"

namespace tqr::zsql {

bool IsSchemaLink(I_LinkEx& link) {
  for (uint32_t branch = 1; branch <= link.get_BranchCount(); ++branch) {
    auto* table = dynamic_cast<I_TableEx*>(link.get_Table(branch).get());
    if (!table || !table->get_IsSystem()) return false;
  }
  return link.get_BranchCount() > 0;
}

bool IsSchemaIndex(Index_Imp& index) {
  auto* field = dynamic_cast<I_FieldEx*>(index.get_Field());
  auto* table = field ? dynamic_cast<I_TableEx*>(field->get_TablePtr()) : nullptr;
  return table && table->get_IsSystem();
}

}  // namespace tqr::zsql
