// The storage shared by the array and variant fields: short images in the
// VarChar file, long ones in segment chains named by a reference entry,
// compression decided by each chain's own mark, the change of compression
// with its rollback, chains freed when no entry names them, and the
// diagnosis of damaged references, on disk in both byte orders.
#include "zkernel/catalog/fields/fld_binary_ex.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "binary_field_values.h"
#include "support/real_table.h"
#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/fields/fld_variant.h"
#include "zkernel/catalog/fields/zip_stream.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/storage/records/segment_file.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::Bytes;
using test::BytesOf;
using test::PutBytes;
using test::RealTable;

// Bytes that compress well; the first byte is not the reference mark.
Bytes Pattern(size_t size, uint8_t seed = 'a') {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + (i / 7) % 23);
  return data;
}

// The fixture: a Variant field over a table on disk; its images are given as
// raw bytes, which is all the storage sees of them.
class BinaryExTest : public ::testing::TestWithParam<bool> {
 protected:
  smart_ptr<ZVariant> NewField(uint16_t flags = kFieldFlagNullable,
                               smart_ptr<I_PropertyContainer> properties = nullptr) {
    return mTable.Add<ZVariant>(u"v", kTypeVariant, flags, std::move(properties));
  }
  uint32_t Append(ZVariant& field, Bytes const* bytes) { return test::Append(mTable, field, bytes); }
  static void Rewrite(ZVariant& field, uint32_t recID, Bytes const& bytes) {
    field.ReadValue(recID);
    PutBytes(*field.get_ValueForUpdate(kValueAccess_ForUpdate), bytes);
    field.WriteValue(recID);
  }
  // The record's image; none for a variant that holds nothing.
  static Bytes Read(ZVariant& field, uint32_t recID) {
    field.ReadValue(recID);
    return field.get_Value()->get_IsNull() ? Bytes{} : BytesOf(*field.get_Value());
  }
  static Bytes Entry(ZVariant& field, uint32_t recID) {
    Bytes entry(4096);
    entry.resize(field.get_VarCharFile()->ReadValue(recID, reinterpret_cast<char*>(entry.data()),
                                                    static_cast<uint32_t>(entry.size())));
    return entry;
  }
  static void PutEntry(ZVariant& field, uint32_t recID, Bytes const& entry) {
    field.get_VarCharFile()->WriteValue(recID, reinterpret_cast<char const*>(entry.data()),
                                        static_cast<uint32_t>(entry.size()));
  }
  static uint32_t FirstOf(ZVariant& field, uint32_t recID) {
    Bytes const entry = Entry(field, recID);
    uint64_t first = 0;
    EXPECT_TRUE(ParseImageReference(reinterpret_cast<char const*>(entry.data()),
                                    static_cast<uint32_t>(entry.size()), first))
        << "record " << recID << " has no chain";
    return static_cast<uint32_t>(first);
  }

  RealTable mTable{GetParam() ? RealTable::kOnDiskSwapped : RealTable::kOnDisk};
};

INSTANTIATE_TEST_SUITE_P(ByteOrders, BinaryExTest, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

TEST(BinaryExReferenceTest, ReferenceEntriesAreTheMarkAndAVariableLengthInteger) {
  EXPECT_EQ(MakeImageReference(1), (std::vector<char>{0x65, 0x01}));
  EXPECT_EQ(MakeImageReference(127), (std::vector<char>{0x65, 0x7F}));
  // 300 = 2 * 128 + 44: the high group first, with the high bit set.
  EXPECT_EQ(MakeImageReference(300), (std::vector<char>{0x65, static_cast<char>(0x82), 0x2C}));

  struct Row {
    const char* name;
    Bytes entry;
    bool reference;
    uint64_t first;
  };
  std::vector<Row> const rows{
      {"mark and one byte", {0x65, 0x05}, true, 5},
      {"mark and two bytes", {0x65, 0x82, 0x2C}, true, 300},
      {"trailing bytes are not read", {0x65, 0x05, 0x99}, true, 5},
      {"mark alone", {0x65}, false, 0},
      {"another first byte", {0x64, 0x05}, false, 0},
      {"segment number cut short", {0x65, 0x82}, false, 0},
      {"eleven bytes", Bytes(11, 0x65), false, 0},
      {"empty", {}, false, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    uint64_t first = 0;
    EXPECT_EQ(ParseImageReference(reinterpret_cast<char const*>(row.entry.data()),
                                  static_cast<uint32_t>(row.entry.size()), first),
              row.reference);
    if (row.reference) {
      EXPECT_EQ(first, row.first);
    }
  }
}

TEST_P(BinaryExTest, ImagesUpTo2048BytesStayInTheEntryLongerOnesGoToAChain) {
  smart_ptr<ZVariant> field = NewField();
  EXPECT_EQ(field->get_SegmentSize(), 1024u);
  Bytes const fits = Pattern(2048);
  Bytes const over = Pattern(2049, 'b');
  Bytes const empty;
  uint32_t const a = Append(*field, &fits);
  uint32_t const b = Append(*field, &over);
  uint32_t const c = Append(*field, nullptr);
  uint32_t const d = Append(*field, &empty);
  EXPECT_EQ(Entry(*field, a), fits);
  EXPECT_EQ(Entry(*field, b), (Bytes{0x65, 0x01})) << "the first chain starts at segment 1";
  SegmentFile& chains = *field->get_SegmentFile();
  EXPECT_EQ(chains.get_RecordLength(1), 2049u);
  EXPECT_EQ(chains.get_OwnerLength(1), 2049u);
  EXPECT_FALSE(chains.get_OwnerFlag(1)) << "an uncompressed field writes raw chains";

  RealTable::ReopenColumn(*field);
  EXPECT_EQ(Read(*field, a), fits);
  EXPECT_EQ(Read(*field, b), over);
  field->ReadValue(c);
  EXPECT_TRUE(field->get_Value()->get_IsNull());
  EXPECT_EQ(Read(*field, d), empty);
}

TEST_P(BinaryExTest, AShortImageThatReadsAsAReferenceIsKeptInAChain) {
  smart_ptr<ZVariant> field = NewField();
  Bytes const lookalike{0x65, 0x05};
  uint32_t const a = Append(*field, &lookalike);
  EXPECT_EQ(Entry(*field, a), (Bytes{0x65, 0x01})) << "the image went to the first chain";
  RealTable::ReopenColumn(*field);
  EXPECT_EQ(Read(*field, a), lookalike);
}

TEST_P(BinaryExTest, ChainsAreReusedAndFreedSoNoneLeaks) {
  smart_ptr<ZVariant> field = NewField();
  Bytes const first = Pattern(5000);
  uint32_t const a = Append(*field, &first);
  SegmentFile& chains = *field->get_SegmentFile();
  uint32_t const segments = chains.get_SegmentCount();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Rewrite(*field, a, Pattern(round % 2 ? 5000 : 3000, static_cast<uint8_t>('a' + round)));
    ASSERT_EQ(chains.get_SegmentCount(), segments) << "a rewritten image reuses its record's chain";
  }
  // A short image and a NULL give their chains back: new chains take them.
  Rewrite(*field, a, Bytes{1, 2, 3});
  Bytes const other = Pattern(5000, 'c');
  uint32_t const b = Append(*field, &other);
  EXPECT_EQ(chains.get_SegmentCount(), segments);
  field->ReadValue(b);
  field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_IsNull(true);
  field->WriteValue(b);
  uint32_t const c = Append(*field, &other);
  EXPECT_EQ(chains.get_SegmentCount(), segments);
  EXPECT_EQ(Read(*field, a), (Bytes{1, 2, 3}));
  EXPECT_EQ(Read(*field, c), other);
}

TEST_P(BinaryExTest, CompressedFieldsWriteMarkedStreams) {
  smart_ptr<ZVariant> field = NewField(kFieldFlagNullable | kFieldFlagCompressed);
  EXPECT_TRUE(field->get_Compressed());
  Bytes const image = Pattern(10000);
  Bytes const small = Pattern(100);
  uint32_t const a = Append(*field, &image);
  uint32_t const b = Append(*field, &small);
  SegmentFile& chains = *field->get_SegmentFile();
  uint32_t const first = FirstOf(*field, a);
  EXPECT_TRUE(chains.get_OwnerFlag(first));
  EXPECT_EQ(chains.get_OwnerLength(first), 10000u);
  EXPECT_LT(chains.get_RecordLength(first), 10000u);
  EXPECT_EQ(Entry(*field, b), small) << "short images are never compressed";
  RealTable::ReopenColumn(*field);
  EXPECT_EQ(Read(*field, a), image);
  EXPECT_EQ(Read(*field, b), small);
}

TEST_P(BinaryExTest, ReadsFollowTheChainsOwnMarkNotTheFieldsSetting) {
  smart_ptr<ZVariant> field = NewField();
  ASSERT_FALSE(field->get_Compressed());
  // A chain marked compressed in a field that is not: as a change of
  // compression cut short leaves it.
  Bytes const image = Pattern(6000);
  Bytes const placeholder{1};
  uint32_t const a = Append(*field, &placeholder);
  ZipCompressor zip(9, 0x8000);
  std::vector<char> const stream =
      CompressToStream(zip, reinterpret_cast<char const*>(image.data()), static_cast<uint32_t>(image.size()));
  SegmentFile& chains = *field->get_SegmentFile();
  uint32_t const first = chains.WriteRecord(stream.data(), static_cast<uint32_t>(stream.size()), 0);
  chains.put_OwnerLength(first, static_cast<uint32_t>(image.size()));
  chains.put_OwnerFlag(first, 1);
  std::vector<char> const reference = MakeImageReference(first);
  PutEntry(*field, a, Bytes(reference.begin(), reference.end()));
  EXPECT_EQ(Read(*field, a), image);

  // And a raw chain in a compressed field.
  field->put_Compressed(true);
  Bytes const raw = Pattern(3000, 'k');
  uint32_t const b = Append(*field, &placeholder);
  uint32_t const rawFirst =
      chains.WriteRecord(reinterpret_cast<char const*>(raw.data()), static_cast<uint32_t>(raw.size()), 0);
  chains.put_OwnerLength(rawFirst, static_cast<uint32_t>(raw.size()));
  std::vector<char> const rawReference = MakeImageReference(rawFirst);
  PutEntry(*field, b, Bytes(rawReference.begin(), rawReference.end()));
  EXPECT_EQ(Read(*field, b), raw);
  EXPECT_EQ(Read(*field, a), image);
}

TEST_P(BinaryExTest, SwitchingCompressionKeepsEveryValue) {
  smart_ptr<ZVariant> field = NewField();
  std::vector<Bytes> const images{Pattern(9000), Pattern(40), Pattern(2500, 'q'), Bytes{}};
  std::vector<uint32_t> records;
  for (Bytes const& image : images) records.push_back(Append(*field, &image));
  uint32_t const nullRecord = Append(*field, nullptr);
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    field->put_Compressed(on);
    EXPECT_EQ(field->get_Compressed(), on);
    EXPECT_EQ(field->get_SegmentFile()->get_OwnerFlag(FirstOf(*field, records[0])), on);
    RealTable::ReopenColumn(*field);
    for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(Read(*field, records[i]), images[i]) << i;
    field->ReadValue(nullRecord);
    EXPECT_TRUE(field->get_Value()->get_IsNull());
  }
}

TEST_P(BinaryExTest, AFailedChangeOfCompressionPutsTheRecordsBack) {
  smart_ptr<ZVariant> field = NewField();
  Bytes const one = Pattern(4000);
  Bytes const two = Pattern(5000, 'm');
  uint32_t const a = Append(*field, &one);
  uint32_t const b = Append(*field, &two);
  uint32_t const broken = Append(*field, &one);
  // The third record names a segment the file does not have.
  PutEntry(*field, broken, Bytes{0x65, 0x7F});
  EXPECT_THROW(field->put_Compressed(true), xInternalError);
  EXPECT_FALSE(field->get_Compressed());
  EXPECT_FALSE(field->get_Flags() & kFieldFlagCompressed);
  SegmentFile& chains = *field->get_SegmentFile();
  EXPECT_FALSE(chains.get_OwnerFlag(FirstOf(*field, a))) << "the first record went back to the raw form";
  EXPECT_FALSE(chains.get_OwnerFlag(FirstOf(*field, b)));
  EXPECT_EQ(Read(*field, a), one);
  EXPECT_EQ(Read(*field, b), two);
}

// The diagnosis report of the field, and whether it found the field sound.
std::pair<bool, std::string> Diagnosis(ZVariant& field) {
  String text;
  smart_ptr<I_OStream> out(new String_Stream(text));
  bool const sound = field.DiagnoseToStream(out.get(), 4, nullptr);
  return {sound, text.getBufferUtf8()};
}

TEST_P(BinaryExTest, DamagedReferencesGiveATypedErrorAndFailTheDiagnosis) {
  smart_ptr<ZVariant> field = NewField();
  Bytes const image = Pattern(3000);
  uint32_t const a = Append(*field, &image);
  uint32_t const b = Append(*field, &image);
  auto const clean = Diagnosis(*field);
  EXPECT_TRUE(clean.first) << clean.second;

  struct Row {
    const char* name;
    Bytes entry;
    const char* text;
  };
  std::vector<Row> const rows{
      {"beyond the last segment", {0x65, 0x7F}, "First Segment 127 of record with RecID = 2"},
      {"segment of another record", {0x65, 0x01}, "\t.RecID: 2. Segment: 1. already in use."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    PutEntry(*field, b, row.entry);
    auto const report = Diagnosis(*field);
    EXPECT_FALSE(report.first);
    EXPECT_NE(report.second.find(row.text), std::string::npos) << report.second;
  }
  EXPECT_EQ(Read(*field, a), image);
  PutEntry(*field, b, Bytes{0x65, 0x7F});
  EXPECT_THROW(field->ReadValue(b), xInternalError);
  EXPECT_THROW(field->WriteValueFrom(b, *field->get_Value()), xInternalError)
      << "a write checks the chain it would reuse";
}

TEST_P(BinaryExTest, CompressionIsStoredAndRefusedOnAReadOnlySchema) {
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(512)));
  smart_ptr<ZVariant> field = NewField(kFieldFlagNullable, properties);
  EXPECT_EQ(field->get_SegmentSize(), 512u);
  field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  field->SaveToSchema(0, 0);
  EXPECT_EQ(schema->ReadInt(*field, String(u"Segment")), 512);
  EXPECT_EQ(schema->ReadInt(*field, String(u"Compressed")), 0);
  field->put_Compressed(true);
  EXPECT_EQ(schema->ReadInt(*field, String(u"Compressed")), 1);

  schema->put_IsReadOnly(true);
  try {
    field->put_Compressed(false);
    FAIL() << "no error";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_DB_READ_ONLY));
  }
  EXPECT_TRUE(field->get_Compressed());

  // A field made again from the schema comes back compressed.
  uint16_t flags = 0;
  smart_ptr<I_PropertyContainer> loaded(new PropertyContainer());
  field->LoadFlagsFromSchema(flags, *loaded);
  EXPECT_TRUE(flags & kFieldFlagCompressed);
  ASSERT_TRUE(loaded->get_Property(u"segmentSize"));
  EXPECT_EQ(loaded->get_Property(u"segmentSize")->get_Long(), 512);
}

TEST_P(BinaryExTest, AValueOfAnotherKindIsRefusedBeforeAnythingIsWritten) {
  smart_ptr<ZVariant> field = NewField();
  Bytes const image = Pattern(30);
  uint32_t const a = Append(*field, &image);
  smart_ptr<I_Value> number(internal::CreateValue(kTypeLong, 0));
  try {
    field->WriteValueFrom(a, *number);
    FAIL() << "a Long was written into a Variant field";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
    EXPECT_EQ(error.get_Param(1), String(u"Writing Variant-field with not Variant-type value "));
  }
  try {
    field->ReadValueInto(a, *number);
    FAIL() << "a record was read into a Long";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_Param(1), String(u"Reading BinaryEx-field into not BinaryEx-type value "));
  }
  EXPECT_EQ(Read(*field, a), image);
}

TEST_P(BinaryExTest, AClonedFieldSharesTheFilesAndTheCompressor) {
  smart_ptr<ZVariant> field = NewField(kFieldFlagNullable | kFieldFlagCompressed);
  Bytes const image = Pattern(7000);
  uint32_t const a = Append(*field, &image);
  smart_ptr<ZVariant> clone(new ZVariant(String(u"v")));
  clone->InitCloned(field.get(), &mTable.table());
  EXPECT_EQ(clone->get_Storage(), field->get_Storage());
  EXPECT_TRUE(clone->get_Compressed());
  EXPECT_EQ(Read(*clone, a), image);
  Rewrite(*clone, a, Pattern(8000, 'z'));
  EXPECT_EQ(Read(*field, a), Pattern(8000, 'z'));
  EXPECT_TRUE(field->get_SegmentFile()->get_OwnerFlag(FirstOf(*field, a)));
}

TEST_P(BinaryExTest, AClonedFieldWritesInTheFormTheColumnHasNow) {
  smart_ptr<ZVariant> field = NewField();
  Bytes const image = Pattern(7000);
  uint32_t const a = Append(*field, &image);
  smart_ptr<ZVariant> clone(new ZVariant(String(u"v")));
  clone->InitCloned(field.get(), &mTable.table());
  field->put_Compressed(true);
  EXPECT_TRUE(clone->get_Compressed());
  Rewrite(*clone, a, Pattern(8000, 'z'));
  EXPECT_TRUE(field->get_SegmentFile()->get_OwnerFlag(FirstOf(*field, a)));
  EXPECT_EQ(Read(*field, a), Pattern(8000, 'z'));
}

TEST_P(BinaryExTest, CuttingTheTableFreesTheChainsOfTheRecordsCutOff) {
  smart_ptr<ZVariant> field = NewField();
  Bytes const image = Pattern(4000);
  Append(*field, &image);
  uint32_t const b = Append(*field, &image);
  SegmentFile& chains = *field->get_SegmentFile();
  uint32_t const segments = chains.get_SegmentCount();
  uint32_t const second = FirstOf(*field, b);
  field->get_Storage()->SetRecordCount(1);
  smart_ptr<BitSet> deleted = chains.get_DeletedSegments();
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->Include(second));
  EXPECT_EQ(chains.get_SegmentCount(), segments);
}

}  // namespace
}  // namespace tqr
