// The registrations and hooks of the SQL layer that the kernel start makes:
// the standard aggregate names, the text exporter and importer, the factory of
// local SQL databases and the SQL layer's shutdown.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace tqr {

smart_ptr<I_Unknown> CreateTextExporter();
smart_ptr<I_Unknown> CreateTextImporter();

namespace zsql {
// Fills the aggregate map (gAggrFuncMap).
void register_standart_aggr_funcs();
smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag);
void ZSQL_OnZarquineShutDown();
}  // namespace zsql

}  // namespace tqr
