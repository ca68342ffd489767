// The environment a statement runs in: preparing and running its node, the
// warning about binds a statement never read, the prepared statements of
// nested runs, the values of EXECUTE ... USING, the checks and assignment of
// a row to variables, and the column names of views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql_test_database.h"
#include "support/error_of.h"
#include "support/warnings_collector.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/transaction_nodes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql::test {
namespace {

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

// A statement that reads the bind positions it is given when it runs.
class ReadingNode final : public SqlNode {
 public:
  explicit ReadingNode(std::vector<uint32_t> positions) : mPositions(std::move(positions)) {}
  smart_ptr<I_Node> Clone() const override { return new ReadingNode(mPositions); }
  void Execute(SqlEnvironment& environment, Node_Explain*) override {
    if (!environment.mUsedBindPositions) return;
    for (uint32_t position : mPositions) environment.mUsedBindPositions->Append(position);
  }

 private:
  std::vector<uint32_t> mPositions;
};

TEST(SqlEnvironment, PreparingWithoutANodeIsTheMakersFault) {
  SqlEnvironment environment(nullptr, String(u"commit"), nullptr, nullptr);
  try {
    environment.Prepare();
    ADD_FAILURE() << "prepared without a node";
  } catch (xInternalError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_INTERNAL_ERROR});
    EXPECT_EQ(Utf8(error.get_Param(1)),
              "FILE: ZSQL_SqlEnvironment FUNCTION: SqlEnvironment::ParsedInvariant LINE: 435");
  }
}

TEST(SqlEnvironment, ANodeThatOverridesNothingRunsAsNothing) {
  for (smart_ptr<I_SqlNode> node : {smart_ptr<I_SqlNode>(new Node_Commit()),
                                    smart_ptr<I_SqlNode>(new Node_Begin_Transaction(String(u"t"))),
                                    smart_ptr<I_SqlNode>(new Node_Transaction(4, false))}) {
    SqlEnvironment environment(nullptr, String(u"text"), nullptr, nullptr);
    environment.mNode = node;
    environment.Prepare();
    environment.Execute();
    EXPECT_EQ(environment.mAffectedCount, 0u);
    EXPECT_FALSE(environment.mResultCursor);
    EXPECT_EQ(environment.mQueryFlags, kNoQueryFlags);
  }
}

TEST(SqlEnvironment, RollbackIsRefusedWhenPrepared) {
  SqlEnvironment environment(nullptr, String(u"rollback"), nullptr, nullptr);
  environment.mNode = new Node_Rollback();
  try {
    environment.Prepare();
    ADD_FAILURE() << "ROLLBACK was taken";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
    EXPECT_EQ(Utf8(error.get_ErrorString()), "\"ROLLBACK\" is not supported.");
  }
}

TEST(SqlEnvironment, BindsNeverReadAreNamedWhenWarningsAreOn) {
  struct Case {
    char const* name;
    uint32_t binds;  // 0: no bind array
    bool positionsKept;
    std::vector<uint32_t> read;
    std::vector<std::string> warnings;
  };
  std::string const caption = "Unused binding items detected : Query: \"q\". Unused bind item position(s): ";
  Case const cases[] = {
      {"one of three read", 3, true, {2}, {caption + "1, 3"}},
      {"none kept", 2, false, {}, {caption + "ALL"}},
      {"all read", 2, true, {1, 2}, {}},
      {"no binds", 0, true, {}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    tqr::test::WarningsCollector warnings;
    smart_ptr<Environment::BindValues> binds;
    if (c.binds) {
      binds = new Environment::BindValues();
      for (uint32_t i = 1; i <= c.binds; ++i) binds->AddItem(LongValue(static_cast<int32_t>(i)));
    }
    SqlEnvironment environment(nullptr, String(u"q"), binds, nullptr);
    if (c.positionsKept && binds) environment.mUsedBindPositions = new BitSet(c.binds);
    environment.mNode = new ReadingNode(c.read);
    environment.Prepare();
    environment.Execute();
    EXPECT_EQ(warnings.Entries(), c.warnings);
  }
  // With the warnings mode off nothing is logged.
  tqr::test::WarningsCollector warnings;
  StWarningsModeSaver off(0);
  SqlEnvironment environment(nullptr, String(u"q"), Binds({LongValue(1)}), nullptr);
  environment.mNode = new ReadingNode({});
  environment.Execute();
  EXPECT_TRUE(warnings.Entries().empty());
}

TEST(SqlEnvironment, PreparedStatementsAreFoundAndRemovedThroughEnclosingRuns) {
  SqlEnvironment outer(nullptr, String(u"outer"), nullptr, nullptr);
  outer.AddPreparedStatement(String(u"p"), smart_ptr<I_SqlNode>(new Node_Commit()));
  SqlEnvironment inner(outer);
  inner.mEnclosing = &outer;
  EXPECT_TRUE(inner.FindPreparedStatement(String(u"p")));
  // Without a database names compare exactly.
  EXPECT_FALSE(inner.FindPreparedStatement(String(u"P")));
  EXPECT_TRUE(inner.RemovePreparedStatement(String(u"p")));
  EXPECT_FALSE(outer.FindPreparedStatement(String(u"p")));
  EXPECT_FALSE(inner.RemovePreparedStatement(String(u"p")));
}

TEST(SqlEnvironment, ACopyForANestedRunStartsWithoutTheResults) {
  SqlEnvironment outer(nullptr, String(u"outer"), Binds({LongValue(1)}), nullptr);
  outer.mCursorLocation = kCursor_Client;
  outer.mAffectedCount = 7;
  outer.mQueryFlags = kSchemaWasModified;
  outer.mNode = new Node_Commit();
  outer.AddPreparedStatement(String(u"p"), smart_ptr<I_SqlNode>(new Node_Commit()));
  SqlEnvironment copy(outer);
  EXPECT_EQ(Utf8(copy.mQueryText), "outer");
  EXPECT_EQ(copy.get_BindValues(), outer.get_BindValues());
  EXPECT_EQ(copy.mCursorLocation, kCursor_Client);
  EXPECT_EQ(copy.mAffectedCount, 7u);
  EXPECT_EQ(copy.mQueryFlags, kSchemaWasModified);
  EXPECT_FALSE(copy.mNode);
  EXPECT_FALSE(copy.FindPreparedStatement(String(u"p")));
}

TEST(SqlEnvironment, UsingValuesTakeVariablesOrTheNamesThemselves) {
  SqlEnvironment environment(nullptr, String(u"execute"), nullptr, nullptr);
  EXPECT_FALSE(environment.MakeUsingValues(nullptr));
  smart_ptr<VariableName_List> names(new VariableName_List());
  names->AddName(String(u"plain"));
  names->AddName(String(u"other"));
  smart_ptr<Environment::BindValues> values = environment.MakeUsingValues(names.get());
  ASSERT_EQ(values->get_Count(), 2u);
  EXPECT_EQ(Utf8(values->get_ItemAt(1)->get_String(-1)), "plain");
  EXPECT_EQ(Utf8(values->get_ItemAt(2)->get_String(-1)), "other");
}

TEST(ViewColumnNames, HandsOutTheNamesThenRefusesOneMore) {
  smart_ptr<ColumnName_List> names(new ColumnName_List());
  names->AddName(String(u"a"));
  names->AddName(String(u"b"));
  smart_ptr<ViewColumnNames> columns(new ViewColumnNames(String(u"v"), names));
  EXPECT_EQ(Utf8(columns->NextName()), "a");
  EXPECT_EQ(Utf8(columns->NextName()), "b");
  try {
    columns->NextName();
    ADD_FAILURE() << "a third name";
  } catch (xViewError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_VIEW_COLUMNS_TOO_MUCH});
    EXPECT_EQ(Utf8(error.get_Param(1)), "v");
  }
  columns->Restart();
  EXPECT_EQ(Utf8(columns->NextName()), "a");
}

class RowAssignment : public ::testing::Test {
 protected:
  // A cursor over `rows` rows of `columns` integer values (row r, column c
  // holds 10 * r + c).
  smart_ptr<I_Cursor> Source(uint32_t rows, uint32_t columns) {
    smart_ptr<ArrayOfENodeRows> made(new ArrayOfENodeRows());
    for (uint32_t r = 1; r <= rows; ++r) {
      smart_ptr<ArrayOfENodes> row(new ArrayOfENodes());
      for (uint32_t c = 1; c <= columns; ++c) row->AddItem(smart_ptr<I_ENode>(new ENode_Int(10 * r + c)));
      made->AddItem(row);
    }
    SqlEnvironment environment(mDatabase.get(), String(u"rows"), nullptr, nullptr);
    smart_ptr<I_Cursor> cursor = MakeCursorOnRows(environment, made, {});
    cursor->FirstRecord();
    return cursor;
  }
  smart_ptr<ArrayOfENodes> Variables(std::vector<String> names) {
    SqlEnvironment environment(mDatabase.get(), String(u"vars"), nullptr, nullptr);
    return FindVariables(environment, names);
  }

  SqlTestDatabase mDatabase;
};

TEST_F(RowAssignment, ColumnsAndVariablesMustMatchAndOneRowAtMost) {
  smart_ptr<ArrayOfENodes> two = Variables({String(u"@sqlcore_a"), String(u"@sqlcore_b")});
  struct Case {
    char const* name;
    uint32_t rows, columns;
    bool atMostOne;
    uint32_t code;
  } const cases[] = {
      {"more columns than targets", 1, 3, true, ERR_TOO_FEW_VALUES},
      {"fewer columns than targets", 1, 1, true, ERR_TOO_MUCH_VALUES},
      {"two rows where one is allowed", 2, 2, true, ERR_TOO_MUCH_VALUES},
      {"two rows where any number is", 2, 2, false, 0},
      {"one row", 1, 2, true, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Cursor> source = Source(c.rows, c.columns);
    EXPECT_EQ(tqr::test::ErrorOf([&] { CheckTargetCardinality(*source, *two, c.atMostOne); }), c.code);
  }
}

TEST_F(RowAssignment, TheCurrentRowGoesToTheVariablesOrNullWithoutRows) {
  smart_ptr<ArrayOfENodes> two = Variables({String(u"@sqlcore_a"), String(u"@sqlcore_b")});
  smart_ptr<I_Cursor> source = Source(1, 2);
  AssignRowToVariables(*source, *two);
  EXPECT_EQ(two->get_ItemAt(1)->get_LLong(0), 11);
  EXPECT_EQ(two->get_ItemAt(2)->get_LLong(0), 12);
  smart_ptr<I_Cursor> empty = Source(0, 0);
  AssignRowToVariables(*empty, *two);
  two->get_ItemAt(1)->get_LLong(0);
  EXPECT_TRUE(two->get_ItemAt(1)->get_IsNull());
  two->get_ItemAt(2)->get_LLong(0);
  EXPECT_TRUE(two->get_ItemAt(2)->get_IsNull());
}

}  // namespace
}  // namespace tqr::zsql::test
