// Texts run through the parser on a database: the statements one after the
// other, the result the last one leaves, a failure kept in the last-error
// variables, what the run shows and counts with the text's secrets hidden,
// and the commands of a dump run one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/client_handler_stub.h"
#include "support/error_of.h"
#include "support/warnings_collector.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/sql/statements/sql_test_database.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql::test {
namespace {

String S(std::u16string_view text) {
  return String(text.data(), static_cast<int>(text.size()));
}

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

class TextRuns : public ::testing::Test {
 protected:
  smart_ptr<QueryResult> Query(std::u16string_view text, uint16_t options = 0) {
    StCancellationScope scope(mDatabase.get()->get_CancellationRequest());
    return mParser.SqlQueryEx(scope, mDatabase.get(), S(text), options, kCursor_Server, kLock_NoLocks,
                              kDirection_Random, nullptr, nullptr);
  }
  // The value of a session variable, read by SQL.
  std::string Variable(std::u16string_view name) {
    smart_ptr<I_Cursor> cursor = mDatabase->SqlSelect(S(u"select ") + S(name));
    if (!cursor || !cursor->FirstRecord()) return "no row";
    return Utf8(cursor->get_Field(1)->get_Value()->get_String(-1));
  }
  uint32_t Fails(std::u16string_view text) {
    try {
      Query(text);
    } catch (xException const& error) {
      return error.get_ErrorCode();
    }
    return 0;
  }

  SqlTestDatabase mDatabase;
  SqlParser mParser;
};

TEST_F(TextRuns, AnEmptyTextRunsNothing) {
  smart_ptr<QueryResult> result = Query(u"");
  EXPECT_FALSE(result->get_AsCursor());
  EXPECT_EQ(result->get_AsULong(), 0u);
  EXPECT_EQ(result->get_Type(), kQueryResult_Empty);
}

TEST_F(TextRuns, TheLastStatementLeavesTheCursor) {
  smart_ptr<QueryResult> result = Query(u"select 1; select 2, 3");
  ASSERT_TRUE(result->get_AsCursor());
  EXPECT_EQ(result->get_AsCursor()->get_FieldCount(), 2u);
  // A text whose last statement is no query leaves none.
  EXPECT_FALSE(Query(u"select 1; commit")->get_AsCursor());
  EXPECT_FALSE(mDatabase->SqlSelect(S(u"commit")));
  EXPECT_EQ(mDatabase->SqlExecute(S(u"commit; begin transaction")), 0u);
}

TEST_F(TextRuns, AFailureIsKeptInTheLastErrorVariables) {
  EXPECT_EQ(Fails(u"SELECT NoSuchFn(1)"), uint32_t{ERR_METHOD_NOT_FOUND});
  EXPECT_EQ(Variable(u"@@LastErrorNumber"), "591121");
  EXPECT_EQ(Variable(u"@@LastErrorMessage"), "Function \"NoSuchFn\" is not found.");
  // The statement that failed is the one named.
  EXPECT_EQ(Fails(u"select 1; rollback"), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(Variable(u"@@LastErrorNumber"), std::to_string(ERR_FEATURE_NOT_SUPPORTED));
  EXPECT_EQ(Variable(u"@@LastErrorQuery"), "rollback");
  // A text that does not parse runs nothing and leaves them as they were.
  EXPECT_EQ(Fails(u"selec 1"), uint32_t{ERR_SQL_PARSER_ERROR});
  EXPECT_EQ(Variable(u"@@LastErrorNumber"), std::to_string(ERR_FEATURE_NOT_SUPPORTED));
}

TEST_F(TextRuns, SecretsOfAFailedTextAreKeptHidden) {
  EXPECT_EQ(Fails(u"create user bob identified by 'secret'"), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  std::string const query = Variable(u"@@LastErrorQuery");
  EXPECT_EQ(query.find("secret"), std::string::npos) << query;
  EXPECT_NE(query.find("'***'"), std::string::npos) << query;
}

// A connection that records what it is shown.
class RecordingHandler final : public tqr::test::ClientHandlerStub {
 public:
  void put_Status(String const& status) override { mStatuses.push_back(Utf8(status)); }
  std::vector<std::string> mStatuses;
};

TEST_F(TextRuns, TheConnectionIsShownTheTextWithoutItsSecrets) {
  RecordingHandler handler;
  {
    tqr::test::Serving serving(&handler);
    Fails(u"select 1; create user bob identified by password 'secret'");
  }
  ASSERT_EQ(handler.mStatuses.size(), 2u);
  EXPECT_EQ(handler.mStatuses[0], "select 1; create user bob identified by password '***'");
  EXPECT_EQ(handler.mStatuses[1], "Available");
}

TEST_F(TextRuns, StatementsAreCountedByWhetherTheyLeftACursor) {
  Statistics* statistics = mDatabase.get_Object()->get_Statistics();
  const int64_t selects = statistics->Get(Db_Statistics::kSelect);
  const int64_t executes = statistics->Get(Db_Statistics::kExecute);
  Query(u"select 1; commit; values (1), (2)");
  EXPECT_EQ(statistics->Get(Db_Statistics::kSelect), selects + 2);
  EXPECT_EQ(statistics->Get(Db_Statistics::kExecute), executes + 1);
}

TEST_F(TextRuns, TheTunesTellWhetherThePoolHadThePlan) {
  smart_ptr<QueryResult> result = Query(u"select 1", kQueryOption_Tunes);
  ASSERT_TRUE(result->get_Tunes());
  std::vector<std::string> tunes;
  for (uint32_t i = 1; i <= result->get_Tunes()->get_Count(); ++i)
    tunes.push_back(Utf8(result->get_Tunes()->get_ItemAt(i)));
  ASSERT_FALSE(tunes.empty());
  EXPECT_EQ(tunes.front(), "select 1\n\nFOUND in the QueryPool: NO");
}

// A text past a mebibyte: the parser lets go of its tokens and trees once the
// statements are walked, before the first one runs.
TEST_F(TextRuns, ALongTextRunsAsAShortOneWouldAfterItsTokensAreGone) {
  const std::u16string padding = u"/*" + std::u16string(std::size_t{1} << 20, u' ') + u"*/\n";
  // Later statements read what earlier ones made; the literals are read
  // after the token records that held their unquoted text are gone.
  smart_ptr<QueryResult> result =
      Query(u"create table t (a long, b varchar(40));\n" + padding +
            u"insert into t values (1, 'it''s one'), (2, 'two');\nselect b from t order by a desc");
  ASSERT_TRUE(result->get_AsCursor());
  std::vector<std::string> names;
  for (bool on = result->get_AsCursor()->FirstRecord(); on; on = result->get_AsCursor()->NextRecord())
    names.push_back(Utf8(result->get_AsCursor()->get_Field(1)->get_Value()->get_String(-1)));
  EXPECT_EQ(names, (std::vector<std::string>{"two", "it's one"}));
  result = nullptr;
  // A statement that fails halfway keeps what ran before it and runs
  // nothing after it.
  EXPECT_EQ(Fails(u"insert into t values (3, 'three');\n" + padding +
                  u"insert into nosuch values (4);\ninsert into t values (5, 'five')"),
            uint32_t{ERR_TABLE_NOT_FOUND});
  EXPECT_EQ(Variable(u"@@LastErrorQuery"), "insert into nosuch values (4);");
  EXPECT_EQ(Variable(u"(select count(*) from t)"), "3");
  // One that does not parse, however late, runs nothing.
  EXPECT_EQ(Fails(u"insert into t values (6, 'six');\n" + padding + u"selec 1"),
            uint32_t{ERR_SQL_PARSER_ERROR});
  EXPECT_EQ(Variable(u"(select count(*) from t)"), "3");
  // The parser scans the next text into a list of its own.
  EXPECT_EQ(Variable(u"(select max(a) from t) || ' ' || 'x'"), "3 x");
}

class DumpCommands : public TextRuns {
 protected:
  // Runs the dump's commands one at a time; answers how many ran.
  unsigned Load(std::string const& dump) {
    mParser.put_DoAllCommands(false);
    char const* begin = dump.data();
    char const* stop = dump.data() + dump.size();
    char const* command = begin;
    unsigned executed = 0;
    for (int guard = 0; command && command < stop && guard < 100; ++guard)
      command = mParser.SqlExecuteDumpCommand(mDatabase.get(), command, stop,
                                              static_cast<unsigned>(command - begin), nullptr, executed);
    return executed;
  }
};

TEST_F(DumpCommands, RunOneAtATimeAndFailuresAreLoggedAndSkipped) {
  tqr::test::WarningsCollector warnings;
  EXPECT_EQ(Load("commit;\n rollback ;\n;\n/* \xc3\xa9 */ select 1;  -- end\n"), 2u);
  std::vector<std::string> const entries = warnings.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(
      entries[0],
      "Load SQL Dump: Unexpected SqlExecute() exception: : \n rollback ; :: \"ROLLBACK\" is not supported.");
}

TEST_F(DumpCommands, CommandsBeforeATokenTheScannerRefusedRun) {
  // The whole dump is scanned at once; the refused byte fails its own
  // command alone, once the commands before it have run.
  EXPECT_EQ(tqr::test::ErrorOf([&] {
              Load(
                  "create table t (a long);\ninsert into t (a) values (1);\ninsert into t (a) values (2);\n"
                  "insert into t (a) values (\x01);\n");
            }),
            uint32_t{ERR_SQL_PARSER_ERROR});
  mParser.put_DoAllCommands(true);
  smart_ptr<I_Cursor> cursor = mDatabase->SqlSelect(S(u"select count(*) from t"));
  ASSERT_TRUE(cursor && cursor->FirstRecord());
  EXPECT_EQ(Utf8(cursor->get_Field(1)->get_Value()->get_String(-1)), "2");
}

TEST_F(DumpCommands, CommandsThatDoNotParseAreThrown) {
  EXPECT_EQ(tqr::test::ErrorOf([&] { Load("commit; drop table;"); }), uint32_t{ERR_SQL_PARSER_ERROR});
  // A command must end with ";": the parser runs out of text in the second one.
  EXPECT_EQ(tqr::test::ErrorOf([&] { Load("commit; commit"); }), uint32_t{ERR_SQL_PARSER_ERROR});
  EXPECT_EQ(tqr::test::ErrorOf([&] { Load("commit; commit 'abc; commit;"); }),
            uint32_t{ERR_SQL_PARSER_ERROR});
}

}  // namespace
}  // namespace tqr::zsql::test
