// A field's definition: its effective flags, its creation properties, the
// properties it stores and loads back, and the checks of a loaded definition.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <tuple>
#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/test_field.h"
#include "support/test_field_methods.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::RealTable;
using test::TestField;
using test::TestMethod;

smart_ptr<I_PropertyContainer> WithMethod(smart_ptr<TestMethod> const& method) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  smart_ptr<I_Property> tree(
      new PropertyIUnknown(String(u"METHOD_TREE"), smart_ptr<I_Unknown>(method.get())));
  properties->Add(tree);
  return properties;
}

struct FlagsCase {
  const char* name;
  uint16_t on;
  uint16_t off;
  uint16_t requested;
  bool method;
  uint16_t expected;
};

class ComputeFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(ComputeFlagsTest, EffectiveFlags) {
  FlagsCase const& row = GetParam();
  smart_ptr<TestField> field(new TestField(String(u"f"), row.on, row.off));
  smart_ptr<TestMethod> method(new TestMethod(String(u"RecID * 10")));
  smart_ptr<I_PropertyContainer> properties = row.method ? WithMethod(method) : nullptr;
  EXPECT_EQ(field->ComputeFlags(row.requested, properties.get()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, ComputeFlagsTest,
    ::testing::Values(FlagsCase{"UniqueBringsIndexed", 0, 0x0240, 0x0004, false, 0x0006},
                      FlagsCase{"IdentityDroppedByTheClass", 0, 0x0240, 0x0041, false, 0x0001},
                      FlagsCase{"AlwaysOnAdded", 0x0001, 0x0240, 0x0002, false, 0x0003},
                      FlagsCase{"MethodPropertyWinsOverTheMask", 0, 0x0260, 0x0001, true, 0x0021},
                      FlagsCase{"HashIndexAllowed", 0, 0x0040, 0x0200, false, 0x0200}),
    [](::testing::TestParamInfo<FlagsCase> const& row) { return std::string(row.param.name); });

// The fields of a permanent table write their definitions into a schema
// store of the test's own.
class FieldSchemaTest : public ::testing::Test {
 protected:
  smart_ptr<Field_Imp> Stored(RealTable& table, const char16_t* name, uint16_t flags = 0,
                              smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<Field_Imp> field = table.Add(name, kTypeLong, flags, std::move(properties));
    field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    return field;
  }
  int32_t Int(Field_Imp& field, const char16_t* name) const { return mSchema->ReadInt(field, String(name)); }
  String Text(Field_Imp& field, const char16_t* name) const {
    return mSchema->ReadString(field, String(name));
  }

  // Indexes stay in memory whatever index kinds the kernel has.
  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  RealTable mTable{RealTable::kNoDatabase};
  smart_ptr<Schema_InMemory> mSchema{new Schema_InMemory()};
};

TEST_F(FieldSchemaTest, DefinitionIsWrittenWhole) {
  smart_ptr<Field_Imp> first = Stored(mTable, u"first");
  smart_ptr<Field_Imp> field = Stored(mTable, u"price", kFieldFlagNullable | kFieldFlagUnique);
  field->put_SchemaWriteSuspended(true);
  field->put_IndexName(String(u"price_idx"));
  field->put_SchemaWriteSuspended(false);
  field->SaveToSchema(0, 0);
  EXPECT_EQ(Text(*field, u"Name"), String(u"price"));
  EXPECT_EQ(Int(*field, u"Type"), static_cast<int32_t>(kTypeLong));
  // The system fields come first.
  int32_t const system = mTable->get_SystemFieldCount();
  EXPECT_EQ(Int(*field, u"FieldID"), system + 2);
  EXPECT_EQ(Int(*field, u"Field_Index"), system + 2);
  EXPECT_EQ(Int(*field, u"IsMethod"), 0);
  EXPECT_EQ(Text(*field, u"IndexName"), String(u"price_idx"));
  EXPECT_EQ(Int(*field, u"Nullable"), 1);
  EXPECT_EQ(Int(*field, u"Indexed"), 1);
  EXPECT_EQ(Int(*field, u"Unique"), 1);
  EXPECT_EQ(Int(*field, u"AutoInc"), 0);
  EXPECT_EQ(Int(*field, u"IndexHashed"), 0);
  EXPECT_EQ(Int(*field, u"IsEncrypted"), 0);
  EXPECT_NE(first->get_SchemaID(), field->get_SchemaID());
}

TEST_F(FieldSchemaTest, FieldWritesThroughItsTablesStore) {
  mTable->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  smart_ptr<Field_Imp> field = mTable.Add(u"plain");
  field->put_Nullable(true);
  EXPECT_EQ(Int(*field, u"Nullable"), 1);
  mTable->put_SchemaWriteSuspended(true);
  field->put_Indexed(true);
  EXPECT_EQ(mSchema->ReadInt(*field, String(u"Indexed"), nullptr), 0) << "writing suspended for the table";
  mTable->put_SchemaWriteSuspended(false);
  mTable->put_SchemaContainer(nullptr);
}

TEST_F(FieldSchemaTest, TemporaryTableWritesNoDefinition) {
  // A database in memory makes its tables temporary.
  RealTable temporary;
  ASSERT_TRUE(temporary->get_IsTemporary());
  smart_ptr<Field_Imp> field = Stored(temporary, u"t");
  field->SaveToSchema(0, 0);
  EXPECT_EQ(mSchema->get_RecordCount(), 0u);
  EXPECT_EQ(mSchema->get_ChangeCounter(), 1u);
}

TEST_F(FieldSchemaTest, LoadedDefinitionMakesTheSameField) {
  smart_ptr<Field_Imp> field = Stored(mTable, u"price", kFieldFlagNullable | kFieldFlagUnique);
  field->put_DefaultValue([] {
    smart_ptr<I_Value> v(internal::CreateValue(kTypeLong, internal::kValueNullable));
    v->put_Long(12);
    return v;
  }());
  field->SaveToSchema(0, 0);

  // As a table makes its stored fields again when it opens.
  RealTable reopened(RealTable::kNoDatabase);
  smart_ptr<Field_Imp> loaded = CreateFieldByType(String(u"price"), kTypeLong);
  loaded->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  loaded->put_SchemaID(field->get_SchemaID());
  loaded->AttachToTable(static_cast<I_TableEx*>(&reopened.table()));
  loaded->LoadFromSchema();
  EXPECT_EQ(loaded->get_Type(), kTypeLong);
  EXPECT_TRUE(loaded->get_Nullable());
  EXPECT_TRUE(loaded->get_Unique());
  EXPECT_TRUE(loaded->get_Indexed());
  EXPECT_EQ(loaded->get_ID(), field->get_ID());
  ASSERT_NE(loaded->get_DefaultValue(), nullptr);
  EXPECT_EQ(loaded->get_DefaultValue()->get_Long(), 12);
  EXPECT_EQ(mSchema->get_ChangeCounter(), 0u) << "loading writes nothing back";
}

TEST_F(FieldSchemaTest, StoredStructureIsCheckedAgainstTheField) {
  smart_ptr<Field_Imp> field = Stored(mTable, u"f", kFieldFlagNullable);
  // A field whose structure is kept in the schema checks what it loads.
  field->put_StoredStructure(1);
  field->SaveToSchema(0, 0);
  field->LoadFromSchema();

  mSchema->WriteInt(*field, String(u"Nullable"), 0);
  try {
    field->LoadFromSchema();
    FAIL() << "a differing attribute must stop the load";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_WRONG_ATTRIBUTE));
    EXPECT_EQ(error.get_Param(2), String(u"Nullable"));
  }
  mSchema->WriteInt(*field, String(u"Nullable"), 1);
  mSchema->WriteInt(*field, String(u"AutoInc"), 1);
  try {
    field->LoadFromSchema();
    FAIL() << "identity differs";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_Param(2), String(u"Identity"));
  }
  mSchema->WriteInt(*field, String(u"AutoInc"), 0);
  mSchema->WriteInt(*field, String(u"Type"), 19);
  try {
    field->LoadFromSchema();
    FAIL() << "a stored type of another class must stop the load";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_WRONG_TYPE));
    EXPECT_EQ(error.get_Param(1), String(u"f"));
    EXPECT_FALSE(error.get_Param(2).isEmpty());
  }
}

TEST_F(FieldSchemaTest, CalculatedFieldStoresItsMethodText) {
  smart_ptr<test::RecordingSchema> recording(new test::RecordingSchema());
  smart_ptr<TestMethod> method(new TestMethod(String(std::u16string(503, u'x').c_str())));
  smart_ptr<Field_Imp> field = Stored(mTable, u"calc", 0, WithMethod(method));
  field->put_SchemaContainer(smart_ptr<I_Schema>(recording.get()));
  EXPECT_TRUE(field->get_IsMethod());
  EXPECT_EQ(method->mField, static_cast<I_Field*>(field.get()));
  field->SaveToSchema(0, 0);
  EXPECT_EQ(recording->ReadInt(*field, String(u"IsMethod"), nullptr), 1);
  EXPECT_TRUE(recording->mLongTexts.empty()) << "503 characters are an ordinary text";
  method->put_Text(String(std::u16string(504, u'x').c_str()));
  field->SaveToSchema(0, 0);
  EXPECT_EQ(recording->mLongTexts, std::vector<std::string>{"MethodText"});
  EXPECT_EQ(recording->ReadLongText(*field, String(u"MethodText")), method->get_Text());
  smart_ptr<I_PropertyContainer> properties = field->get_Properties();
  smart_ptr<I_Property> text = properties->get_Property(u"METHOD_TEXT");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->get_String(), method->get_Text());

  field->put_StoredStructure(1);
  field->LoadFromSchema();
  method->put_Text(String(u"other"));
  try {
    field->LoadFromSchema();
    FAIL() << "another method text must stop the load";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_Param(2), String(u"MethodText"));
  }
}

TEST_F(FieldSchemaTest, CalculatedFieldComputesItsValues) {
  smart_ptr<TestMethod> method(new TestMethod(String(u"RecID * 10")));
  // The field joins a table of three records.
  mTable.AddBlankRecords(3);
  smart_ptr<Field_Imp> field = Stored(mTable, u"calc", 0, WithMethod(method));
  field->ReadValue(2);
  EXPECT_EQ(field->get_Value()->get_Long(), 20);
  EXPECT_EQ(field->get_OriginalValue(3)->get_Long(), 30);
  EXPECT_FALSE(method->mEvaluating) << "the method is switched back after computing";
  EXPECT_EQ(field->get_MethodText(), String(u"RecID * 10"));
  field->put_MethodText(String(u"RecID * 20"));
  EXPECT_EQ(method->get_Text(), String(u"RecID * 20"));
}

TEST_F(FieldSchemaTest, CreationPropertiesNameTheIndexAndTheJoinColumn) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"INDEX_NAME"), String(u"by_price"))));
  properties->Add(smart_ptr<I_Property>(new PropertyLong(String(u"JOIN_COLUMN_INDEX"), 4)));
  smart_ptr<Field_Imp> field = Stored(mTable, u"price", 0, properties);
  EXPECT_EQ(field->get_IndexName(), String(u"by_price"));
  EXPECT_EQ(field->get_JoinColumnIndex(), 4);
}

TEST_F(FieldSchemaTest, MethodTextWithoutAMethodMakerIsRefused) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(String(u"1 + 1"))));
  FieldMethodFactory const installed = SetFieldMethodFactory(nullptr);
  EXPECT_THROW(mTable.Add(u"calc", kTypeLong, 0, properties), xFieldError);
  SetFieldMethodFactory(installed);
  EXPECT_EQ(mTable->get_FieldCount(), 0u) << "the refused field leaves nothing in the table";
}

// A text default reads the same while the database stays open as after it
// opens again, which reads the stored text back into a value of the kind the
// field's users read: a String or VarChar column keeps it cut to its length,
// a character of two units that the cut would split going whole; a Text or
// JSON column keeps it whole. New records take what the field shows.
struct TextDefaultCase {
  const char* name;
  uint32_t type;
  uint32_t maxLength;  // 0: the type's own
  const char16_t* given;
  const char16_t* kept;
};

void PrintTo(TextDefaultCase const& row, std::ostream* out) {
  *out << row.name;
}

// Longer than a schema keeps in its short texts.
std::u16string const kLongTextHolder(600, u'x');
const char16_t* const kLongText = kLongTextHolder.c_str();

class TextDefaultTest : public ::testing::TestWithParam<TextDefaultCase> {};

TEST_P(TextDefaultTest, ReadsTheSameAfterReopening) {
  TextDefaultCase const& row = GetParam();
  RealTable table(RealTable::kOnDisk);
  smart_ptr<I_Value> given(internal::CreateValue_Text(internal::kValueNullable, nullptr));
  given->put_String(String(row.given));
  table
      .Add(u"d", row.type, kFieldFlagNullable, row.maxLength ? RealTable::MaxLength(row.maxLength) : nullptr)
      ->put_DefaultValue(given);
  std::string const kept = String(row.kept).getBufferUtf8();
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopening" : "while open");
    if (reopened) table.Reopen();
    Field_Imp& field = table.Named(u"d");
    ASSERT_NE(field.get_DefaultValue(), nullptr);
    EXPECT_EQ(field.get_DefaultValue()->get_String(-1).getBufferUtf8(), kept);
    table.Load(table.AddRecord([] {}));
    EXPECT_EQ(field.get_Value()->get_String(-1).getBufferUtf8(), kept);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TextDefaultTest,
    ::testing::Values(
        TextDefaultCase{"StringCut", kTypeString, 2, u"ab\U0001F600", u"ab"},
        TextDefaultCase{"VarCharDropsASplitPair", kTypeVarChar, 2, u"a\U0001F600", u"a"},
        TextDefaultCase{"VarCharKeepsAPairThatFits", kTypeVarChar, 2, u"\U0001F600", u"\U0001F600"},
        TextDefaultCase{"TextWhole", kTypeText, 0, u"long \U0001F600 text", u"long \U0001F600 text"},
        TextDefaultCase{"JsonWhole", kTypeJSON, 0, u"{\"k\":1}", u"{\"k\":1}"},
        TextDefaultCase{"TextLongerThanAShortSchemaText", kTypeText, 0, kLongText, kLongText}),
    [](::testing::TestParamInfo<TextDefaultCase> const& row) { return std::string(row.param.name); });

// The stored form of a default of bytes, and the texts an older database
// holds for one, which read back as they always did: the text's units taken
// as bytes, also where it begins with the mark of hex digits but does not
// go on with them.
TEST_F(FieldSchemaTest, ByteDefaultsAreStoredAsMarkedHexAndOlderTextsReadAsBefore) {
  smart_ptr<Field_Imp> field =
      mTable.Add(u"bytes", kTypeVarBinary, kFieldFlagNullable, RealTable::MaxLength(8));
  field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  smart_ptr<I_Value> given = field->get_Value()->Clone(false);
  uint8_t const bytes[] = {0x00, 0xFF, 0x10};
  static_cast<I_ValueBinary*>(given->QueryInterface(kIID_ValueBinary))->put_Data(bytes, sizeof bytes);
  field->put_DefaultValue(given);
  EXPECT_EQ(Text(*field, u"DefaultValue"), String(u"\uFFFF00FF10"));

  int loads = 0;
  struct OlderText {
    const char16_t* text;
    std::vector<uint8_t> bytes;
  };
  for (OlderText const& row : {OlderText{u"ab", {0x61, 0x00, 0x62, 0x00}},
                               OlderText{u"\uFFFF610", {0xFF, 0xFF, 0x36, 0x00, 0x31, 0x00, 0x30, 0x00}},
                               OlderText{u"\uFFFF6a", {0xFF, 0xFF, 0x36, 0x00, 0x61, 0x00}}}) {
    SCOPED_TRACE(String(row.text).getBufferUtf8());
    String const text(row.text);
    mSchema->WriteString(*field, String(u"DefaultValue"), &text);
    std::u16string const name = u"loaded" + std::u16string(1, static_cast<char16_t>(u'a' + loads++));
    smart_ptr<Field_Imp> loaded =
        mTable.Add(name.c_str(), kTypeVarBinary, kFieldFlagNullable, RealTable::MaxLength(8));
    loaded->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    loaded->put_SchemaID(field->get_SchemaID());
    loaded->LoadDefaultValue();
    ASSERT_NE(loaded->get_DefaultValue(), nullptr);
    I_Value const& value = *loaded->get_DefaultValue();
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t const*>(value.begin()),
                                   reinterpret_cast<uint8_t const*>(value.end())),
              row.bytes);
  }
}

// A floating-point default comes back as the very number it was, not as
// the digits its scale prints, after the database opens again.
struct NumberDefaultCase {
  const char* name;
  uint32_t type;
  double given;
};

void PrintTo(NumberDefaultCase const& row, std::ostream* out) {
  *out << row.name;
}

class NumberDefaultTest : public ::testing::TestWithParam<NumberDefaultCase> {};

TEST_P(NumberDefaultTest, ReadsTheSameAfterReopening) {
  NumberDefaultCase const& row = GetParam();
  RealTable table(RealTable::kOnDisk);
  smart_ptr<Field_Imp> made = table.Add(u"d", row.type, kFieldFlagNullable);
  smart_ptr<I_Value> given = made->get_Value()->Clone(false);
  given->put_Double(row.given);
  made->put_DefaultValue(given);
  double const kept = made->get_DefaultValue()->get_Double();
  made = nullptr;
  table.Reopen();
  Field_Imp& field = table.Named(u"d");
  ASSERT_NE(field.get_DefaultValue(), nullptr);
  EXPECT_EQ(std::bit_cast<uint64_t>(field.get_DefaultValue()->get_Double()), std::bit_cast<uint64_t>(kept))
      << field.get_DefaultValue()->get_Double() << " for " << kept;
  table.Load(table.AddRecord([] {}));
  EXPECT_EQ(std::bit_cast<uint64_t>(field.get_Value()->get_Double()), std::bit_cast<uint64_t>(kept));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NumberDefaultTest,
    ::testing::Values(NumberDefaultCase{"DoubleManyDigits", kTypeDouble, 0.1234567890123456789},
                      NumberDefaultCase{"DoubleNegativeZero", kTypeDouble, -0.0},
                      NumberDefaultCase{"DoubleLargest", kTypeDouble, 1.7976931348623157e308},
                      NumberDefaultCase{"DoubleTiny", kTypeDouble, 4.9e-324},
                      NumberDefaultCase{"FloatManyDigits", kTypeFloat, 3.14159274},
                      NumberDefaultCase{"FloatLargest", kTypeFloat, 3.4028234663852886e38}),
    [](::testing::TestParamInfo<NumberDefaultCase> const& row) { return std::string(row.param.name); });

// A default of bytes (a binary column's, or the payload a Variant column
// keeps with its type) is stored so that every byte, a zero among them,
// comes back when the database opens again, in either byte order of its
// files; new records take the same bytes.
struct ByteDefaultCase {
  const char* name;
  uint32_t type;
  uint32_t maxLength;  // 0: the type's own
  std::vector<uint8_t> bytes;
  const char16_t* variantText;  // a Variant's payload instead of the bytes
  int32_t variantLong;
};

void PrintTo(ByteDefaultCase const& row, std::ostream* out) {
  *out << row.name;
}

class ByteDefaultTest : public ::testing::TestWithParam<std::tuple<ByteDefaultCase, RealTable::Keep>> {
 protected:
  static std::vector<uint8_t> BytesOf(I_Value const& value) {
    return {reinterpret_cast<uint8_t const*>(value.begin()), reinterpret_cast<uint8_t const*>(value.end())};
  }
  static smart_ptr<I_Value> Given(Field_Imp& field, ByteDefaultCase const& row) {
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    if (row.type != kTypeVariant) {
      static_cast<I_ValueBinary*>(value->QueryInterface(kIID_ValueBinary))
          ->put_Data(row.bytes.data(), static_cast<uint32_t>(row.bytes.size()));
      return value;
    }
    smart_ptr<I_Value> payload;
    if (row.variantText) {
      payload = smart_ptr<I_Value>(internal::CreateValue_Text(internal::kValueNullable, nullptr));
      payload->put_String(String(row.variantText));
    } else {
      payload = smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 0));
      payload->put_Long(row.variantLong);
    }
    static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant))->put_VariantValue(payload);
    return value;
  }
};

TEST_P(ByteDefaultTest, ReadsTheSameAfterReopening) {
  auto const& [row, keep] = GetParam();
  RealTable table(keep);
  smart_ptr<Field_Imp> made = table.Add(u"d", row.type, kFieldFlagNullable,
                                        row.maxLength ? RealTable::MaxLength(row.maxLength) : nullptr);
  made->put_DefaultValue(Given(*made, row));
  std::vector<uint8_t> const kept = BytesOf(*made->get_DefaultValue());
  ASSERT_FALSE(kept.empty());
  made = nullptr;
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopening" : "while open");
    if (reopened) table.Reopen();
    Field_Imp& field = table.Named(u"d");
    ASSERT_NE(field.get_DefaultValue(), nullptr);
    EXPECT_EQ(BytesOf(*field.get_DefaultValue()), kept);
    table.Load(table.AddRecord([] {}));
    EXPECT_EQ(BytesOf(*field.get_Value()), kept);
    if (row.type == kTypeVariant) {
      smart_ptr<I_Value> payload =
          static_cast<I_ValueVariant*>(field.get_Value()->QueryInterface(kIID_ValueVariant))
              ->get_VariantValue();
      ASSERT_NE(payload, nullptr);
      if (row.variantText)
        EXPECT_EQ(payload->get_String(-1), String(row.variantText));
      else
        EXPECT_EQ(payload->get_Long(), row.variantLong);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ByteDefaultTest,
    ::testing::Combine(
        ::testing::Values(
            // The bytes of the text 'ab' as SQL gives them to a binary column.
            ByteDefaultCase{"VarBinaryTextUnits", kTypeVarBinary, 4, {0x61, 0x00, 0x62, 0x00}, nullptr, 0},
            ByteDefaultCase{
                "FixedBinaryTextUnits", kTypeFixedBinary, 4, {0x61, 0x00, 0x62, 0x00}, nullptr, 0},
            ByteDefaultCase{"VarBinaryLeadingZero", kTypeVarBinary, 4, {0x00, 0xFF, 0x10}, nullptr, 0},
            ByteDefaultCase{"VarBinaryNoText", kTypeVarBinary, 6, {0xC3, 0xA9, 0xFF}, nullptr, 0},
            ByteDefaultCase{"VarBinaryAscii", kTypeVarBinary, 6, {0x61, 0x62, 0x63}, nullptr, 0},
            ByteDefaultCase{"VarBinaryLong", kTypeVarBinary, 400, std::vector<uint8_t>(400, 0xA5), nullptr,
                            0},
            ByteDefaultCase{"VariantText", kTypeVariant, 0, {}, u"v", 0},
            ByteDefaultCase{"VariantLong", kTypeVariant, 0, {}, nullptr, 5}),
        ::testing::Values(RealTable::kOnDisk, RealTable::kOnDiskSwapped)),
    [](::testing::TestParamInfo<std::tuple<ByteDefaultCase, RealTable::Keep>> const& row) {
      return std::string(std::get<0>(row.param).name) +
             (std::get<1>(row.param) == RealTable::kOnDisk ? "" : "OtherByteOrder");
    });

}  // namespace
}  // namespace tqr
