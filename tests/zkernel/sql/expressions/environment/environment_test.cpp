#include "zkernel/sql/expressions/environment/environment.h"

#include <gtest/gtest.h>

#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/object_factories.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

class TestGoods final : public UnknownImpl<Goods_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)}, {0, 0}};
    return kTable;
  }
};

I_Collator* CollatorOf(I_Database& database) {
  auto* localizable = static_cast<I_Localizable*>(database.QueryInterface(kIID_Localizable));
  return localizable ? localizable->get_Collator() : nullptr;
}

smart_ptr<TableOrAlias> AliasOf(smart_ptr<I_Table> table, char16_t const* alias) {
  return smart_ptr<TableOrAlias>(new TableOrAlias(std::move(table), String(alias)));
}

TEST(Environment, StartsEmptyAndTakesTheDatabasesCollator) {
  smart_ptr<I_Database> database = CreateDatabase(kStorage_RAM, false);
  ASSERT_TRUE(CollatorOf(*database));
  smart_ptr<Environment::BindValues> binds(new Environment::BindValues(2));
  smart_ptr<I_Location> location(new Location(u"statement"));
  Environment environment(database, binds, location);
  EXPECT_EQ(environment.get_Database(), database.get());
  EXPECT_EQ(environment.get_Collator(), CollatorOf(*database));
  EXPECT_EQ(environment.get_BindValues(), binds.get());
  EXPECT_EQ(environment.get_Location(), location.get());
  EXPECT_EQ(environment.get_Tables().get_Count(), 0u);
  EXPECT_GE(environment.get_Tables().get_Capacity(), 10u);
  EXPECT_FALSE(environment.get_RecordSet());
  EXPECT_FALSE(environment.get_RunningTrigger());
  EXPECT_FALSE(environment.get_Variables());
  EXPECT_FALSE(environment.get_ParameterDefs());
  EXPECT_FALSE(environment.get_ParameterUsed());
  EXPECT_FALSE(environment.get_Parent());
  EXPECT_EQ(environment.get_SqlFlag(), 0);
  EXPECT_EQ(environment.get_SqlScratch(), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_TRUE(environment.get_GoodsUsed().empty());
}

TEST(Environment, WithoutADatabaseThereIsNoCollatorAndNullKeepsTheOldOne) {
  Environment bare(nullptr, nullptr, nullptr);
  EXPECT_FALSE(bare.get_Database());
  EXPECT_FALSE(bare.get_Collator());

  smart_ptr<I_Database> database = CreateDatabase(kStorage_RAM, false);
  Environment environment(database, nullptr, nullptr);
  I_Collator* const collator = environment.get_Collator();
  ASSERT_TRUE(collator);
  environment.SetDatabase(nullptr);
  EXPECT_FALSE(environment.get_Database());
  EXPECT_EQ(environment.get_Collator(), collator);
}

TEST(Environment, NullKeepsTheCollatorOfADatabaseThatHasGoneSince) {
  smart_ptr<I_Database> database = CreateDatabase(kStorage_RAM, false);
  I_Collator* const collator = CollatorOf(*database);
  ASSERT_TRUE(collator);
  Environment environment(database, nullptr, nullptr);
  environment.SetDatabase(nullptr);
  database = nullptr;
  EXPECT_EQ(environment.get_Collator(), collator);
}

TEST(Environment, KeepsWhatItIsGivenCounted) {
  smart_ptr<Environment::BindValues> binds(new Environment::BindValues(1));
  smart_ptr<I_Location> location(new Location(u"statement"));
  uint32_t const bindRefs = binds->get_RefsCount();
  uint32_t const locationRefs = location->get_RefsCount();
  {
    Environment environment(nullptr, binds, location);
    EXPECT_EQ(binds->get_RefsCount(), bindRefs + 1);
    EXPECT_EQ(location->get_RefsCount(), locationRefs + 1);
    Environment copy(environment);
    EXPECT_EQ(copy.get_BindValues(), binds.get());
    EXPECT_EQ(binds->get_RefsCount(), bindRefs + 2);
    EXPECT_EQ(location->get_RefsCount(), locationRefs + 2);
  }
  EXPECT_EQ(binds->get_RefsCount(), bindRefs);
  EXPECT_EQ(location->get_RefsCount(), locationRefs);
}

TEST(Environment, ACopySharesVariablesAndParametersButNotItsLists) {
  smart_ptr<I_Database> database = CreateDatabase(kStorage_RAM, false);
  Environment parent(database, nullptr, nullptr);
  Environment original(database, nullptr, nullptr);
  smart_ptr<I_Table> table(new test::FakeTable());
  original.get_Tables().AddItem(AliasOf(table, u"a"));
  smart_ptr<Environment::ParameterDefs> variables(new Environment::ParameterDefs());
  smart_ptr<Environment::ParameterDefs> parameters(new Environment::ParameterDefs());
  original.put_Variables(variables);
  original.put_ParameterDefs(parameters);
  original.put_ParameterUsed(true);
  original.put_Parent(&parent);
  original.put_SqlFlag(5);
  original.get_SqlScratch()[1] = 7;
  TestGoods first;
  TestGoods second;
  original.AddGoodsUsed(&first, false);

  Environment copy(original);
  EXPECT_EQ(copy.get_Database(), database.get());
  EXPECT_EQ(copy.get_Collator(), original.get_Collator());
  EXPECT_TRUE(copy.get_ParameterUsed());
  EXPECT_EQ(copy.get_Parent(), &parent);
  EXPECT_EQ(copy.get_SqlFlag(), 5);
  EXPECT_EQ(copy.get_SqlScratch(), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(copy.get_ParameterDefs(), parameters.get());

  // A variable declared through the copy is seen through the original.
  copy.get_Variables()->AddItem(smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String(u"@v"))));
  ASSERT_EQ(original.get_Variables()->get_Count(), 1u);

  // The tables: the same entries in a list of the copy's own.
  ASSERT_EQ(copy.get_Tables().get_Count(), 1u);
  EXPECT_EQ(copy.get_Tables().get_ItemAt(1).get(), original.get_Tables().get_ItemAt(1).get());
  copy.get_Tables().AddItem(AliasOf(table, u"b"));
  EXPECT_EQ(original.get_Tables().get_Count(), 1u);

  // Objects collected through the copy stay out of the original's list.
  ASSERT_EQ(copy.get_GoodsUsed().size(), 1u);
  copy.AddGoodsUsed(&second, true);
  EXPECT_EQ(copy.get_GoodsUsed().size(), 2u);
  EXPECT_EQ(original.get_GoodsUsed().size(), 1u);
}

TEST(Environment, GoodsAreListedOnceOnlyWhenAskedTo) {
  TestGoods a;
  TestGoods b;
  struct Step {
    I_Goods* goods;
    bool onlyWhenMissing;
    size_t countAfter;
  };
  Step const steps[] = {{&a, true, 1}, {&a, true, 1}, {&b, true, 2}, {&a, false, 3}, {&b, true, 3}};
  Environment environment(nullptr, nullptr, nullptr);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    environment.AddGoodsUsed(steps[i].goods, steps[i].onlyWhenMissing);
    EXPECT_EQ(environment.get_GoodsUsed().size(), steps[i].countAfter);
  }
  EXPECT_EQ(environment.get_GoodsUsed().back(), &a);
}

}  // namespace
}  // namespace tqr
