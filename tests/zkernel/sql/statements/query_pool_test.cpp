// The query-plan pool of a database: texts run with binds are kept and found
// again by their exact text while the schema stays as it was.
#include "zkernel/sql/statements/query_pool.h"

#include <gtest/gtest.h>

#include <string>

#include "sql_test_database.h"
#include "support/error_of.h"
#include "zkernel/base/reporting/statistics.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql::test {
namespace {

class QueryPools : public ::testing::Test {
 protected:
  // One run of the text as the parser makes it: found, or parsed and kept.
  bool Run(std::u16string_view text, bool withBinds = true, bool fail = false) {
    String const query(text.data(), static_cast<int>(text.size()));
    smart_ptr<Environment::BindValues> binds = withBinds ? Binds({LongValue(1)}) : nullptr;
    StQueryPoolPlan plan(mDatabase.get(), query, binds, nullptr, mRoom);
    if (!plan.get_Found())
      mParser.ParseCommand(mDatabase.get(), query, binds, nullptr, plan.get_Environments(),
                           plan.get_Candidate());
    for (auto const& environment : plan.get_Environments()) EXPECT_TRUE(environment->mNode);
    if (fail) plan.DoNotCache();
    return plan.get_Found();
  }
  uint32_t Kept() { return QueryPoolOf(*mDatabase.get()).get_Count(); }
  int64_t Usage() { return mDatabase.get_Object()->get_Statistics()->Get(Db_Statistics::kPoolUsage); }

  SqlTestDatabase mDatabase;
  SqlParser mParser;
  SqlEnvironmentList mRoom;
};

TEST_F(QueryPools, ATextRunWithBindsIsFoundTheSecondTime) {
  const int64_t before = Usage();
  EXPECT_FALSE(Run(u"select ?"));
  EXPECT_TRUE(Run(u"select ?"));
  EXPECT_TRUE(Run(u"select ?"));
  EXPECT_EQ(Usage(), before + 2);
  EXPECT_EQ(Kept(), 1u);
}

TEST_F(QueryPools, TextsAreKeysAsWritten) {
  EXPECT_FALSE(Run(u"select 'BOB', ?"));
  // A literal's case is part of what runs.
  EXPECT_FALSE(Run(u"select 'Bob', ?"));
  EXPECT_FALSE(Run(u"SELECT 'Bob', ?"));
  EXPECT_TRUE(Run(u"select 'Bob', ?"));
  EXPECT_EQ(Kept(), 3u);
}

TEST_F(QueryPools, TextsWithoutBindsAndFailedRunsAreNotKept) {
  EXPECT_FALSE(Run(u"select 1", false));
  EXPECT_FALSE(Run(u"select 1", false));
  EXPECT_FALSE(Run(u"select 2, ?", true, true));
  EXPECT_FALSE(Run(u"select 2, ?"));
  EXPECT_EQ(Kept(), 1u);
}

TEST_F(QueryPools, ASwitchedOffPoolIsNeitherReadNorWritten) {
  EXPECT_FALSE(Run(u"select ?"));
  mDatabase.get()->put_EnableQueryPool(false);
  EXPECT_FALSE(Run(u"select ?"));
  EXPECT_FALSE(Run(u"select ?, ?"));
  mDatabase.get()->put_EnableQueryPool(true);
  // The plans kept before stay.
  EXPECT_TRUE(Run(u"select ?"));
  EXPECT_EQ(Kept(), 1u);
}

TEST_F(QueryPools, ASchemaChangeEmptiesThePool) {
  EXPECT_FALSE(Run(u"select ?"));
  EXPECT_TRUE(Run(u"select ?"));
  {
    StGlobalEngineLock lock;
    mDatabase.get_Object()->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  }
  EXPECT_FALSE(Run(u"select ?"));
  EXPECT_TRUE(Run(u"select ?"));
}

TEST_F(QueryPools, TheOldestPlanGoesFirstAndTheSizeIsAtLeastOne) {
  QueryPool& pool = QueryPoolOf(*mDatabase.get());
  pool.put_MaxSize(2);
  EXPECT_FALSE(Run(u"select 1, ?"));
  EXPECT_FALSE(Run(u"select 2, ?"));
  EXPECT_FALSE(Run(u"select 3, ?"));
  EXPECT_EQ(Kept(), 2u);
  EXPECT_TRUE(Run(u"select 2, ?"));
  EXPECT_FALSE(Run(u"select 1, ?"));
  EXPECT_EQ(tqr::test::ErrorOf([&] { pool.put_MaxSize(0); }), uint32_t{ERR_INVALID_PARAMETER_VALUE});
  EXPECT_EQ(pool.get_MaxSize(), 2u);
  // Shrinking keeps the oldest.
  pool.put_MaxSize(1);
  EXPECT_TRUE(Run(u"select 3, ?"));
  EXPECT_FALSE(Run(u"select 1, ?"));
}

TEST_F(QueryPools, APooledTextRunsWithTheBindsOfItsRun) {
  for (int32_t value : {7, 8, 9}) {
    SCOPED_TRACE(value);
    smart_ptr<I_Cursor> cursor = mDatabase->SqlSelect(String(u"select ? + 1"), kCursor_Server, kLock_NoLocks,
                                                      kDirection_Random, Binds({LongValue(value)}));
    ASSERT_TRUE(cursor);
    ASSERT_TRUE(cursor->FirstRecord());
    EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_LLong(), value + 1);
  }
  EXPECT_EQ(Kept(), 1u);
}

// The environments list starts in the room's block and gives it back empty;
// a run made while another holds the block keeps its own list, and neither
// takes or drops the other's statements.
TEST_F(QueryPools, ARunBorrowsTheListsRoomAndGivesItBackEmpty) {
  String const two(u"select 1; select 2");
  String const one(u"select 3");
  auto parse = [&](StQueryPoolPlan& plan, String const& text) {
    mParser.ParseCommand(mDatabase.get(), text, nullptr, nullptr, plan.get_Environments(), false);
  };
  {
    StQueryPoolPlan outer(mDatabase.get(), two, nullptr, nullptr, mRoom);
    parse(outer, two);
    {
      StQueryPoolPlan inner(mDatabase.get(), one, nullptr, nullptr, mRoom);
      parse(inner, one);
      ASSERT_EQ(inner.get_Environments().size(), 1u);
      EXPECT_EQ(inner.get_Environments()[0]->mQueryText.get(), one);
    }
    EXPECT_TRUE(mRoom.empty());
    ASSERT_EQ(outer.get_Environments().size(), 2u);
    for (auto const& environment : outer.get_Environments()) EXPECT_TRUE(environment->mNode);
  }
  EXPECT_TRUE(mRoom.empty());
  size_t const room = mRoom.capacity();
  EXPECT_GE(room, 1u);
  // The next run takes that block again instead of a new one.
  {
    StQueryPoolPlan next(mDatabase.get(), two, nullptr, nullptr, mRoom);
    EXPECT_GE(next.get_Environments().capacity(), room);
    parse(next, two);
    EXPECT_EQ(next.get_Environments().size(), 2u);
  }
  EXPECT_TRUE(mRoom.empty());
}

}  // namespace
}  // namespace tqr::zsql::test
