// The Variant field: its identity (type 38, the variant face, never
// indexed), payloads of several types that come back after the column is
// reopened in either byte order, and pictures, which stay uncompressed in a
// compressed field.
#include "zkernel/catalog/fields/fld_variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/real_table.h"
#include "zkernel/storage/records/segment_file.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace fld_variant_test {
namespace {

using test::RealTable;

smart_ptr<ZVariant> NewVariant(RealTable& table, uint16_t flags) {
  return table.Add<ZVariant>(u"v", kTypeVariant, flags);
}

// A table in files of either byte order, for a column closed and opened again.
RealTable::Keep OnDisk(bool swapped) {
  return swapped ? RealTable::kOnDiskSwapped : RealTable::kOnDisk;
}

I_ValueVariant& VariantOf(I_Value const& value) {
  auto* variant = static_cast<I_ValueVariant*>(value.QueryInterface(kIID_ValueVariant));
  if (!variant) throw std::logic_error("not a variant");
  return *variant;
}

smart_ptr<I_Value> LongPayload(int32_t n) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 0));
  value->put_Long(n);
  return value;
}

smart_ptr<I_Value> TextPayload(size_t length) {
  std::u16string text(length, u'x');
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
  smart_ptr<I_Value> value(internal::CreateValue_String(0, static_cast<int32_t>(length), nullptr));
  value->put_String(text.c_str(), text.c_str() + text.size());
  return value;
}

smart_ptr<I_Value> PicturePayload(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 5);
  return smart_ptr<I_Value>(new Value_picture_raw(bytes.data(), bytes.data() + bytes.size()));
}

uint32_t Append(RealTable& table, ZVariant& field, smart_ptr<I_Value> const& payload) {
  return table.AddRecord([&] {
    I_Value* value = field.get_ValueForUpdate(kValueAccess_ForAdd);
    if (payload)
      VariantOf(*value).put_VariantValue(payload);
    else
      value->put_IsNull(true);
  });
}

TEST(VariantFieldTest, TheFieldAnswersItsTypeAndItsFace) {
  RealTable table;
  smart_ptr<ZVariant> field =
      NewVariant(table, kFieldFlagIndexed | kFieldFlagNullable | kFieldFlagCompressed);
  EXPECT_EQ(field->get_Type(), kTypeVariant);
  EXPECT_EQ(field->get_TypeString("en_US"), String(u"Variant"));
  auto* face = static_cast<I_FldVariant*>(field->QueryInterface(610));
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->get_Compressed());
  EXPECT_FALSE(field->get_Indexed()) << "a Variant field is never indexed";
  EXPECT_TRUE(field->get_Nullable());
  EXPECT_EQ(field->QueryInterface(kIID_FldArray), nullptr);
}

class VariantValuesTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(ByteOrders, VariantValuesTest, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

TEST_P(VariantValuesTest, PayloadsOfEveryLengthComeBackAfterAReopen) {
  RealTable table(OnDisk(GetParam()));
  smart_ptr<ZVariant> field = NewVariant(table, kFieldFlagNullable | kFieldFlagCompressed);
  struct Row {
    const char* name;
    smart_ptr<I_Value> payload;
  };
  std::vector<Row> const rows{
      {"number", LongPayload(-42)},
      {"short text", TextPayload(10)},
      {"long text", TextPayload(5000)},
      {"NULL", nullptr},
  };
  std::vector<uint32_t> records;
  for (Row const& row : rows) records.push_back(Append(table, *field, row.payload));
  RealTable::ReopenColumn(*field);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    field->ReadValue(records[i]);
    if (!rows[i].payload) {
      EXPECT_TRUE(field->get_Value()->get_IsNull());
      continue;
    }
    smart_ptr<I_Value> payload = VariantOf(*field->get_Value()).get_VariantValue();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->get_Type(), rows[i].payload->get_Type());
    EXPECT_EQ(payload->get_String(), rows[i].payload->get_String());
  }
}

TEST_P(VariantValuesTest, PicturesAreNeverCompressed) {
  RealTable table(OnDisk(GetParam()));
  smart_ptr<ZVariant> field = NewVariant(table, kFieldFlagCompressed);
  uint32_t const picture = Append(table, *field, PicturePayload(6000));
  uint32_t const text = Append(table, *field, TextPayload(6000));
  auto chainOf = [&](uint32_t recID) {
    std::vector<char> entry(4096);
    entry.resize(field->get_VarCharFile()->ReadValue(recID, entry.data(), 4096));
    uint64_t first = 0;
    EXPECT_TRUE(ParseImageReference(entry.data(), static_cast<uint32_t>(entry.size()), first));
    return static_cast<uint32_t>(first);
  };
  SegmentFile& chains = *field->get_SegmentFile();
  EXPECT_FALSE(chains.get_OwnerFlag(chainOf(picture)));
  EXPECT_TRUE(chains.get_OwnerFlag(chainOf(text)));
  field->put_Compressed(false);
  field->put_Compressed(true);
  EXPECT_FALSE(chains.get_OwnerFlag(chainOf(picture))) << "nor when the field is compressed again";
  RealTable::ReopenColumn(*field);
  field->ReadValue(picture);
  smart_ptr<I_Value> payload = VariantOf(*field->get_Value()).get_VariantValue();
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->get_Type(), kTypePicture);
  EXPECT_EQ(payload->get_ByteLength(), 6000u);
}

}  // namespace
}  // namespace fld_variant_test
}  // namespace tqr
