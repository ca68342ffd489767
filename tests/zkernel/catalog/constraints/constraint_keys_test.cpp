// Primary keys, unique keys and plain indexes on a table with records: the
// checks around inserts, updates, many-record updates and deletes, their
// codes and texts, the records and index left as they were after a refusal,
// the column's flags as keys attach and go, and keys over records that
// already break them.
#include "zkernel/catalog/constraints/constraint_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "constraint_table.h"
#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/test_field_methods.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace constraint_keys_test {
namespace {

using test::ConstraintTable;
using test::TestLink;
using Row = std::vector<std::optional<int32_t>>;

std::string Text(xException const& error) {
  return error.get_ErrorString().getBufferUtf8();
}

// The error a call throws, or none.
std::optional<xException> Thrown(std::function<void()> const& call) {
  try {
    call();
  } catch (xException const& error) {
    return error;
  }
  return std::nullopt;
}

smart_ptr<const I_PropertyContainer> FieldProperty(const char16_t* name, I_Field* field) {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(name, smart_ptr<I_Unknown>(field))));
  return smart_ptr<const I_PropertyContainer>(properties.get());
}

class ConstraintKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mKey = mTable.Add(u"k");
    mOther = mTable.Add(u"v");
  }
  smart_ptr<I_Constraint> Make(EConstraintKind kind, const char16_t* property, const char16_t* name = u"") {
    return mTable.Create(String(name), kind, kConstraintLevel_Column, FieldProperty(property, mKey.get()));
  }
  smart_ptr<I_Constraint> PrimaryKey() { return Make(kConstraint_PrimaryKey, u"PrimaryKey", u"PK"); }
  smart_ptr<I_Constraint> Unique() { return Make(kConstraint_Unique, u"Unique", u"UQ"); }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  ConstraintTable mTable;
  smart_ptr<Field_Imp> mKey;
  smart_ptr<Field_Imp> mOther;
};

TEST_F(ConstraintKeysTest, PrimaryKeyRefusesDuplicatesWithItsCodeAndText) {
  PrimaryKey();
  mTable.Insert({1, 10});
  mTable.Insert({2, 20});
  for (int32_t key : {1, 2}) {
    SCOPED_TRACE(key);
    std::optional<xException> error = Thrown([&] { mTable.Insert({key, 30}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->get_ErrorCode(), 0x23508u);
    EXPECT_EQ(Text(*error),
              "Primary key constraint violation occurred, table name = \"T\", constraint name = \"PK\".");
    EXPECT_EQ(mTable.Column(*mKey), "1,2") << "nothing was added";
    EXPECT_EQ(mTable.Column(*mOther), "10,20");
  }
  mTable.Insert({3, 30});
  EXPECT_EQ(mTable.Column(*mKey), "1,2,3");
}

TEST_F(ConstraintKeysTest, UniqueKeyTakesAnyNumberOfNullsButNoDuplicate) {
  Unique();
  mTable.Insert({std::nullopt, 1});
  mTable.Insert({std::nullopt, 2});
  mTable.Insert({5, 3});
  std::optional<xException> error = Thrown([&] { mTable.Insert({5, 4}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->get_ErrorCode(), 0x23503u);
  EXPECT_EQ(Text(*error), "Unique constraint violation occurred, object \"T.k\", unique index \"UQ\".");
  EXPECT_EQ(mTable.Column(*mKey), "-,-,5");
  EXPECT_EQ(mTable.Column(*mOther), "1,2,3");
  EXPECT_EQ(mKey->FindValue(*mKey->get_Value(), nullptr, 0)->get_Count(), 1u) << "the index holds one 5";
}

TEST_F(ConstraintKeysTest, UpdatesPassOnTheirOwnKeyAndFailOnAnothers) {
  for (bool primary : {true, false}) {
    SCOPED_TRACE(primary ? "primary key" : "unique");
    ConstraintTable table;
    smart_ptr<Field_Imp> key = table.Add(u"k");
    table.Add(u"v");
    CreateConstraint(table.TableEx(), String(u"K"), primary ? kConstraint_PrimaryKey : kConstraint_Unique,
                     kConstraintLevel_Column, false,
                     FieldProperty(primary ? u"PrimaryKey" : u"Unique", key.get()));
    table.Insert({1, 10});
    table.Insert({2, 20});
    table.Update(1, {1, 11});
    table.Update(2, {3, 21});
    EXPECT_EQ(table.Column(*key), "1,3");
    std::optional<xException> error = Thrown([&] { table.Update(2, {1, 22}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->get_ErrorCode(), primary ? 0x23508u : 0x23503u);
    EXPECT_EQ(table.Column(*key), "1,3") << "the refused update wrote nothing";
    EXPECT_EQ(table.Column(*table.mFields[1]), "11,21");
  }
}

TEST_F(ConstraintKeysTest, ChangingAReferencedKeyToAFreeValueAsksTheDependentLinks) {
  smart_ptr<I_Constraint> key = PrimaryKey();
  mTable.Insert({1, 10});
  smart_ptr<TestLink> link(new TestLink(String(u"L")));
  dynamic_cast<DependableFromLink&>(*key).AddDependentLink(smart_ptr<I_ReferentialLink>(link.get()));
  // The table hands every update of the key's field on for the cascade; the
  // links are asked only when the key changes.
  mTable.Update(1, {1, 11});
  EXPECT_EQ(link->mCalls, std::vector<std::string>{"update 1"}) << "the key did not change";
  link->mCalls.clear();
  mTable.Update(1, {2, 12});
  EXPECT_EQ(link->mCalls, (std::vector<std::string>{"update? 1", "update 1"}));
  link->mAllowUpdate = false;
  std::optional<xException> error = Thrown([&] { mTable.Update(1, {3, 13}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->get_ErrorCode(), 0x23502u);
  EXPECT_EQ(Text(*error),
            "Foreign key constraint violation occurred, table name = \"T\", constraint name = \"L\".");
  EXPECT_EQ(mTable.Column(*mKey), "2");
}

TEST_F(ConstraintKeysTest, DeletesAndCascadesGoToTheDependentLinks) {
  smart_ptr<I_Constraint> key = Unique();
  smart_ptr<TestLink> first(new TestLink(String(u"L1")));
  smart_ptr<TestLink> second(new TestLink(String(u"L2")));
  auto& links = dynamic_cast<DependableFromLink&>(*key);
  links.AddDependentLink(smart_ptr<I_ReferentialLink>(first.get()));
  links.AddDependentLink(smart_ptr<I_ReferentialLink>(second.get()));
  key->CheckDelete(4);
  key->CascadeUpdate(4);
  key->CascadeDelete(4);
  EXPECT_EQ(first->mCalls, (std::vector<std::string>{"delete? 4", "update 4", "delete 4"}));
  EXPECT_EQ(second->mCalls, first->mCalls);
  second->mAllowDelete = false;
  std::optional<xException> error = Thrown([&] { key->CheckDelete(4); });
  ASSERT_TRUE(error);
  EXPECT_EQ(Text(*error),
            "Foreign key constraint violation occurred, table name = \"T\", constraint name = \"L2\".");
  // Going away is refused while links depend on the key.
  std::optional<xException> refused = Thrown([&] { mTable->RemoveConstraint(key.get()); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->get_ErrorCode(), 0x2350Fu);
  EXPECT_EQ(Text(*refused),
            "Primary key constraint \"UQ\" from table \"T\" have foreign key(s) - \"L1, L2\".");
  EXPECT_EQ(mTable->get_ConstraintCount(), 1u);
  links.RemoveDependentLink(first.get());
  links.RemoveDependentLink(second.get());
  mTable->RemoveConstraint(key.get());
  EXPECT_EQ(mTable->get_ConstraintCount(), 0u);
  EXPECT_FALSE(mKey->get_Unique());
}

TEST_F(ConstraintKeysTest, ManyRecordUpdatesFailWhenMoreThanOneRecordWouldShareTheKey) {
  smart_ptr<I_Constraint> primary = PrimaryKey();
  ConstraintTable other;
  smart_ptr<Field_Imp> field = other.Add(u"u");
  smart_ptr<I_Constraint> unique =
      CreateConstraint(other.TableEx(), String(u"U"), kConstraint_Unique, kConstraintLevel_Column, false,
                       FieldProperty(u"Unique", field.get()));
  smart_ptr<ArraySet> two(new ArraySet());
  two->Append(1);
  two->Append(2);
  smart_ptr<ArraySet> none(new ArraySet());
  EXPECT_FALSE(Thrown([&] { primary->CheckUpdateAll(none.get()); })) << "an empty set passes";
  mTable.SetValues({7, 0}, kValueAccess_ForUpdate);
  std::optional<xException> error = Thrown([&] { primary->CheckUpdateAll(two.get()); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->get_ErrorCode(), 0x23508u);
  other.SetValues({std::nullopt}, kValueAccess_ForUpdate);
  EXPECT_FALSE(Thrown([&] { unique->CheckUpdateAll(two.get()); })) << "a NULL key may go to many records";
  other.SetValues({7}, kValueAccess_ForUpdate);
  error = Thrown([&] { unique->CheckUpdateAll(two.get()); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->get_ErrorCode(), 0x23503u);
}

TEST_F(ConstraintKeysTest, AttachingAKeyMakesTheColumnUniqueAndNotNullable) {
  PrimaryKey();
  EXPECT_TRUE(mKey->get_Unique());
  EXPECT_TRUE(mKey->get_Indexed());
  EXPECT_FALSE(mKey->get_Nullable());
  ASSERT_NE(mKey->get_Storage()->get_Index(false), nullptr);
  EXPECT_TRUE(mKey->get_Storage()->get_Index(false)->get_IsUniqueIndex());
}

TEST_F(ConstraintKeysTest, AnIdentityFieldsKeyChecksNothingAndChangesNoStorage) {
  ConstraintTable table;
  smart_ptr<Field_Imp> id = table.Add(u"id", kFieldFlagNullable | kFieldFlagIdentity);
  ASSERT_TRUE(id->get_Identity());
  const uint16_t flags = id->get_Storage()->get_Flags();
  smart_ptr<I_Constraint> key =
      CreateConstraint(table.TableEx(), String(u"PK"), kConstraint_PrimaryKey, kConstraintLevel_Column, false,
                       FieldProperty(u"PrimaryKey", id.get()));
  EXPECT_EQ(id->get_Storage()->get_Flags(), flags);
  table.Insert({1});
  table.SetValues({1}, kValueAccess_ForAdd);
  EXPECT_FALSE(Thrown([&] { key->CheckInsert(); }));
  EXPECT_EQ(key->FindDuplicate(), 0u);
  table.SetValues({1}, kValueAccess_ForUpdate);
  EXPECT_FALSE(Thrown([&] { key->CheckUpdate(7); }));
  key->put_IsEnabled(false);
  key->put_IsEnabled(true);
  EXPECT_EQ(id->get_Storage()->get_Flags(), flags) << "switching the key leaves the identity column alone";
}

TEST_F(ConstraintKeysTest, ADisabledKeyLetsDuplicatesInAndEnablingRebuildsTheIndex) {
  smart_ptr<I_Constraint> key = PrimaryKey();
  mTable.Insert({1, 10});
  key->put_IsEnabled(false);
  EXPECT_EQ(key->FindDuplicate(), 0u);
  mTable.Insert({2, 20});
  mTable.Insert({2, 30});
  EXPECT_EQ(mTable.Column(*mKey), "1,2,2");
  EXPECT_FALSE(Thrown([&] { key->put_IsEnabled(false); })) << "disabling twice changes nothing";
  // The duplicate keeps the key disabled.
  EXPECT_TRUE(Thrown([&] { key->put_IsEnabled(true); }));
  EXPECT_FALSE(key->get_IsEnabled());
  mTable.Update(3, {3, 30});
  key->put_IsEnabled(true);
  EXPECT_TRUE(key->get_IsEnabled());
  ASSERT_NE(mKey->get_Storage()->get_Index(false), nullptr);
  EXPECT_TRUE(mKey->get_Storage()->get_Index(false)->get_IsUniqueIndex());
  mTable.SetValues({3, 0}, kValueAccess_ForAdd);
  EXPECT_EQ(key->FindDuplicate(), 3u);
  EXPECT_TRUE(Thrown([&] { mTable.Insert({3, 40}); }));
}

TEST_F(ConstraintKeysTest, AKeyOverRecordsThatBreakItIsRefusedAndLeavesTheFieldAsItWas) {
  struct Case {
    const char* name;
    EConstraintKind kind;
    const char16_t* property;
    Row keys;
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {"primary key, duplicate",
       kConstraint_PrimaryKey,
       u"PrimaryKey",
       {1, 2, 1},
       0x23508,
       "Primary key constraint violation occurred, table name = \"T\", constraint name = \"K\"."},
      {"primary key, NULL",
       kConstraint_PrimaryKey,
       u"PrimaryKey",
       {1, std::nullopt},
       0x23501,
       "The column \"k\" in table \"T\" does not allow null values."},
      {"unique, duplicate",
       kConstraint_Unique,
       u"Unique",
       {4, std::nullopt, 4},
       0x23503,
       "Unique constraint violation occurred, object \"T.k\", unique index \"K\"."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ConstraintTable table;
    smart_ptr<Field_Imp> key = table.Add(u"k");
    for (auto const& value : c.keys) table.Insert({value});
    std::optional<xException> error = Thrown([&] {
      table.Create(String(u"K"), c.kind, kConstraintLevel_Column, FieldProperty(c.property, key.get()));
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->get_ErrorCode(), c.code);
    EXPECT_EQ(Text(*error), c.text);
    EXPECT_EQ(table->get_ConstraintCount(), 0u);
    EXPECT_TRUE(key->get_Nullable());
    EXPECT_FALSE(key->get_Unique());
    EXPECT_FALSE(key->get_Indexed());
    EXPECT_EQ(key->get_Storage()->get_Index(false), nullptr);
    // The table goes on as before.
    table.Insert({c.keys.front()});
    EXPECT_EQ(table->get_RecordCount(), c.keys.size() + 1);
  }
}

TEST_F(ConstraintKeysTest, AnIndexConstraintIndexesTheFieldUntilItGoes) {
  smart_ptr<I_Constraint> index = Make(kConstraint_Index, u"Index", u"IX");
  EXPECT_TRUE(mKey->get_Indexed());
  EXPECT_FALSE(mKey->get_Unique());
  EXPECT_EQ(index->get_Index(), mKey->get_Storage()->get_Index(false));
  mTable.Insert({1, 1});
  mTable.Insert({1, 2});
  EXPECT_EQ(index->FindDuplicate(), 0u);
  mTable->RemoveConstraint(index.get());
  EXPECT_FALSE(mKey->get_Indexed());
}

TEST_F(ConstraintKeysTest, DroppingOneOfTwoKeysOnAFieldKeepsItUnique) {
  smart_ptr<I_Constraint> primary = PrimaryKey();
  smart_ptr<I_Constraint> unique = Unique();
  mTable->RemoveConstraint(primary.get());
  EXPECT_TRUE(mKey->get_Unique()) << "the unique key still needs it";
  mTable->RemoveConstraint(unique.get());
  EXPECT_FALSE(mKey->get_Unique());
}

TEST_F(ConstraintKeysTest, ACalculatedKeyIsComputedFromTheUnchangedValuesOfTheUpdatedRecord) {
  ConstraintTable table;
  smart_ptr<Field_Imp> plain = table.Add(u"a");
  smart_ptr<test::TestMethod> method(new test::TestMethod(String(u"RecID * 10")));
  smart_ptr<PropertyContainer> tree(new PropertyContainer());
  tree->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"METHOD_TREE", smart_ptr<I_Unknown>(method.get()))));
  smart_ptr<Field_Imp> calculated = table.Add(u"m", 0, kTypeLong, smart_ptr<I_PropertyContainer>(tree.get()));
  ASSERT_TRUE(calculated->get_IsMethod());
  smart_ptr<I_Constraint> key =
      CreateConstraint(table.TableEx(), String(u"UM"), kConstraint_Unique, kConstraintLevel_Column, false,
                       FieldProperty(u"Unique", calculated.get()));
  table->SetBlank(kValueAccess_ForAdd);
  plain->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(5);
  ASSERT_EQ(table->AddRecord(), 1u);
  // A value in the buffer that is not a change of the record.
  plain->get_Value()->put_Long(99);
  const int before = method->mCalculations;
  key->CheckUpdate(1);
  EXPECT_EQ(plain->get_Value()->get_Long(), 5) << "read back from record 1";
  EXPECT_GT(method->mCalculations, before) << "the key was computed";
  // A changed value stays as the update set it.
  plain->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(7);
  key->CheckUpdate(1);
  EXPECT_EQ(plain->get_Value()->get_Long(), 7);
  plain->put_IsDirty(false);
}

// While the schema loads, the stored records are not looked at again: the
// column only loses its nullable flag.
TEST_F(ConstraintKeysTest, APrimaryKeyLoadedWithItsSchemaOnlyClearsTheNullableFlag) {
  for (bool loading : {false, true}) {
    SCOPED_TRACE(loading ? "loading" : "created");
    ConstraintTable table;
    smart_ptr<Field_Imp> key = table.Add(u"k");
    table.Insert({std::nullopt});
    smart_ptr<Constraint_PrimaryKey_1> primary(
        new Constraint_PrimaryKey_1(String(u"PK"), kConstraintLevel_Column, key.get(), false));
    std::optional<StSchemaWriteSuspender> suspended;
    if (loading) suspended.emplace(*key);
    std::optional<xException> error = Thrown([&] { primary->OnAttach(); });
    EXPECT_EQ(error.has_value(), !loading);
    if (error) {
      EXPECT_EQ(error->get_ErrorCode(), 0x23501u);
      EXPECT_TRUE(key->get_Nullable());
    } else {
      EXPECT_FALSE(key->get_Nullable());
      EXPECT_TRUE(key->get_Unique());
    }
  }
}

}  // namespace
}  // namespace constraint_keys_test
}  // namespace tqr
