// Date and DateTime fields: the default value kept as the packed number,
// values in the column, NULLs and the index.
#include "zkernel/catalog/fields/fld_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::Members;
using test::RealTable;
using Ids = std::vector<uint32_t>;

constexpr int32_t Packed(int32_t year, int32_t month, int32_t day) {
  return static_cast<int32_t>(static_cast<uint32_t>(year) << 9 | static_cast<uint32_t>(month) << 5 |
                              static_cast<uint32_t>(day));
}

smart_ptr<Field_Imp> MakeCalendar(RealTable& table, uint32_t type, uint16_t flags = 0) {
  if (type == kTypeDate) return smart_ptr<Field_Imp>(table.Add<ZDate>(u"d", type, flags).get());
  return smart_ptr<Field_Imp>(table.Add<ZDateTime>(u"d", type, flags).get());
}

// A value of the field's type holding the packed date (and time).
smart_ptr<I_Value> Calendar(uint32_t type, int64_t packed) {
  smart_ptr<I_Value> value(internal::CreateValue(type, internal::kValueNullable));
  if (type == kTypeDate)
    value->put_Long(static_cast<int32_t>(packed));
  else
    value->put_LLong(packed);
  return value;
}

struct DefaultCase {
  const char* name;
  uint32_t type;
  int64_t packed;
  const char* text;
};

class CalendarDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(CalendarDefaultTest, DefaultIsStoredAsThePackedNumberAndReadBack) {
  DefaultCase const& row = GetParam();
  // Permanent: its fields store their defaults.
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  smart_ptr<Field_Imp> field = MakeCalendar(table, row.type);
  field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  field->put_DefaultValue(Calendar(row.type, row.packed));
  field->SaveToSchema(0, 0);
  EXPECT_EQ(std::string(schema->ReadString(*field, String(u"DefaultValue")).getBufferUtf8()), row.text);

  // As a table makes its stored fields again when it opens.
  RealTable reopened(RealTable::kNoDatabase);
  smart_ptr<Field_Imp> loaded = CreateFieldByType(String(u"d"), row.type);
  loaded->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  loaded->put_SchemaID(field->get_SchemaID());
  loaded->AttachToTable(static_cast<I_TableEx*>(&reopened.table()));
  loaded->LoadFromSchema();
  ASSERT_EQ(loaded->get_Type(), row.type);
  smart_ptr<I_Value> restored = loaded->get_DefaultValue();
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->get_Type(), row.type);
  if (row.type == kTypeDate)
    EXPECT_EQ(restored->get_Long(), row.packed);
  else
    EXPECT_EQ(restored->get_LLong(), row.packed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarDefaultTest,
    ::testing::Values(
        DefaultCase{"date 2024-03-15", kTypeDate, Packed(2024, 3, 15), "1036399"},
        DefaultCase{"date before year 0", kTypeDate, Packed(-44, 3, 15), "-22417"},
        DefaultCase{"datetime noon", kTypeDateTime, int64_t{Packed(2024, 3, 15)} << 32 | (int64_t{12} << 27),
                    "4451301421219840"},
        DefaultCase{"datetime with millis", kTypeDateTime,
                    int64_t{Packed(1999, 12, 31)} << 32 | (int64_t{23} << 27 | 59 << 21 | 58 << 15 | 999),
                    "4397633111917543"}),
    [](::testing::TestParamInfo<DefaultCase> const& row) {
      return test::CaseName(row.index, row.param.name);
    });

TEST(CalendarDefaultTextTest, DecodedDateOfTheStoredDefault) {
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  smart_ptr<Field_Imp> field = MakeCalendar(table, kTypeDate);
  field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  schema->WriteString(*field, String(u"DefaultValue"), nullptr);
  field->put_DefaultValue(nullptr);
  String text(u"1036399");
  field->put_SchemaWriteSuspended(true);
  schema->WriteString(*field, String(u"DefaultValue"), &text);
  field->LoadFromSchema();
  smart_ptr<I_Value> restored = field->get_DefaultValue();
  ASSERT_NE(restored, nullptr);
  auto* date = static_cast<I_ValueDate*>(restored->QueryInterface(kIID_I_ValueDate));
  ASSERT_NE(date, nullptr);
  int32_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  date->get_Date(year, month, day);
  EXPECT_EQ(year, 2024);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 15);
}

TEST(CalendarDefaultTextTest, WithoutADefaultThePropertyIsEmptyAndLoadsNone) {
  for (uint32_t type : {kTypeDate, kTypeDateTime}) {
    RealTable table(RealTable::kNoDatabase);
    smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
    smart_ptr<Field_Imp> field = MakeCalendar(table, type);
    field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    field->put_DefaultValue(Calendar(type, 5));
    field->put_DefaultValue(nullptr);
    field->SaveToSchema(0, 0);
    EXPECT_TRUE(schema->ReadString(*field, String(u"DefaultValue")).isEmpty()) << type;
    field->LoadFromSchema();
    EXPECT_EQ(field->get_DefaultValue(), nullptr) << type;
  }
}

class CalendarValuesTest : public ::testing::TestWithParam<std::tuple<uint32_t, bool>> {
 protected:
  uint32_t Type() const { return std::get<0>(GetParam()); }
  int64_t Day(int32_t day) const {
    const int64_t date = Packed(2023, 7, day);
    return Type() == kTypeDate ? date : (date << 32 | int64_t{8} << 27);
  }
  void SetUp() override {
    mField = MakeCalendar(mTable, Type(), kFieldFlagNullable);
    for (std::optional<int32_t> day : std::vector<std::optional<int32_t>>{3, 1, std::nullopt, 3, 28}) {
      mTable.AddRecord([&] {
        I_Value* current = mField->get_ValueForUpdate(kValueAccess_ForAdd);
        if (day)
          current->Assign(*Calendar(Type(), Day(*day)));
        else
          current->put_IsNull(true);
      });
    }
    if (std::get<1>(GetParam())) mField->put_Indexed(true);
  }

  RealTable mTable;
  smart_ptr<Field_Imp> mField;
};

TEST_P(CalendarValuesTest, ValuesNullsAndSearches) {
  const std::vector<std::optional<int32_t>> days = {3, 1, std::nullopt, 3, 28};
  for (uint32_t record = 1; record <= days.size(); ++record) {
    mField->ReadValue(record);
    smart_ptr<I_Value> value = mField->get_Value();
    ASSERT_EQ(value->get_IsNull(), !days[record - 1].has_value()) << record;
    if (!days[record - 1]) continue;
    if (Type() == kTypeDate)
      EXPECT_EQ(value->get_Long(), Day(*days[record - 1])) << record;
    else
      EXPECT_EQ(value->get_LLong(), Day(*days[record - 1])) << record;
  }
  EXPECT_EQ(Members(mField->FindValue(*Calendar(Type(), Day(3)), nullptr, 0)), (Ids{1, 4}));
  EXPECT_EQ(Members(mField->FindNulls(nullptr, 0)), (Ids{3}));
  // Counted: a range lives on the heap.
  smart_ptr<Range> range(new Range(true, smart_ptr<const I_Value>(Calendar(Type(), Day(2))),
                                   smart_ptr<const I_Value>(Calendar(Type(), Day(28))), false));
  EXPECT_EQ(Members(mField->FindRange(*range, nullptr, 0)), (Ids{1, 4}));
  EXPECT_EQ((mField->get_Storage()->get_Index(false) != nullptr), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(TypesAndIndex, CalendarValuesTest,
                         ::testing::Combine(::testing::Values(kTypeDate, kTypeDateTime), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<uint32_t, bool>> const& row) {
                           return std::string(std::get<0>(row.param) == kTypeDate ? "Date" : "DateTime") +
                                  (std::get<1>(row.param) ? "Indexed" : "Plain");
                         });

}  // namespace
}  // namespace tqr
