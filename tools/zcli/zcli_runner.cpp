#include "tools/zcli/zcli_runner.h"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <stdexcept>

#include "tools/catalogue/catalogue_readers.h"
#include "tools/console/console_output.h"
#include "tools/output/formatter.h"
#include "tools/output/output_options.h"
#include "tools/output/sqlite_output.h"
#include "tools/zcli/sqlite_text_pieces.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace ZCLI {
namespace {

// Closes the native database however the session ends: a failed statement
// must not leave the changes of the statements before it unwritten. A close
// that fails after a failed statement is told after the statement's error,
// and ends the run.
void closeAfter(tqr::I_Database& database, std::exception_ptr const& failure) {
  if (!failure) {
    database.Close();
    return;
  }
  if (database.get_IsOpen()) {
    try {
      database.Close();
    } catch (...) {
      try {
        std::rethrow_exception(failure);
      } catch (...) {
        printCurrentException("zcli");
      }
      throw;
    }
  }
  std::rethrow_exception(failure);
}

void writeChanges(tqr::I_Database& database) {
  auto* kernel = static_cast<tqr::I_DatabaseEx*>(database.QueryInterface(tqr::I_DatabaseEx::kInterfaceId));
  if (kernel && database.get_IsOpen()) kernel->Flush();
}

// The DuckDB database object offers no operations to this build yet: a
// session on one stops here.
int unavailableEngine(char const* engine) {
  throw std::runtime_error(std::string(engine) + " sessions are not available in this build");
}

}  // namespace

int ZCLI_ZcliRunner::runText(ZCLI_Args& args, std::string& text) {
  if (text.empty()) return 0;
  return runWithLifecycle(args, std::ref(text));
}

int ZCLI_ZcliRunner::runInteractive(ZCLI_Args& args) {
  return runWithLifecycle(args, InteractiveRequest{});
}

int ZCLI_ZcliRunner::runAISchema(ZCLI_Args& args) {
  return runWithLifecycle(args, AISchemaRequest{});
}

int ZCLI_ZcliRunner::runWithLifecycle(ZCLI_Args& args, Request const& request) {
  // The format belongs to every result of the run, so it is read before
  // anything opens: a run that fails early has not left it unused.
  if (!std::holds_alternative<AISchemaRequest>(request)) outputFormat(args);
  int status = 1;
  try {
    status = ZCLI_CommonRunner::runWithContext(
        args, [&](ZCLI_CommonRunContext& context) { return runEngineSession(context, args, request); });
  } catch (...) {
    printCurrentException("zcli");
    status = 1;
  }
  return status;
}

int ZCLI_ZcliRunner::runEngineSession(ZCLI_CommonRunContext& context, ZCLI_Args& args,
                                      Request const& request) {
  bool remote = static_cast<bool>(context.connection);
  switch (args.engine()) {
    case ZCLI_EEngine::DuckDB: {
      tqr::smart_ptr<tqr::zsql::I_DuckDBDatabase> database = ZCLI_CommonRunner::createDuckDBDatabase(context);
      if (!database) {
        printError("zcli", remote ? "failed to create remote DuckDB database object"
                                  : "failed to create DuckDB database object");
        return 1;
      }
      return unavailableEngine("DuckDB");
    }
    case ZCLI_EEngine::SQLite: {
      tqr::smart_ptr<tqr::zsql::I_SqliteDatabase> database = ZCLI_CommonRunner::createSqliteDatabase(context);
      if (!database) {
        printError("zcli", remote ? "failed to create remote SQLite database object"
                                  : "failed to create SQLite database object");
        return 1;
      }
      return runSqliteSession(context, *database, args, request);
    }
    case ZCLI_EEngine::Native:
      break;
  }
  // The client library's factory of remote SQL databases is not part of this build.
  tqr::smart_ptr<tqr::zsql::I_SqlDatabase> database =
      remote ? nullptr : tqr::zsql::CreateLocalSQLDatabase(tqr::kStorage_Default, false);
  if (!database) {
    printError("zcli", "failed to create SQL database object");
    return 1;
  }
  return runZarquineSession(context, *database, args, request);
}

int ZCLI_ZcliRunner::runZarquineSession(ZCLI_CommonRunContext& context, tqr::zsql::I_SqlDatabase& database,
                                        ZCLI_Args& args, Request const& request) {
  tqr::smart_ptr<tqr::I_Database> base = database.get_BaseDatabase();
  // Asked before the open, the open only reads: it takes no file from a
  // writer beside it and writes nothing, a journal or a lost index file
  // included.
  if (args.has("read-only")) base->put_IsReadOnly(true);
  ZCLI_CommonRunner::openOrCreateZarquineDatabase(context, args, *base, false);
  int status = 0;
  std::exception_ptr failure;
  try {
    status = runZarquineRequest(context, database, *base, args, request);
  } catch (...) {
    failure = std::current_exception();
  }
  closeAfter(*base, failure);
  return status;
}

int ZCLI_ZcliRunner::runZarquineRequest(ZCLI_CommonRunContext& context, tqr::zsql::I_SqlDatabase& database,
                                        tqr::I_Database& base, ZCLI_Args& args, Request const& request) {
  if (args.has("read-only")) base.put_IsReadOnly(true);
  int status = 0;
  if (std::holds_alternative<AISchemaRequest>(request)) {
    writeOut(buildZarquineSchemaJson(database) + "\n");
    flushOut();
  } else {
    std::function<void()> cancel;
    if (context.connection)
      cancel = ZCLI_CommonRunner::makeRemoteCancellationCallback(context, args, &database);
    else
      cancel = [db = tqr::smart_ptr<tqr::zsql::I_SqlDatabase>(&database)] { db->CancelQuery(); };
    // A person's console session may end without its close (the terminal
    // hangs up, a second Ctrl-C ends the program): what each statement
    // changed is written when the statement ends, failed or not, and before
    // its result is shown, so that a statement reported done is on the disk.
    // Piped statements are a script, written at its end as a file's are.
    bool console = std::holds_alternative<InteractiveRequest>(request) && isatty(STDIN_FILENO);
    Execute const execute = [&](std::string text) {
      if (!console) return executeZarquineText(database, args, std::move(text));
      bool written = false;
      auto write = [&] {
        written = true;
        writeChanges(base);
      };
      std::exception_ptr failure;
      int result = 0;
      try {
        result = executeZarquineText(database, args, std::move(text), write);
      } catch (...) {
        failure = std::current_exception();
      }
      if (!written) writeChanges(base);
      if (failure) std::rethrow_exception(failure);
      return result;
    };
    status = runStatements(request, std::move(cancel), execute, nativeStatementEnd);
  }
  return status;
}

int ZCLI_ZcliRunner::runStatements(Request const& request, std::function<void()> cancel,
                                   Execute const& execute, StatementEnd const& ends) {
  ZCLI_InterruptWatcher watcher(std::move(cancel));
  int status = 0;
  if (auto const* text = std::get_if<std::reference_wrapper<std::string>>(&request))
    status = runGuarded(watcher, [&] { return execute(std::move(text->get())); });
  else
    runConsole(
        execute, [&] { watcher.arm(); }, [&] { watcher.disarm(); }, ends);
  watcher.stop();
  return status;
}

int ZCLI_ZcliRunner::runSqliteSession(ZCLI_CommonRunContext& context, tqr::zsql::I_SqliteDatabase& database,
                                      ZCLI_Args& args, Request const& request) {
  ZCLI_CommonRunner::openSqliteDatabase(database, args);
  int status = 0;
  if (std::holds_alternative<AISchemaRequest>(request)) {
    writeOut(buildSqliteSchemaJson(database) + "\n");
    flushOut();
  } else {
    std::function<void()> cancel;
    if (context.connection)
      cancel = ZCLI_CommonRunner::makeRemoteCancellationCallback(context, args, &database);
    else
      cancel = [db = tqr::smart_ptr<tqr::zsql::I_SqliteDatabase>(&database)] { db->Interrupt(); };
    status = runStatements(
        request, std::move(cancel), [&](std::string text) { return executeSqliteText(database, args, text); },
        sqliteStatementEnd);
  }
  database.Close();
  return status;
}

int ZCLI_ZcliRunner::executeSqliteText(tqr::zsql::I_SqliteDatabase& database, ZCLI_Args& args,
                                       std::string const& text) {
  auto start = std::chrono::steady_clock::now();
  ZCLI_EOutputFormat const kind = outputFormat(args);
  ZCLI_SqliteRunState state;
  state.pager = pagerMode(args);
  for (std::string_view piece : sqliteTextPieces(text)) {
    tqr::smart_ptr<tqr::zsql::I_SqliteStatement> statement = database.CreateStatement(
        tqr::String(piece.data(), static_cast<int>(piece.size()), tqr::GetConverter_UTF8()));
    while (statement) {
      if (args.has("read-only")) database.SqlExecute(tqr::String("PRAGMA query_only = ON"));
      executeSqliteStatement(*statement, args, state);
      tqr::String tail = statement->get_UnusedQuery();
      if (tail.isEmpty()) break;
      statement = database.CreateStatement(tail);
    }
  }
  if (state.printedResult) {
    if (!isMachineFormat(kind)) printExecutionTime(start);
  } else if (state.affected != 0) {
    printAffectedCount(state.affected);
    printExecutionTime(start);
  }
  return state.status;
}

int ZCLI_ZcliRunner::executeZarquineText(tqr::zsql::I_SqlDatabase& database, ZCLI_Args& args,
                                         std::string text, std::function<void()> const& beforeReport) {
  auto start = std::chrono::steady_clock::now();
  ZCLI_EOutputFormat const kind = outputFormat(args);
  ZCLI_EPagerMode const pager = pagerMode(args);
  uint16_t flags = (args.has("warnings") ? tqr::zsql::kQueryOption_Warnings : 0) |
                   (args.has("tunes") ? tqr::zsql::kQueryOption_Tunes : 0);
  tqr::String query(text.data(), static_cast<int>(text.size()), tqr::GetConverter_UTF8());
  // The engine reads the converted text only: a long script's bytes go now.
  std::string().swap(text);
  tqr::smart_ptr<tqr::zsql::QueryResult> result =
      flags != 0 ? database.SqlQueryEx(query, flags, tqr::zsql::kCursor_Client, tqr::zsql::kLock_ReadOnly,
                                       tqr::zsql::kDirection_ForwardOnly, {})
                 : database.SqlQuery(query, tqr::zsql::kCursor_Client, tqr::zsql::kLock_ReadOnly,
                                     tqr::zsql::kDirection_ForwardOnly, {});
  if (beforeReport) beforeReport();
  bool isCursor = result && result->hasType(tqr::zsql::kQueryResult_Cursor);
  bool isCount = result && hasAffectedCount(*result);
  int status = 0;
  if (isCursor) {
    tqr::smart_ptr<tqr::zsql::I_Cursor> cursor = result->get_AsCursor();
    if (!cursor || cursor->get_FieldCount() == 0) status = 2;
  }
  {
    ZCLI_OutputScope scope(pager);
    createFormatter(kind)->renderQueryResult(result, args);
  }
  // A cursor printed as CSV or JSON is data for a program: no time line
  // joins it on standard output, also when the text changed rows too.
  if (isCursor ? !isMachineFormat(kind) : isCount) printExecutionTime(start);
  if (flags != 0 && result) {
    printDiagnostics(result->get_Warnings(), "zcli: warning: ");
    printDiagnostics(result->get_Tunes(), "zcli: tune: ");
  }
  return status;
}

int ZCLI_ZcliRunner::runGuarded(ZCLI_InterruptWatcher& watcher, std::function<int()> const& run) {
  watcher.arm();
  try {
    int status = run();
    watcher.disarm();
    return status;
  } catch (...) {
    if (watcher.interrupted) {
      printCurrentException("zcli");
      watcher.disarm();
      return 130;
    }
    watcher.disarm();
    throw;
  }
}

}  // namespace ZCLI
