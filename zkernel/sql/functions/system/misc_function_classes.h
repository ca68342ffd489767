// The registration of the single function classes that other parts of the
// kernel rely on: ROUND and TRUNC, NOW (which CURRENT_TIMESTAMP holds),
// SLEEP, CURRENT_USER_ID, the link carrier that a link's name resolves to
// and the link functions. The makers of user-defined function calls are handed
// out by GetUserFunctionCreator.
#pragma once

namespace tqr {

void RegisterMiscFunctionClasses();

}  // namespace tqr
