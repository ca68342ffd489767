// String and VarChar fields: maximal lengths, the index kinds they ask for,
// values written and read back (NULL, empty, full length, any characters) and
// searches through the string index, by words included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::Members;
using test::RealTable;
using Ids = std::vector<uint32_t>;

smart_ptr<I_PropertyContainer> MaxLen(int32_t length) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  if (length > 0) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(length))));
  return properties;
}

// A String or VarChar field made by the table's factory.
smart_ptr<ZString> Make(RealTable& table, bool varChar, uint16_t flags = 0,
                        smart_ptr<I_PropertyContainer> properties = nullptr, const char16_t* name = u"s") {
  smart_ptr<ZString> field =
      table.Add<ZString>(name, varChar ? kTypeVarChar : kTypeString, flags, properties);
  if (varChar != (dynamic_cast<ZVarChar*>(field.get()) != nullptr)) throw std::logic_error("another class");
  return field;
}

std::u16string TextOf(I_Value const& value) {
  return std::u16string(value.get_String(-1).view());
}

struct LengthCase {
  const char* name;
  bool varChar;
  int32_t requested;  // 0: no "maxlen"
  uint32_t expected;
};

class StringMaxLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(StringMaxLengthTest, CreationMaximalLength) {
  LengthCase const& row = GetParam();
  RealTable table;
  smart_ptr<ZString> field = Make(table, row.varChar, 0, MaxLen(row.requested));
  EXPECT_EQ(field->get_MaxLength(), row.expected);
  smart_ptr<I_Property> reported = field->get_Properties()->get_Property(u"maxlen");
  ASSERT_TRUE(reported);
  EXPECT_EQ(static_cast<uint32_t>(reported->get_Long()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringMaxLengthTest,
    ::testing::Values(LengthCase{"StringDefault", false, 0, 20}, LengthCase{"StringGiven", false, 300, 300},
                      LengthCase{"VarCharDefault", true, 0, 2044}, LengthCase{"VarCharGiven", true, 7, 7},
                      LengthCase{"VarCharCapped", true, 5000, 2044}),
    [](::testing::TestParamInfo<LengthCase> const& row) { return std::string(row.param.name); });

TEST(VarCharFieldTest, MaximalLengthAboveTheCapIsRefused) {
  RealTable table;
  smart_ptr<ZString> field = Make(table, true, 0, MaxLen(5000));
  try {
    field->put_MaxLength(2045);
    ADD_FAILURE() << "2045 characters accepted";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_MAX_LENGTH_TOO_BIG);
  }
  EXPECT_EQ(field->get_MaxLength(), 2044u);
  EXPECT_TRUE(field->put_MaxLength(2044));
  EXPECT_EQ(field->get_TypeString(nullptr), String(u"VarChar"));
}

struct KindCase {
  const char* name;
  uint16_t flags;
  int32_t kind;
  int32_t forcedKind;
};

class StringIndexKindTest : public ::testing::TestWithParam<std::tuple<KindCase, bool>> {};

TEST_P(StringIndexKindTest, AsksForTheStringKinds) {
  auto const& [row, varChar] = GetParam();
  RealTable table;
  smart_ptr<ZString> field = Make(table, varChar, row.flags);
  EXPECT_EQ(field->get_IndexKind(false), row.kind);
  EXPECT_EQ(field->get_IndexKind(true), row.forcedKind);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringIndexKindTest,
    ::testing::Combine(
        ::testing::Values(KindCase{"Plain", 0, kIndexKind_String, kIndexKind_String},
                          KindCase{"Unique", kFieldFlagUnique, kIndexKind_UniqueString, kIndexKind_String},
                          KindCase{"Hashed", kFieldFlagIndexHashed, kIndexKind_Hash, kIndexKind_Hash},
                          KindCase{"HashedUnique", kFieldFlagIndexHashed | kFieldFlagUnique,
                                   kIndexKind_UniqueHash, kIndexKind_Hash}),
        ::testing::Bool()),
    [](::testing::TestParamInfo<std::tuple<KindCase, bool>> const& row) {
      return std::string(std::get<0>(row.param).name) + (std::get<1>(row.param) ? "VarChar" : "String");
    });

// Records 1..6 of a field of maximal length 10, String or VarChar.
class StringValuesTest : public ::testing::TestWithParam<bool> {
 protected:
  static constexpr uint32_t kMaxLength = 10;
  void SetUp() override {
    mField = Make(mTable, GetParam(), kFieldFlagNullable, MaxLen(kMaxLength));
    for (std::u16string const& text : kTexts) Append(text, text == u"<null>");
  }
  void Append(std::u16string const& text, bool isNull) {
    mTable.AddRecord([&] {
      I_Value* current = mField->get_ValueForUpdate(kValueAccess_ForAdd);
      if (isNull)
        current->put_IsNull(true);
      else
        current->put_String(text.data(), text.data() + text.size());
    });
  }
  smart_ptr<I_Value> Text(std::u16string const& text) {
    smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 100, nullptr));
    value->put_String(text.data(), text.data() + text.size());
    return value;
  }
  void ExpectStored() {
    for (uint32_t record = 1; record <= kTexts.size(); ++record) {
      mField->ReadValue(record);
      std::u16string const& expected = kTexts[record - 1];
      EXPECT_EQ(mField->get_Value()->get_IsNull(), expected == u"<null>") << "record " << record;
      if (expected != u"<null>") {
        EXPECT_EQ(TextOf(*mField->get_Value()), expected) << "record " << record;
      }
    }
  }

  const std::vector<std::u16string> kTexts = {
      u"red green", u"", u"0123456789", u"<null>", u"gr\u00fcn \u7eff", u"green \U0001F600"};

  RealTable mTable;
  smart_ptr<ZString> mField;
};

TEST_P(StringValuesTest, ReadBackAsWritten) {
  ExpectStored();
}

TEST_P(StringValuesTest, TextLongerThanTheMaximalLengthIsCut) {
  Append(u"0123456789abc", false);
  mField->ReadValue(static_cast<uint32_t>(kTexts.size() + 1));
  EXPECT_EQ(TextOf(*mField->get_Value()), u"0123456789");
}

TEST_P(StringValuesTest, RewrittenShorterAndNullAgain) {
  mTable.Load(3);
  mField->get_ValueForUpdate(kValueAccess_ForUpdate)->put_String(String(u"ab"));
  mTable->UpdateRecord(3);
  mTable.Load(1);
  mField->get_ValueForUpdate(kValueAccess_ForUpdate)->put_IsNull(true);
  mTable->UpdateRecord(1);
  mField->ReadValue(3);
  EXPECT_EQ(TextOf(*mField->get_Value()), u"ab");
  mField->ReadValue(1);
  EXPECT_TRUE(mField->get_Value()->get_IsNull());
  EXPECT_EQ(Members(mField->FindNulls(nullptr, 0)), (Ids{1, 4}));
}

TEST_P(StringValuesTest, SearchesThroughTheStringIndex) {
  mField->put_Indexed(true);
  I_Index* index = mField->get_Storage()->get_Index();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(Members(mField->FindValue(*Text(u"0123456789"), nullptr, 0)), (Ids{3}));
  EXPECT_EQ(Members(mField->FindValue(*Text(u"gr\u00fcn \u7eff"), nullptr, 0)), (Ids{5}));
  EXPECT_EQ(Members(mField->FindNulls(nullptr, 0)), (Ids{4}));
  auto* strings = static_cast<I_FldString*>(mField->QueryInterface(kIID_FldString));
  EXPECT_EQ(Members(strings->FindStartsWith(*Text(u"gr"), nullptr, 0)), (Ids{5, 6}));
  ExpectStored();
}

TEST_P(StringValuesTest, ByWordsIndexFindsEachWord) {
  mField->put_Indexed(true);
  auto* strings = static_cast<I_FldString*>(mField->QueryInterface(kIID_FldString));
  strings->put_IndexByWords(true);
  EXPECT_EQ(strings->SplitToWords(String(u"red green")).isEmpty(), false);
  EXPECT_EQ(Members(mField->FindValue(*Text(u"green"), nullptr, 0)), (Ids{1, 6}));
  EXPECT_EQ(Members(mField->FindValue(*Text(u"red"), nullptr, 0)), (Ids{1}));
  strings->put_IndexByWords(false);
  EXPECT_EQ(Members(mField->FindValue(*Text(u"green"), nullptr, 0)), Ids{}) << "whole values again";
}

TEST_P(StringValuesTest, LongerMaximalLengthKeepsTheValues) {
  EXPECT_TRUE(mField->put_MaxLength(kMaxLength * 3));
  EXPECT_EQ(mField->get_MaxLength(), kMaxLength * 3);
  ExpectStored();
  Append(u"0123456789abc", false);
  mField->ReadValue(static_cast<uint32_t>(kTexts.size() + 1));
  EXPECT_EQ(TextOf(*mField->get_Value()), u"0123456789abc");
}

INSTANTIATE_TEST_SUITE_P(Kinds, StringValuesTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "VarChar" : "String");
                         });

class StringSchemaTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mField = Make(mTable, GetParam(), 0, MaxLen(12));
    mField->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    mSchema->WriteInt(*mField, String(u"MaxLength"), 12);
  }
  // Permanent: its fields store their definitions.
  RealTable mTable{RealTable::kNoDatabase};
  smart_ptr<Schema_InMemory> mSchema{new Schema_InMemory()};
  smart_ptr<ZString> mField;
};

TEST_P(StringSchemaTest, StoredAttributesComeBackAsFlagsAndMaximalLength) {
  mSchema->WriteInt(*mField, String(u"ByWords"), 1);
  mSchema->WriteInt(*mField, String(u"IndexHashed"), 1);
  uint16_t flags = 0;
  smart_ptr<I_PropertyContainer> bag(new PropertyContainer());
  mField->LoadFlagsFromSchema(flags, *bag);
  EXPECT_EQ(flags & (kFieldFlagIndexByWords | kFieldFlagIndexHashed),
            kFieldFlagIndexByWords | kFieldFlagIndexHashed);
  smart_ptr<I_Property> maxLength = bag->get_Property(u"maxlen");
  ASSERT_TRUE(maxLength);
  EXPECT_EQ(maxLength->get_Long(), 12);
}

struct MismatchCase {
  const char* name;
  const char16_t* property;
  int64_t stored;
};

TEST_P(StringSchemaTest, StoredAttributeThatDiffersIsNamed) {
  mField->CheckSchemaAttributes();
  const std::vector<MismatchCase> cases = {{"ByWords", u"ByWords", 1}, {"MaxLength", u"MaxLength", 13}};
  for (MismatchCase const& row : cases) {
    mSchema->WriteInt(*mField, String(row.property), row.stored);
    try {
      mField->CheckSchemaAttributes();
      ADD_FAILURE() << row.name << " mismatch not seen";
    } catch (xFieldError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_WRONG_ATTRIBUTE) << row.name;
    }
    mSchema->WriteInt(*mField, String(u"ByWords"), 0);
    mSchema->WriteInt(*mField, String(u"MaxLength"), 12);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StringSchemaTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "VarChar" : "String");
                         });

TEST(VarCharDiagnoseTest, ReportNamesTheTypeAndChecksTheFile) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "native");
    RealTable table(swapped ? RealTable::kOnDiskSwapped : RealTable::kOnDisk);
    smart_ptr<ZString> field = Make(table, true, kFieldFlagNullable, MaxLen(40), u"v");
    for (char16_t const* text : {u"first", u"", u"a longer value of the column"})
      table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text)); });
    String report;
    smart_ptr<I_OStream> out(new String_Stream(report));
    EXPECT_TRUE(field->Diagnose(out.get(), 4));
    std::u16string const text(report.view());
    EXPECT_EQ(text.rfind(u"Field: v , type VarChar\n", 0), 0u) << report.getBufferUtf8();
  }
}

TEST(VarCharNullableTest, NullMapComesAndGoesWithNullable) {
  RealTable table(RealTable::kOnDisk);
  smart_ptr<ZString> field = Make(table, true, 0, MaxLen(20), u"v");
  uint32_t const first =
      table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"kept")); });
  field->put_Nullable(true);
  ASSERT_TRUE(field->get_Nullable());
  uint32_t const second =
      table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true); });
  RealTable::ReopenColumn(*field);
  field->ReadValue(second);
  EXPECT_TRUE(field->get_Value()->get_IsNull());
  field->ReadValue(first);
  EXPECT_EQ(TextOf(*field->get_Value()), u"kept");
  // A NULL record keeps the null map.
  EXPECT_THROW(field->put_Nullable(false), xException);
  EXPECT_TRUE(field->get_Nullable());
  table.Load(second);
  field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_String(String(u"now set"));
  table->UpdateRecord(second);
  field->put_Nullable(false);
  EXPECT_FALSE(field->get_Nullable());
  field->ReadValue(second);
  EXPECT_EQ(TextOf(*field->get_Value()), u"now set");
  EXPECT_FALSE(field->get_Value()->get_IsNull());
}

// The bytes the VarChar file holds for a record, whatever the table says of it.
std::string StoredBytes(ZString& field, uint32_t recID) {
  VarCharFile* file = dynamic_cast<VarCharStorage&>(*field.get_Storage()).get_VarCharFile();
  std::string bytes(200, '\0');
  bytes.resize(file->ReadValue(recID, bytes.data(), static_cast<uint32_t>(bytes.size())));
  return bytes;
}

// A record the table no longer has keeps its text in the VarChar file when
// its deletion did not reach the file; a repair empties it, leaves the
// others, and flushes the table so that the repair is on disk. Not forced, it
// acts only over a database storage that passes its diagnosis: a field
// without a database leaves everything, the flush included.
TEST(VarCharRepairTest, EmptiesTheRecordsTheTableNoLongerHasAndFlushes) {
  for (bool forced : {true, false}) {
    SCOPED_TRACE(forced ? "forced" : "not forced");
    RealTable table(forced ? RealTable::kInMemory : RealTable::kNoDatabase);
    smart_ptr<ZString> field = Make(table, true, kFieldFlagNullable, MaxLen(40), u"v");
    for (char16_t const* text : {u"kept one", u"left behind", u"kept two"})
      table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text)); });
    // The record goes, but its release does not reach the file (as a crash
    // between the two leaves it): the file gets the text back.
    std::string const left = StoredBytes(*field, 2);
    ASSERT_FALSE(left.empty());
    table->DeleteRecord(2);
    ASSERT_FALSE(table->get_RecordExists(2));
    dynamic_cast<VarCharStorage&>(*field->get_Storage())
        .get_VarCharFile()
        ->WriteValue(2, left.data(), static_cast<uint32_t>(left.size()));
    ASSERT_EQ(StoredBytes(*field, 2), left);
    int64_t const flushes = table.Flushes();
    if (forced)
      field->Repair();
    else
      field->RepairData(false);
    EXPECT_EQ(StoredBytes(*field, 2).empty(), forced);
    EXPECT_EQ(table.Flushes(), flushes + (forced ? 1 : 0));
    for (uint32_t recID : {1u, 3u}) {
      field->ReadValue(recID);
      EXPECT_EQ(TextOf(*field->get_Value()), recID == 1 ? u"kept one" : u"kept two") << "record " << recID;
    }
  }
}

}  // namespace
}  // namespace tqr
