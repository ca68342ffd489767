#include "zshared/foundation/attachments/foreign_plugin.h"

#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

ForeignPlugin_imp::~ForeignPlugin_imp() {
  if (mBackRef) {
    *mBackRef = nullptr;
    mBackRef = nullptr;
  }
  if (ForeignFinalizer finalizer = mFinalizer) {
    mFinalizer = nullptr;
    try {
      finalizer(this);
    } catch (...) {
      // The holder's failure must not stop the destruction.
    }
  }
  mXtra = nullptr;
}

const INTERFACE_ITEM* ForeignPlugin::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)}, {0, 0}};
  return table;
}

}  // namespace tqr
