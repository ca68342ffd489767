// The VarBinary field: values of their own lengths and NULLs that come back
// after the column is reopened in either byte order, its maximal length
// (2044 at most, stored, checked on load), its index kinds, and searches
// through a hash index kept across a reload of the definition.
#include "zkernel/catalog/fields/fld_var_binary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_field_values.h"
#include "support/index_stand_in.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/access/indexes/index_hash.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {
namespace {

using test::RealTable;
using Ids = std::vector<uint32_t>;
using test::Append;
using test::Bytes;
using test::BytesOf;
using test::MaxLen;
using test::PutBytes;

smart_ptr<ZVarBinary> NewField(RealTable& table, uint16_t flags,
                               smart_ptr<I_PropertyContainer> props = nullptr,
                               char16_t const* name = u"blob") {
  return table.Add<ZVarBinary>(name, kTypeVarBinary, flags, std::move(props));
}

// A table in files of either byte order, for a column closed and opened again.
RealTable::Keep OnDisk(bool swapped) {
  return swapped ? RealTable::kOnDiskSwapped : RealTable::kOnDisk;
}

struct ValuesCase {
  const char* name;
  bool nullable;
  bool swapped;
};

class VarBinaryValuesTest : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(VarBinaryValuesTest, ValuesKeepTheirLengthsAcrossAReopen) {
  ValuesCase const& row = GetParam();
  RealTable table(OnDisk(row.swapped));
  smart_ptr<ZVarBinary> field = NewField(table, row.nullable ? kFieldFlagNullable : 0, MaxLen(300));
  const Bytes zeros{0, 0, 0};
  const Bytes one{0x7F};
  const Bytes full(300, 0xA5);
  const Bytes tooLong(301, 0x11);
  const Bytes rewritten{1, 2};
  std::vector<Bytes const*> written{&zeros, &one, nullptr, &full, &tooLong};
  std::vector<uint32_t> records;
  for (Bytes const* bytes : written) records.push_back(Append(table, *field, bytes));
  // A shorter value over a longer one leaves nothing of the old behind.
  table.Load(records[3]);
  PutBytes(*field->get_ValueForUpdate(kValueAccess_ForUpdate), rewritten);
  table->UpdateRecord(records[3]);
  RealTable::ReopenColumn(*field);

  EXPECT_EQ(field->ReadValue(records[0]), 3u);
  EXPECT_EQ(BytesOf(*field->get_Value()), zeros);
  field->ReadValue(records[1]);
  EXPECT_EQ(BytesOf(*field->get_Value()), one);
  field->ReadValue(records[2]);
  EXPECT_EQ(field->get_Value()->get_IsNull(), row.nullable);
  EXPECT_EQ(field->get_Value()->get_Length(), 0u);
  field->ReadValue(records[3]);
  EXPECT_EQ(BytesOf(*field->get_Value()), rewritten);
  field->ReadValue(records[4]);
  EXPECT_EQ(BytesOf(*field->get_Value()), Bytes(300, 0x11)) << "a longer value is cut to the maximal length";
  EXPECT_EQ(test::Members(field->FindNulls(nullptr, 0)), row.nullable ? Ids{records[2]} : Ids{});
}

INSTANTIATE_TEST_SUITE_P(NullabilityAndByteOrder, VarBinaryValuesTest,
                         ::testing::Values(ValuesCase{"NullableNative", true, false},
                                           ValuesCase{"NullableSwapped", true, true},
                                           ValuesCase{"NotNullableNative", false, false},
                                           ValuesCase{"NotNullableSwapped", false, true}),
                         [](::testing::TestParamInfo<ValuesCase> const& row) {
                           return std::string(row.param.name);
                         });

// The VarChar file splits a page that a grown value no longer fits; when the
// record stays in the first half, that page is loaded afresh and must still
// take the new bytes, which another page's visit would otherwise drop.
TEST_P(VarBinaryValuesTest, AValueGrownPastItsPageKeepsItsNewBytes) {
  ValuesCase const& row = GetParam();
  RealTable table(OnDisk(row.swapped));
  smart_ptr<ZVarBinary> field = NewField(table, row.nullable ? kFieldFlagNullable : 0);
  const Bytes small(1000, 0x11);
  const Bytes large(2000, 0x22);
  const Bytes empty;
  std::vector<uint32_t> records;
  for (Bytes const* bytes : {&small, &large, &empty, &small}) records.push_back(Append(table, *field, bytes));
  auto rewrite = [&](uint32_t record, Bytes const& bytes) {
    field->ReadValue(record);
    PutBytes(*field->get_ValueForUpdate(kValueAccess_ForUpdate), bytes);
    field->WriteValue(record);
  };
  // The four share a page; the first no longer fits it and stays in the
  // first half of the split, then the record after it is written.
  rewrite(records[0], large);
  rewrite(records[2], small);
  std::vector<Bytes> const expected{large, large, small, small};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "written" : "reopened");
    for (size_t i = 0; i < records.size(); ++i) {
      field->ReadValue(records[i]);
      EXPECT_EQ(BytesOf(*field->get_Value()), expected[i]) << "record " << records[i];
    }
    RealTable::ReopenColumn(*field);
  }
}

TEST(VarBinaryFieldTest, RecordZeroReadsAsAnEmptyValueThatIsNotNull) {
  RealTable table;
  smart_ptr<ZVarBinary> field = NewField(table, kFieldFlagNullable);
  field->get_Value()->put_IsNull(true);
  EXPECT_EQ(field->ReadValue(0), 0u);
  EXPECT_FALSE(field->get_Value()->get_IsNull());
  EXPECT_EQ(field->get_Value()->get_Length(), 0u);
}

TEST(VarBinaryFieldTest, MaximalLengthIs2044AtMost) {
  RealTable table;
  smart_ptr<ZVarBinary> field = NewField(table, 0);
  EXPECT_EQ(field->get_MaxLength(), 2044u);
  EXPECT_EQ(field->get_TypeString("en_US"), String(u"VarBinary"));
  EXPECT_EQ(field->get_Properties()->get_Property(u"maxlen")->get_Long(), 2044);
  try {
    field->put_MaxLength(2045);
    FAIL() << "2045 bytes were accepted";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_MAX_LENGTH_TOO_BIG));
    EXPECT_EQ(error.get_Param(1), String(u"blob"));
  }
  EXPECT_EQ(field->get_MaxLength(), 2044u);
  EXPECT_NO_THROW(field->put_MaxLength(2044)) << "the limit itself is allowed";
  field->put_MaxLength(10);
  EXPECT_EQ(field->get_MaxLength(), 10u);
  EXPECT_EQ(NewField(table, 0, MaxLen(77), u"other")->get_MaxLength(), 77u);
}

TEST(VarBinaryFieldTest, IdentityIsRefusedAndHashIsAllowed) {
  RealTable table;
  uint16_t const flags = kFieldFlagIdentity | kFieldFlagIndexHashed | kFieldFlagUnique;
  // The table's factory makes identity fields of integer types only.
  EXPECT_THROW(NewField(table, flags, MaxLen(8)), xFieldError);
  EXPECT_EQ(table->get_FieldCount(), 0u);
  // Completed with the flags all the same, the field drops identity alone.
  smart_ptr<ZVarBinary> field = table.Host(smart_ptr<ZVarBinary>(dynamic_cast<ZVarBinary*>(
                                               CreateFieldByType(String(u"blob"), kTypeVarBinary).get())),
                                           kTypeVarBinary, flags, MaxLen(8));
  EXPECT_FALSE(field->get_Identity());
  EXPECT_TRUE(field->get_IndexHashed());
  EXPECT_EQ(field->get_IndexKind(false), kIndexKind_UniqueHash);
  EXPECT_EQ(field->get_IndexKind(true), kIndexKind_Hash);
  field->put_IndexHashed(false);
  EXPECT_EQ(field->get_IndexKind(false), kIndexKind_Unique);
  EXPECT_EQ(field->get_IndexKind(true), kIndexKind_NonUnique);
}

class VarBinarySchemaTest : public ::testing::Test {
 protected:
  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  smart_ptr<Schema_InMemory> mSchema{new Schema_InMemory()};
};

// The database closes and opens again: the field is made again from its
// stored definition.
TEST_F(VarBinarySchemaTest, HashedFieldReloadsWithItsLengthAndHashIndex) {
  RealTable table(OnDisk(true));
  smart_ptr<ZVarBinary> field = NewField(table, kFieldFlagIndexed | kFieldFlagIndexHashed, MaxLen(64));
  EXPECT_EQ(field->get_SchemaContainer()->ReadInt(*field, String(u"MaxLength"), nullptr), 64);
  field = nullptr;

  table.Reopen();
  auto* loaded = &table.Named<ZVarBinary>(u"blob");
  EXPECT_EQ(loaded->get_MaxLength(), 64u);
  EXPECT_TRUE(loaded->get_IndexHashed());
  const Bytes a{0xDE, 0xAD};
  const Bytes b(64, 0x01);
  for (Bytes const* bytes : {&a, &b, &a}) Append(table, *loaded, bytes);
  I_Index* index = loaded->get_Storage()->get_Index(false);
  ASSERT_NE(index, nullptr);
  EXPECT_NE(dynamic_cast<Index_Hash*>(index), nullptr);
  smart_ptr<I_Value> sought = loaded->get_Value()->Clone(false);
  PutBytes(*sought, a);
  EXPECT_EQ(test::Members(loaded->FindValue(*sought, nullptr, 0)), (Ids{1, 3}));
  PutBytes(*sought, Bytes{0xDE});
  EXPECT_EQ(loaded->FindValue(*sought, nullptr, 0), nullptr) << "a prefix is not the value";
}

TEST_F(VarBinarySchemaTest, AStoredLengthOtherThanTheFieldsStopsTheLoad) {
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<ZVarBinary> field = NewField(table, 0, MaxLen(20));
  // A field whose structure is kept in the schema checks what it loads.
  field->put_StoredStructure(1);
  field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  field->SaveToSchema(0, 0);
  field->LoadFromSchema();
  mSchema->WriteInt(*field, String(u"MaxLength"), 21);
  try {
    field->LoadFromSchema();
    FAIL() << "a differing length must stop the load";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_WRONG_ATTRIBUTE));
    EXPECT_EQ(error.get_Param(2), String(u"MaxLength"));
  }
}

TEST(VarBinaryDiagnosisTest, ASoundColumnPassesWithItsTitle) {
  RealTable table;
  smart_ptr<ZVarBinary> field = NewField(table, kFieldFlagNullable, MaxLen(16));
  const Bytes data{1, 2, 3};
  Append(table, *field, &data);
  Append(table, *field, nullptr);
  String text;
  String_Stream stream(text);
  EXPECT_TRUE(field->DiagnoseToStream(&stream, 1, nullptr)) << text.getBufferUtf8();
  EXPECT_NE(std::u16string(text.c_str()).find(u"Field: blob , type VarBinary"), std::u16string::npos)
      << text.getBufferUtf8();
}

}  // namespace
}  // namespace tqr
