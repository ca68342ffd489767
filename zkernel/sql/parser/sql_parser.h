// SqlParser: the one object through which an SQL text of the native engine is
// parsed. It owns the token list with its token stream, the grammar parser and
// its node factory, and a UTF-8 buffer; building one is costly, so callers
// keep and reuse parsers, one call at a time.
//
// A text is converted to UTF-8, scanned whole, parsed into one syntax tree per
// statement, and cut into the statements' own texts at the positions the
// grammar recorded (UTF-16 units of the caller's text). Nothing runs unless the
// whole text parses. SQL dumps are parsed one command at a time over a buffer
// that is scanned once.
#pragma once

#include <antlr/ASTFactory.hpp>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ZSQL_Parser.hpp"
#include "zkernel/sql/parser/token_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class xException;
}

namespace tqr::zsql {

// One statement of a parsed text: its NODE_SQL_STATEMENT or
// NODE_SQL_STATEMENT_EMPTY tree and its own text.
struct ParsedStatement {
  antlr::RefAST tree;
  String text;

  bool IsEmpty() const;
};

// What running parsed statements needs of the statement layer.
class SqlStatementRunner {
 public:
  virtual ~SqlStatementRunner() = default;
  // Runs one statement and answers the number of records it affected.
  virtual unsigned Execute(const ParsedStatement& statement) = 0;
  // Records a failure in the database's error variables; the text has its
  // secrets hidden already.
  virtual void SetLastErrorVariables(const xException& error, const String& redactedText) = 0;
};

// The outcome of loading dump commands: how many ran, how many failed, and
// for each failure the command's text (secrets hidden) and the message.
struct DumpLoadReport {
  unsigned executed = 0;
  unsigned failed = 0;
  std::vector<String> failures;
};

using DumpCommandRunner = std::function<void(const ParsedStatement&)>;

// The generated grammar parser with its token names looked up safely: any
// index outside the table (negative, or above the token count) names
// nothing, where the generated look-up would read outside it.
class SqlGrammarParser final : public ZSQL_Parser {
 public:
  using ZSQL_Parser::ZSQL_Parser;
  const char* getTokenName(int type) const override;
};

class SqlParser {
 public:
  static constexpr int kAstFactorySize = 845;

  SqlParser();
  SqlParser(const SqlParser&) = delete;
  SqlParser& operator=(const SqlParser&) = delete;

  // True parses every statement of a text; false parses one dump command
  // per call.
  void put_DoAllCommands(bool on);
  bool get_DoAllCommands() const { return mAllCommands; }

  // The statements of a text, each with its own text. Syntax errors are
  // xSQLParserError ERR_SQL_PARSER_ERROR with the parser's message.
  std::vector<ParsedStatement> ParseCommand(const String& text);
  // The tree of the first statement, or null for an empty text.
  antlr::RefAST ParseSingleCommand(const String& text);

  // Parses the whole text, then runs its statements in order under the
  // global engine lock; answers the total of affected records. An empty
  // text does nothing. A failure while running is recorded through the
  // runner, with the text's secrets hidden, and rethrown.
  unsigned SqlExecute(SqlStatementRunner& runner, const String& text);

  // Parses the next command of a buffer of dump text and hands it to run.
  // command points at it, stop at the end of the buffer's text, and offset
  // is its distance in bytes from the start of the buffer (0 on the first
  // call, which scans the buffer). A command that fails while running is
  // counted in the report and skipped; one that fails to parse throws.
  // Answers where the next command begins (stop when none follows).
  const char* SqlExecuteDumpCommand(const char* command, const char* stop, unsigned offset,
                                    const DumpCommandRunner& run, DumpLoadReport& report);

  ZSQL_Parser& get_GrammarParser() { return mParser; }
  // Syntax errors are also written here, a line each, before they are
  // thrown; null (the default) writes them nowhere.
  void put_ErrorStream(std::ostream* stream) { mParser.put_ErrorStream(stream); }
  ZLexerToAntlr& get_TokenStream() { return mStream; }

 protected:
  void Parse_UTF8(const char* begin, const char* end, bool scan);
  void Parse_UTF16(const char16_t* begin, const char16_t* end);

 private:
  [[noreturn]] static void ThrowSyntaxError(const std::string& message);

  antlr::ASTFactory mFactory;
  ZLexerToAntlr mStream;
  SqlGrammarParser mParser;
  std::string mUtf8;
  bool mAllCommands = true;
};

}  // namespace tqr::zsql
