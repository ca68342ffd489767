#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

TLS_SimpleType_Var<bool> gIsGlobalLockTaken(false);
TLS_SimpleType_Var<bool> gIsThisDiagnoseMTThread(false);
TLS_SimpleType_Var<bool> gIsThisZKernelThread(false);
TLS_SimpleType_Var<bool> gIsThisZServerThread(false);

}  // namespace tqr
