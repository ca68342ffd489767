#include "zkernel/sql/parser/sql_parser.h"

#include <antlr/ANTLRException.hpp>
#include <antlr/RecognitionException.hpp>

#include "zkernel/sql/parser/parser_error_report.h"
#include "zkernel/sql/parser/sql_redaction.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql {

bool ParsedStatement::IsEmpty() const {
  return !tree || tree->getType() == ZSQLTokenTypes::NODE_SQL_STATEMENT_EMPTY;
}

const char* SqlGrammarParser::getTokenName(int type) const {
  return TokenNameAt(getTokenNames(), getNumTokens(), type);
}

SqlParser::SqlParser() : mParser(mStream) {
  mParser.initializeASTFactory(mFactory);
  mFactory.setMaxNodeType(kAstFactorySize - 1);
  mParser.setASTFactory(&mFactory);
}

void SqlParser::put_DoAllCommands(bool on) {
  mAllCommands = on;
  mStream.put_AllCommands(on);
  mParser.put_AllCommands(on);
}

void SqlParser::ThrowSyntaxError(const std::string& message) {
  throw xSQLParserError(ERR_SQL_PARSER_ERROR, message);
}

void SqlParser::Parse_UTF8(const char* begin, const char* end, bool scan) {
  try {
    if (scan) {
      mStream.put_SqlString(begin, end);
      mStream.GetAllTokens();
      mStream.put_ReadIndex(0);
    }
    mParser.ResetForParse();
    mParser.put_TextStart(begin);
    mParser.statements();
  } catch (const antlr::RecognitionException& e) {
    mParser.reportError(e);
    if (mAllCommands) ThrowSyntaxError(e.toString());
    throw;
  } catch (const antlr::ANTLRException& e) {
    mParser.reportError(e.toString());
    if (mAllCommands) ThrowSyntaxError(e.toString());
    throw;
  }
}

void SqlParser::Parse_UTF16(const char16_t* begin, const char16_t* end) {
  std::string utf8;
  Utf16ToUtf8(std::u16string_view(begin, static_cast<std::size_t>(end - begin)), utf8);
  Parse_UTF8(utf8.data(), utf8.data() + utf8.size(), true);
}

std::vector<ParsedStatement> SqlParser::ParseCommand(const String& text) {
  const std::u16string_view source = text.view();
  Utf16ToUtf8(source, mUtf8);
  mParser.put_StartOffset(0);
  Parse_UTF8(mUtf8.data(), mUtf8.data() + mUtf8.size(), true);

  std::vector<ParsedStatement> statements;
  for (antlr::RefAST node = mParser.getAST(); node; node = node->getNextSibling())
    statements.push_back({node, String()});
  if (statements.size() == 1) {
    statements[0].text = text;
    return statements;
  }
  const std::vector<std::uint32_t>& positions = mParser.get_StatementPositions();
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const std::uint32_t start = 2 * i < positions.size() ? positions[2 * i] : 0;
    const std::uint32_t end = 2 * i + 1 < positions.size() ? positions[2 * i + 1] : 0;
    // Statements in a row without ';' leave the positions out of step.
    if (end < start || start == 0 || end - 1 > source.size()) ThrowSyntaxError("Parser error");
    const char16_t* first = source.data() + (start - 1);
    statements[i].text = String(first, first + (end - start));
  }
  return statements;
}

antlr::RefAST SqlParser::ParseSingleCommand(const String& text) {
  if (text.length() == 0) return antlr::nullAST;
  const bool previous = mAllCommands;
  put_DoAllCommands(true);
  try {
    Utf16ToUtf8(text.view(), mUtf8);
    mParser.put_StartOffset(0);
    Parse_UTF8(mUtf8.data(), mUtf8.data() + mUtf8.size(), true);
  } catch (...) {
    put_DoAllCommands(previous);
    throw;
  }
  put_DoAllCommands(previous);
  antlr::RefAST first = mParser.getAST();
  if (first) first->setNextSibling(antlr::nullAST);
  return first;
}

unsigned SqlParser::SqlExecute(SqlStatementRunner& runner, const String& text) {
  if (text.length() == 0) return 0;
  // The whole text parses before anything runs.
  std::vector<ParsedStatement> statements = ParseCommand(text);
  StGlobalEngineLock lock;
  unsigned total = 0;
  try {
    for (const ParsedStatement& statement : statements) total += runner.Execute(statement);
  } catch (const xException& e) {
    const std::u16string redacted = RedactSqlSecrets(text.view());
    runner.SetLastErrorVariables(e, String(redacted.data(), static_cast<int>(redacted.size())));
    throw;
  }
  return total;
}

const char* SqlParser::SqlExecuteDumpCommand(const char* command, const char* stop, unsigned offset,
                                             const DumpCommandRunner& run, DumpLoadReport& report) {
  const char* bufferStart = command - offset;
  const bool scan = offset == 0;
  const std::uint32_t before = static_cast<std::uint32_t>(offset) -
                               static_cast<std::uint32_t>(ZLexer::CountExtraBytes(bufferStart, command));
  mParser.put_StartOffset(before);
  if (scan) {
    mStream.put_SqlString(command, stop);
    mStream.GetAllTokens();
    mStream.put_ReadIndex(0);
  } else {
    mStream.RewindTo(before);
  }
  // Nothing but blanks and comments left: the buffer is done.
  const auto& tokens = mStream.get_Tokens();
  if (mStream.get_ReadIndex() >= tokens.size() ||
      tokens[mStream.get_ReadIndex()]->type == ZSQLTokenTypes::EOF_)
    return stop;

  try {
    Parse_UTF8(command, stop, false);
  } catch (const antlr::ANTLRException& e) {
    ThrowSyntaxError(e.toString());
  }

  antlr::RefAST node = mParser.getAST();
  if (!node) return nullptr;
  const char* next = mParser.get_LastStatementEnd();
  if (!next || next < command || next > stop) next = stop;
  node->setNextSibling(antlr::nullAST);
  ParsedStatement statement{node, String()};
  if (statement.IsEmpty()) return next;

  const std::string_view commandText(command, static_cast<std::size_t>(next - command));
  const std::u16string text16 = Utf8ToUtf16(commandText);
  statement.text = String(text16.data(), static_cast<int>(text16.size()));
  try {
    run(statement);
    ++report.executed;
  } catch (const xException& e) {
    ++report.failed;
    const std::u16string redacted = Utf8ToUtf16(RedactSqlSecretsUtf8(commandText));
    String line(u"Load SQL Dump: Unexpected SqlExecute() exception:");
    line += String(redacted.data(), static_cast<int>(redacted.size()));
    line += String(u" :: ");
    line += e.get_ErrorString();
    report.failures.push_back(line);
  } catch (...) {
    // Not swallowed: counted and reported as "UNKNOWN ERROR", and the dump
    // goes on with the next command.
    ++report.failed;
    const std::u16string redacted = Utf8ToUtf16(RedactSqlSecretsUtf8(commandText));
    String line(u"Load SQL Dump: Unexpected SqlExecute() exception:");
    line += String(redacted.data(), static_cast<int>(redacted.size()));
    line += String(u" :: UNKNOWN ERROR");
    report.failures.push_back(line);
  }
  return next;
}

}  // namespace tqr::zsql
