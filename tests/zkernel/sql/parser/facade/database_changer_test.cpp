// A statement run makes its database the connection's current one for the
// run and puts back the one current before it, also where the run's
// database was current already and something the run called switched to
// another without putting it back.
#include "zkernel/sql/parser/database_changer.h"

#include <gtest/gtest.h>

#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql {
namespace database_changer_test {
namespace {

class DatabaseChangerTest : public ::testing::Test {
 protected:
  ~DatabaseChangerTest() override { Connection().put_ActiveRaw(nullptr); }

  static LocalConnection& Connection() { return GetLocalConnectionObject(); }

  StGlobalEngineLock mLock;
  smart_ptr<I_SqlDatabase> mRun = CreateSqlDatabase(kStorage_RAM, false);
  smart_ptr<I_SqlDatabase> mBefore = CreateSqlDatabase(kStorage_RAM, false);
  smart_ptr<I_SqlDatabase> mCallee = CreateSqlDatabase(kStorage_RAM, false);
};

TEST_F(DatabaseChangerTest, TheRunsEndPutsBackTheDatabaseCurrentBeforeIt) {
  struct Case {
    char const* name;
    bool runsDatabaseCurrent;  // else another one is current before the run
    bool calleeSwitches;
    bool keep;  // NoChangesRequired, as after a USE
  };
  Case const cases[] = {
      {"its own current, left alone", true, false, false},
      {"its own current, a callee switched", true, true, false},
      {"its own current, a callee switched, kept", true, true, true},
      {"another current, left alone", false, false, false},
      {"another current, a callee switched", false, true, false},
      {"another current, kept", false, false, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    I_SqlDatabase* const before = c.runsDatabaseCurrent ? mRun.get() : mBefore.get();
    Connection().put_ActiveRaw(before);
    I_SqlDatabase* expected = before;
    {
      StDatabaseChanger changer(mRun.get());
      EXPECT_EQ(Connection().get_ActiveRaw(), mRun.get());
      I_SqlDatabase* left = mRun.get();
      if (c.calleeSwitches) {
        Connection().put_ActiveRaw(mCallee.get());
        left = mCallee.get();
      }
      if (c.keep) {
        changer.NoChangesRequired();
        expected = left;
      }
    }
    EXPECT_EQ(Connection().get_ActiveRaw(), expected);
  }
}

TEST_F(DatabaseChangerTest, WithoutADatabaseTheCurrentOneStaysAndComesBack) {
  Connection().put_ActiveRaw(mBefore.get());
  {
    StDatabaseChanger changer(nullptr);
    EXPECT_EQ(Connection().get_ActiveRaw(), mBefore.get());
    Connection().put_ActiveRaw(mCallee.get());
  }
  EXPECT_EQ(Connection().get_ActiveRaw(), mBefore.get());
}

}  // namespace
}  // namespace database_changer_test
}  // namespace tqr::zsql
