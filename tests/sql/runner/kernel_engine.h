// The runner's engine on the kernel: a fresh native SQL database in a fresh
// folder (below ZARQUINE_TEST_TMP when set), made the local connection's
// active database; texts run through the local connection and a query's
// cursor is read to its end. Close closes the database; Reopen closes it
// and opens its files again as a new database object; the engine's end
// closes it when Close did not, and removes its folder.
#pragma once

#include <optional>
#include <string>

#include "sql/runner/engine_adapter.h"
#include "support/temp_folder.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sql/i_sql_connection.h"
#include "zshared/values/sql/i_sql_database.h"

namespace tqr::sqltest {

class KernelEngine final : public EngineAdapter {
 public:
  KernelEngine();
  ~KernelEngine() override;
  KernelEngine(const KernelEngine&) = delete;
  KernelEngine& operator=(const KernelEngine&) = delete;

  std::optional<EngineError> Execute(const std::string& sql) override;
  QueryAnswer Query(const std::string& sql) override;
  std::optional<EngineError> Close() override;
  std::optional<EngineError> Reopen() override;

 private:
  tqr::test::TempFolder mFolder;
  smart_ptr<zsql::I_SqlConnection> mConnection;
  smart_ptr<zsql::I_SqlDatabase> mDatabase;
};

}  // namespace tqr::sqltest
