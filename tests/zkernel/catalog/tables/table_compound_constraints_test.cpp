// The constraints that own a table's compound indexes, over a database on
// disk: a compound unique key refuses a second record with the same values
// and lets it in once the first is gone, both kinds keep their index in step
// with the records, and each comes back after reopening and goes with its
// index when dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using test::ErrorOf;
using Records = std::vector<uint32_t>;
using Pair = std::vector<std::optional<int32_t>>;

// Every case in the machine's byte order and in the other one.
class CompoundConstraints : public ::testing::TestWithParam<bool> {
 protected:
  // Database "pairs.zdb" with table "pairs" of the Long fields a, b and c,
  // made on first use and opened again by Reopen.
  void Create() {
    mDatabase = OnDisk();
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"pairs"), kTblPermanent, kStorage_Default, 0);
    for (char16_t const* name : {u"a", u"b", u"c"}) {
      smart_ptr<I_Field> field =
          CreateFieldFromProperties(String(name), kTypeLong, kFieldFlagNullable, nullptr, table.get());
      dynamic_cast<Field_Imp&>(*field).get_Storage()->Create();
      Native(table).SaveFieldToSchema(*field);
    }
    mTable = table;
  }
  void Reopen() {
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = OnDisk();
    mDatabase->Open();
    mTable = mDatabase->get_Table(String(u"pairs"));
    ASSERT_TRUE(mTable);
  }
  void TearDown() override {
    mTable = nullptr;
    if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
  }

  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "pairs.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }
  static Table& Native(smart_ptr<I_Table> const& table) { return dynamic_cast<Table&>(*table); }
  Table& T() { return Native(mTable); }
  Field_Imp& F(uint16_t position) { return dynamic_cast<Field_Imp&>(*mTable->get_Field(position)); }
  std::vector<I_Field*> Fields(std::vector<uint16_t> const& positions) {
    std::vector<I_Field*> fields;
    for (uint16_t p : positions) fields.push_back(mTable->get_Field(p).get());
    return fields;
  }

  static void Put(I_Value& value, std::optional<int32_t> given) {
    if (given)
      value.put_Long(*given);
    else
      value.put_IsNull(true);
  }
  // A new record of a and b (c stays 0); a refusal leaves no change behind.
  uint32_t Add(Pair const& values) {
    mTable->SetBlank(kValueAccess_ForAdd);
    for (uint16_t i = 0; i < values.size(); ++i) Put(*F(i + 1u).get_Value(kValueAccess_ForAdd), values[i]);
    F(3).get_Value(kValueAccess_ForAdd)->put_Long(0);
    return T().AddRecord();
  }
  // Sets one field of a record, as an UPDATE does.
  void Update(uint32_t recID, uint16_t position, int32_t value) {
    ASSERT_TRUE(T().put_RecID(recID));
    F(position).get_Value(kValueAccess_ForUpdate)->put_Long(value);
    try {
      T().UpdateRecord(recID);
    } catch (xException const&) {
      for (uint16_t i = 1; i <= 3; ++i) F(i).put_IsDirty(false);
      throw;
    }
  }
  int32_t Stored(uint32_t recID, uint16_t position) {
    smart_ptr<I_Value> value = F(position).get_Value()->Clone(false);
    F(position).ReadValueInto(recID, *value);
    return value->get_Long();
  }
  // The records the compound index holds for the pair.
  Records Holders(I_Index& index, Pair const& values) {
    auto& paged = dynamic_cast<Index_Imp&>(index);
    smart_ptr<I_Value> key = paged.get_Value()->Clone(false);
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
    for (uint16_t n = 0; n < values.size(); ++n) Put(*parts->get_SubValue(n + 1u), values[n]);
    smart_ptr<BitSet> found = index.FindValue(*key, T().get_PhysicalRecordCount());
    Records records;
    if (found)
      for (uint32_t n = 1; n <= found->get_Count(); ++n) records.push_back(found->FindNth_1_Bit(n));
    return records;
  }
  I_Constraint* Constraint(char16_t const* name) { return T().get_ConstraintByName(String(name)); }
  void AddLongField(smart_ptr<I_Table> const& table, char16_t const* name) {
    smart_ptr<I_Field> field =
        CreateFieldFromProperties(String(name), kTypeLong, kFieldFlagNullable, nullptr, table.get());
    dynamic_cast<Field_Imp&>(*field).get_Storage()->Create();
    Native(table).SaveFieldToSchema(*field);
  }
  // Index i_ab is made after `make`, i_ba after `drop` frees the records of
  // what `make` stored, so that i_ba's item takes a record before i_ab's.
  void ExpectTheIndexesAnswerFromTheirOwnFilesAfterReopening(std::function<void()> const& make,
                                                             std::function<void()> const& drop) {
    auto const itemOf = [](I_Index& index) {
      return dynamic_cast<I_SchemaStorable_Impl&>(*dynamic_cast<Index_Imp&>(index).get_SchemaStorable())
          .get_SchemaID();
    };
    auto const nameOf = [](I_Index& index) {
      return std::string(dynamic_cast<Index_Imp&>(index).get_Name().getBufferUtf8());
    };
    Create();
    uint32_t const r1 = Add({1, 10});
    uint32_t const r2 = Add({2, 20});
    uint32_t const r3 = Add({3, 30});
    make();
    smart_ptr<I_Index> ab = T().CreateCompoundIndex(String(u"i_ab"), Fields({1, 2}), false);
    drop();
    smart_ptr<I_Index> ba = T().CreateCompoundIndex(String(u"i_ba"), Fields({2, 1}), false);
    ASSERT_LT(itemOf(*ba), itemOf(*ab)) << "the newer item took a freed record";
    ASSERT_EQ(T().get_CompoundIndexCount(), 2u);
    EXPECT_EQ(T().get_CompoundIndex(1), ba) << "listed in item order";
    // The older index moved to the next file: it is a new object there.
    ab = T().get_CompoundIndex(2);
    EXPECT_EQ(nameOf(*ab), "i_ab");
    EXPECT_EQ(Holders(*ba, {20, 2}), Records{r2});
    EXPECT_EQ(Holders(*ab, {2, 20}), Records{r2});
    ab = ba = nullptr;

    Reopen();
    ASSERT_EQ(T().get_CompoundIndexCount(), 2u);
    smart_ptr<I_Index> const first = T().get_CompoundIndex(1);
    smart_ptr<I_Index> const second = T().get_CompoundIndex(2);
    EXPECT_EQ(nameOf(*first), "i_ba");
    EXPECT_EQ(nameOf(*second), "i_ab");
    EXPECT_EQ(Holders(*first, {20, 2}), Records{r2});
    EXPECT_EQ(Holders(*first, {30, 3}), Records{r3});
    EXPECT_EQ(Holders(*second, {2, 20}), Records{r2});
    EXPECT_EQ(Holders(*second, {1, 10}), Records{r1});
    EXPECT_EQ(ErrorOf([&] { T().DeleteRecord(r2); }), 0u);
    EXPECT_EQ(Holders(*first, {20, 2}), Records{});
    EXPECT_EQ(Holders(*second, {2, 20}), Records{});
    EXPECT_EQ(Holders(*second, {1, 10}), Records{r1});
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
};

TEST_P(CompoundConstraints, AUniquePairIsRefusedUntilItsHolderGoesAndTheRuleSurvivesReopening) {
  Create();
  smart_ptr<I_Index> index = T().CreateCompoundIndex(String(u"u_ab"), Fields({1, 2}), true);
  I_Constraint* unique = Constraint(u"u_ab");
  ASSERT_TRUE(unique);
  EXPECT_EQ(unique->get_Kind(), kConstraint_Unique);
  EXPECT_TRUE(unique->get_IsCompound());
  EXPECT_EQ(unique->get_Level(), kConstraintLevel_Table);
  EXPECT_EQ(unique->get_Index(), index.get());
  ASSERT_EQ(unique->get_FieldCount(), 2u);
  EXPECT_EQ(unique->get_Field(2), &F(2));
  EXPECT_FALSE(unique->UsesField(&F(3)));

  uint32_t const r1 = Add({1, 10});
  Add({1, 20});
  uint32_t const r3 = Add({2, 10});
  // A pair with a NULL part is no key: it may repeat.
  Add({1, std::nullopt});
  Add({1, std::nullopt});
  EXPECT_EQ(ErrorOf([&] { Add({1, 10}); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(T().get_RecordCount(), 5u);

  T().DeleteRecord(r1);
  uint32_t const again = Add({1, 10});
  EXPECT_EQ(Holders(*index, {1, 10}), Records{again});

  // An update into a taken pair is refused and keeps the record; one that
  // leaves the pair as it is passes.
  EXPECT_EQ(ErrorOf([&] { Update(r3, 1, 1); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(Stored(r3, 1), 2);
  EXPECT_EQ(Holders(*index, {2, 10}), Records{r3});
  Update(r3, 3, 7);
  EXPECT_EQ(Stored(r3, 3), 7);

  index = nullptr;
  Reopen();
  ASSERT_EQ(T().get_ConstraintCount(), 1u) << "the stored item finds the index's constraint";
  unique = Constraint(u"u_ab");
  ASSERT_TRUE(unique);
  EXPECT_TRUE(unique->get_IsCompound());
  EXPECT_EQ(unique->get_Kind(), kConstraint_Unique);
  ASSERT_EQ(T().get_CompoundIndexCount(), 1u);
  EXPECT_EQ(unique->get_Index(), T().get_CompoundIndex(1).get());
  EXPECT_EQ(ErrorOf([&] { Add({2, 10}); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(T().get_RecordCount(), 5u);

  // Its stored item is its own again, so that dropping it removes the item.
  auto* part = dynamic_cast<I_SchemaStorable_Impl*>(
      static_cast<I_SchemaStorable*>(unique->QueryInterface(I_SchemaStorable::kInterfaceId)));
  ASSERT_TRUE(part);
  int32_t const item = part->get_SchemaID();
  ASSERT_NE(item, 0);
  EXPECT_EQ(part->ReadSchemaInt(kConstraintProp_Kind), kConstraint_Unique);

  // Dropped, it takes its index with it, for good.
  T().DropConstraint(String(u"U_AB"));
  I_SchemaStorable_Impl gone(&T());
  gone.put_SchemaID(item);
  EXPECT_TRUE(gone.ReadSchemaString(kConstraintProp_Name).isEmpty());
  EXPECT_EQ(T().get_CompoundIndexCount(), 0u);
  EXPECT_EQ(mDatabase->get_Index(String(u"u_ab")), nullptr);
  Add({2, 10});
  Reopen();
  EXPECT_EQ(T().get_ConstraintCount(), 0u);
  EXPECT_EQ(T().get_CompoundIndexCount(), 0u);
  EXPECT_EQ(T().get_RecordCount(), 6u);
}

TEST_P(CompoundConstraints, ACompoundIndexConstraintKeepsItsIndexInStepAndGoesWithIt) {
  Create();
  uint32_t const r1 = Add({1, 10});
  smart_ptr<I_Index> index = T().CreateCompoundIndex(String(u"i_ab"), Fields({1, 2}), false);
  I_Constraint* plain = Constraint(u"i_ab");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_Kind(), kConstraint_Index);
  EXPECT_TRUE(plain->get_IsCompound());
  EXPECT_EQ(Holders(*index, {1, 10}), Records{r1}) << "filled from the records there";
  uint32_t const r2 = Add({1, 10});
  EXPECT_EQ(Holders(*index, {1, 10}), (Records{r1, r2})) << "it checks nothing";
  Update(r2, 2, 30);
  EXPECT_EQ(Holders(*index, {1, 10}), Records{r1});
  EXPECT_EQ(Holders(*index, {1, 30}), Records{r2});
  T().DeleteRecord(r1);
  EXPECT_EQ(Holders(*index, {1, 10}), Records{});

  index = nullptr;
  Reopen();
  ASSERT_TRUE(Constraint(u"i_ab"));
  ASSERT_EQ(T().get_CompoundIndexCount(), 1u);
  smart_ptr<I_Index> back = T().get_CompoundIndex(1);
  EXPECT_EQ(Holders(*back, {1, 30}), Records{r2});
  uint32_t const r3 = Add({1, 30});
  Records both{r2, r3};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(Holders(*back, {1, 30}), both);

  // Dropping the index drops its constraint.
  T().DropCompoundIndex(back.get());
  EXPECT_EQ(T().get_ConstraintCount(), 0u);
  EXPECT_EQ(T().get_CompoundIndexCount(), 0u);
  back = nullptr;
  Reopen();
  EXPECT_EQ(T().get_ConstraintCount(), 0u);
  EXPECT_EQ(T().get_CompoundIndexCount(), 0u);
}

// Schema items reuse the records of dropped ones, so a newer index's item
// can come before an older one's; an open lists the indexes in item order and
// opens the n-th one's file n.
TEST_P(CompoundConstraints, AnIndexMadeAfterATableIsDroppedAnswersFromItsOwnFileAfterReopening) {
  ExpectTheIndexesAnswerFromTheirOwnFilesAfterReopening(
      [&] {
        AddLongField(mDatabase->CreateTable(String(u"other"), kTblPermanent, kStorage_Default, 0), u"k");
      },
      [&] { mDatabase->DropTable(mDatabase->get_Table(String(u"other"))); });
}

TEST_P(CompoundConstraints, AnIndexMadeAfterAColumnIsDroppedAnswersFromItsOwnFileAfterReopening) {
  ExpectTheIndexesAnswerFromTheirOwnFilesAfterReopening(
      [&] { AddLongField(mTable, u"d"); }, [&] { T().DropField(T().get_FieldByName(String(u"d"))); });
}

// Many records cannot take the same pair: new values of one part pass while
// the other parts differ; one record may, unless another holds the pair.
TEST_P(CompoundConstraints, ASetWiseUpdateOfAUniquePairIsRefusedForManyRecords) {
  Create();
  T().CreateCompoundIndex(String(u"u_ab"), Fields({1, 2}), true);
  uint32_t const r1 = Add({1, 10});
  uint32_t const r2 = Add({2, 20});
  uint32_t const r3 = Add({3, 30});
  auto updateAll = [&](std::vector<uint32_t> const& ids, uint16_t position, int32_t value) {
    smart_ptr<ArraySet> set(new ArraySet());
    for (uint32_t id : ids) set->Append(id);
    F(position).get_Value(kValueAccess_ForUpdate)->put_Long(value);
    try {
      T().UpdateAllRecords(smart_ptr<I_Set>(set.get()));
    } catch (xException const&) {
      for (uint16_t i = 1; i <= 3; ++i) F(i).put_IsDirty(false);
      throw;
    }
  };
  EXPECT_EQ(ErrorOf([&] { updateAll({r1, r2}, 1, 9); }), 0u) << "(9, 10) and (9, 20)";
  EXPECT_EQ(ErrorOf([&] { updateAll({r1, r2}, 2, 5); }), ERR_CONSTRAINT_UNIQUE_VIOLATION) << "(9, 5) twice";
  EXPECT_EQ(Stored(r2, 2), 20);
  EXPECT_EQ(ErrorOf([&] { updateAll({r1}, 1, 1); }), 0u);
  EXPECT_EQ(ErrorOf([&] { updateAll({r2}, 1, 2); }), 0u);
  EXPECT_EQ(ErrorOf([&] { updateAll({r3}, 2, 10); }), 0u) << "(3, 10) is free";
  EXPECT_EQ(ErrorOf([&] { updateAll({r2}, 1, 3); }), 0u) << "(3, 20) is free";
  EXPECT_EQ(ErrorOf([&] { updateAll({r1}, 1, 3); }), ERR_CONSTRAINT_UNIQUE_VIOLATION) << "(3, 10) is r3's";
  EXPECT_EQ(Stored(r1, 1), 1);
  EXPECT_EQ(Stored(r2, 1), 3);
  EXPECT_EQ(Stored(r3, 2), 10);
}

// The record that holds the current values' pair; none for a free pair, a
// pair with a NULL part or a disabled constraint.
TEST_P(CompoundConstraints, FindDuplicateNamesTheHolderOfThePair) {
  Create();
  T().CreateCompoundIndex(String(u"u_ab"), Fields({1, 2}), true);
  I_Constraint* unique = Constraint(u"u_ab");
  ASSERT_TRUE(unique);
  Add({1, 10});
  uint32_t const r2 = Add({2, 20});
  struct Case {
    char const* name;
    Pair values;
    bool enabled;
    uint32_t holder;
  };
  Case const cases[] = {
      {"a held pair", {2, 20}, true, r2},
      {"a free pair", {2, 10}, true, 0},
      {"a NULL part", {2, std::nullopt}, true, 0},
      {"disabled", {2, 20}, false, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    mTable->SetBlank(kValueAccess_ForAdd);
    for (uint16_t i = 0; i < c.values.size(); ++i)
      Put(*F(i + 1u).get_Value(kValueAccess_ForAdd), c.values[i]);
    unique->put_IsEnabled(c.enabled);
    EXPECT_EQ(unique->FindDuplicate(), c.holder);
    unique->put_IsEnabled(true);
  }
}

// Records that break a new unique pair leave neither index nor constraint,
// then or after reopening.
TEST_P(CompoundConstraints, AUniquePairTheRecordsBreakIsNotMade) {
  Create();
  Add({1, 10});
  uint32_t const twin = Add({1, 10});
  EXPECT_EQ(ErrorOf([&] {
              T().CreateCompoundIndex(String(u"u_ab"), Fields({1, 2}), true);
            }),
            ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(T().get_ConstraintCount(), 0u);
  EXPECT_EQ(T().get_CompoundIndexCount(), 0u);
  EXPECT_EQ(mDatabase->get_Index(String(u"u_ab")), nullptr);
  Reopen();
  EXPECT_EQ(T().get_ConstraintCount(), 0u);
  EXPECT_EQ(T().get_CompoundIndexCount(), 0u);
  // Without the twin the records keep the rule, under the same name.
  T().DeleteRecord(twin);
  smart_ptr<I_Index> index = T().CreateCompoundIndex(String(u"u_ab"), Fields({1, 2}), true);
  EXPECT_TRUE(Constraint(u"u_ab"));
  EXPECT_EQ(index->get_KeyCount(), 1u);
}

// An unnamed index takes the name its constraint would get.
TEST_P(CompoundConstraints, AnUnnamedIndexIsNamedAsItsConstraint) {
  Create();
  smart_ptr<I_Index> index = T().CreateCompoundIndex(String(), Fields({2, 1}), true);
  EXPECT_EQ(std::string(dynamic_cast<Index_Imp&>(*index).get_Name().getBufferUtf8()), "U_pairs_b_a");
  I_Constraint* unique = Constraint(u"U_pairs_b_a");
  ASSERT_TRUE(unique);
  EXPECT_EQ(unique->get_Index(), index.get());
}

// The factory makes a compound constraint from "IndexName" and "Database"
// only over a compound index of the same table.
TEST_P(CompoundConstraints, TheFactoryNeedsADatabaseAndACompoundIndexOfTheTable) {
  Create();
  smart_ptr<I_Index> index = T().CreateCompoundIndex(String(u"u_ab"), Fields({1, 2}), true);
  smart_ptr<I_Table> other = mDatabase->CreateTable(String(u"other"), kTblPermanent, kStorage_Default, 0);
  for (char16_t const* name : {u"x", u"y"}) {
    smart_ptr<I_Field> field = CreateFieldFromProperties(String(name), kTypeLong, 0, nullptr, other.get());
    dynamic_cast<Field_Imp&>(*field).get_Storage()->Create();
  }
  Native(other).CreateCompoundIndex(String(u"o_xy"), {other->get_Field(1).get(), other->get_Field(2).get()},
                                    false);

  struct Case {
    char const* name;
    char16_t const* indexName;
    bool withDatabase;
    uint32_t error;
    char const* parameter;
  };
  Case const cases[] = {
      {"no database", u"u_ab", false, ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, "Database"},
      {"unknown index", u"nothing", true, ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, "Compound index name"},
      {"index of another table", u"o_xy", true, ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY,
       "Compound index name"},
      {"index of the table", u"U_AB", true, 0, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"IndexName"), String(c.indexName))));
    if (c.withDatabase)
      properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(
          String(u"Database"),
          smart_ptr<I_Unknown>(static_cast<I_Unknown*>(static_cast<I_Database*>(mDatabase.get()))))));
    uint16_t const before = T().get_ConstraintCount();
    smart_ptr<I_Constraint> made;
    uint32_t error = 0;
    std::string parameter;
    try {
      made = CreateConstraint(smart_ptr<I_TableEx>(static_cast<I_TableEx*>(&T())), String(u"second"),
                              kConstraint_Unique, kConstraintLevel_Column, true,
                              smart_ptr<const I_PropertyContainer>(properties.get()));
    } catch (xException const& e) {
      error = e.get_ErrorCode();
      parameter = e.get_Param(1).getBufferUtf8();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(parameter, c.parameter);
    if (c.error != 0) {
      EXPECT_EQ(T().get_ConstraintCount(), before);
      continue;
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_Level(), kConstraintLevel_Table) << "compound constraints are table level";
    EXPECT_EQ(made->get_Index(), index.get());
    EXPECT_EQ(T().get_ConstraintCount(), before + 1u);
  }
}

// A unique constraint may also be put over a plain compound index: the
// records must then keep the rule, and the index stays as long as any
// constraint is over it.
TEST_P(CompoundConstraints, AUniqueRuleOverAPlainIndexChecksTheRecordsAndSharesTheIndex) {
  Create();
  smart_ptr<I_Index> index = T().CreateCompoundIndex(String(u"i_ab"), Fields({1, 2}), false);
  Add({1, 10});
  uint32_t const twin = Add({1, 10});
  auto unique = [&] {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"IndexName"), String(u"i_ab"))));
    properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(
        String(u"Database"),
        smart_ptr<I_Unknown>(static_cast<I_Unknown*>(static_cast<I_Database*>(mDatabase.get()))))));
    T().CreateTableConstraint(String(u"u_ab"), kConstraint_Unique, false,
                              smart_ptr<const I_PropertyContainer>(properties.get()));
  };
  EXPECT_EQ(ErrorOf(unique), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_FALSE(Constraint(u"u_ab"));
  ASSERT_TRUE(Constraint(u"i_ab")) << "a refused rule leaves the index and its own constraint";
  ASSERT_EQ(T().get_CompoundIndexCount(), 1u);
  EXPECT_EQ(Holders(*index, {1, 10}).size(), 2u);

  T().DeleteRecord(twin);
  EXPECT_EQ(ErrorOf(unique), 0u);
  EXPECT_EQ(ErrorOf([&] { Add({1, 10}); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  T().DropConstraint(String(u"u_ab"));
  ASSERT_EQ(T().get_CompoundIndexCount(), 1u) << "the index's own constraint still holds it";
  uint32_t const again = Add({1, 10});
  T().DropConstraint(String(u"i_ab"));
  EXPECT_EQ(T().get_CompoundIndexCount(), 0u);

  // Dropping the index takes every constraint over it.
  T().DeleteRecord(again);
  index = T().CreateCompoundIndex(String(u"i_ab"), Fields({1, 2}), false);
  EXPECT_EQ(ErrorOf(unique), 0u);
  ASSERT_EQ(T().get_ConstraintCount(), 2u);
  T().DropCompoundIndex(index.get());
  EXPECT_EQ(T().get_ConstraintCount(), 0u);
  EXPECT_EQ(T().get_CompoundIndexCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CompoundConstraints, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "OtherOrder" : "NativeOrder";
                         });

}  // namespace
}  // namespace tqr
