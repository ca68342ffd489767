// Runs one request of zcli (a statement text, the interactive console, or
// the schema snapshot) against one database of the chosen engine: the run
// context, the database object, opening or creating, read-only mode, the
// statements with the interrupt watcher armed around each, the results
// through the formatters, and every exception as one error line and status 1.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/console/interrupt_watcher.h"
#include "tools/context/common_runner.h"
#include "tools/options/args.h"
#include "tools/zcli/statement_end.h"
#include "zshared/values/sql/engine_databases.h"
#include "zshared/values/sql/i_sql_database.h"

namespace ZCLI {

class ZCLI_ZcliRunner {
 public:
  struct InteractiveRequest {};
  struct AISchemaRequest {};
  using Request = std::variant<std::reference_wrapper<std::string>, InteractiveRequest, AISchemaRequest>;

  // Takes the text: a script's bytes are freed once the engine holds them.
  using Execute = std::function<int(std::string)>;
  using Step = std::function<void()>;
  // Makes the engine's reader of where a statement ends.
  using StatementEnd = std::unique_ptr<ZCLI_StatementEnd> (*)();

  static int runText(ZCLI_Args& args, std::string& text);
  static int runInteractive(ZCLI_Args& args);
  static int runAISchema(ZCLI_Args& args);

  static int runWithLifecycle(ZCLI_Args& args, Request const& request);
  static int runEngineSession(ZCLI_CommonRunContext& context, ZCLI_Args& args, Request const& request);
  static int runZarquineSession(ZCLI_CommonRunContext& context, tqr::zsql::I_SqlDatabase& database,
                                ZCLI_Args& args, Request const& request);
  // The request on the opened native database, which the session closes.
  static int runZarquineRequest(ZCLI_CommonRunContext& context, tqr::zsql::I_SqlDatabase& database,
                                tqr::I_Database& base, ZCLI_Args& args, Request const& request);
  static int runSqliteSession(ZCLI_CommonRunContext& context, tqr::zsql::I_SqliteDatabase& database,
                              ZCLI_Args& args, Request const& request);
  static int executeSqliteText(tqr::zsql::I_SqliteDatabase& database, ZCLI_Args& args,
                               std::string const& text);
  static int executeZarquineText(tqr::zsql::I_SqlDatabase& database, ZCLI_Args& args, std::string text,
                                 std::function<void()> const& beforeReport = {});
  static int runGuarded(ZCLI_InterruptWatcher& watcher, std::function<int()> const& run);
  // Runs the request's text, or the console, with `cancel` answering Ctrl-C.
  static int runStatements(Request const& request, std::function<void()> cancel, Execute const& execute,
                           StatementEnd const& ends);

  // The interactive console; always 0.
  static int runConsole(Execute const& execute, Step const& arm, Step const& disarm,
                        StatementEnd const& ends);
  static bool readStatement(std::vector<std::string>& history, std::string& buffer, bool& continuation,
                            std::string& statement, ZCLI_StatementEnd& ends);
  static void runConsoleStatement(std::string const& statement, Execute const& execute, Step const& arm,
                                  Step const& disarm);
};

std::string trimText(std::string_view text);

}  // namespace ZCLI
