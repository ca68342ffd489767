#include "zshared/foundation/databases/database_manager.h"

#include <gtest/gtest.h>

#include "support/fake_schema.h"
#include "support/kernel_strings.h"

namespace tqr {
namespace {

using test::FakeDatabase;

class DatabaseManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { DatabaseManager::CleanUp(); }
  void TearDown() override { DatabaseManager::CleanUp(); }
  DatabaseManager& manager() { return *DatabaseManager::get_DatabaseManager(); }
};

TEST_F(DatabaseManagerTest, RegisterOnceAndNeverTheDumbDatabase) {
  smart_ptr<FakeDatabase> a(new FakeDatabase(u"a.zdb"));
  smart_ptr<FakeDatabase> dumb(new FakeDatabase(u"dumb.zdb"));
  manager().RegisterDumbDatabase(smart_ptr<I_Database>(dumb.get()));
  manager().RegisterDatabase(a.get());
  manager().RegisterDatabase(a.get());
  manager().RegisterDatabase(dumb.get());
  EXPECT_EQ(manager().get_DatabaseCount(), 1u);
  EXPECT_TRUE(manager().IsDumbDatabase(dumb.get()));
  EXPECT_FALSE(manager().IsDumbDatabase(a.get()));
  EXPECT_FALSE(manager().IsDumbDatabase(nullptr));
  EXPECT_EQ(manager().get_Database(0u), nullptr);
  EXPECT_EQ(manager().get_Database(1u), a.get());
  EXPECT_EQ(manager().get_Database(2u), nullptr);
  EXPECT_EQ(manager().FindIndex(a.get()), 1u);
  manager().UnRegisterDatabase(a.get());
  EXPECT_EQ(manager().get_DatabaseCount(), 0u);
  EXPECT_EQ(manager().FindIndex(a.get()), 0u);
  manager().RegisterDumbDatabase(smart_ptr<I_Database>());
}

TEST_F(DatabaseManagerTest, UnregisteringKeepsTheOrderOfTheOthers) {
  smart_ptr<FakeDatabase> a(new FakeDatabase(u"a.zdb")), b(new FakeDatabase(u"b.zdb")),
      c(new FakeDatabase(u"c.zdb"));
  a->Open();
  b->Open();
  c->Open();
  b->Close();
  EXPECT_EQ(manager().get_Database(1u), a.get());
  EXPECT_EQ(manager().get_Database(2u), c.get());
  EXPECT_EQ(manager().get_Databases()->get_Count(), 2u);
  a->Close();
  c->Close();
}

TEST_F(DatabaseManagerTest, LookUpByNameWithoutExtension) {
  smart_ptr<FakeDatabase> shop(new FakeDatabase(u"shop.zdb"));
  smart_ptr<FakeDatabase> project(new FakeDatabase(u"proj.zsp"));
  smart_ptr<FakeDatabase> master(new FakeDatabase(u"MASTER.ZDB"));
  shop->Open();
  project->Open();
  master->Open();
  EXPECT_EQ(manager().get_Database(u"Shop"), shop.get());
  EXPECT_EQ(manager().get_Database(u"shop.zdb"), nullptr);
  EXPECT_EQ(manager().get_Database(u"proj"), project.get());
  EXPECT_EQ(manager().get_NotProjectDatabase(u"proj"), nullptr);
  EXPECT_EQ(manager().get_NotProjectDatabase(u"SHOP"), shop.get());
  EXPECT_EQ(manager().get_MasterDb(), nullptr);

  smart_ptr<FakeDatabase> realMaster(new FakeDatabase(u"master.zdb"));
  realMaster->Open();
  EXPECT_EQ(manager().get_MasterDb(), realMaster.get());
  manager().Destroy_Databases(false);
}

TEST_F(DatabaseManagerTest, DumbDatabaseIsFoundFirst) {
  smart_ptr<FakeDatabase> dumb(new FakeDatabase(u"x.zdb"));
  smart_ptr<FakeDatabase> other(new FakeDatabase(u"X.zdb"));
  other->Open();
  manager().RegisterDumbDatabase(smart_ptr<I_Database>(dumb.get()));
  EXPECT_EQ(manager().get_Database(u"x"), dumb.get());
  manager().Destroy_Databases(false);
}

TEST_F(DatabaseManagerTest, DestroyClosesEveryLocalDatabaseAndEmptiesTheRegister) {
  smart_ptr<FakeDatabase> a(new FakeDatabase(u"a.zdb")), b(new FakeDatabase(u"b.zdb")),
      c(new FakeDatabase(u"c.zdb")), remote(new FakeDatabase(u"r.zdb", true));
  smart_ptr<FakeDatabase> dumb(new FakeDatabase(u"dumb.zdb"));
  for (auto* db : {a.get(), b.get(), c.get(), remote.get(), dumb.get()}) db->Open();
  manager().UnRegisterDatabase(dumb.get());
  manager().RegisterDumbDatabase(smart_ptr<I_Database>(dumb.get()));
  b->failOnClose = true;  // one failure does not stop the others

  manager().Destroy_Databases(false);

  EXPECT_EQ(manager().get_DatabaseCount(), 0u);
  EXPECT_EQ(a->closeCount + b->closeCount + c->closeCount, 3);
  EXPECT_EQ(remote->closeCount, 0);
  EXPECT_EQ(dumb->closeCount, 1);
  EXPECT_EQ(dumb->get_RefsCount(), 1u);
  EXPECT_EQ(manager().get_Database(u"dumb"), nullptr);
}

}  // namespace
}  // namespace tqr
