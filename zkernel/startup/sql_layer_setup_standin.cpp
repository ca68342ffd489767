// STAND-IN, to be replaced piece by piece as the expression functions, the
// aggregates, the text export and import and the SQL sessions join the
// kernel: the start already registers and installs these at their places,
// and they add nothing yet.
#include "zkernel/startup/sql_layer_setup.h"

namespace tqr {

void RegisterBuiltinFunctions() {}

smart_ptr<I_Unknown> CreateTextExporter() {
  return {};
}

smart_ptr<I_Unknown> CreateTextImporter() {
  return {};
}

namespace zsql {

void register_standart_aggr_funcs() {}

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType, bool) {
  return {};
}

void ZSQL_OnZarquineShutDown() {}

}  // namespace zsql
}  // namespace tqr
