// What the runner needs of an SQL engine: run a statement, run a query and
// read its rows. One adapter is one fresh database; the runner makes one per
// file. The kernel's adapter is kernel_engine.h; the runner's own tests use a
// fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tqr::sqltest {

// One value of a result row: null, a signed or unsigned integer, a real or a
// text (UTF-8). An engine gives every other kind of value as its text.
using ResultValue = std::variant<std::monostate, int64_t, uint64_t, double, std::string>;
using ResultRow = std::vector<ResultValue>;

struct EngineError {
  uint32_t code = 0;
  std::string message;
};

struct QueryAnswer {
  std::optional<EngineError> error;
  size_t columnCount = 0;
  std::vector<ResultRow> rows;
};

class EngineAdapter {
 public:
  virtual ~EngineAdapter() = default;

  // Runs the text; the error it failed with, if any.
  virtual std::optional<EngineError> Execute(const std::string& sql) = 0;
  // Runs the text and reads every row of its result.
  virtual QueryAnswer Query(const std::string& sql) = 0;
  // Closes the database; the error it refused to close with, if any. An
  // adapter that goes unclosed closes on its way and tells nobody.
  virtual std::optional<EngineError> Close() = 0;
  // Closes the database and opens it again; the error either step failed
  // with, if any.
  virtual std::optional<EngineError> Reopen() = 0;
};

}  // namespace tqr::sqltest
