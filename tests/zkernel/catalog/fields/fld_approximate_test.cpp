// Float and Double fields: precision and scale from the creation properties,
// through the field's face and in the schema; values in the column and in
// the index.
#include "zkernel/catalog/fields/fld_approximate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::Members;
using test::RealTable;
using Ids = std::vector<uint32_t>;

smart_ptr<FldApproximate_Imp> MakeField(RealTable& table, uint32_t type, uint16_t flags = 0,
                                        smart_ptr<I_PropertyContainer> properties = nullptr,
                                        const char16_t* name = u"x") {
  return table.Add<FldApproximate_Imp>(name, type, flags, std::move(properties));
}

I_FldApproximate& Face(FldApproximate_Imp& field) {
  return *static_cast<I_FldApproximate*>(field.QueryInterface(kIID_FldApproximate));
}

struct CreationCase {
  const char* name;
  uint32_t type;
  std::optional<uint16_t> precision;
  std::optional<uint16_t> scale;
  uint16_t wantPrecision;
  uint16_t wantScale;
};

class ApproximateCreationTest : public ::testing::TestWithParam<CreationCase> {};

TEST_P(ApproximateCreationTest, PrecisionAndScaleComeFromThePropertiesOrTheDefaults) {
  CreationCase const& row = GetParam();
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  if (row.precision) properties->Add(smart_ptr<I_Property>(new Prop_Precision(*row.precision)));
  if (row.scale) properties->Add(smart_ptr<I_Property>(new Prop_Scale(*row.scale)));
  RealTable table;
  smart_ptr<FldApproximate_Imp> field = MakeField(table, row.type, 0, properties);
  EXPECT_EQ(Face(*field).get_Precision(), row.wantPrecision);
  EXPECT_EQ(Face(*field).get_Scale(), row.wantScale);
  EXPECT_EQ(field->get_Type(), row.type);
  smart_ptr<I_PropertyContainer> shown = field->get_Properties();
  ASSERT_NE(shown->get_Property(u"Precision"), nullptr);
  ASSERT_NE(shown->get_Property(u"Scale"), nullptr);
  EXPECT_EQ(shown->get_Property(u"Precision")->get_Long(), row.wantPrecision);
  EXPECT_EQ(shown->get_Property(u"Scale")->get_Long(), row.wantScale);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApproximateCreationTest,
    ::testing::Values(CreationCase{"double without properties", kTypeDouble, {}, {}, 15, 6},
                      CreationCase{"float without properties", kTypeFloat, {}, {}, 6, 5},
                      CreationCase{"float precision only", kTypeFloat, 10, {}, 10, 5},
                      CreationCase{"double scale only", kTypeDouble, {}, 2, 15, 2},
                      CreationCase{"double both", kTypeDouble, 20, 9, 20, 9},
                      CreationCase{"float zero scale", kTypeFloat, 8, 0, 8, 0}),
    [](::testing::TestParamInfo<CreationCase> const& row) {
      return test::CaseName(row.index, row.param.name);
    });

// What put_Precision / put_Scale leave in the schema; absent = no property.
struct ChangeCase {
  const char* name;
  uint32_t type;
  bool scale;  // else precision
  std::vector<uint16_t> steps;
  std::optional<int32_t> stored;
};

class ApproximateChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ApproximateChangeTest, SchemaHoldsTheLastSetting) {
  ChangeCase const& row = GetParam();
  // Permanent: its fields store their definitions.
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  smart_ptr<FldApproximate_Imp> field = MakeField(table, row.type);
  field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  for (uint16_t step : row.steps) {
    if (row.scale)
      Face(*field).put_Scale(step);
    else
      Face(*field).put_Precision(step);
  }
  const uint16_t now = row.scale ? Face(*field).get_Scale() : Face(*field).get_Precision();
  if (!row.steps.empty()) {
    EXPECT_EQ(now, row.steps.back());
  }
  bool found = false;
  const int32_t stored = schema->ReadInt(*field, String(row.scale ? u"Scale" : u"Precision"), &found);
  EXPECT_EQ(found, row.stored.has_value());
  if (row.stored) {
    EXPECT_EQ(stored, *row.stored);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApproximateChangeTest,
    ::testing::Values(ChangeCase{"double precision set", kTypeDouble, false, {12}, 12},
                      ChangeCase{"setting the current value writes nothing", kTypeDouble, false, {15}, {}},
                      ChangeCase{"float scale set", kTypeFloat, true, {2}, 2},
                      // Back to the default must overwrite the stored value.
                      ChangeCase{"float precision back to default", kTypeFloat, false, {9, 6}, 6},
                      ChangeCase{"double scale back to default", kTypeDouble, true, {1, 6}, 6},
                      ChangeCase{"never changed", kTypeFloat, true, {}, {}}),
    [](::testing::TestParamInfo<ChangeCase> const& row) {
      return test::CaseName(row.index, row.param.name);
    });

class ApproximateSchemaTest : public ::testing::Test {
 protected:
  smart_ptr<FldApproximate_Imp> Stored(uint32_t type, smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<FldApproximate_Imp> field = MakeField(mTable, type, 0, std::move(properties), u"price");
    field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    return field;
  }
  // A field of the same class made from the stored definition, as a table
  // makes its stored fields again when it opens.
  smart_ptr<FldApproximate_Imp> Loaded(FldApproximate_Imp& stored, RealTable& table) {
    smart_ptr<FldApproximate_Imp> loaded(
        dynamic_cast<FldApproximate_Imp*>(CreateFieldByType(String(u"price"), stored.get_Type()).get()));
    loaded->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    loaded->put_SchemaID(stored.get_SchemaID());
    loaded->AttachToTable(static_cast<I_TableEx*>(&table.table()));
    loaded->LoadFromSchema();
    return loaded;
  }

  // Permanent: its fields store their definitions.
  RealTable mTable{RealTable::kNoDatabase};
  smart_ptr<Schema_InMemory> mSchema{new Schema_InMemory()};
};

TEST_F(ApproximateSchemaTest, DefaultsAreNotStoredAndLoadAsDefaults) {
  smart_ptr<FldApproximate_Imp> field = Stored(kTypeDouble);
  field->SaveToSchema(0, 0);
  bool found = true;
  mSchema->ReadInt(*field, String(u"Precision"), &found);
  EXPECT_FALSE(found);
  RealTable reopened(RealTable::kNoDatabase);
  smart_ptr<FldApproximate_Imp> loaded = Loaded(*field, reopened);
  EXPECT_EQ(Face(*loaded).get_Precision(), 15);
  EXPECT_EQ(Face(*loaded).get_Scale(), 6);
}

TEST_F(ApproximateSchemaTest, ChangedAttributesSurviveAReload) {
  smart_ptr<FldApproximate_Imp> field = Stored(kTypeFloat);
  field->SaveToSchema(0, 0);
  Face(*field).put_Precision(11);
  Face(*field).put_Scale(3);
  RealTable reopened(RealTable::kNoDatabase);
  smart_ptr<FldApproximate_Imp> loaded = Loaded(*field, reopened);
  EXPECT_EQ(Face(*loaded).get_Precision(), 11);
  EXPECT_EQ(Face(*loaded).get_Scale(), 3);
}

TEST_F(ApproximateSchemaTest, ReturningToTheDefaultIsWhatReloads) {
  smart_ptr<FldApproximate_Imp> field = Stored(kTypeFloat);
  field->SaveToSchema(0, 0);
  Face(*field).put_Precision(11);
  Face(*field).put_Precision(gFloatDefaultPrecision);
  RealTable reopened(RealTable::kNoDatabase);
  EXPECT_EQ(Face(*Loaded(*field, reopened)).get_Precision(), gFloatDefaultPrecision);
}

TEST_F(ApproximateSchemaTest, WholeDefinitionDropsAStaleAttribute) {
  smart_ptr<FldApproximate_Imp> field = Stored(kTypeDouble);
  Face(*field).put_Scale(2);
  field->put_SchemaWriteSuspended(true);
  Face(*field).put_Scale(gDoubleDefaultScale);
  field->put_SchemaWriteSuspended(false);
  field->SaveToSchema(0, 0);
  bool found = true;
  mSchema->ReadInt(*field, String(u"Scale"), &found);
  EXPECT_FALSE(found);
}

TEST_F(ApproximateSchemaTest, ReadOnlyDatabaseRefusesBeforeAnyChange) {
  smart_ptr<FldApproximate_Imp> field = Stored(kTypeDouble);
  field->SaveToSchema(0, 0);
  mSchema->put_IsReadOnly(true);
  try {
    Face(*field).put_Precision(3);
    FAIL() << "no error";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_DB_READ_ONLY);
  }
  EXPECT_THROW(Face(*field).put_Scale(3), xDBError);
  EXPECT_EQ(Face(*field).get_Precision(), 15);
  EXPECT_EQ(Face(*field).get_Scale(), 6);
}

TEST_F(ApproximateSchemaTest, StoredStructureThatDiffersIsAWrongAttribute) {
  smart_ptr<FldApproximate_Imp> field = Stored(kTypeDouble);
  field->SaveToSchema(0, 0);
  mSchema->WriteInt(*field, String(u"Scale"), 4);
  try {
    field->CheckSchemaAttributes();
    FAIL() << "no error";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_WRONG_ATTRIBUTE);
  }
  mSchema->DeleteStoredProperty(*field, String(u"Scale"));
  EXPECT_NO_THROW(field->CheckSchemaAttributes()) << "absent compares against the default";
}

TEST(ApproximateCloneTest, CloneKeepsPrecisionAndScale) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_Precision(9)));
  properties->Add(smart_ptr<I_Property>(new Prop_Scale(1)));
  RealTable table;
  smart_ptr<FldApproximate_Imp> field = MakeField(table, kTypeDouble, 0, properties);
  // A column that shows the field in another table, as a view makes it.
  smart_ptr<I_Table> other =
      table.database().CreateTable(String(u"other"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Field> copy = CreateFieldCopy(field.get(), other.get());
  auto* clone = dynamic_cast<FldApproximate_Imp*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(Face(*clone).get_Precision(), 9);
  EXPECT_EQ(Face(*clone).get_Scale(), 1);
}

// Values in the column, NULLs and searches with and without the index.
class ApproximateValuesTest : public ::testing::TestWithParam<std::tuple<uint32_t, bool>> {
 protected:
  void SetUp() override {
    mField = MakeField(mTable, std::get<0>(GetParam()), kFieldFlagNullable);
    for (std::optional<double> v : std::vector<std::optional<double>>{2.5, -1.25, std::nullopt, 2.5, 1e6}) {
      mTable.AddRecord([&] {
        I_Value* current = mField->get_ValueForUpdate(kValueAccess_ForAdd);
        if (v)
          current->put_Double(*v);
        else
          current->put_IsNull(true);
      });
    }
    if (std::get<1>(GetParam())) mField->put_Indexed(true);
  }
  smart_ptr<I_Value> Number(double v) const {
    smart_ptr<I_Value> value(internal::CreateValue(std::get<0>(GetParam()), internal::kValueNullable));
    value->put_Double(v);
    return value;
  }

  RealTable mTable;
  smart_ptr<FldApproximate_Imp> mField;
};

TEST_P(ApproximateValuesTest, ValuesAndNullsReadBackAndAreFound) {
  const std::vector<std::optional<double>> expected = {2.5, -1.25, std::nullopt, 2.5, 1e6};
  for (uint32_t record = 1; record <= expected.size(); ++record) {
    mField->ReadValue(record);
    ASSERT_EQ(mField->get_Value()->get_IsNull(), !expected[record - 1].has_value()) << record;
    if (expected[record - 1]) {
      EXPECT_EQ(mField->get_Value()->get_Double(), *expected[record - 1]) << record;
    }
  }
  EXPECT_EQ(Members(mField->FindValue(*Number(2.5), nullptr, 0)), (Ids{1, 4}));
  EXPECT_EQ(Members(mField->FindNulls(nullptr, 0)), (Ids{3}));
  EXPECT_EQ(mField->FindValue(*Number(7), nullptr, 0), nullptr);
  uint32_t count = 0;
  EXPECT_TRUE(mField->ValueExists(*Number(1e6), nullptr, &count, 0));
  EXPECT_EQ(count, 1u);
}

TEST_P(ApproximateValuesTest, IndexIsARealOneWhenIndexed) {
  I_Index* index = mField->get_Storage()->get_Index(false);
  EXPECT_EQ(index != nullptr, std::get<1>(GetParam()));
  if (index) {
    EXPECT_EQ(Members(smart_ptr<I_Set>(index->FindValue(*Number(2.5), 5))), (Ids{1, 4}));
    EXPECT_EQ(Members(smart_ptr<I_Set>(index->FindValue(*Number(-1.25), 5))), (Ids{2}));
  }
}

INSTANTIATE_TEST_SUITE_P(TypesAndIndex, ApproximateValuesTest,
                         ::testing::Combine(::testing::Values(kTypeFloat, kTypeDouble), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<uint32_t, bool>> const& row) {
                           return std::string(std::get<0>(row.param) == kTypeFloat ? "Float" : "Double") +
                                  (std::get<1>(row.param) ? "Indexed" : "Plain");
                         });

}  // namespace
}  // namespace tqr
