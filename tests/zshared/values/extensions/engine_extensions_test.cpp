#include "zshared/values/extensions/engine_extensions.h"

#include <gtest/gtest.h>

#include "zshared/values/support/sql_stubs.h"

namespace tqr::zsql {
namespace {

class FakeSqlite final : public UnknownImpl<I_SqliteExtension> {
 public:
  explicit FakeSqlite(int* alive) : mAlive(alive) { ++*mAlive; }
  ~FakeSqlite() override { --*mAlive; }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1, 0}, {0, 0}};
    return table;
  }
  char const* get_LibraryVersion() override { return "fake"; }
  smart_ptr<I_SqliteDatabase> CreateDatabase(smart_ptr<I_Location>, int32_t, int32_t) override { throw 1; }
  int32_t get_CurrentStatus(int32_t) override { return 0; }
  int32_t get_HighestStatus(int32_t) override { return 0; }
  bool IsMemoryPath(String const&) override { return false; }
  smart_ptr<I_Unknown> get_CursorRecords(smart_ptr<I_Unknown>) override { return {}; }

 private:
  int* mAlive;
};

TEST(EngineExtensions, SlotsHoldOneReferenceAndReleaseTheOldOccupant) {
  EXPECT_FALSE(GetSqliteExtension());
  EXPECT_FALSE(GetDuckDBExtension());
  int alive = 0;
  SetSqliteExtension(smart_ptr<I_SqliteExtension>(new FakeSqlite(&alive)));
  ASSERT_TRUE(GetSqliteExtension());
  EXPECT_EQ(GetSqliteExtension()->get_RefsCount(), 2u);  // the slot's and the caller's
  EXPECT_STREQ(GetSqliteExtension()->get_LibraryVersion(), "fake");
  SetSqliteExtension(smart_ptr<I_SqliteExtension>(new FakeSqlite(&alive)));
  EXPECT_EQ(alive, 1);
  SetSqliteExtension(nullptr);
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(GetSqliteExtension());
}

TEST(EngineExtensions, ShutdownCallbackAndDatabaseFactoryAreOptional) {
  OnZarquineShutDown();  // nothing installed: nothing happens
  static int calls;
  calls = 0;
  SetOnZarquineShutDownFunction([] { ++calls; });
  OnZarquineShutDown();
  EXPECT_EQ(calls, 1);
  SetOnZarquineShutDownFunction(nullptr);
  EXPECT_EQ(GetCreateDatabaseFunction(), nullptr);
}

class FakeSqlDatabase final : public UnknownImpl<test::SqlDatabaseStub> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_SqlDatabase::kInterfaceId, 0}, {0, 0}};
    return table;
  }
  smart_ptr<I_Database> get_BaseDatabase() const override { return {}; }
};

TEST(EngineExtensions, LocalSqlDatabasesComeFromTheInstalledFactory) {
  EXPECT_FALSE(CreateLocalSQLDatabase(kStorage_Default, false));  // before the kernel has started
  static EStorageType sStorage = kStorage_Default;
  static bool sFlag = false;
  SetCreateDatabaseFunction([](EStorageType storage, bool flag) {
    sStorage = storage;
    sFlag = flag;
    return smart_ptr<I_SqlDatabase>(new FakeSqlDatabase);
  });
  smart_ptr<I_SqlDatabase> db = CreateLocalSQLDatabase(kStorage_RAM, true);
  SetCreateDatabaseFunction(nullptr);
  ASSERT_TRUE(db);
  EXPECT_EQ(db->get_RefsCount(), 1u);
  EXPECT_EQ(sStorage, kStorage_RAM);
  EXPECT_TRUE(sFlag);
  EXPECT_FALSE(CreateLocalSQLDatabase(kStorage_Disk, false));
}

TEST(EngineExtensions, OnlyApplications1To3MayCancelLocalSql) {
  for (int app : {0, 1, 2, 3, 4, -1}) {
    SetLocalSqlCancellationApp(static_cast<ESpecialApp>(app));
    EXPECT_EQ(IsLocalSqlCancellationAllowed(), app >= 1 && app <= 3) << app;
  }
  SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
  SetLocalSqlCancellationApp(static_cast<ESpecialApp>(4));
  EXPECT_FALSE(IsLocalSqlCancellationAllowed());
}

}  // namespace
}  // namespace tqr::zsql
