// The system's SQLite, loaded at run time for the benchmarks that measure the
// engine against it: the kernel links its own SQLite build under the same
// symbol names, so Debian's library is opened with its own symbol scope and
// reached through this table of entry points. A prepared statement wraps the
// calls the benchmarks make.
#pragma once

#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tqr::bench {

struct SqliteApi {
  SqliteApi() {
    handle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!handle) throw std::runtime_error("libsqlite3.so.0 cannot be loaded");
    Bind(open, "sqlite3_open");
    Bind(close, "sqlite3_close");
    Bind(exec, "sqlite3_exec");
    Bind(prepare, "sqlite3_prepare_v2");
    Bind(bindInt64, "sqlite3_bind_int64");
    Bind(bindDouble, "sqlite3_bind_double");
    Bind(bindText, "sqlite3_bind_text");
    Bind(step, "sqlite3_step");
    Bind(reset, "sqlite3_reset");
    Bind(columnInt64, "sqlite3_column_int64");
    Bind(columnDouble, "sqlite3_column_double");
    Bind(columnText, "sqlite3_column_text");
    Bind(finalize, "sqlite3_finalize");
    Bind(errmsg, "sqlite3_errmsg");
    Bind(libversion, "sqlite3_libversion");
  }
  template <class F>
  void Bind(F& function, char const* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (!function) throw std::runtime_error(std::string("libsqlite3 lacks ") + name);
  }
  void* handle = nullptr;
  decltype(&sqlite3_open) open = nullptr;
  decltype(&sqlite3_close) close = nullptr;
  decltype(&sqlite3_exec) exec = nullptr;
  decltype(&sqlite3_prepare_v2) prepare = nullptr;
  decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
  decltype(&sqlite3_bind_double) bindDouble = nullptr;
  decltype(&sqlite3_bind_text) bindText = nullptr;
  decltype(&sqlite3_step) step = nullptr;
  decltype(&sqlite3_reset) reset = nullptr;
  decltype(&sqlite3_column_int64) columnInt64 = nullptr;
  decltype(&sqlite3_column_double) columnDouble = nullptr;
  decltype(&sqlite3_column_text) columnText = nullptr;
  decltype(&sqlite3_finalize) finalize = nullptr;
  decltype(&sqlite3_errmsg) errmsg = nullptr;
  decltype(&sqlite3_libversion) libversion = nullptr;
};

inline SqliteApi const& Sqlite() {
  static SqliteApi const api;
  return api;
}

class Statement {
 public:
  Statement(sqlite3* db, char const* sql) : mDb(db) {
    if (Sqlite().prepare(db, sql, -1, &mStatement, nullptr) != SQLITE_OK)
      throw std::runtime_error(Sqlite().errmsg(db));
  }
  ~Statement() { Sqlite().finalize(mStatement); }
  Statement(Statement const&) = delete;
  Statement& operator=(Statement const&) = delete;
  Statement& Int(int index, int64_t value) {
    Sqlite().bindInt64(mStatement, index, value);
    return *this;
  }
  Statement& Real(int index, double value) {
    Sqlite().bindDouble(mStatement, index, value);
    return *this;
  }
  Statement& Text(int index, std::string const& text) {
    Sqlite().bindText(mStatement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while a row came.
  bool Step() {
    int const result = Sqlite().step(mStatement);
    if (result != SQLITE_ROW && result != SQLITE_DONE) throw std::runtime_error(Sqlite().errmsg(mDb));
    return result == SQLITE_ROW;
  }
  void Reset() { Sqlite().reset(mStatement); }
  int64_t Column(int index) const { return Sqlite().columnInt64(mStatement, index); }
  sqlite3_stmt* get() const { return mStatement; }

 private:
  sqlite3* mDb;
  sqlite3_stmt* mStatement = nullptr;
};

}  // namespace tqr::bench
