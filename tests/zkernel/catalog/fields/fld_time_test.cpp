// The Time field: the default value kept as the unsigned encoded time, values
// in the column, NULLs and the index.
#include "zkernel/catalog/fields/fld_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr {
namespace {

using test::Members;
using test::RealTable;
using Ids = std::vector<uint32_t>;

constexpr uint32_t Encoded(uint32_t hour, uint32_t minute, uint32_t second, uint32_t millis) {
  return hour << 27 | minute << 21 | second << 15 | millis;
}

smart_ptr<I_Value> Time(uint32_t encoded) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeTime, internal::kValueNullable));
  // The word setter of a time value keeps the NULL mark.
  value->put_IsNull(false);
  value->put_Long(static_cast<int32_t>(encoded));
  return value;
}

class TimeDefaultTest : public ::testing::Test {
 protected:
  smart_ptr<ZTime> Stored() {
    smart_ptr<ZTime> field = mTable.Add<ZTime>(u"t", kTypeTime);
    field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    return field;
  }
  smart_ptr<ZTime> Loaded(ZTime& stored) {
    smart_ptr<ZTime> loaded(new ZTime(String(u"t")));
    loaded->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    loaded->put_SchemaID(stored.get_SchemaID());
    loaded->AttachToTable(static_cast<I_TableEx*>(&mReopened.table()));
    loaded->LoadFromSchema();
    return loaded;
  }
  std::string StoredText(ZTime& field) const {
    return mSchema->ReadString(field, String(u"DefaultValue")).getBufferUtf8();
  }

  // Permanent: their fields store their defaults.
  RealTable mTable{RealTable::kNoDatabase};
  RealTable mReopened{RealTable::kNoDatabase};
  smart_ptr<Schema_InMemory> mSchema{new Schema_InMemory()};
};

struct TimeCase {
  const char* name;
  uint32_t encoded;
};

class TimeDefaultCases : public TimeDefaultTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeDefaultCases, DefaultIsTheUnsignedEncodedTime) {
  smart_ptr<ZTime> field = Stored();
  field->put_DefaultValue(Time(GetParam().encoded));
  field->SaveToSchema(0, 0);
  EXPECT_EQ(StoredText(*field), std::to_string(GetParam().encoded));
  smart_ptr<ZTime> loaded = Loaded(*field);
  ASSERT_NE(loaded->get_DefaultValue(), nullptr);
  EXPECT_EQ(static_cast<uint32_t>(loaded->get_DefaultValue()->get_Long()), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeDefaultCases,
                         ::testing::Values(TimeCase{"half past noon", Encoded(12, 30, 0, 0)},
                                           TimeCase{"midnight", 0},
                                           // The high bit set: must stay unsigned in the text.
                                           TimeCase{"late evening", Encoded(23, 59, 59, 999)}),
                         [](::testing::TestParamInfo<TimeCase> const& row) {
                           return test::CaseName(row.index, row.param.name);
                         });

TEST_F(TimeDefaultTest, StoredZeroIsMidnightAndEmptyIsNoDefault) {
  smart_ptr<ZTime> field = Stored();
  field->SaveToSchema(0, 0);
  EXPECT_EQ(StoredText(*field), "");
  EXPECT_EQ(Loaded(*field)->get_DefaultValue(), nullptr);
  String zero(u"0");
  mSchema->WriteString(*field, String(u"DefaultValue"), &zero);
  smart_ptr<I_Value> midnight = Loaded(*field)->get_DefaultValue();
  ASSERT_NE(midnight, nullptr);
  auto* time = static_cast<I_ValueTime*>(midnight->QueryInterface(kIID_I_ValueTime));
  ASSERT_NE(time, nullptr);
  uint16_t hours = 1, minutes = 1, seconds = 1, millis = 1;
  time->get_Time(hours, minutes, seconds, millis);
  EXPECT_EQ(hours + minutes + seconds + millis, 0);
  EXPECT_FALSE(midnight->get_IsNull());
}

TEST_F(TimeDefaultTest, NoonIsDecodedFromTheText) {
  smart_ptr<ZTime> field = Stored();
  field->SaveToSchema(0, 0);
  String text;
  text << Encoded(12, 30, 0, 0);
  mSchema->WriteString(*field, String(u"DefaultValue"), &text);
  smart_ptr<I_Value> noon = Loaded(*field)->get_DefaultValue();
  ASSERT_NE(noon, nullptr);
  uint16_t hours = 0, minutes = 0, seconds = 9, millis = 9;
  static_cast<I_ValueTime*>(noon->QueryInterface(kIID_I_ValueTime))
      ->get_Time(hours, minutes, seconds, millis);
  EXPECT_EQ(hours, 12);
  EXPECT_EQ(minutes, 30);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(millis, 0);
}

class TimeValuesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mField = mTable.Add<ZTime>(u"t", kTypeTime, kFieldFlagNullable);
    for (std::optional<uint32_t> v : Values()) {
      mTable.AddRecord([&] {
        I_Value* current = mField->get_ValueForUpdate(kValueAccess_ForAdd);
        if (v)
          current->Assign(*Time(*v));
        else
          current->put_IsNull(true);
      });
    }
    if (GetParam()) mField->put_Indexed(true);
  }
  static std::vector<std::optional<uint32_t>> Values() {
    return {Encoded(9, 0, 0, 0), std::nullopt, Encoded(23, 59, 59, 999), Encoded(9, 0, 0, 0)};
  }

  RealTable mTable;
  smart_ptr<ZTime> mField;
};

TEST_P(TimeValuesTest, ValuesNullsAndSearches) {
  const auto values = Values();
  for (uint32_t record = 1; record <= values.size(); ++record) {
    mField->ReadValue(record);
    ASSERT_EQ(mField->get_Value()->get_IsNull(), !values[record - 1].has_value()) << record;
    if (values[record - 1]) {
      EXPECT_EQ(static_cast<uint32_t>(mField->get_Value()->get_Long()), *values[record - 1]) << record;
    }
  }
  EXPECT_EQ(mField->get_Type(), kTypeTime);
  EXPECT_EQ(Members(mField->FindValue(*Time(Encoded(9, 0, 0, 0)), nullptr, 0)), (Ids{1, 4}));
  EXPECT_EQ(Members(mField->FindValue(*Time(Encoded(23, 59, 59, 999)), nullptr, 0)), (Ids{3}));
  EXPECT_EQ(Members(mField->FindNulls(nullptr, 0)), (Ids{2}));
  EXPECT_EQ((mField->get_Storage()->get_Index(false) != nullptr), GetParam());
}

INSTANTIATE_TEST_SUITE_P(IndexOrScan, TimeValuesTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Indexed" : "Plain");
                         });

}  // namespace
}  // namespace tqr
