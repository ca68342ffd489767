// What the database keeps for other subsystems: its own functions and
// aggregates (the aggregates also in the process-wide map, under the
// database's key, until Close), the cursor list and its counter pair, the
// loaded extensions and the objects whose expression trees are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

smart_ptr<I_FuncNode> MakeNoNode(FactoryContext) {
  return nullptr;
}

class DatabaseAttachments : public ::testing::Test {
 protected:
  smart_ptr<Database> Created(char const* file) const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / file).c_str())));
    database->Create();
    return database;
  }
  static FuncInfo Info(char const* name) {
    FuncInfo info;
    info.mName = name;
    info.mCategory = kFuncCat_ExtensionAggregation;
    return info;
  }

  test::TempFolder mFolder;
};

TEST_F(DatabaseAttachments, AggregatesEnterTheProcessWideMapUnderTheDatabasesKeyUntilClose) {
  smart_ptr<Database> first = Created("first.zdb");
  smart_ptr<Database> second = Created("second.zdb");
  String const key = first->AggregateRegistryKey(String(u"MyAgg"));
  EXPECT_TRUE(key.endsWith(String(u"myagg"))) << key.getBufferUtf8();
  EXPECT_NE(key, second->AggregateRegistryKey(String(u"MyAgg"))) << "two databases share a key";

  EXPECT_TRUE(first->AddAggregateFunction(String(u"MyAgg"), MakeNoNode, Info("MyAgg")));
  EXPECT_FALSE(first->AddAggregateFunction(String(u"myagg"), MakeNoNode, Info("myagg"))) << "a name taken";
  EXPECT_TRUE(second->AddAggregateFunction(String(u"MyAgg"), MakeNoNode, Info("MyAgg")));
  RegisterFunc(
      String(u"zz_scalar"), [] { return smart_ptr<I_FuncNode>(); }, first->get_Functions());
  EXPECT_TRUE(first->get_AggregateFunctions().contains(String(u"myagg")));
  EXPECT_TRUE(gAggrFuncMap.contains(key));
  EXPECT_FALSE(gAggrFuncMap.contains(String(u"myagg"))) << "entered under the bare name";

  first->Close();
  EXPECT_TRUE(first->get_Functions().empty());
  EXPECT_TRUE(first->get_AggregateFunctions().empty());
  EXPECT_FALSE(gAggrFuncMap.contains(key));
  String const secondKey = second->AggregateRegistryKey(String(u"MyAgg"));
  EXPECT_TRUE(gAggrFuncMap.contains(secondKey)) << "another database's entry went too";
  second = nullptr;
  EXPECT_FALSE(gAggrFuncMap.contains(secondKey)) << "left behind by a database destroyed open";
}

TEST_F(DatabaseAttachments, ADatabaseNeverOpenedTakesItsAggregatesAlongWhenDestroyed) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  String const key = database->AggregateRegistryKey(String(u"lonely"));
  ASSERT_TRUE(database->AddAggregateFunction(String(u"lonely"), MakeNoNode, Info("lonely")));
  EXPECT_TRUE(gAggrFuncMap.contains(key));
  database = nullptr;
  EXPECT_FALSE(gAggrFuncMap.contains(key));
}

TEST_F(DatabaseAttachments, CursorListHasRoomForTwentyAndTheCounterPairStartsAtZero) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  CursorList& cursors = database->get_CursorList();
  EXPECT_TRUE(cursors.empty());
  EXPECT_GE(cursors.capacity(), kCursorListRoom);
  smart_ptr<Database> held(new Database(kStorage_RAM, false));
  for (int i = 0; i < 25; ++i)
    cursors.push_back(smart_ptr<I_Unknown>(static_cast<I_DatabaseEx*>(held.get())));
  EXPECT_EQ(database->get_CursorList().size(), 25u) << "the list grows past its room";
  cursors.clear();
  EXPECT_EQ(database->get_CounterPair(), (std::pair<uint32_t, uint32_t>{0, 0}));
}

TEST_F(DatabaseAttachments, ExtensionsAreListedByNameAndFoundByName) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  smart_ptr<Database> geo(new Database(kStorage_RAM, false));
  smart_ptr<Database> umlaut(new Database(kStorage_RAM, false));
  EXPECT_TRUE(database->get_ExtensionNames().empty());
  database->AddExtension(String(u"\u00e4rger"),
                         smart_ptr<I_Unknown>(static_cast<I_DatabaseEx*>(umlaut.get())));
  database->AddExtension(String(u"geo"), smart_ptr<I_Unknown>(static_cast<I_DatabaseEx*>(geo.get())));
  std::vector<String> const names = database->get_ExtensionNames();
  ASSERT_EQ(names.size(), 2u);
  // In the order of their UTF-8 bytes: the two-byte letter comes last.
  EXPECT_EQ(names[0], String(u"geo"));
  EXPECT_EQ(names[1], String(u"\u00e4rger"));
  EXPECT_EQ(database->get_Extension(String(u"\u00e4rger")).get(),
            static_cast<I_Unknown*>(static_cast<I_DatabaseEx*>(umlaut.get())));
  EXPECT_EQ(database->get_Extension(String(u"geo")).get(),
            static_cast<I_Unknown*>(static_cast<I_DatabaseEx*>(geo.get())));
  EXPECT_EQ(database->get_Extension(String(u"GEO")).get(), nullptr);
  EXPECT_EQ(database->get_Extension(String(u"none")).get(), nullptr);
}

// Counts the resets of its kept tree.
class KeptTree final : public I_ReusableTree {
 public:
  uint32_t AddRef() const override { return ++mRefs; }
  uint32_t Release() const override {
    uint32_t const left = --mRefs;
    if (left == 0) delete this;
    return left;
  }
  void* QueryInterface(uint32_t) const override { return nullptr; }
  uint32_t get_RefsCount() const override { return mRefs; }
  void ResetReusableTree() override { ++mResets; }

  int mResets = 0;

 private:
  mutable uint32_t mRefs = 0;
};

class ReusableTreesAllowed {
 public:
  explicit ReusableTreesAllowed(bool allowed) : mWas(gUDF_ReusableTree_Allowed) {
    gUDF_ReusableTree_Allowed = allowed;
  }
  ~ReusableTreesAllowed() { gUDF_ReusableTree_Allowed = mWas; }
  ReusableTreesAllowed(ReusableTreesAllowed const&) = delete;
  ReusableTreesAllowed& operator=(ReusableTreesAllowed const&) = delete;

 private:
  bool mWas;
};

TEST_F(DatabaseAttachments, ReusableTreesAreResetOnceEachAndOnlyWhileAllowed) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  smart_ptr<KeptTree> a(new KeptTree());
  smart_ptr<KeptTree> b(new KeptTree());
  database->AddReusableTree(smart_ptr<I_ReusableTree>(a.get()));
  database->AddReusableTree(smart_ptr<I_ReusableTree>(a.get()));
  database->AddReusableTree(smart_ptr<I_ReusableTree>(b.get()));
  {
    ReusableTreesAllowed const off(false);
    database->ResetReusableTrees();
    EXPECT_EQ(a->mResets, 0);
    EXPECT_EQ(b->mResets, 0);
  }
  ReusableTreesAllowed const on(true);
  database->ResetReusableTrees();
  EXPECT_EQ(a->mResets, 1) << "listed twice, reset twice";
  EXPECT_EQ(b->mResets, 1);
  database->ResetReusableTrees();
  EXPECT_EQ(a->mResets, 1) << "the list was not emptied";
  EXPECT_EQ(a->get_RefsCount(), 1u) << "the database still holds the object";
}

}  // namespace
}  // namespace tqr
