// An environment that runs a lookup by a unique field again refreshes the
// cursor it still keeps, when nobody else holds that cursor: the same cursor
// shows the rows found now, locked again. A cursor its caller holds keeps its
// rows and locks; the run makes a new one.

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/statements/sql_environment.h"

namespace tqr::test {
namespace {

class UniqueLookup : public SqlSessionTest {
 protected:
  void SetUp() override {
    mTable = Kernel().CreateTable(String(u"u"), kTblPermanent, kStorage_Default, 0);
    mTable->CreateField(String(u"k"), kTypeLong, kFieldFlagUnique, nullptr);
    Add(5);
    String const text(u"SELECT k FROM u WHERE k = 7");
    mEnvironment = std::make_unique<zsql::SqlEnvironment>(Sql(), text, nullptr, nullptr);
    zsql::SqlParser parser;
    mEnvironment->mNode = parser.ParseSingleCommand(Sql(), text);
    mEnvironment->mLockType = zsql::kLock_ReadOnly;
    mEnvironment->Prepare();
  }
  void TearDown() override { mEnvironment = nullptr; }

  void Add(int32_t value) const {
    mTable->SetBlank(kValueAccess_ForAdd);
    mTable->get_Field(1)->get_Value()->put_Long(value);
    mTable->AddRecord();
  }
  uint32_t LockSevenForWriting() const {
    return ErrorOf([&] {
      mSql->SqlSelect(String(u"SELECT k FROM u WHERE k = 7"), zsql::kCursor_Server, zsql::kLock_ReadWrite,
                      zsql::kDirection_Random);
    });
  }

  smart_ptr<I_Table> mTable;
  std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
};

TEST_F(UniqueLookup, TheKeptCursorIsRefreshedAndLockedAgain) {
  mEnvironment->Execute();
  zsql::I_Cursor* const first = mEnvironment->mResultCursor.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->get_RecordCount(), 0u);
  Add(7);
  EXPECT_EQ(LockSevenForWriting(), 0u) << "nothing holds the new record yet";
  mEnvironment->Execute();
  ASSERT_EQ(mEnvironment->mResultCursor.get(), first);
  EXPECT_EQ(first->get_RecordCount(), 1u);
  EXPECT_EQ(LockSevenForWriting(), 0x70505u) << "the refreshed row is locked";
}

TEST_F(UniqueLookup, ACursorItsCallerHoldsIsLeftAsItWas) {
  mEnvironment->Execute();
  smart_ptr<zsql::I_Cursor> held = mEnvironment->mResultCursor;
  ASSERT_TRUE(held);
  Add(7);
  mEnvironment->Execute();
  EXPECT_NE(mEnvironment->mResultCursor.get(), held.get());
  EXPECT_EQ(held->get_RecordCount(), 0u);
  EXPECT_EQ(mEnvironment->mResultCursor->get_RecordCount(), 1u);
}

}  // namespace
}  // namespace tqr::test
