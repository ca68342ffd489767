#include "zkernel/catalog/fields/record_id_method.h"

#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

INTERFACE_ITEM const* IdColumnMethod::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Method::kInterfaceId, FaceOffset<I_Method>(this)}, {0, 0}};
  return kTable;
}

void RecordIdMethod::CalculateValue(uint32_t recID, I_Value& value) {
  if (!mOID) {
    value.put_ULong(recID);
    return;
  }
  auto* table = mTable ? static_cast<I_TableEx*>(mTable->QueryInterface(kIID_TableEx)) : nullptr;
  value.put_LLong(MakeOID(table ? table->get_ID() : 0, recID));
}

}  // namespace tqr
