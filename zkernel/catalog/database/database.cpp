#include "zkernel/catalog/database/database.h"

namespace tqr {

INTERFACE_ITEM const* Database::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{I_Database::kInterfaceId, FaceOffset<I_Database>(this)},
                                         {I_DatabaseEx::kInterfaceId, FaceOffset<I_DatabaseEx>(this)},
                                         {I_Encryptable::kInterfaceId, FaceOffset<I_Encryptable>(this)},
                                         {I_EncryptableEx::kInterfaceId, FaceOffset<I_EncryptableEx>(this)},
                                         {1004, FaceOffset<I_Localizable>(this)},
                                         {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
                                         {608, FaceOffset<I_ForeignPlugin>(this)},
                                         {0, 0}};
  return table;
}

}  // namespace tqr
