#include "zshared/foundation/hooks/pointer_checks.h"

#include <gtest/gtest.h>

#include "support/fake_schema.h"
#include "support/kernel_strings.h"

namespace tqr {
namespace {

using namespace test;

class PointerChecksTest : public ::testing::Test {
 protected:
  void SetUp() override { DatabaseManager::CleanUp(); }
  void TearDown() override { DatabaseManager::CleanUp(); }
};

TEST_F(PointerChecksTest, NothingIsValidWithoutOpenDatabases) {
  smart_ptr<FakeDatabase> db(new FakeDatabase(u"a.zdb"));
  smart_ptr<I_Table> table(new FakeTable);
  db->tables().AddItem(table);
  EXPECT_FALSE(IsValidDbPointer(db.get()));
  EXPECT_FALSE(IsValidTablePointer(table.get()));
  EXPECT_FALSE(IsValidDbPointer(nullptr));
  EXPECT_FALSE(IsValidTablePointer(nullptr));
}

TEST_F(PointerChecksTest, ObjectsOfAnyOpenDatabaseAreValid) {
  smart_ptr<FakeDatabase> a(new FakeDatabase(u"a.zdb")), b(new FakeDatabase(u"b.zdb"));
  smart_ptr<I_Table> table(new FakeTable);
  smart_ptr<I_Link> link(new FakeLink);
  smart_ptr<I_KeyValue> keyValue(new FakeKeyValue);
  smart_ptr<I_IndexStyle> style(new FakeIndexStyle);
  b->tables().AddItem(table);
  b->links().AddItem(link);
  b->keyValues().AddItem(keyValue);
  b->styles().AddItem(style);
  b->CreateType(String(u"color"), 11);
  a->Open();
  b->Open();

  EXPECT_TRUE(IsValidDbPointer(a.get()));
  EXPECT_TRUE(IsValidTablePointer(table.get()));
  EXPECT_TRUE(IsValidLinkPointer(link.get()));
  EXPECT_TRUE(IsValidKeyValuePointer(keyValue.get()));
  EXPECT_TRUE(IsValidIndexStylePointer(style.get()));
  EXPECT_TRUE(IsValidTypePointer(static_cast<I_Type*>(b->type(0))));

  smart_ptr<I_Table> stranger(new FakeTable);
  EXPECT_FALSE(IsValidTablePointer(stranger.get()));

  b->Close();
  EXPECT_FALSE(IsValidTablePointer(table.get()));
  EXPECT_FALSE(IsValidTypePointer(static_cast<I_Type*>(b->type(0))));
  EXPECT_TRUE(IsValidDbPointer(a.get()));
  a->Close();
}

}  // namespace
}  // namespace tqr
