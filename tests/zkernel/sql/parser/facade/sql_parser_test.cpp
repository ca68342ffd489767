#include "zkernel/sql/parser/sql_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zkernel/sql/parser/parser_test_support.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace {

String S(std::u16string_view text) {
  return String(text.data(), static_cast<int>(text.size()));
}

std::u16string U(const String& s) {
  return std::u16string(s.view());
}

std::vector<std::u16string> Texts(const std::vector<ParsedStatement>& statements) {
  std::vector<std::u16string> out;
  for (const ParsedStatement& s : statements) out.push_back(U(s.text));
  return out;
}

// Expects the call to fail with the syntax error and a parameter holding `part`.
template <class F>
void ExpectSyntaxError(F&& call, std::u16string_view part) {
  try {
    call();
    ADD_FAILURE() << "no syntax error";
  } catch (const xSQLParserError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_SQL_PARSER_ERROR);
    EXPECT_NE(e.get_Param(1).view().find(part), std::u16string_view::npos)
        << "message: " << ::testing::PrintToString(U(e.get_Param(1)));
  }
}

TEST(SqlParserFacade, CutsEachStatementsTextAtItsPositions) {
  struct Case {
    std::u16string sql;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {u"compact; defragment", {u"compact;", u"defragment"}},
      {u"compact;defragment;", {u"compact;", u"defragment;"}},
      // One statement keeps its whole text, comments and blanks included.
      {u" /* c */ compact ; ", {u" /* c */ compact ; "}},
      {u";;", {u";", u";"}},
      // Characters outside the basic plane take two UTF-16 units.
      {u"/* \u00e9\U0001F600 */ compact; /*\U0001F600*/defragment", {u"compact;", u"defragment"}},
      {u"", {}},
  };
  SqlParser parser;
  for (const Case& c : cases) EXPECT_EQ(Texts(parser.ParseCommand(S(c.sql))), c.texts);
}

TEST(SqlParserFacade, SyntaxErrorsAreParserErrors) {
  SqlParser parser;
  ExpectSyntaxError([&] { parser.ParseCommand(S(u"compact defragment")); }, u"Parser error");
  ExpectSyntaxError([&] { parser.ParseCommand(S(u"delete t")); }, u"expecting \"from\"");
  // The message says where: line and column of the token that was refused.
  ExpectSyntaxError([&] { parser.ParseCommand(S(u"compact;\n  delete t")); },
                    u"line 2:10: expecting \"from\"");
  // A record id, limit or count that does not fit 32 bits is refused, not cut.
  ExpectSyntaxError([&] { parser.ParseCommand(S(u"select a from t limit 4294967296")); },
                    u"number out of range: 4294967296");
  ExpectSyntaxError([&] { parser.ParseCommand(S(u"compact; 'abc")); }, u"unterminated");
  ExpectSyntaxError([&] { parser.ParseCommand(S(u"from")); }, u"from");
  // The parser is fine for the next text.
  EXPECT_EQ(parser.ParseCommand(S(u"compact")).size(), 1u);
}

TEST(SqlParserFacade, ParseSingleCommandGivesTheFirstTree) {
  SqlParser parser;
  EXPECT_FALSE(parser.ParseSingleCommand(S(u"")));
  parser.put_DoAllCommands(false);
  antlr::RefAST tree = parser.ParseSingleCommand(S(u"compact; defragment"));
  EXPECT_EQ(test::Tree(tree), "NODE_SQL_STATEMENT(\"compact\"[compact])");
  EXPECT_FALSE(parser.get_DoAllCommands());
}

class FakeRunner : public SqlStatementRunner {
 public:
  unsigned Execute(const ParsedStatement& statement) override {
    ran.push_back(U(statement.text));
    if (U(statement.text).find(u"defragment") != std::u16string::npos && failOnDefragment)
      throw xSQLParserError(ERR_SQL_SEMANTIC_ERROR, "boom");
    return 2;
  }
  void SetLastErrorVariables(const xException& error, const String& text) override {
    recorded.push_back(U(text));
    codes.push_back(error.get_ErrorCode());
  }

  bool failOnDefragment = false;
  std::vector<std::u16string> ran, recorded;
  std::vector<std::uint32_t> codes;
};

TEST(SqlParserFacade, ExecuteRunsOnlyTextsThatParseWhole) {
  SqlParser parser;
  FakeRunner runner;
  EXPECT_EQ(parser.SqlExecute(runner, S(u"")), 0u);
  EXPECT_EQ(parser.SqlExecute(runner, S(u"compact; defragment")), 4u);
  EXPECT_EQ(runner.ran, (std::vector<std::u16string>{u"compact;", u"defragment"}));

  // A syntax error anywhere runs nothing and records nothing.
  runner.ran.clear();
  ExpectSyntaxError([&] { parser.SqlExecute(runner, S(u"compact; compact \"WHERE id=3")); }, u"unterminated");
  EXPECT_TRUE(runner.ran.empty());
  EXPECT_TRUE(runner.recorded.empty());

  // A failure while running is recorded, then rethrown.
  runner.failOnDefragment = true;
  EXPECT_THROW(parser.SqlExecute(runner, S(u"compact; defragment")), xException);
  EXPECT_EQ(runner.recorded, (std::vector<std::u16string>{u"compact; defragment"}));
  EXPECT_EQ(runner.codes, (std::vector<std::uint32_t>{ERR_SQL_SEMANTIC_ERROR}));
}

struct DumpRun {
  DumpLoadReport report;
  std::vector<std::u16string> ran;
};

DumpRun LoadDump(SqlParser& parser, const std::string& dump, bool failOnDefragment) {
  DumpRun result;
  DumpCommandRunner run = [&](const ParsedStatement& s) {
    std::u16string text = U(s.text);
    result.ran.push_back(text);
    if (failOnDefragment && text.find(u"defragment") != std::u16string::npos)
      throw xSQLParserError(ERR_SQL_SEMANTIC_ERROR, "no room");
  };
  parser.put_DoAllCommands(false);
  const char* begin = dump.data();
  const char* stop = dump.data() + dump.size();
  const char* command = begin;
  for (int guard = 0; command && command < stop && guard < 100; ++guard)
    command = parser.SqlExecuteDumpCommand(command, stop, static_cast<unsigned>(command - begin), run,
                                           result.report);
  return result;
}

TEST(SqlParserFacade, DumpCommandsRunOneAtATimeAndFailuresAreCounted) {
  SqlParser parser;
  DumpRun r = LoadDump(parser, "compact;\n defragment ;\n;\n/* \xc3\xa9 */ compact;  -- end\n", true);
  EXPECT_EQ(r.ran,
            (std::vector<std::u16string>{u"compact;", u"\n defragment ;", u"\n/* \u00e9 */ compact;"}));
  EXPECT_EQ(r.report.executed, 2u);
  EXPECT_EQ(r.report.failed, 1u);
  ASSERT_EQ(r.report.failures.size(), 1u);
  const std::u16string failure = U(r.report.failures[0]);
  EXPECT_EQ(failure.rfind(u"Load SQL Dump: Unexpected SqlExecute() exception:", 0), 0u);
  EXPECT_NE(failure.find(u"defragment"), std::u16string::npos);
}

TEST(SqlParserFacade, DumpCommandsThatDoNotParseAreThrown) {
  SqlParser parser;
  ExpectSyntaxError([&] { LoadDump(parser, "compact; drop table;", false); }, u"unexpected token: ;");
  // A command must end with ";": the parser runs out of text in the second one.
  ExpectSyntaxError([&] { LoadDump(parser, "compact; compact", false); },
                    u"line 1:17: unexpected end of file");
  DumpRun r;
  ExpectSyntaxError([&] { r = LoadDump(parser, "compact; compact 'abc; compact;", false); }, u"unterminated");
}

}  // namespace
}  // namespace tqr::zsql
