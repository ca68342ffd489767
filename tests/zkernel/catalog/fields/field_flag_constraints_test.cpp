// The constraints a field's Unique and Indexed flags stand for: made with the
// field, made and removed by the attribute setters, and the same again after
// the database is closed and opened, on a database on disk in either byte
// order.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::ErrorOf;

// What the table lists for one field: the kinds of the constraints that
// cover it, in list order.
using Kinds = std::vector<int32_t>;

class FieldFlagConstraints : public ::testing::TestWithParam<bool> {
 protected:
  // Database "flags.zdb" with the empty table "t".
  void Create() {
    mDatabase = OnDisk();
    mDatabase->Create();
    mTable = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  }
  Field_Imp& AddField(char16_t const* name, uint16_t flags) {
    smart_ptr<I_Field> field = T().CreateField(String(name), kTypeLong, flags, nullptr);
    return dynamic_cast<Field_Imp&>(*field);
  }
  void Reopen() {
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = OnDisk();
    mDatabase->Open();
    mTable = mDatabase->get_Table(String(u"t"));
    ASSERT_TRUE(mTable);
  }
  void TearDown() override {
    mTable = nullptr;
    if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
  }
  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "flags.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }
  Table& T() { return dynamic_cast<Table&>(*mTable); }
  Field_Imp& F(char16_t const* name) { return dynamic_cast<Field_Imp&>(*T().get_FieldByName(String(name))); }

  Kinds KindsOf(char16_t const* name) {
    Field_Imp& field = F(name);
    Kinds kinds;
    for (uint16_t i = 1; i <= T().get_ConstraintCount(); ++i)
      if (I_Constraint* constraint = T().get_ConstraintAt(i); constraint->UsesField(&field))
        kinds.push_back(constraint->get_Kind());
    return kinds;
  }
  static smart_ptr<const I_PropertyContainer> PrimaryKeyOn(Field_Imp& field) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(
        smart_ptr<I_Property>(new Prop_PrimaryKey(smart_ptr<I_Unknown>(static_cast<I_Field*>(&field)))));
    return smart_ptr<const I_PropertyContainer>(properties.get());
  }
  // A record whose field `name` holds the value; the other fields stay NULL.
  uint32_t Add(char16_t const* name, int32_t value) {
    mTable->SetBlank(kValueAccess_ForAdd);
    F(name).get_Value(kValueAccess_ForAdd)->put_Long(value);
    return T().AddRecord();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
};

struct FlagCase {
  char const* name;
  uint16_t flags;
  Kinds kinds;
};

TEST_P(FieldFlagConstraints, AFieldIsCreatedWithTheConstraintsOfItsFlagsAndFindsThemAfterReopening) {
  std::vector<FlagCase> const cases = {
      {"plain", kFieldFlagNullable, {}},
      {"indexed", kFieldFlagNullable | kFieldFlagIndexed, {kConstraint_Index}},
      {"unique", kFieldFlagNullable | kFieldFlagUnique, {kConstraint_Unique}},
      {"both", kFieldFlagNullable | kFieldFlagIndexed | kFieldFlagUnique, {kConstraint_Unique}},
  };
  Create();
  for (FlagCase const& row : cases) AddField(String(row.name).c_str(), row.flags);
  for (bool reopened : {false, true}) {
    if (reopened) Reopen();
    for (FlagCase const& row : cases) {
      SCOPED_TRACE(std::string(row.name) + (reopened ? " after reopening" : " as created"));
      EXPECT_EQ(KindsOf(String(row.name).c_str()), row.kinds);
      for (uint16_t i = 1; i <= T().get_ConstraintCount(); ++i)
        EXPECT_EQ(T().get_ConstraintAt(i)->get_Level(), kConstraintLevel_Column);
    }
    EXPECT_EQ(T().get_ConstraintCount(), 3u) << "one constraint per flagged field, never two";
  }
}

TEST_P(FieldFlagConstraints, UniqueFlagRefusesDuplicatesOnlyWhileItIsSetAlsoAcrossReopening) {
  Create();
  AddField(u"u", kFieldFlagNullable | kFieldFlagUnique);
  Add(u"u", 1);
  EXPECT_EQ(ErrorOf([&] { Add(u"u", 1); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(T().get_RecordCount(), 1u);

  // The field keeps the index its unique flag gave it, now under an index
  // constraint of its own.
  F(u"u").put_Unique(false);
  EXPECT_EQ(KindsOf(u"u"), Kinds{kConstraint_Index});
  EXPECT_FALSE(F(u"u").get_Unique());
  EXPECT_TRUE(F(u"u").get_Indexed());
  Add(u"u", 1);
  EXPECT_EQ(T().get_RecordCount(), 2u) << "a duplicate is welcome once the field is not unique";

  // Over the duplicates the flag is refused and nothing of it stays behind.
  EXPECT_EQ(ErrorOf([&] { F(u"u").put_Unique(true); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_FALSE(F(u"u").get_Unique());
  EXPECT_EQ(KindsOf(u"u"), Kinds{kConstraint_Index});
  Add(u"u", 1);
  EXPECT_EQ(T().get_RecordCount(), 3u);

  Reopen();
  EXPECT_FALSE(F(u"u").get_Unique());
  EXPECT_EQ(KindsOf(u"u"), Kinds{kConstraint_Index});
  Add(u"u", 1);
  EXPECT_EQ(T().get_RecordCount(), 4u) << "the dropped flag stays dropped after reopening";
}

TEST_P(FieldFlagConstraints, UniqueSetOnAFieldComesBackWithItsConstraintAfterReopening) {
  Create();
  AddField(u"u", kFieldFlagNullable);
  Add(u"u", 1);
  Add(u"u", 2);
  F(u"u").put_Unique(true);
  EXPECT_TRUE(F(u"u").get_Unique());
  EXPECT_EQ(KindsOf(u"u"), Kinds{kConstraint_Unique});
  EXPECT_EQ(ErrorOf([&] { Add(u"u", 2); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);

  Reopen();
  EXPECT_TRUE(F(u"u").get_Unique());
  EXPECT_EQ(KindsOf(u"u"), Kinds{kConstraint_Unique});
  EXPECT_EQ(ErrorOf([&] { Add(u"u", 1); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(T().get_RecordCount(), 2u);
  F(u"u").put_Unique(false);
  EXPECT_EQ(KindsOf(u"u"), Kinds{kConstraint_Index});
  Add(u"u", 1);
  EXPECT_EQ(T().get_RecordCount(), 3u);
}

TEST_P(FieldFlagConstraints, IndexedFlagFollowsItsSetterAcrossReopening) {
  Create();
  AddField(u"i", kFieldFlagNullable);
  Add(u"i", 7);
  F(u"i").put_Indexed(true);
  EXPECT_TRUE(F(u"i").get_Indexed());
  EXPECT_EQ(KindsOf(u"i"), Kinds{kConstraint_Index});
  Reopen();
  EXPECT_TRUE(F(u"i").get_Indexed());
  EXPECT_EQ(KindsOf(u"i"), Kinds{kConstraint_Index});
  F(u"i").put_Indexed(false);
  EXPECT_FALSE(F(u"i").get_Indexed());
  EXPECT_EQ(KindsOf(u"i"), Kinds{});
  Reopen();
  EXPECT_FALSE(F(u"i").get_Indexed());
  EXPECT_EQ(KindsOf(u"i"), Kinds{});
}

TEST_P(FieldFlagConstraints, UnindexingAUniqueFieldWaitsForItsUniqueFlag) {
  Create();
  AddField(u"u", kFieldFlagNullable | kFieldFlagUnique);
  F(u"u").put_Indexed(false);
  EXPECT_TRUE(F(u"u").get_Indexed()) << "a unique field keeps its index";
  EXPECT_EQ(KindsOf(u"u"), Kinds{kConstraint_Unique});
  F(u"u").put_Unique(false);
  EXPECT_FALSE(F(u"u").get_Indexed()) << "the waiting drop of the index comes with the unique flag's";
  EXPECT_EQ(KindsOf(u"u"), Kinds{});
  Reopen();
  EXPECT_FALSE(F(u"u").get_Indexed());
  EXPECT_FALSE(F(u"u").get_Unique());
  EXPECT_EQ(KindsOf(u"u"), Kinds{});
}

TEST_P(FieldFlagConstraints, DroppingAFlaggedFieldTakesItsConstraintWithIt) {
  Create();
  AddField(u"u", kFieldFlagNullable | kFieldFlagUnique);
  AddField(u"i", kFieldFlagNullable | kFieldFlagIndexed);
  T().DropField(T().get_FieldByName(String(u"u")));
  EXPECT_EQ(T().get_ConstraintCount(), 1u);
  EXPECT_EQ(KindsOf(u"i"), Kinds{kConstraint_Index});
  Reopen();
  EXPECT_EQ(T().get_ConstraintCount(), 1u);
  EXPECT_EQ(KindsOf(u"i"), Kinds{kConstraint_Index});
}

TEST_P(FieldFlagConstraints, AConvertedFieldTakesTheConstraintOfItsNewFlags) {
  Create();
  AddField(u"u", kFieldFlagNullable | kFieldFlagUnique);
  Add(u"u", 1);
  T().ConvertField(T().get_FieldByName(String(u"u")), kTypeLLong, kFieldFlagNullable | kFieldFlagUnique,
                   nullptr);
  EXPECT_EQ(KindsOf(u"u"), Kinds{kConstraint_Unique});
  EXPECT_EQ(T().get_ConstraintCount(), 1u) << "the old field's constraint is gone";
  EXPECT_EQ(ErrorOf([&] { Add(u"u", 1); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  T().ConvertField(T().get_FieldByName(String(u"u")), kTypeLong, kFieldFlagNullable, nullptr);
  EXPECT_EQ(KindsOf(u"u"), Kinds{});
  Add(u"u", 1);
  EXPECT_EQ(T().get_RecordCount(), 2u);
}

TEST_P(FieldFlagConstraints, DroppingTheIndexingOfAKeyFieldTakesItsPrimaryKeyToo) {
  Create();
  Field_Imp& key = AddField(u"k", 0);
  T().CreateTableConstraint(String(u"pk"), kConstraint_PrimaryKey, false, PrimaryKeyOn(key));
  ASSERT_EQ(KindsOf(u"k"), Kinds{kConstraint_PrimaryKey});
  F(u"k").put_Unique(false);
  EXPECT_TRUE(F(u"k").get_Unique()) << "the primary key keeps the field unique";
  F(u"k").DropIndexing();
  EXPECT_EQ(KindsOf(u"k"), Kinds{});
  EXPECT_FALSE(F(u"k").get_Unique());
  EXPECT_FALSE(F(u"k").get_Indexed());
  Reopen();
  EXPECT_EQ(KindsOf(u"k"), Kinds{});
  EXPECT_FALSE(F(u"k").get_Indexed());
}

std::string ByteOrderName(::testing::TestParamInfo<bool> const& order) {
  return order.param ? "Swapped" : "Native";
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, FieldFlagConstraints, ::testing::Bool(), ByteOrderName);

}  // namespace
}  // namespace tqr
