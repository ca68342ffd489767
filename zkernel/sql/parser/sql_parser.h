// SqlParser: the one object through which an SQL text of the native engine is
// parsed and run. It owns the token list with its token stream, the grammar
// parser and its node factory, the tree walker and a UTF-8 buffer; building
// one is costly, so parsers are leased from a pool, one call at a time.
//
// A text is converted to UTF-8, scanned whole, parsed into one syntax tree per
// statement and walked into one statement node per statement; each node gets
// an environment with its own text, cut out of the whole text at the positions
// the grammar recorded (UTF-16 units of the caller's text). Nothing runs
// unless the whole text parses and walks. Parsing runs without the global
// engine lock (SqlQueryEx excepted: its caller holds it); the statements run
// under it, one after another, each prepared then executed. A failure while
// they run is recorded in the database's last-error variables with the text's
// secrets hidden, and rethrown. SQL dumps are parsed one command at a time
// over a buffer that is scanned once.
#pragma once

#include <antlr/ASTFactory.hpp>
#include <cstdint>
#include <ostream>
#include <string>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "zkernel/sql/parser/syntax_node.h"
#include "zkernel/sql/parser/token_stream.h"
#include "zkernel/sql/statements/i_sql_node.h"
#include "zkernel/sql/statements/shared_text.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/query_result.h"
#include "zshared/values/sql/sql_enums.h"

namespace tqr {
class StCancellationScope;
}

namespace tqr::zsql {

class I_SqlDatabaseEx;

// The generated grammar parser with its token names looked up safely: any
// index outside the table (negative, or above the token count) names
// nothing, where the generated look-up would read outside it.
class SqlGrammarParser final : public ZSQL_Parser {
 public:
  using ZSQL_Parser::ZSQL_Parser;
  const char* getTokenName(int type) const override;
  // Lets go of the last parse's trees before the next one starts.
  void DropTrees() { returnAST = antlr::nullAST; }
};

// The generated tree walker, which can let go of the last node it read.
class SqlTreeWalker final : public ZSQL_TreeParser {
 public:
  void DropTrees() {
    returnAST = antlr::nullAST;
    _retTree = antlr::nullAST;
  }
};

class SqlParser {
 public:
  using BindValues = Environment::BindValues;

  static constexpr int kAstFactorySize = 845;

  SqlParser();
  SqlParser(const SqlParser&) = delete;
  SqlParser& operator=(const SqlParser&) = delete;

  // True parses every statement of a text; false parses one dump command
  // per call. True also forgets the database a dump switched to.
  void put_DoAllCommands(bool on);
  bool get_DoAllCommands() const { return mAllCommands; }

  // Runs the text (cursor on the server, read-only, random access); answers
  // the records its statements affected.
  uint32_t SqlExecute(StCancellationScope& scope, I_SqlDatabaseEx* database, const String& text,
                      smart_ptr<BindValues> binds);
  // Runs the text; the cursor its last statement left, or null.
  smart_ptr<I_Cursor> SqlSelect(StCancellationScope& scope, I_SqlDatabaseEx* database, const String& text,
                                ECursorLocation location, ELockType lockType, ECursorDirection direction,
                                smart_ptr<BindValues> binds);
  smart_ptr<QueryResult> SqlQuery(StCancellationScope& scope, I_SqlDatabaseEx* database, const String& text,
                                  ECursorLocation location, ELockType lockType, ECursorDirection direction,
                                  smart_ptr<BindValues> binds);
  // The result is made with the options; its warning, tune and output lists
  // collect what the run reports. The caller holds the engine lock.
  smart_ptr<QueryResult> SqlQueryEx(StCancellationScope& scope, I_SqlDatabaseEx* database, const String& text,
                                    uint16_t options, ECursorLocation location, ELockType lockType,
                                    ECursorDirection direction, smart_ptr<BindValues> binds,
                                    smart_ptr<I_Location> bindFile);

  // The node of the text's first statement, unprepared; null for an empty
  // text.
  smart_ptr<I_SqlNode> ParseSingleCommand(I_SqlDatabaseEx* database, const String& text);
  // Appends one environment per statement of the text. With `keepClones`
  // each keeps a never-run copy of its tree, so that a pooled plan can run
  // the statement again. Syntax and walker errors are xSQLParserError
  // ERR_SQL_PARSER_ERROR with the parser's message.
  void ParseCommand(I_SqlDatabaseEx* database, const String& text, smart_ptr<BindValues> binds,
                    smart_ptr<I_Location> bindFile, SqlEnvironmentList& environments, bool keepClones);

  // Parses and runs the next command of a buffer of dump text. command
  // points at it, stop at the end of the buffer's text, and offset is its
  // distance in bytes from the start of the buffer (0 on the first call,
  // which scans the buffer). A command that fails while running is written
  // to the warnings log and skipped; one that fails to parse throws.
  // Answers where the next command begins (stop when none follows, null
  // when nothing was left to parse); `executed` counts the commands run,
  // `failed`, when given, those that failed to run. firstLine and
  // firstColumn are where the buffer starts in the caller's file, so that a
  // syntax error names its place there. `terminatorAdded` tells that the
  // buffer's last two bytes, LF ";", follow the file's end: a command that
  // does not parse is named as the file's text alone names it.
  const char* SqlExecuteDumpCommand(I_SqlDatabaseEx* database, const char* command, const char* stop,
                                    unsigned offset, smart_ptr<I_Location> bindFile, unsigned& executed,
                                    unsigned* failed = nullptr, std::uint32_t firstLine = 1,
                                    std::uint32_t firstColumn = 1, bool terminatorAdded = false);

  ZSQL_Parser& get_GrammarParser() { return mParser; }
  ZSQL_TreeParser& get_TreeParser() { return mWalker; }
  // Syntax errors are also written here, a line each, before they are
  // thrown; null (the default) writes them nowhere.
  void put_ErrorStream(std::ostream* stream) { mParser.put_ErrorStream(stream); }
  ZLexerToAntlr& get_TokenStream() { return mStream; }

 protected:
  void SqlQuery_(StCancellationScope& scope, QueryResult& result, I_SqlDatabaseEx* database,
                 const String& text, ECursorLocation location, ELockType lockType, ECursorDirection direction,
                 smart_ptr<BindValues> binds, smart_ptr<I_Location> bindFile);
  void Parse_UTF8(I_SqlDatabaseEx* database, const char* begin, const char* end, bool scan);
  void Parse_UTF16(I_SqlDatabaseEx* database, const char16_t* begin, const char16_t* end);

 private:
  [[noreturn]] static void ThrowSyntaxError(const std::string& message);
  // The text of a text of one statement for its environment, in the block
  // that the last such text left when nothing else holds that any more.
  SharedText TextOfOneStatement(const String& text);
  // A long text's trees, tokens and UTF-8 copy, let go of once its
  // statements are walked.
  void ForgetLongText();
  // The statement nodes of the parsed tree; walker errors become syntax errors.
  smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>> Walk(I_SqlDatabaseEx* database);

  // First, so that it goes last, after the trees that hold its nodes.
  SyntaxNodeStock mNodes;
  antlr::ASTFactory mFactory;
  ZLexerToAntlr mStream;
  SqlGrammarParser mParser;
  SqlTreeWalker mWalker;
  std::string mUtf8;
  // The block of the environments list, kept from one text to the next.
  SqlEnvironmentList mEnvironmentsRoom;
  // The last short text of one statement, kept for the next one.
  static constexpr int kKeptTextUnits = 1024;
  static constexpr std::size_t kKeptScanBytes = std::size_t{1} << 20;
  SharedText mTextRoom;
  bool mAllCommands = true;
  // The database a dump command switched to (USE, CREATE DATABASE); the
  // local connection keeps it as its active database.
  I_SqlDatabaseEx* mDatabaseOverride = nullptr;
};

}  // namespace tqr::zsql
