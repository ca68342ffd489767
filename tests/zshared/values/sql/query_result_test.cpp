#include "zshared/values/sql/query_result.h"

#include <gtest/gtest.h>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/support/fake_cursors.h"

namespace tqr::zsql {
namespace query_result_test {
namespace {

using test::FakeCursor;

TEST(QueryResult, AFreshResultHoldsNothing) {
  test::UseKernelStrings();
  smart_ptr<QueryResult> result(new QueryResult());
  EXPECT_EQ(result->get_Type(), kQueryResult_Empty);
  EXPECT_EQ(result->get_TypeEx(), kQueryResultEx_Empty);
  for (uint32_t kind = 0; kind <= 5; ++kind)
    EXPECT_FALSE(result->hasType(static_cast<EQueryResult>(kind))) << kind;
  EXPECT_FALSE(result->get_AsCursor());
  EXPECT_TRUE(result->get_AsString().isEmpty());
  EXPECT_TRUE(result->get_Explanation().isEmpty());
  EXPECT_FALSE(result->get_Warnings());
  EXPECT_FALSE(result->get_Tunes());
  EXPECT_FALSE(result->get_Outputs());
  EXPECT_EQ(result->get_Options(), 0);
  EXPECT_EQ(result->get_Flags(), kNoQueryFlags);
}

TEST(QueryResult, KindsAccumulateAndTheTypeNamesTheLastOne) {
  test::UseKernelStrings();
  smart_ptr<QueryResult> result(new QueryResult());
  smart_ptr<I_Cursor> cursor(new FakeCursor());
  result->put_AsULong(5);
  result->put_AsCursor(cursor);
  EXPECT_EQ(result->get_Type(), kQueryResult_Cursor);
  EXPECT_EQ(result->get_TypeEx(), 5u);
  EXPECT_TRUE(result->hasType(kQueryResult_Cursor));
  EXPECT_TRUE(result->hasType(kQueryResult_ULong));
  EXPECT_FALSE(result->hasType(kQueryResult_Boolean));
  EXPECT_EQ(result->get_AsULong(), 5u);
  EXPECT_EQ(result->get_AsCursor().get(), cursor.get());
  EXPECT_EQ(cursor->get_RefsCount(), 2u);  // ours and the result's

  result->put_AsString(String(u"done"));
  result->put_AsBoolean(true);
  EXPECT_EQ(result->get_Type(), kQueryResult_Boolean);
  EXPECT_EQ(result->get_TypeEx(), 15u);
  EXPECT_EQ(result->get_AsString(), u"done");
  result->put_AsULong(7);  // the same kind again replaces the value
  EXPECT_EQ(result->get_AsULong(), 7u);
  EXPECT_EQ(result->get_Type(), kQueryResult_ULong);

  result->put_AsCursor(nullptr);
  EXPECT_EQ(cursor->get_RefsCount(), 1u);
  EXPECT_TRUE(result->hasType(kQueryResult_Cursor));
}

TEST(QueryResult, OptionBitsMakeTheirListsAndPutsSetThem) {
  test::UseKernelStrings();
  smart_ptr<QueryResult> six(new QueryResult(6));
  EXPECT_EQ(six->get_Options(), 6);
  EXPECT_FALSE(six->get_Warnings());
  ASSERT_TRUE(six->get_Tunes());
  ASSERT_TRUE(six->get_Outputs());
  EXPECT_EQ(six->get_Tunes()->get_Count(), 0u);
  EXPECT_NE(six->get_Tunes().get(), six->get_Outputs().get());

  smart_ptr<QueryResult> other(new QueryResult(8 | 1));
  EXPECT_EQ(other->get_Options(), 9);
  EXPECT_TRUE(other->get_Warnings());

  smart_ptr<QueryResult> plain(new QueryResult());
  plain->put_Warnings(nullptr);
  EXPECT_EQ(plain->get_Options(), kQueryOption_Warnings);
  EXPECT_FALSE(plain->get_Warnings());
  smart_ptr<MessageList> outputs(new MessageList(10));
  outputs->Append(String(u"line"));
  plain->put_Outputs(outputs);
  EXPECT_EQ(plain->get_Options(), kQueryOption_Warnings | kQueryOption_Outputs);
  EXPECT_EQ(plain->get_Outputs().get(), outputs.get());
}

TEST(QueryResult, FlagsAccumulateUntilCleared) {
  test::UseKernelStrings();
  smart_ptr<QueryResult> result(new QueryResult());
  result->SetFlags(kSchemaWasModified);
  result->SetFlags(kDatabaseWasChanged);
  EXPECT_EQ(result->get_Flags(), 3u);
  result->SetFlags(kNoQueryFlags);
  EXPECT_EQ(result->get_Flags(), 0u);
}

TEST(QueryResult, ACopyKeepsTheResultsButNotTheListsOrTheAttachment) {
  test::UseKernelStrings();
  smart_ptr<QueryResult> source(new QueryResult(7));
  smart_ptr<I_Cursor> cursor(new FakeCursor());
  source->put_AsCursor(cursor);
  source->put_AsString(String(u"text"));
  source->put_LastRecID(42);
  source->put_Explanation(String(u"plan"));
  source->SetFlags(kXMLResult);
  source->get_DTFormat().DateSep = u'#';
  void* slot = source.get();
  source->put_BackRef(&slot);

  smart_ptr<QueryResult> copy(new QueryResult(*source));
  EXPECT_EQ(copy->get_Type(), kQueryResult_String);
  EXPECT_EQ(copy->get_TypeEx(), 9u);
  EXPECT_EQ(copy->get_AsCursor().get(), cursor.get());
  EXPECT_EQ(copy->get_AsString(), u"text");
  EXPECT_EQ(copy->get_LastRecID(), 42u);
  EXPECT_EQ(copy->get_Explanation(), u"plan");
  EXPECT_EQ(copy->get_Flags(), kXMLResult);
  EXPECT_EQ(copy->get_Options(), 0);
  EXPECT_FALSE(copy->get_Warnings());
  EXPECT_FALSE(copy->get_Tunes());
  EXPECT_FALSE(copy->get_Outputs());
  EXPECT_NE(copy->get_DTFormat().DateSep, u'#');
  EXPECT_EQ(copy->get_BackRef(), nullptr);

  copy = nullptr;
  EXPECT_NE(slot, nullptr);  // the copy's end does not touch the source's holder
  source = nullptr;
  EXPECT_EQ(slot, nullptr);
}

TEST(QueryResult, AnswersTheForeignAttachmentFace) {
  test::UseKernelStrings();
  smart_ptr<QueryResult> result(new QueryResult());
  EXPECT_EQ(result->QueryInterface(kIID_ForeignPlugin), static_cast<I_ForeignPlugin*>(result.get()));
  EXPECT_EQ(result->QueryInterface(1), static_cast<I_ForeignPlugin*>(result.get()));
  EXPECT_EQ(result->QueryInterface(kIID_Serializable), nullptr);
}

TEST(SqliteQueryResult, KindsAreBitsAndThreeIsNoKind) {
  test::UseKernelStrings();
  smart_ptr<SqliteQueryResult> result(new SqliteQueryResult());
  EXPECT_EQ(result->get_Type(), 0u);
  result->put_AffectedRecords(-3);
  result->put_LastInsertedRowID(1LL << 40);
  smart_ptr<I_SqliteCursor> cursor(new test::FakeSqliteCursor({String(u"a")}));
  result->put_Cursor(cursor);
  EXPECT_EQ(result->get_Type(), 7u);
  struct Row {
    uint32_t kind;
    bool answer;
  };
  for (Row row : {Row{1, true}, Row{2, true}, Row{4, true}, Row{3, false}, Row{0, false}, Row{7, false}}) {
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(result->hasType(row.kind), row.answer);
  }
  EXPECT_EQ(result->get_AffectedRecords(), -3);
  EXPECT_EQ(result->get_LastInsertedRowID(), 1LL << 40);

  smart_ptr<SqliteQueryResult> copy(new SqliteQueryResult(*result));
  EXPECT_EQ(copy->get_Type(), 7u);
  EXPECT_EQ(copy->get_Cursor().get(), cursor.get());
  EXPECT_EQ(cursor->get_RefsCount(), 3u);
  EXPECT_EQ(copy->get_AffectedRecords(), -3);

  smart_ptr<SqliteQueryResult> onlyCount(new SqliteQueryResult());
  onlyCount->put_AffectedRecords(1);
  EXPECT_FALSE(onlyCount->hasType(1));
  EXPECT_TRUE(onlyCount->hasType(2));
}

TEST(ExecutionResult, CopiesCopyAndMovesTakeTheText) {
  test::UseKernelStrings();
  ExecutionResult first;
  EXPECT_EQ(first.executedCount, 0u);
  EXPECT_EQ(first.errorCode, 0u);
  EXPECT_TRUE(first.errorText.isEmpty());

  first.executedCount = 2;
  first.errorCode = ERR_DUCKDB_EXCEPTION;
  first.errorText = u"failed";
  ExecutionResult copy(first);
  EXPECT_EQ(copy.errorText, u"failed");
  EXPECT_EQ(first.errorText, u"failed");

  ExecutionResult moved(std::move(copy));
  EXPECT_EQ(moved.executedCount, 2u);
  EXPECT_EQ(moved.errorText, u"failed");
  EXPECT_EQ(copy.errorText.get_Impl(), nullptr);  // NOLINT(bugprone-use-after-move): the text was taken over

  DuckDBExecutionResult other;
  other.errorText = u"other";
  other = std::move(moved);
  EXPECT_EQ(other.errorCode, static_cast<uint32_t>(ERR_DUCKDB_EXCEPTION));
  EXPECT_EQ(other.errorText, u"failed");
  EXPECT_EQ(moved.errorText, u"other");  // NOLINT(bugprone-use-after-move): the texts were exchanged

  ExecutionResult assigned;
  assigned = other;
  EXPECT_EQ(assigned.errorText, u"failed");
  EXPECT_EQ(other.errorText, u"failed");
}

}  // namespace
}  // namespace query_result_test
}  // namespace tqr::zsql
