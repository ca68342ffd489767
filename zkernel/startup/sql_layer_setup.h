// The hooks of the SQL layer that the kernel start installs: the factory of
// local SQL databases and the SQL layer's shutdown.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace tqr {

namespace zsql {
smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag);
void ZSQL_OnZarquineShutDown();
}  // namespace zsql

}  // namespace tqr
