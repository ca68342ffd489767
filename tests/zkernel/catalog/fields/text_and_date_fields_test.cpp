// The text face of string fields (prefix, suffix and substring searches, LIKE
// as a prefix search, index by words) and the date and time base (searched
// texts parsed as the field's own values).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/catalog/fields/fld_date.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace text_and_date_fields_test {
namespace {

using test::RealTable;
using Ids = std::vector<uint32_t>;
using test::Members;

smart_ptr<I_Value> Text(const char16_t* text, int32_t maxLength = 100) {
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, maxLength, nullptr));
  value->put_String(String(text));
  return value;
}

// Records 1..5: "apple", "banana", "grape", "applesauce", NULL.
class TextFieldTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mField = mTable.Add<ZString>(u"s", kTypeString, kFieldFlagNullable, RealTable::MaxLength(12));
    for (const char16_t* text :
         {u"apple", u"banana", u"grape", u"applesauce", static_cast<const char16_t*>(nullptr)}) {
      mTable.AddRecord([&] {
        I_Value* current = mField->get_ValueForUpdate(kValueAccess_ForAdd);
        if (text)
          current->put_String(String(text));
        else
          current->put_IsNull(true);
      });
    }
    if (GetParam()) mField->put_Indexed(true);
  }
  I_FldString& Strings() { return *static_cast<I_FldString*>(mField->QueryInterface(kIID_FldString)); }
  int64_t Counter(EFieldCounter counter) const { return mField->get_Statistics().Get(counter); }

  RealTable mTable;
  smart_ptr<ZString> mField;
};

TEST_P(TextFieldTest, PrefixSuffixAndSubstring) {
  EXPECT_EQ(Members(Strings().FindStartsWith(*Text(u"app"), nullptr, 0)), (Ids{1, 4}));
  EXPECT_EQ(Members(Strings().FindEndsWith(*Text(u"e"), nullptr, 0)), (Ids{1, 3, 4}));
  EXPECT_EQ(Members(Strings().FindContains(*Text(u"an"), nullptr, 0)), (Ids{2}));
  EXPECT_EQ(Strings().FindContains(*Text(u"kiwi"), nullptr, 0), nullptr);
}

TEST_P(TextFieldTest, IndexAnswersTextSearchesAndCountsThem) {
  const int64_t before = Counter(kFieldCounter_IndexedStringSearch);
  Strings().FindStartsWith(*Text(u"gr"), nullptr, 0);
  EXPECT_EQ(Counter(kFieldCounter_IndexedStringSearch) - before, GetParam() ? 1 : 0);
}

TEST_P(TextFieldTest, TextLongerThanTheFieldMatchesNothingWithoutAScan) {
  const int64_t scans = Counter(kFieldCounter_Scan);
  EXPECT_EQ(Strings().FindStartsWith(*Text(u"applesauce!!!"), nullptr, 0), nullptr);
  EXPECT_EQ(Counter(kFieldCounter_Scan), scans);
  EXPECT_EQ(Members(Strings().FindStartsWith(*Text(u"apples", 100), nullptr, 0)), (Ids{4}))
      << "a roomy value with a short text is searched";
}

struct LikeCase {
  const char* name;
  const char16_t* pattern;
  bool prefixSearch;
  Ids expected;
};

TEST_P(TextFieldTest, LikeOfAPrefixAndOnePercentIsAPrefixSearch) {
  const std::vector<LikeCase> cases = {
      {"Prefix", u"app%", true, {1, 4}},     {"TwoPercents", u"a%e%", false, {1, 4}},
      {"Underscore", u"gr_pe%", false, {3}}, {"PercentAlone", u"%", false, {1, 2, 3, 4}},
      {"NoPercent", u"banana", false, {2}},
  };
  for (LikeCase const& row : cases) {
    const int64_t before = Counter(kFieldCounter_IndexedStringSearch);
    EXPECT_EQ(Members(mField->FindLike(*Text(row.pattern), 0, nullptr, 0)), row.expected) << row.name;
    // With an index, only the prefix search counts as an indexed text search.
    const bool prefixCounted = Counter(kFieldCounter_IndexedStringSearch) > before;
    EXPECT_EQ(prefixCounted, GetParam() && row.prefixSearch) << row.name;
  }
}

TEST_P(TextFieldTest, ILikeIgnoresCase) {
  EXPECT_EQ(Members(mField->FindILike(*Text(u"%PLE%"), 0, nullptr, 0)), (Ids{1, 4}));
  EXPECT_EQ(Members(mField->FindLike(*Text(u"%PLE%"), 0, nullptr, 0)), Ids{});
}

TEST_P(TextFieldTest, SplitToWordsNeedsAnIndex) {
  EXPECT_EQ(Strings().SplitToWords(String(u"red  green")).isEmpty(), !GetParam());
}

INSTANTIATE_TEST_SUITE_P(IndexOrScan, TextFieldTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "WithIndex" : "ByScan");
                         });

TEST(TextFieldFaceTest, IndexByWordsIsStoredOnlyWhenItChanges) {
  // Permanent: its fields store their definitions.
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<ZString> field = table.Add<ZString>(u"s", kTypeString, 0, RealTable::MaxLength(40));
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  I_FldString& strings = *static_cast<I_FldString*>(field->QueryInterface(kIID_FldString));
  strings.put_IndexByWords(false);
  EXPECT_EQ(schema->get_RecordCount(), 0u) << "no change, nothing written";
  strings.put_IndexByWords(true);
  EXPECT_TRUE(strings.get_IndexByWords());
  EXPECT_EQ(schema->ReadInt(*field, 77u), 1);
  schema->put_IsReadOnly(true);
  EXPECT_THROW(strings.put_IndexByWords(false), xDBError);
  EXPECT_TRUE(strings.get_IndexByWords());
}

TEST(TextFieldFaceTest, NewMaximalLengthOfAColumnWithoutFilesCountsCharacters) {
  // Without an open database there is no column file to rebuild: the value
  // alone must grow to hold the new number of characters.
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<ZString> field = table.Add<ZString>(u"s", kTypeString, 0, RealTable::MaxLength(5));
  EXPECT_TRUE(field->put_MaxLength(12));
  EXPECT_EQ(field->get_MaxLength(), 12u);
  I_Value* value = field->get_ValueForUpdate(kValueAccess_ForUpdate);
  value->put_String(String(u"twelve chars"));
  EXPECT_EQ(std::u16string(value->get_String(-1).view()), u"twelve chars");
}

TEST(TextFieldFaceTest, NewMaximalLengthRebuildsTheColumnAndKeepsTheValues) {
  RealTable table;
  smart_ptr<ZString> field = table.Add<ZString>(u"s", kTypeString, 0, RealTable::MaxLength(5));
  for (const char16_t* text : {u"abcde", u"xy", u"q"})
    table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text)); });
  const uint64_t before = field->get_Size();
  EXPECT_TRUE(field->put_MaxLength(12));
  EXPECT_EQ(field->get_MaxLength(), 12u);
  EXPECT_GT(field->get_Size(), before) << "the items grew";
  table.Load(2);
  field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_String(String(u"twelve chars"));
  table->UpdateRecord(2);
  const std::vector<std::u16string> expected = {u"abcde", u"twelve chars", u"q"};
  for (uint32_t record = 1; record <= 3; ++record) {
    field->ReadValue(record);
    EXPECT_EQ(std::u16string(field->get_Value()->get_String(-1).view()), expected[record - 1]) << record;
  }
}

TEST(DateFieldTest, TextIsParsedAsTheFieldsOwnValues) {
  RealTable table;
  smart_ptr<ZDate> field = table.Add<ZDate>(u"d", kTypeDate, kFieldFlagNullable);
  std::vector<String> texts;
  for (const char16_t* day : {u"2024-03-05", u"2024-03-06", u"2024-03-05", u"2024-04-01"}) {
    table.AddRecord([&] {
      I_Value* current = field->get_ValueForUpdate(kValueAccess_ForAdd);
      current->put_String(String(day));
      texts.push_back(current->get_String(-1));
    });
  }
  field->ReadValue(1);
  smart_ptr<I_Value> date = field->get_Value()->Clone(true);
  EXPECT_EQ(Members(field->FindValue(*date, nullptr, 0)), (Ids{1, 3}));
  EXPECT_EQ(Members(field->FindValue(*Text(texts[0].c_str()), nullptr, 0)), (Ids{1, 3}));

  smart_ptr<Range> open(new Range(false, Text(texts[0].c_str()), Text(texts[3].c_str()), false));
  EXPECT_EQ(Members(field->FindRange(*open, nullptr, 0)), (Ids{2}));
  smart_ptr<Range> closedLeft(new Range(true, Text(texts[1].c_str()), nullptr, false));
  EXPECT_EQ(Members(field->FindRange(*closedLeft, nullptr, 0)), (Ids{2, 4}));
}

}  // namespace
}  // namespace text_and_date_fields_test
}  // namespace tqr
