// The FixedBinary field: its length from "maxlen", values and NULLs that come
// back after the column is closed and opened, the index kinds it asks for
// (hashed or ordered), its stored length, a hashed index that survives a
// reload of the definition, and the diagnosis of its column file, clear
// and encrypted.
#include "zkernel/catalog/fields/fld_fixed_binary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_field_values.h"
#include "support/index_stand_in.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/access/indexes/index_hash.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {
namespace fld_fixed_binary_test {
namespace {

using test::RealTable;
using Ids = std::vector<uint32_t>;
using test::Append;
using test::Bytes;
using test::BytesOf;
using test::MaxLen;
using test::PutBytes;

smart_ptr<ZFixedBinary> NewField(RealTable& table, uint16_t flags, smart_ptr<I_PropertyContainer> props,
                                 const char16_t* name = u"code") {
  return table.Add<ZFixedBinary>(name, kTypeFixedBinary, flags, std::move(props));
}

TEST(FixedBinaryFieldTest, LengthIsFortyUnlessMaxLenSaysOtherwise) {
  RealTable table;
  smart_ptr<ZFixedBinary> plain = NewField(table, 0, nullptr, u"plain");
  EXPECT_EQ(plain->get_MaxLength(), 40u);
  smart_ptr<ZFixedBinary> sixteen = NewField(table, 0, MaxLen(16), u"sixteen");
  EXPECT_EQ(sixteen->get_MaxLength(), 16u);
  EXPECT_EQ(sixteen->get_Value()->get_Allocated(), 16u);
  EXPECT_EQ(sixteen->get_Value()->get_StorageSize(), 18u) << "two bytes of length before the data";
  smart_ptr<I_Property> listed = sixteen->get_Properties()->get_Property(u"maxlen");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->get_Long(), 16);
  EXPECT_EQ(sixteen->get_Type(), kTypeFixedBinary);
}

TEST(FixedBinaryFieldTest, OnlyIdentityIsRefused) {
  RealTable table;
  uint16_t const flags = kFieldFlagIdentity | kFieldFlagUnique | kFieldFlagIndexHashed | kFieldFlagNullable;
  // The table's factory makes identity fields of integer types only.
  EXPECT_THROW(NewField(table, flags, MaxLen(4)), xFieldError);
  EXPECT_EQ(table->get_FieldCount(), 0u);
  // Completed with the flags all the same, the field drops identity alone.
  smart_ptr<ZFixedBinary> field = table.Host(smart_ptr<ZFixedBinary>(dynamic_cast<ZFixedBinary*>(
                                                 CreateFieldByType(String(u"code"), kTypeFixedBinary).get())),
                                             kTypeFixedBinary, flags, MaxLen(4));
  EXPECT_FALSE(field->get_Identity());
  EXPECT_TRUE(field->get_Unique());
  EXPECT_TRUE(field->get_IndexHashed());
  EXPECT_TRUE(field->get_Nullable());
}

struct ValuesCase {
  const char* name;
  bool nullable;
  bool swapped;
};

class FixedBinaryValuesTest : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(FixedBinaryValuesTest, ValuesAndNullsComeBackAfterTheColumnIsReopened) {
  ValuesCase const& row = GetParam();
  RealTable table(row.swapped ? RealTable::kOnDiskSwapped : RealTable::kOnDisk);
  smart_ptr<ZFixedBinary> field = NewField(table, row.nullable ? kFieldFlagNullable : 0, MaxLen(6));
  const Bytes full{0x00, 0xFF, 0x10, 0x20, 0x30, 0x00};
  const Bytes shorter{0xAB, 0x00, 0xCD};
  const Bytes tooLong{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const uint32_t first = Append(table, *field, &full);
  const uint32_t second = Append(table, *field, &shorter);
  const uint32_t third = Append(table, *field, nullptr);
  const uint32_t fourth = Append(table, *field, &tooLong);
  RealTable::ReopenColumn(*field);
  field->ReadValue(first);
  EXPECT_EQ(BytesOf(*field->get_Value()), full) << "zero bytes inside and at the end are data";
  field->ReadValue(second);
  EXPECT_EQ(BytesOf(*field->get_Value()), shorter) << "a shorter value keeps its own length";
  field->ReadValue(third);
  EXPECT_EQ(field->get_Value()->get_IsNull(), row.nullable);
  field->ReadValue(fourth);
  EXPECT_EQ(BytesOf(*field->get_Value()), (Bytes{1, 2, 3, 4, 5, 6})) << "a longer value is cut to the length";
}

INSTANTIATE_TEST_SUITE_P(NullabilityAndByteOrder, FixedBinaryValuesTest,
                         ::testing::Values(ValuesCase{"NullableNative", true, false},
                                           ValuesCase{"NullableSwapped", true, true},
                                           ValuesCase{"NotNullableNative", false, false},
                                           ValuesCase{"NotNullableSwapped", false, true}),
                         [](::testing::TestParamInfo<ValuesCase> const& row) {
                           return std::string(row.param.name);
                         });

struct KindCase {
  const char* name;
  bool hashed;
  bool unique;
  bool force;
  int32_t kind;
};

class FixedBinaryIndexKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FixedBinaryIndexKindTest, KindFollowsHashAndUniqueness) {
  KindCase const& row = GetParam();
  RealTable table;
  const uint16_t flags =
      static_cast<uint16_t>((row.hashed ? kFieldFlagIndexHashed : 0) | (row.unique ? kFieldFlagUnique : 0));
  smart_ptr<ZFixedBinary> field = NewField(table, flags, MaxLen(8));
  EXPECT_EQ(field->get_IndexKind(row.force), row.kind);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FixedBinaryIndexKindTest,
                         ::testing::Values(KindCase{"HashedUniqueForced", true, true, true, kIndexKind_Hash},
                                           KindCase{"HashedUnique", true, true, false, kIndexKind_UniqueHash},
                                           KindCase{"HashedNotUnique", true, false, false, kIndexKind_Hash},
                                           KindCase{"UniqueForced", false, true, true, kIndexKind_NonUnique},
                                           KindCase{"Unique", false, true, false, kIndexKind_Unique},
                                           KindCase{"NotUnique", false, false, false, kIndexKind_NonUnique}),
                         [](::testing::TestParamInfo<KindCase> const& row) {
                           return std::string(row.param.name);
                         });

class FixedBinarySchemaTest : public ::testing::Test {
 protected:
  smart_ptr<ZFixedBinary> Stored(RealTable& table, uint16_t flags, uint32_t length) {
    smart_ptr<ZFixedBinary> field = NewField(table, flags, MaxLen(length));
    field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    field->SaveToSchema(0, 0);
    return field;
  }
  // A new field of the class, made from the stored definition alone, as a
  // table makes its stored fields again when it opens.
  smart_ptr<ZFixedBinary> Loaded(RealTable& table, ZFixedBinary const& stored) {
    smart_ptr<ZFixedBinary> loaded(
        dynamic_cast<ZFixedBinary*>(CreateFieldByType(stored.get_Name(), kTypeFixedBinary).get()));
    loaded->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    loaded->put_SchemaID(stored.get_SchemaID());
    loaded->AttachToTable(static_cast<I_TableEx*>(&table.table()));
    loaded->LoadFromSchema();
    return loaded;
  }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  smart_ptr<Schema_InMemory> mSchema{new Schema_InMemory()};
};

TEST_F(FixedBinarySchemaTest, LengthIsStoredAndComesBack) {
  // Permanent: their fields store their definitions.
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<ZFixedBinary> field = Stored(table, kFieldFlagNullable, 12);
  EXPECT_EQ(mSchema->ReadInt(*field, String(u"MaxLength")), 12);
  RealTable reopened(RealTable::kNoDatabase);
  smart_ptr<ZFixedBinary> loaded = Loaded(reopened, *field);
  EXPECT_EQ(loaded->get_MaxLength(), 12u);
  EXPECT_TRUE(loaded->get_Nullable());
}

// The database closes and opens again: the field is made again from its
// stored definition.
TEST_F(FixedBinarySchemaTest, HashedIndexSurvivesAReloadOfTheDefinition) {
  RealTable table(RealTable::kOnDisk);
  smart_ptr<ZFixedBinary> field =
      NewField(table, kFieldFlagIndexed | kFieldFlagIndexHashed | kFieldFlagUnique, MaxLen(4));
  ASSERT_TRUE(field->get_IndexHashed());
  ASSERT_EQ(field->get_SchemaContainer()->ReadInt(*field, String(u"IndexHashed"), nullptr), 1);
  field = nullptr;

  table.Reopen();
  auto* loaded = &table.Named<ZFixedBinary>(u"code");
  EXPECT_TRUE(loaded->get_IndexHashed());
  EXPECT_TRUE(loaded->get_Indexed());
  EXPECT_EQ(loaded->get_IndexKind(false), kIndexKind_UniqueHash);
  const Bytes a{1, 2, 3, 4};
  const Bytes b{9, 9};
  const Bytes c{7};
  Append(table, *loaded, &a);
  Append(table, *loaded, &b);
  Append(table, *loaded, &c);
  I_Index* index = loaded->get_Storage()->get_Index(false);
  ASSERT_NE(index, nullptr);
  EXPECT_NE(dynamic_cast<Index_Hash*>(index), nullptr) << "the index is a hash index again";
  EXPECT_TRUE(index->get_IsUniqueIndex());
  smart_ptr<I_Value> sought = loaded->get_Value()->Clone(false);
  PutBytes(*sought, b);
  EXPECT_EQ(test::Members(loaded->FindValue(*sought, nullptr, 0)), (Ids{2}));
}

TEST_F(FixedBinarySchemaTest, AStoredLengthOtherThanTheFieldsStopsTheLoad) {
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<ZFixedBinary> field = NewField(table, 0, MaxLen(8));
  // A field whose structure is kept in the schema checks what it loads.
  field->put_StoredStructure(1);
  field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  field->SaveToSchema(0, 0);
  field->LoadFromSchema();
  mSchema->WriteInt(*field, String(u"MaxLength"), 9);
  try {
    field->LoadFromSchema();
    FAIL() << "a differing length must stop the load";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_WRONG_ATTRIBUTE));
    EXPECT_EQ(error.get_Param(2), String(u"MaxLength"));
  }
}

TEST(FixedBinaryDiagnosisTest, AFileOfPartItemsIsReported) {
  RealTable table;
  smart_ptr<ZFixedBinary> field = NewField(table, 0, MaxLen(8));
  const Bytes data{1, 2, 3};
  for (int i = 0; i < 9; ++i) Append(table, *field, &data);
  String sound;
  // The checks hold a counted reference to the stream while they write.
  smart_ptr<String_Stream> soundStream(new String_Stream(sound));
  EXPECT_TRUE(field->DiagnoseToStream(soundStream.get(), 1, nullptr));

  auto* storage = dynamic_cast<FldStorage*>(field->get_Storage().get());
  ASSERT_NE(storage, nullptr);
  I_LogicalFile* file = storage->get_DataFile();
  ASSERT_EQ(file->get_Length(), 90u);
  const char extra[5] = {};
  file->Write(extra, 90, 5);
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  EXPECT_FALSE(field->DiagnoseToStream(stream.get(), 1, nullptr));
  EXPECT_NE(std::u16string(text.c_str()).find(u"The file length is 95. Must be 90"), std::u16string::npos)
      << text.getBufferUtf8();
  EXPECT_EQ(std::u16string(text.c_str()).find(u"FixedBinaryFile"), std::u16string::npos)
      << "the file's section shows from High verbosity";
  String detailed;
  smart_ptr<String_Stream> detailedStream(new String_Stream(detailed));
  EXPECT_FALSE(field->DiagnoseToStream(detailedStream.get(), 4, nullptr));
  EXPECT_NE(std::u16string(detailed.c_str()).find(u"FixedBinaryFile"), std::u16string::npos)
      << detailed.getBufferUtf8();
}

// The column storage gives an encrypted column's items whole cipher blocks:
// five items of 9 bytes take 120 bytes, four 96.
TEST(FixedBinaryDiagnosisTest, AnEncryptedColumnInWholeCipherBlocksIsSound) {
  RealTable table(RealTable::kOnDisk);
  std::string const key = "a key";
  table.database().Encrypt(smart_ptr<EncryptionKey>(
      MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(key.data()), static_cast<uint32_t>(key.size()))));
  smart_ptr<ZFixedBinary> field = NewField(table, kFieldFlagNullable, MaxLen(7));
  ASSERT_TRUE(field->get_IsEncrypted());
  const Bytes data{1, 2, 3};
  for (int i = 0; i < 5; ++i) Append(table, *field, i == 2 ? nullptr : &data);
  auto* storage = dynamic_cast<FldStorage*>(field->get_Storage().get());
  ASSERT_NE(storage, nullptr);
  I_LogicalFile* file = storage->get_DataFile();
  auto expectSound = [&](uint64_t length, bool sound) {
    SCOPED_TRACE(length);
    ASSERT_EQ(file->get_Length(), length);
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(text));
    EXPECT_EQ(field->DiagnoseToStream(stream.get(), 1, nullptr), sound) << text.getBufferUtf8();
  };
  expectSound(120, true);
  table.database().Flush();
  expectSound(120, true);
  table.table().DeleteRecord(5);
  expectSound(96, true);
  const char extra[5] = {};
  file->Write(extra, 96, 5);
  expectSound(101, false);
}

}  // namespace
}  // namespace fld_fixed_binary_test
}  // namespace tqr
