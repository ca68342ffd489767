// The SQL database's dumps: kind 1 (SQL) goes to the installed SQL dump
// engines, every other kind to the native database; the loads of SQL dumps
// share LoadSqlDump.
#include <exception>
#include <string>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/sql/sessions/query_lists.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql {
namespace {

constexpr uint32_t kSqlDumpKind = 1;

DatabaseEngines const& SqlDumpEngines() {
  DatabaseEngines const& engines = GetDatabaseEngines();
  if (!engines.mDumpSqlDatabase || !engines.mLoadSqlDump)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "SQL dump");
  return engines;
}

String EncodingOf(char const* encoding) {
  return String(encoding ? encoding : "");
}

}  // namespace

void SqlDatabase::Dump(smart_ptr<I_Location> dump, uint32_t kind, uint32_t content, bool formatFlag,
                       bool flag, char const* encoding) {
  if (kind != kSqlDumpKind) {
    Database_imp::Dump(std::move(dump), kind, content, formatFlag, flag, encoding);
    return;
  }
  if (!dump) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, "null");
  CheckCallerPath(dump.get());
  SqlDumpEngines().mDumpSqlDatabase(*this, *dump, nullptr, -1, false, static_cast<EDumpData>(content),
                                    EncodingOf(encoding));
}

void SqlDatabase::DumpEx(smart_ptr<I_Location> dump, smart_ptr<I_Location> data, uint32_t inlineMaximum,
                         bool externalizeStrings, char const* encoding) {
  if (!dump) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, "null");
  CheckCallerPath(dump.get());
  if (data) CheckCallerPath(data.get());
  SqlDumpEngines().mDumpSqlDatabase(*this, *dump, data.get(), static_cast<int32_t>(inlineMaximum),
                                    externalizeStrings, kDumpStructureAndRecords, EncodingOf(encoding));
}

void SqlDatabase::DumpWithDataFile(smart_ptr<I_Location> dump, smart_ptr<I_Location> data, uint32_t kind,
                                   uint32_t content, int32_t inlineMaximum, bool externalizeStrings,
                                   char const* encoding) {
  if (kind != kSqlDumpKind) {
    Database_imp::DumpWithDataFile(std::move(dump), std::move(data), kind, content, inlineMaximum,
                                   externalizeStrings, encoding);
    return;
  }
  if (!dump) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, "null");
  CheckCallerPath(dump.get());
  if (data) CheckCallerPath(data.get());
  SqlDumpEngines().mDumpSqlDatabase(*this, *dump, data.get(), inlineMaximum, externalizeStrings,
                                    static_cast<EDumpData>(content), EncodingOf(encoding));
}

void SqlDatabase::LoadDumpInPlace(smart_ptr<I_Location> database, smart_ptr<I_Location> dump, uint32_t kind,
                                  char const* encoding) {
  if (kind != kSqlDumpKind) {
    Database_imp::LoadDumpInPlace(std::move(database), std::move(dump), kind, encoding);
    return;
  }
  DatabaseEngines const& engines = SqlDumpEngines();
  if (!dump) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, "null");
  CheckCallerPath(dump.get());
  if (!get_Exists())
    Create();
  else if (!get_IsOpen())
    Open();
  SqlDumpLoadCounts const counts = engines.mLoadSqlDump(*this, *dump, nullptr, EncodingOf(encoding));
  Flush();
  // Without a result the exception is all that tells the dump did not load.
  if (counts.mFailure) std::rethrow_exception(counts.mFailure);
}

smart_ptr<DumpResult> SqlDatabase::LoadDump(uint16_t options, smart_ptr<I_Location> dump,
                                            smart_ptr<I_Location> database, bool sql, char const* encoding) {
  if (!sql) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadDump for XML dump.");
  return LoadSqlDump(smart_ptr<DumpResult>(new DumpResult(options)), dump, nullptr, database, encoding);
}

void SqlDatabase::LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint32_t kind,
                           char const* encoding) {
  if (kind != kSqlDumpKind) {
    Database_imp::LoadDump(std::move(dump), std::move(database), kind, encoding);
    return;
  }
  LoadSqlDump(nullptr, dump, nullptr, database, encoding);
}

smart_ptr<DumpResult> SqlDatabase::LoadDumpEx(uint16_t options, smart_ptr<I_Location> dump,
                                              smart_ptr<I_Location> data, smart_ptr<I_Location> database,
                                              char const* encoding) {
  return LoadSqlDump(smart_ptr<DumpResult>(new DumpResult(options)), dump, data, database, encoding);
}

smart_ptr<DumpResult> SqlDatabase::LoadSqlDump(smart_ptr<DumpResult> result,
                                               smart_ptr<I_Location> const& dump,
                                               smart_ptr<I_Location> const& data,
                                               smart_ptr<I_Location> const& database, char const* encoding) {
  DatabaseEngines const& engines = SqlDumpEngines();
  if (!dump) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, "null");
  CheckCallerPath(dump.get());
  if (data) CheckCallerPath(data.get());
  if (database) CheckCallerPath(database.get());
  // The loaded records are the dump's as it was written: no trigger runs on them.
  EnableTriggers(false);
  SqlDumpLoadCounts counts;
  try {
    std::unique_ptr<StQueryLists> lists;
    if (result) lists = std::make_unique<StQueryLists>(result->get_Warnings(), gTunes, result->get_Outputs());
    {
      StGlobalEngineLock lock;
      if (!get_Location() && database) put_Location(database);
    }
    if (!get_Exists())
      Create();
    else if (!get_IsOpen())
      Open();
    counts = engines.mLoadSqlDump(*this, *dump, data.get(), EncodingOf(encoding));
    Flush();
  } catch (...) {
    try {
      EnableTriggers(true);
    } catch (xException const&) {
      // The load's own failure is the one that passes.
    }
    throw;
  }
  EnableTriggers(true);
  // A load with a result reports its failures there; one without has only
  // its exception to tell that the dump did not load.
  if (!result) {
    if (counts.mFailure) std::rethrow_exception(counts.mFailure);
    return result;
  }
  result->put_SuccessfulCount(counts.mExecuted);
  result->put_FailedCount(counts.mFailed);
  return result;
}

}  // namespace tqr::zsql
