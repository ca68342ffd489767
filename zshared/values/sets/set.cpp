#include "zshared/values/sets/set.h"

namespace tqr {

const INTERFACE_ITEM* Set::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_Set, FaceOffset<I_Set>(this)},
                                         {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                         {kIID_Serializable, FaceOffset<I_Serializable>(this)},
                                         {0, 0}};
  return table;
}

const INTERFACE_ITEM* SetIterator::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_SetIterator, FaceOffset<I_SetIterator>(this)},
                                         {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                         {0, 0}};
  return table;
}

}  // namespace tqr
