// Constraint names are unique in the whole database: the register on its
// own, then over a database on disk with two tables, where a name one table
// holds is refused to the other for every kind, comes back with the stored
// constraints after reopening, moves with a rename and is free again once
// its constraint or its table is dropped.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "constraint_table.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/constraints/constraint_names.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

using test::ErrorOf;

constexpr uint32_t kNameTaken = 0x2350A;

// Two distinct addresses stand for two tables: the register only compares them.
I_Table const* const kFirst = reinterpret_cast<I_Table const*>(uintptr_t{0x1000});
I_Table const* const kSecond = reinterpret_cast<I_Table const*>(uintptr_t{0x2000});

TEST(ConstraintNameRegister, OneTableHoldsANameWhateverItsLetterCase) {
  ConstraintNames names;
  names.Register(String(u"PK_orders"), kFirst);
  // Holding it again, in other letters, changes nothing.
  names.Register(String(u"pk_ORDERS"), kFirst);
  EXPECT_EQ(names.get_Count(), 1u);
  EXPECT_EQ(names.get_Holder(String(u"pk_orders")), kFirst);
  EXPECT_TRUE(names.get_IsFreeFor(String(u"PK_ORDERS"), kFirst));
  EXPECT_FALSE(names.get_IsFreeFor(String(u"PK_ORDERS"), kSecond));
  try {
    names.Register(String(u"Pk_Orders"), kSecond);
    FAIL() << "another table took a held name";
  } catch (xConstraintError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), kNameTaken);
    EXPECT_STREQ(error.what(), "The system already contains constraint with a name \"Pk_Orders\".");
  }
  EXPECT_EQ(names.get_Holder(String(u"PK_orders")), kFirst);
}

TEST(ConstraintNameRegister, HoldingLeavesAnotherTablesNameToIt) {
  ConstraintNames names;
  EXPECT_TRUE(names.Hold(String(u"IDX_t_a"), kFirst));
  EXPECT_TRUE(names.Hold(String(u"idx_T_A"), kFirst)) << "its holder was refused its own name";
  EXPECT_FALSE(names.Hold(String(u"Idx_t_a"), kSecond)) << "another table took a held name";
  EXPECT_EQ(names.get_Count(), 1u);
  EXPECT_EQ(names.get_Holder(String(u"IDX_T_A")), kFirst);
  EXPECT_TRUE(names.Hold(String(u"IDX_t_b"), kSecond));
  EXPECT_EQ(names.get_Holder(String(u"idx_t_b")), kSecond);
}

TEST(ConstraintNameRegister, ASharedNameStaysTakenUntilTheLastTableLetsItGo) {
  I_Table const* const third = reinterpret_cast<I_Table const*>(uintptr_t{0x3000});
  // Whichever table came first and whichever goes first.
  for (bool const firstGoesFirst : {true, false}) {
    ConstraintNames names;
    names.Register(String(u"I_t_b"), kFirst);
    names.Share(String(u"i_T_b"), kSecond);
    names.Share(String(u"I_t_B"), kSecond);
    EXPECT_EQ(names.get_Count(), 1u);
    EXPECT_TRUE(names.get_IsHeldBy(String(u"I_T_B"), kSecond));
    EXPECT_FALSE(names.get_IsFreeFor(String(u"I_t_b"), kFirst)) << "a name shared with another table is free";
    EXPECT_FALSE(names.get_IsFreeFor(String(u"I_t_b"), third));
    EXPECT_FALSE(names.Hold(String(u"I_t_b"), third));
    EXPECT_FALSE(names.get_IsHeldBy(String(u"I_t_b"), third));
    names.Unregister(String(u"I_t_b"), firstGoesFirst ? kFirst : kSecond);
    I_Table const* const last = firstGoesFirst ? kSecond : kFirst;
    EXPECT_EQ(names.get_Holder(String(u"I_t_b")), last) << firstGoesFirst;
    EXPECT_TRUE(names.get_IsFreeFor(String(u"I_t_b"), last)) << firstGoesFirst;
    EXPECT_EQ(ErrorOf([&] { names.Register(String(u"I_t_b"), third); }), kNameTaken) << firstGoesFirst;
    names.ForgetTable(last);
    EXPECT_EQ(names.get_Count(), 0u) << firstGoesFirst;
  }
}

TEST(ConstraintNameRegister, LettersBeyondAsciiFoldAsPlainOnes) {
  ConstraintNames names;
  // The Kelvin sign folds to k, the long s to s, the capital sharp s to ss.
  names.Register(String(u"\u212Aey_t"), kFirst);
  names.Register(String(u"Ma\u1E9E_t"), kFirst);
  names.Register(String(u"key_u"), kSecond);
  names.Register(String(u"\u017Fum"), kSecond);
  struct Case {
    char const* label;
    char16_t const* name;
    I_Table const* holder;
  };
  for (Case const& check :
       {Case{"KEY_T", u"KEY_T", kFirst}, Case{"mass_T", u"mass_T", kFirst}, Case{"MASS_t", u"MASS_t", kFirst},
        Case{"Kelvin ey_U", u"\u212Aey_U", kSecond}, Case{"SUM", u"SUM", kSecond},
        Case{"key", u"key", nullptr}, Case{"mas_t", u"mas_t", nullptr}})
    EXPECT_EQ(names.get_Holder(String(check.name)), check.holder) << check.label;
  EXPECT_FALSE(names.Hold(String(u"KEY_t"), kSecond));
  EXPECT_EQ(names.get_Count(), 4u);
}

TEST(ConstraintNameRegister, OnlyTheHolderFreesOrRenamesItsName) {
  ConstraintNames names;
  names.Register(String(u"a"), kFirst);
  names.Register(String(u"b"), kSecond);
  names.Unregister(String(u"a"), kSecond);
  EXPECT_EQ(names.get_Holder(String(u"a")), kFirst) << "freed by a table that does not hold it";

  EXPECT_EQ(ErrorOf([&] { names.Rename(String(u"a"), String(u"B"), kFirst); }), kNameTaken);
  EXPECT_EQ(names.get_Holder(String(u"a")), kFirst) << "a refused rename changed the register";
  EXPECT_EQ(names.get_Holder(String(u"b")), kSecond);

  names.Rename(String(u"a"), String(u"c"), kFirst);
  EXPECT_EQ(names.get_Holder(String(u"a")), nullptr);
  EXPECT_EQ(names.get_Holder(String(u"C")), kFirst);

  names.Register(String(u"d"), kFirst);
  names.ForgetTable(kFirst);
  EXPECT_EQ(names.get_Count(), 1u);
  EXPECT_EQ(names.get_Holder(String(u"b")), kSecond);
}

// The database "names.zdb" with the tables "orders" and "items", each with
// the Long fields a and b.
class DatabaseConstraintNames : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = OnDisk();
    mDatabase->Create();
    for (char16_t const* table : {u"orders", u"items"}) {
      smart_ptr<I_Table> made = mDatabase->CreateTable(String(table), kTblPermanent, kStorage_Default, 0);
      for (char16_t const* name : {u"a", u"b"}) {
        smart_ptr<I_Field> field =
            CreateFieldFromProperties(String(name), kTypeLong, kFieldFlagNullable, nullptr, made.get());
        dynamic_cast<Field_Imp&>(*field).get_Storage()->Create();
        dynamic_cast<Table&>(*made).SaveFieldToSchema(*field);
      }
    }
  }
  void TearDown() override {
    if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = OnDisk();
    mDatabase->Open();
  }
  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "names.zdb").c_str())));
    return database;
  }

  Table& T(char16_t const* name) {
    smart_ptr<I_Table> table = mDatabase->get_Table(String(name));
    if (!table) throw std::runtime_error("no such table");
    return dynamic_cast<Table&>(*table);
  }
  ConstraintNames& Names() { return *mDatabase->get_ConstraintNames(); }

  // A stored constraint of the kind over field a of the table.
  I_Constraint* Make(char16_t const* table, char16_t const* name, EConstraintKind kind) {
    Table& owner = T(table);
    smart_ptr<I_Unknown> field(static_cast<I_Unknown*>(owner.get_Field(1).get()));
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    switch (kind) {
      case kConstraint_PrimaryKey:
        properties->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(field)));
        break;
      case kConstraint_Unique:
        properties->Add(smart_ptr<I_Property>(new Prop_Unique(field)));
        break;
      case kConstraint_Index:
        properties->Add(smart_ptr<I_Property>(new Prop_Indexed(field)));
        break;
      default:
        properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(u"b > 0"))));
        break;
    }
    return owner
        .CreateTableConstraint(String(name), kind, false,
                               smart_ptr<const I_PropertyContainer>(properties.get()))
        .get();
  }

  test::TestCheckCompilerScope mCompiler;
  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

struct KindCase {
  char const* label;
  EConstraintKind kind;
};

std::vector<KindCase> const kKinds = {{"primary key", kConstraint_PrimaryKey},
                                      {"unique", kConstraint_Unique},
                                      {"check", kConstraint_Check},
                                      {"index", kConstraint_Index}};

TEST_F(DatabaseConstraintNames, AnotherTableIsRefusedTheNameOfEveryKindAndKeepsNothing) {
  for (KindCase const& c : kKinds) {
    SCOPED_TRACE(c.label);
    String const held = String(u"held_") + String(c.label);
    ASSERT_TRUE(Make(u"orders", held.c_str(), c.kind));
    EXPECT_EQ(Names().get_Holder(held), static_cast<I_TableEx const*>(&T(u"orders")));

    String const other = String(u"HELD_") + String(c.label);
    bool const indexed = T(u"items").get_Field(1)->get_Indexed();
    EXPECT_EQ(ErrorOf([&] { Make(u"items", other.c_str(), c.kind); }), kNameTaken);
    EXPECT_EQ(T(u"items").get_ConstraintCount(), 0u);
    EXPECT_FALSE(T(u"items").get_IsConstraintNameFree(held));
    EXPECT_EQ(Names().get_Holder(held), static_cast<I_TableEx const*>(&T(u"orders")));
    EXPECT_EQ(T(u"items").get_Field(1)->get_Indexed(), indexed) << "the refused constraint left its index";

    // The kind itself is not refused: under a free name it is made.
    String const free = String(u"free_") + String(c.label);
    I_Constraint* made = Make(u"items", free.c_str(), c.kind);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_Name(), free);
    T(u"items").DropConstraint(free);
  }
}

TEST_F(DatabaseConstraintNames, StoredNamesAreHeldAgainAfterReopening) {
  ASSERT_TRUE(Make(u"orders", u"pk_o", kConstraint_PrimaryKey));
  ASSERT_TRUE(Make(u"orders", u"ck_o", kConstraint_Check));
  ASSERT_TRUE(Make(u"items", u"u_i", kConstraint_Unique));
  Reopen();
  ASSERT_EQ(T(u"orders").get_ConstraintCount(), 2u);
  for (char16_t const* name : {u"PK_O", u"ck_o"}) {
    SCOPED_TRACE(name == std::u16string_view(u"PK_O") ? "primary key" : "check");
    EXPECT_EQ(Names().get_Holder(String(name)), static_cast<I_TableEx const*>(&T(u"orders")));
    EXPECT_EQ(ErrorOf([&] { Make(u"items", name, kConstraint_Index); }), kNameTaken);
  }
  EXPECT_EQ(Names().get_Holder(String(u"u_i")), static_cast<I_TableEx const*>(&T(u"items")));
  EXPECT_EQ(ErrorOf([&] { Make(u"orders", u"U_I", kConstraint_Unique); }), kNameTaken);
}

TEST_F(DatabaseConstraintNames, AStoredSchemaWithANameInTwoTablesStillLoadsWhole) {
  // Files written while names were unique only within a table.
  ASSERT_TRUE(Make(u"orders", u"dup", kConstraint_Unique));
  Names().Unregister(String(u"dup"), static_cast<I_TableEx const*>(&T(u"orders")));
  ASSERT_TRUE(Make(u"items", u"dup", kConstraint_Unique));
  Reopen();
  for (char16_t const* table : {u"orders", u"items"}) {
    SCOPED_TRACE(table == std::u16string_view(u"orders") ? "orders" : "items");
    I_Constraint* loaded = T(table).get_ConstraintByName(String(u"dup"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->get_Kind(), kConstraint_Unique);
  }
  EXPECT_NE(Names().get_Holder(String(u"dup")), nullptr);
  // Neither table takes the name a second time.
  EXPECT_EQ(ErrorOf([&] { Make(u"orders", u"DUP", kConstraint_Index); }), kNameTaken);
}

TEST_F(DatabaseConstraintNames, DroppingTheConstraintOrItsTableFreesTheName) {
  ASSERT_TRUE(Make(u"orders", u"first", kConstraint_Unique));
  ASSERT_TRUE(Make(u"orders", u"second", kConstraint_Index));
  T(u"orders").DropConstraint(String(u"FIRST"));
  EXPECT_EQ(Names().get_Holder(String(u"first")), nullptr);
  EXPECT_TRUE(Make(u"items", u"first", kConstraint_Unique));

  mDatabase->DropTable(smart_ptr<I_Table>(static_cast<I_TableEx*>(&T(u"orders"))));
  EXPECT_EQ(Names().get_Holder(String(u"second")), nullptr);
  EXPECT_TRUE(Make(u"items", u"second", kConstraint_Check));
  Reopen();
  EXPECT_EQ(Names().get_Count(), 2u);
  EXPECT_EQ(Names().get_Holder(String(u"second")), static_cast<I_TableEx const*>(&T(u"items")));
}

TEST_F(DatabaseConstraintNames, ARenameMovesTheNameAndIsRefusedAnotherConstraintsName) {
  I_Constraint* renamed = Make(u"orders", u"old", kConstraint_Unique);
  ASSERT_TRUE(renamed);
  ASSERT_TRUE(Make(u"orders", u"sibling", kConstraint_Check));
  ASSERT_TRUE(Make(u"items", u"taken", kConstraint_Index));
  for (char16_t const* refused : {u"TAKEN", u"Sibling"}) {
    SCOPED_TRACE(refused == std::u16string_view(u"TAKEN") ? "another table's name" : "a sibling's name");
    EXPECT_EQ(ErrorOf([&] { renamed->put_Name(String(refused)); }), kNameTaken);
    EXPECT_EQ(renamed->get_Name(), String(u"old"));
  }
  renamed->put_Name(String(u"new"));
  EXPECT_EQ(Names().get_Holder(String(u"old")), nullptr);
  EXPECT_EQ(Names().get_Holder(String(u"NEW")), static_cast<I_TableEx const*>(&T(u"orders")));
  EXPECT_TRUE(Make(u"items", u"old", kConstraint_Unique));
  Reopen();
  EXPECT_TRUE(T(u"orders").get_ConstraintByName(String(u"new")));
  EXPECT_EQ(Names().get_Holder(String(u"new")), static_cast<I_TableEx const*>(&T(u"orders")));
}

TEST_F(DatabaseConstraintNames, ACompoundIndexAndItsConstraintShareTheNamesOfAllTables) {
  ASSERT_TRUE(Make(u"orders", u"pair", kConstraint_Unique));
  std::vector<I_Field*> const fields = {T(u"items").get_Field(1).get(), T(u"items").get_Field(2).get()};
  EXPECT_EQ(ErrorOf([&] { T(u"items").CreateCompoundIndex(String(u"PAIR"), fields, true); }), kNameTaken);
  EXPECT_EQ(T(u"items").get_CompoundIndexCount(), 0u);

  ASSERT_TRUE(T(u"items").CreateCompoundIndex(String(u"ab"), fields, true));
  EXPECT_EQ(Names().get_Holder(String(u"AB")), static_cast<I_TableEx const*>(&T(u"items")));
  EXPECT_EQ(ErrorOf([&] { Make(u"orders", u"ab", kConstraint_Index); }), kNameTaken);
  T(u"items").DropConstraint(String(u"ab"));
  EXPECT_EQ(Names().get_Holder(String(u"ab")), nullptr);
  EXPECT_TRUE(Make(u"orders", u"ab", kConstraint_Index));
}

TEST_F(DatabaseConstraintNames, TheDatabasesNameCheckSeesTheConstraintsOfEveryTable) {
  I_DatabaseEx& database = *mDatabase;
  EXPECT_EQ(ErrorOf([&] { CheckConstraintNameIsUnique(database, String(u"checked")); }), 0u);
  ASSERT_TRUE(Make(u"items", u"checked", kConstraint_Check));
  EXPECT_EQ(ErrorOf([&] { CheckConstraintNameIsUnique(database, String(u"CHECKED")); }), kNameTaken);
  T(u"items").DropConstraint(String(u"checked"));
  EXPECT_EQ(ErrorOf([&] { CheckConstraintNameIsUnique(database, String(u"checked")); }), 0u);
  // A name a field reserved is taken as well.
  dynamic_cast<Field_Imp&>(*T(u"orders").get_Field(2)).RegisterConstraintName(String(u"later"));
  EXPECT_EQ(ErrorOf([&] { CheckConstraintNameIsUnique(database, String(u"later")); }), kNameTaken);
}

TEST_F(DatabaseConstraintNames, AGeneratedNameStepsOverAnotherTablesName) {
  ASSERT_TRUE(Make(u"items", u"U_orders_a", kConstraint_Index));
  I_Constraint* generated = Make(u"orders", u"", kConstraint_Unique);
  ASSERT_TRUE(generated);
  EXPECT_EQ(generated->get_Name(), String(u"U_orders_a1"));
}

}  // namespace
}  // namespace tqr
