#include "zshared/foundation/system/kernel_version.h"

namespace tqr {

const char* GetKernelVersionString() {
  return gKernelVersionString;
}

}  // namespace tqr
