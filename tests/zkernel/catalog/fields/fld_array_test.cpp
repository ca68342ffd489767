// The Array field: arrays of a fixed item type and count that come back
// after the column is reopened in either byte order, the change of the item
// count or type (which rewrites a column with records, and changes nothing
// when refused), the definition in the schema, and defaults kept as
// hexadecimal text.
#include "zkernel/catalog/fields/fld_array.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/real_table.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::RealTable;
// An item, or no value for a NULL item.
using Items = std::vector<std::optional<int32_t>>;

smart_ptr<I_PropertyContainer> ItemsOf(uint32_t type, uint32_t count) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(type)));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(count)));
  return properties;
}

// A table in files of either byte order, for a column closed and opened again.
RealTable::Keep OnDisk(bool swapped) {
  return swapped ? RealTable::kOnDiskSwapped : RealTable::kOnDisk;
}

smart_ptr<ZArray> NewArray(RealTable& table, uint16_t flags, uint32_t count, uint32_t type = kTypeLong,
                           char16_t const* name = u"a") {
  return table.Add<ZArray>(name, kTypeArray, flags, ItemsOf(type, count));
}

I_ValueArray& ArrayOf(I_Value const& value) {
  auto* array = static_cast<I_ValueArray*>(value.QueryInterface(kIID_ValueArray));
  if (!array) throw std::logic_error("not an array");
  return *array;
}

void PutItems(I_Value& value, Items const& items) {
  I_ValueArray& array = ArrayOf(value);
  for (uint32_t i = 0; i < items.size(); ++i) {
    smart_ptr<I_Value> item(internal::CreateValue(kTypeLong, internal::kValueNullable));
    if (items[i])
      item->put_Long(*items[i]);
    else
      item->put_IsNull(true);
    array.put_ValueAt(i + 1, item);
  }
}

Items ItemsIn(I_Value const& value) {
  I_ValueArray& array = ArrayOf(value);
  Items items;
  for (uint32_t i = 1; i <= array.get_DimSize(); ++i) {
    smart_ptr<I_Value> item = array.get_ValueAt(i);
    if (!item || item->get_IsNull())
      items.push_back(std::nullopt);
    else
      items.push_back(item->get_Long());
  }
  return items;
}

// Items 1, 2, ... count, every seventh one NULL.
Items Counting(uint32_t count, int32_t start = 1) {
  Items items;
  for (uint32_t i = 0; i < count; ++i)
    items.push_back(i % 7 == 6 ? std::nullopt : std::optional<int32_t>(start + static_cast<int32_t>(i)));
  return items;
}

uint32_t Append(RealTable& table, ZArray& field, Items const* items) {
  return table.AddRecord([&] {
    I_Value* value = field.get_ValueForUpdate(kValueAccess_ForAdd);
    if (items) {
      // Every position is set: the value may still hold the items of the last record.
      Items all = *items;
      all.resize(field.get_DimSize(), std::nullopt);
      PutItems(*value, all);
    } else {
      value->put_IsNull(true);
    }
  });
}

Items ReadItems(ZArray& field, uint32_t recID) {
  field.ReadValue(recID);
  return ItemsIn(*field.get_Value());
}

struct ValuesCase {
  const char* name;
  bool nullable;
  bool compressed;
  bool swapped;
};

class ArrayValuesTest : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(ArrayValuesTest, ArraysComeBackAfterAReopen) {
  ValuesCase const& row = GetParam();
  RealTable table(OnDisk(row.swapped));
  uint16_t const flags = static_cast<uint16_t>((row.nullable ? kFieldFlagNullable : 0) |
                                               (row.compressed ? kFieldFlagCompressed : 0));
  // 700 items make an image of more than 2048 bytes: it goes to a chain.
  smart_ptr<ZArray> field = NewArray(table, flags, 700);
  Items const full = Counting(700);
  Items const sparse(700, std::nullopt);
  Items const few = Counting(5, -3);
  uint32_t const a = Append(table, *field, &full);
  uint32_t const b = Append(table, *field, &few);
  uint32_t const c = Append(table, *field, nullptr);
  uint32_t const d = Append(table, *field, &sparse);
  RealTable::ReopenColumn(*field);

  EXPECT_EQ(ReadItems(*field, a), full);
  Items fewPadded = few;
  fewPadded.resize(700, std::nullopt);
  EXPECT_EQ(ReadItems(*field, b), fewPadded) << "positions beyond the items written are NULL";
  field->ReadValue(c);
  EXPECT_EQ(field->get_Value()->get_IsNull(), row.nullable);
  EXPECT_EQ(ItemsIn(*field->get_Value()), sparse) << "a NULL array of a field that is not nullable is empty";
  EXPECT_EQ(ReadItems(*field, d), sparse);
  EXPECT_EQ(ArrayOf(*field->get_Value()).get_ItemsType(), kTypeLong);
}

INSTANTIATE_TEST_SUITE_P(NullabilityCompressionAndByteOrder, ArrayValuesTest,
                         ::testing::Values(ValuesCase{"NullableNative", true, false, false},
                                           ValuesCase{"NullableSwapped", true, false, true},
                                           ValuesCase{"CompressedNative", false, true, false},
                                           ValuesCase{"CompressedSwapped", true, true, true}),
                         [](::testing::TestParamInfo<ValuesCase> const& row) {
                           return std::string(row.param.name);
                         });

TEST(ArrayFieldTest, TheFieldAnswersItsTypeAndRefusesIndexes) {
  RealTable table;
  smart_ptr<ZArray> field =
      NewArray(table, kFieldFlagIndexed | kFieldFlagUnique | kFieldFlagIndexHashed | kFieldFlagNullable, 4);
  EXPECT_EQ(field->get_Type(), kTypeArray);
  EXPECT_EQ(field->get_TypeString("en_US"), String(u"Array"));
  EXPECT_EQ(field->get_FlagsAlwaysOFF(), 0x034E);
  EXPECT_FALSE(field->get_Indexed());
  EXPECT_FALSE(field->get_Unique());
  EXPECT_TRUE(field->get_Nullable());
  auto* face = static_cast<I_FldArray*>(field->QueryInterface(kIID_FldArray));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->get_ItemsType(), kTypeLong);
  EXPECT_EQ(face->get_DimSize(), 4u);
  smart_ptr<I_PropertyContainer> properties = field->get_Properties();
  EXPECT_EQ(properties->get_Property(u"arrayitemtype")->get_Long(), static_cast<int32_t>(kTypeLong));
  EXPECT_EQ(properties->get_Property(u"arrayitemcount")->get_Long(), 4);
  EXPECT_EQ(properties->get_Property(u"segmentSize")->get_Long(), 1024);
}

TEST(ArrayFieldTest, AnArrayWithoutAnItemTypeCannotBeMade) {
  RealTable table;
  EXPECT_THROW(table.Add(u"a", kTypeArray, 0, nullptr), xTypeError) << "the factory finds no item type";
  EXPECT_EQ(table->get_FieldCount(), 0u) << "the refused field leaves nothing in the table";
  // The field itself refuses too, whoever completes it.
  smart_ptr<Field_Imp> field = CreateFieldByType(String(u"a"), kTypeArray);
  EXPECT_THROW(field->FinishCreate(&table.table(), kTypeArray, 0, nullptr), xFeatureError);
}

TEST(ArrayFieldTest, AValueThatIsNotAnArrayIsRefused) {
  RealTable table;
  smart_ptr<ZArray> field = NewArray(table, 0, 3);
  Items const items{1, 2, 3};
  uint32_t const a = Append(table, *field, &items);
  smart_ptr<I_Value> variant(internal::CreateValue(kTypeVariant, 0));
  try {
    field->WriteValueFrom(a, *variant);
    FAIL() << "a Variant was written into an Array field";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_Param(1), String(u"Writing Array-field with not Array-type value "));
  }
  EXPECT_EQ(ReadItems(*field, a), items);
}

class ArrayShapeTest : public ::testing::TestWithParam<bool> {
 protected:
  RealTable mTable{OnDisk(GetParam())};
};

INSTANTIATE_TEST_SUITE_P(ByteOrders, ArrayShapeTest, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

TEST_P(ArrayShapeTest, ANewItemCountRewritesAColumnWithRecordsOnly) {
  smart_ptr<ZArray> field = NewArray(mTable, kFieldFlagNullable, 4);
  VarCharFile* const before = field->get_VarCharFile();
  field->put_DimSize(6);
  EXPECT_EQ(field->get_VarCharFile(), before) << "a table without records keeps its files";
  EXPECT_EQ(ArrayOf(*field->get_Value()).get_DimSize(), 6u);

  Items const items = Counting(6);
  uint32_t const a = Append(mTable, *field, &items);
  uint32_t const b = Append(mTable, *field, nullptr);
  field->put_DimSize(6);
  VarCharFile* const rewritten = field->get_VarCharFile();
  EXPECT_NE(rewritten, before) << "the same count on a table with records rewrites the column";
  field->put_DimSize(3);
  EXPECT_EQ(field->get_DimSize(), 3u);
  EXPECT_EQ(field->get_Properties()->get_Property(u"arrayitemcount")->get_Long(), 3);
  EXPECT_EQ(field->get_Name(), String(u"a"));
  EXPECT_TRUE(field->get_Nullable());
  RealTable::ReopenColumn(*field);
  EXPECT_EQ(ReadItems(*field, a), (Items{1, 2, 3}));
  field->ReadValue(b);
  EXPECT_TRUE(field->get_Value()->get_IsNull());
  // A record written after the change takes the new count.
  Items const next{7, 8, 9};
  uint32_t const c = Append(mTable, *field, &next);
  EXPECT_EQ(ReadItems(*field, c), next);
}

TEST_P(ArrayShapeTest, ARefusedItemCountChangesNothing) {
  for (bool withRecords : {false, true}) {
    SCOPED_TRACE(withRecords ? "with records" : "without records");
    RealTable table(OnDisk(GetParam()));
    smart_ptr<ZArray> field = NewArray(table, 0, 3);
    Items const items{4, 5, 6};
    uint32_t const a = withRecords ? Append(table, *field, &items) : 0;
    VarCharFile* const before = field->get_VarCharFile();
    try {
      field->put_DimSize(0xFFFFFFFF);
      FAIL() << "no error";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(error.get_Param(1), String(u"Too big array size"));
    }
    EXPECT_EQ(field->get_DimSize(), 3u);
    EXPECT_EQ(ArrayOf(*field->get_Value()).get_DimSize(), 3u);
    EXPECT_EQ(field->get_VarCharFile(), before);
    if (withRecords) {
      EXPECT_EQ(ReadItems(*field, a), items);
    }
  }
}

TEST_P(ArrayShapeTest, ANewItemTypeConvertsEveryRecord) {
  smart_ptr<ZArray> field = NewArray(mTable, kFieldFlagNullable, 3);
  Items const items{1, std::nullopt, 3};
  uint32_t const a = Append(mTable, *field, &items);
  try {
    field->put_ItemsType(kTypeArray);
    FAIL() << "arrays of arrays were accepted";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_Param(1), String(u"Array-type values as Array items"));
  }
  EXPECT_EQ(field->get_ItemsType(), kTypeLong);
  EXPECT_EQ(ReadItems(*field, a), items);

  field->put_ItemsType(kTypeDouble);
  EXPECT_EQ(field->get_ItemsType(), kTypeDouble);
  EXPECT_EQ(ArrayOf(*field->get_Value()).get_ItemsType(), kTypeDouble);
  RealTable::ReopenColumn(*field);
  field->ReadValue(a);
  I_ValueArray& array = ArrayOf(*field->get_Value());
  EXPECT_EQ(array.get_ItemsType(), kTypeDouble);
  EXPECT_EQ(array.get_ValueAt(1)->get_Double(), 1.0);
  EXPECT_TRUE(array.get_ValueAt(2)->get_IsNull());
  EXPECT_EQ(array.get_ValueAt(3)->get_Double(), 3.0);
}

class ArraySchemaTest : public ::testing::Test {
 protected:
  smart_ptr<ZArray> Stored(RealTable& table, uint16_t flags, uint32_t count, char16_t const* name = u"a") {
    smart_ptr<ZArray> field = NewArray(table, flags, count, kTypeLong, name);
    field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    field->SaveToSchema(0, 0);
    return field;
  }
  smart_ptr<Schema_InMemory> mSchema{new Schema_InMemory()};
  // Permanent: its fields store their definitions.
  RealTable mTable{RealTable::kNoDatabase};
};

TEST_F(ArraySchemaTest, TheItemTypeAndCountAreStoredAndChecked) {
  smart_ptr<ZArray> field = Stored(mTable, kFieldFlagNullable, 5);
  EXPECT_EQ(mSchema->ReadInt(*field, String(u"ItemType")), static_cast<int32_t>(kTypeLong));
  EXPECT_EQ(mSchema->ReadInt(*field, String(u"ItemCount")), 5);
  field->put_DimSize(8);
  EXPECT_EQ(mSchema->ReadInt(*field, String(u"ItemCount")), 8);
  EXPECT_NO_THROW(field->CheckSchemaAttributes());

  uint16_t flags = 0;
  smart_ptr<I_PropertyContainer> loaded(new PropertyContainer());
  field->LoadFlagsFromSchema(flags, *loaded);
  EXPECT_EQ(loaded->get_Property(u"arrayitemtype")->get_Long(), static_cast<int32_t>(kTypeLong));
  EXPECT_EQ(loaded->get_Property(u"arrayitemcount")->get_Long(), 8);

  struct Row {
    const char* property;
    int32_t stored;
    const char* attribute;
  };
  for (Row const& row :
       {Row{"ItemCount", 9, "ItemCount"}, Row{"ItemType", static_cast<int32_t>(kTypeDouble), "ItemType"}}) {
    SCOPED_TRACE(row.property);
    String const property(row.property);
    int32_t const kept = mSchema->ReadInt(*field, property);
    mSchema->WriteInt(*field, property, row.stored);
    try {
      field->CheckSchemaAttributes();
      FAIL() << "no error";
    } catch (xFieldError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_WRONG_ATTRIBUTE));
      EXPECT_EQ(error.get_Param(2), String(row.attribute));
    }
    mSchema->WriteInt(*field, property, kept);
  }
}

TEST_F(ArraySchemaTest, ChangesAreRefusedOnAReadOnlySchema) {
  smart_ptr<ZArray> field = Stored(mTable, 0, 2);
  Items const items{1, 2};
  uint32_t const a = Append(mTable, *field, &items);
  mSchema->put_IsReadOnly(true);
  EXPECT_THROW(field->put_DimSize(3), xDBError);
  EXPECT_THROW(field->put_ItemsType(kTypeDouble), xDBError);
  EXPECT_THROW(field->put_Compressed(true), xDBError);
  EXPECT_EQ(field->get_DimSize(), 2u);
  EXPECT_EQ(field->get_ItemsType(), kTypeLong);
  EXPECT_FALSE(field->get_Compressed());
  EXPECT_EQ(ReadItems(*field, a), items);
}

TEST_F(ArraySchemaTest, DefaultsAreKeptAsHexadecimalTextOrNull) {
  smart_ptr<ZArray> field = Stored(mTable, kFieldFlagNullable, 3);
  smart_ptr<I_Value> value = field->get_Value()->Clone(false);
  PutItems(*value, Items{10, std::nullopt, 30});
  field->put_DefaultValue(value);
  String const text = mSchema->ReadString(*field, String(u"DefaultValue"));
  EXPECT_FALSE(text.isEmpty());
  EXPECT_NE(text, String(u"NULL"));

  smart_ptr<ZArray> loaded = Stored(mTable, kFieldFlagNullable, 3, u"loaded");
  loaded->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  loaded->put_SchemaID(field->get_SchemaID());
  loaded->LoadDefaultValue();
  ASSERT_TRUE(loaded->get_DefaultValue());
  EXPECT_EQ(ItemsIn(*loaded->get_DefaultValue()), (Items{10, std::nullopt, 30}));

  smart_ptr<I_Value> null = field->get_Value()->Clone(false);
  null->put_IsNull(true);
  field->put_DefaultValue(null);
  EXPECT_EQ(mSchema->ReadString(*field, String(u"DefaultValue")), String(u"NULL"));
  loaded->LoadDefaultValue();
  ASSERT_TRUE(loaded->get_DefaultValue());
  EXPECT_TRUE(loaded->get_DefaultValue()->get_IsNull());
}

TEST(ArrayDefaultTest, ADefaultOfAnotherRepresentationIsConvertedOrDropped) {
  RealTable table;
  smart_ptr<ZArray> field = NewArray(table, kFieldFlagNullable, 2, kTypeDouble);
  smart_ptr<I_Value> longs(internal::CreateValue(kTypeArray, internal::kValueNullable));
  ArrayOf(*longs).put_ItemsType(kTypeLong);
  ArrayOf(*longs).put_DimSize(2);
  PutItems(*longs, Items{4, 5});
  field->put_DefaultValue(longs);
  ASSERT_TRUE(field->get_DefaultValue());
  I_ValueArray& converted = ArrayOf(*field->get_DefaultValue());
  EXPECT_EQ(converted.get_ItemsType(), kTypeDouble);
  EXPECT_EQ(converted.get_ValueAt(2)->get_Double(), 5.0);

  smart_ptr<I_Value> number(internal::CreateValue(kTypeLong, 0));
  number->put_Long(1);
  field->put_DefaultValue(number);
  EXPECT_FALSE(field->get_DefaultValue()) << "a Long cannot become an array";
}

TEST_F(ArraySchemaTest, AFieldMadeAgainFromTheSchemaKeepsItsDefinition) {
  smart_ptr<ZArray> field = Stored(mTable, kFieldFlagNullable | kFieldFlagCompressed, 700);
  smart_ptr<I_Value> value = field->get_Value()->Clone(false);
  PutItems(*value, Items{1, 2});
  field->put_DefaultValue(value);

  // As a table makes its stored fields again when it opens, with their files.
  RealTable reopened(OnDisk(true));
  smart_ptr<ZArray> loaded(dynamic_cast<ZArray*>(CreateFieldByType(field->get_Name(), kTypeArray).get()));
  ASSERT_NE(loaded, nullptr);
  loaded->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  loaded->put_SchemaID(field->get_SchemaID());
  loaded->AttachToTable(static_cast<I_TableEx*>(&reopened.table()));
  loaded->LoadFromSchema();
  loaded->get_Storage()->Create();
  EXPECT_EQ(loaded->get_ItemsType(), kTypeLong);
  EXPECT_EQ(loaded->get_DimSize(), 700u);
  EXPECT_TRUE(loaded->get_Compressed());
  EXPECT_TRUE(loaded->get_Nullable());
  ASSERT_TRUE(loaded->get_DefaultValue());
  Items expected{1, 2};
  expected.resize(700, std::nullopt);
  EXPECT_EQ(ItemsIn(*loaded->get_DefaultValue()), expected);
  Items const items = Counting(700);
  uint32_t const a = Append(reopened, *loaded, &items);
  RealTable::ReopenColumn(*loaded);
  EXPECT_EQ(ReadItems(*loaded, a), items);
}

TEST_F(ArraySchemaTest, AStoredStructureComesBackCompressedAndIsChecked) {
  smart_ptr<ZArray> field = Stored(mTable, 0, 4);
  // Fields whose structure is kept in the schema.
  field->put_StoredStructure(1);
  field->put_Compressed(true);
  smart_ptr<ZArray> again = NewArray(mTable, 0, 4, kTypeLong, u"again");
  again->put_StoredStructure(1);
  again->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  again->put_SchemaID(field->get_SchemaID());
  again->LoadFromSchema();
  EXPECT_TRUE(again->get_Compressed());

  smart_ptr<ZArray> other = NewArray(mTable, 0, 5, kTypeLong, u"other");
  other->put_StoredStructure(1);
  other->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  other->put_SchemaID(field->get_SchemaID());
  try {
    other->LoadFromSchema();
    FAIL() << "a differing item count must stop the load";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_Param(2), String(u"ItemCount"));
  }
}

TEST(ArrayNullabilityTest, NullabilityChangesKeepTheValues) {
  RealTable table;
  smart_ptr<ZArray> field = NewArray(table, 0, 3);
  Items const items{1, 2, 3};
  uint32_t const a = Append(table, *field, &items);
  field->put_Nullable(true);
  EXPECT_TRUE(field->get_Nullable());
  EXPECT_EQ(field->get_DimSize(), 3u);
  uint32_t const b = Append(table, *field, nullptr);
  EXPECT_EQ(ReadItems(*field, a), items);
  field->ReadValue(b);
  EXPECT_TRUE(field->get_Value()->get_IsNull());
  EXPECT_THROW(field->put_Nullable(false), xConstraintError) << "a NULL record stops the change";
  EXPECT_TRUE(field->get_Nullable());
}

}  // namespace
}  // namespace tqr
