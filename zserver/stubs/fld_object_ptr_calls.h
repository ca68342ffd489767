// The ObjectPtr stub's conversion from a key field: the kernel keeps it on
// the pointer field's class, not on its face.
#pragma once

#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

class FldObjectPtrCalls {
 public:
  explicit FldObjectPtrCalls(I_FldObjectPtr& pointer) : mPointer(pointer) {}

  void ConvertFromRDB(I_Field* keyField, I_Field* pointerField) {
    auto* field = dynamic_cast<ZObjectPtr*>(&mPointer);
    if (!field)
      ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__,
                         "a pointer face without its field");
    field->ConvertFromRDB(keyField, pointerField);
  }

 private:
  I_FldObjectPtr& mPointer;
};

}  // namespace tqr
