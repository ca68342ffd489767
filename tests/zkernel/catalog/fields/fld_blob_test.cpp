// The BLOB field: data in chains of the column's segment file, the change
// protocol of the current record (store, abandon, delete, copy), compression,
// and damaged references, on disk in both byte orders.
#include "zkernel/catalog/fields/fld_blob.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/storage_checks.h"
#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/fld_json.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace fld_blob_test {
namespace {

using test::RealTable;

// Bytes that compress well but are not all alike.
std::string Pattern(size_t size, char seed = 'a') {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + (i / 7) % 23);
  return data;
}

// Bytes that do not compress.
std::string Noise(size_t size) {
  std::string data(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return data;
}

// A BLOB field of a table on a database of files, in the machine's byte
// order or the other.
class BlobFieldTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(SegmentSize())));
    mField = mTable.Add<ZBlob>(u"b", kTypeBLOB, 0, properties);
  }

  virtual uint32_t SegmentSize() const { return 200; }
  BLOBStorage& Column() { return *dynamic_cast<BLOBStorage*>(mField->get_Storage().get()); }
  SegmentFile& Segments() { return *Column().get_SegmentFile(); }
  Record_Imp& Current() { return *mTable->get_Record(); }

  // Adds a record holding `data` (NULL for none) through the table; returns its id.
  uint32_t Add(std::string const* data) {
    Current().put_RecID(0);
    return mTable.AddRecord([&] {
      if (data)
        mField->WriteData(data->data(), static_cast<uint32_t>(data->size()));
      else
        mField->put_IsNull(true, kValueAccess_ForAdd);
    });
  }
  uint32_t Add(std::string const& data) { return Add(&data); }
  // Makes the record current, as the table does when it loads one.
  void Load(uint32_t recID) {
    Current().put_RecID(recID);
    mField->ReadValue(recID);
  }
  // A change of the record through the table.
  void Update(uint32_t recID, std::string const& data) {
    Load(recID);
    mField->WriteData(data.data(), static_cast<uint32_t>(data.size()));
    mTable->UpdateRecord(recID);
  }
  std::string Data() {
    std::string data(mField->get_DataSize(), '\0');
    data.resize(mField->ReadData(data.data(), static_cast<uint32_t>(data.size())));
    return data;
  }
  std::string DataOf(uint32_t recID) {
    Load(recID);
    return Data();
  }
  // Segments in use: all less those on the deleted list.
  uint32_t UsedSegments() {
    smart_ptr<BitSet> deleted = Segments().get_DeletedSegments();
    uint32_t used = 0;
    for (uint32_t s = 1; s <= Segments().get_SegmentCount(); ++s)
      if (!deleted || !deleted->Include(s)) ++used;
    return used;
  }
  bool Diagnose(String& text) {
    smart_ptr<I_OStream> out(new String_Stream(text));
    return mField->Diagnose(out.get(), 4);
  }
  void Reopen() { RealTable::ReopenColumn(*mField); }

  RealTable mTable{GetParam() ? RealTable::kOnDiskSwapped : RealTable::kOnDisk};
  smart_ptr<ZBlob> mField;
};

TEST_P(BlobFieldTest, ValuesSurviveReopenInBothForms) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    mField->put_Compressed(compressed);
    std::vector<std::string> const values = {Pattern(1), Pattern(199, 'c'), Noise(5000), Pattern(70000, 'k')};
    std::vector<uint32_t> ids;
    for (std::string const& value : values) ids.push_back(Add(value));
    uint32_t const none = Add(nullptr);
    Reopen();
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(DataOf(ids[i]), values[i]) << "value " << i;
    Load(none);
    EXPECT_TRUE(mField->get_IsNull());
    EXPECT_EQ(mField->get_DataSize(), 0u);
  }
}

TEST_P(BlobFieldTest, EmptyWriteAllocatesNoChain) {
  uint32_t const count = Segments().get_SegmentCount();
  uint32_t const recID = Add(std::string());
  Load(recID);
  EXPECT_TRUE(mField->get_IsNull());
  EXPECT_EQ(mField->get_FirstSegment(), 0u);
  EXPECT_EQ(Segments().get_SegmentCount(), count);
}

TEST_P(BlobFieldTest, CompressedFieldKeepsStreamAndUncompressedSize) {
  mField->put_Compressed(true);
  std::string const value = Pattern(20000);
  uint32_t const recID = Add(value);
  Load(recID);
  EXPECT_EQ(mField->get_DataSize(), value.size());
  uint32_t const stored = mField->get_StoredSize();
  EXPECT_LT(stored, value.size() / 4);
  // The stored form is a zlib stream (RFC 1950 header: deflate, level 9).
  std::string raw(stored, '\0');
  ASSERT_EQ(mField->ReadStoredData(raw.data(), stored), stored);
  EXPECT_EQ(static_cast<uint8_t>(raw[0]), 0x78);
  EXPECT_EQ(static_cast<uint8_t>(raw[1]), 0xDA);
  // The chain's header words: record length = stream length, owner length = data size.
  SegmentFile::Segment const head = Segments().ReadSegmentHeader(mField->get_FirstSegment());
  EXPECT_EQ(head.mDataLength, stored);
  EXPECT_EQ(head.mOwnerLength, value.size());
}

TEST_P(BlobFieldTest, ChainHeaderWordsAreInTheFileByteOrder) {
  mField->put_Compressed(true);
  std::string const value = Pattern(3000);
  uint32_t const recID = Add(value);
  Load(recID);
  uint32_t const first = mField->get_FirstSegment();
  uint64_t const at = Segments().get_SegmentOffset(first);
  uint8_t word[4] = {};
  ASSERT_EQ(Segments().Read(reinterpret_cast<char*>(word), at + 24, 4), 4u);
  uint32_t const size = static_cast<uint32_t>(value.size());
  uint8_t const little[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  bool const bigFile = (std::endian::native == std::endian::big) != GetParam();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(word[i], little[bigFile ? 3 - i : i]) << "byte " << i;
  // The column slot: the first segment, in the same order.
  ASSERT_EQ(Column().get_DataFile()->Read(reinterpret_cast<char*>(word), uint64_t{recID - 1} * 4, 4), 4u);
  uint8_t const ref[4] = {static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8),
                          static_cast<uint8_t>(first >> 16), static_cast<uint8_t>(first >> 24)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(word[i], ref[bigFile ? 3 - i : i]) << "slot byte " << i;
}

TEST_P(BlobFieldTest, SwitchingCompressionRoundTripsEveryRecord) {
  std::vector<std::string> const values = {Pattern(10), Noise(900), Pattern(40000, 'x')};
  std::vector<uint32_t> ids;
  for (std::string const& value : values) ids.push_back(Add(value));
  uint32_t const used = UsedSegments();
  mField->put_Compressed(true);
  EXPECT_TRUE(mField->get_Compressed());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(DataOf(ids[i]), values[i]) << "compressed " << i;
  mField->put_Compressed(false);
  EXPECT_FALSE(mField->get_Compressed());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(DataOf(ids[i]), values[i]) << "plain " << i;
  EXPECT_EQ(UsedSegments(), used);
}

TEST_P(BlobFieldTest, PutDataSizeOnCompressedFieldResizesTheData) {
  mField->put_Compressed(true);
  std::string const value = Pattern(5000);
  uint32_t const recID = Add(value);
  Load(recID);
  mField->put_DataSize(1000);
  EXPECT_EQ(mField->get_DataSize(), 1000u);
  EXPECT_EQ(Data(), value.substr(0, 1000));
  mField->WriteValue(recID);
  EXPECT_EQ(DataOf(recID), value.substr(0, 1000));
  mField->put_DataSize(1200);
  mField->WriteValue(recID);
  EXPECT_EQ(DataOf(recID), value.substr(0, 1000) + std::string(200, '\0'));
}

TEST_P(BlobFieldTest, PutDataSizeThenAbandonKeepsTheStoredData) {
  std::string const value = Pattern(700);
  uint32_t const recID = Add(value);
  uint32_t const used = UsedSegments();
  Load(recID);
  mField->put_DataSize(100);
  Load(recID);  // the change is abandoned
  EXPECT_EQ(Data(), value);
  EXPECT_EQ(UsedSegments(), used);
}

TEST_P(BlobFieldTest, UpdatesLeakNoSegments) {
  mField->put_Compressed(GetParam());
  uint32_t const recID = Add(Noise(2000));
  uint32_t const other = Add(Pattern(300));
  uint32_t const used = UsedSegments();
  for (int round = 0; round < 20; ++round) {
    Update(recID, round % 2 ? Noise(2000) : Noise(50));
    Load(recID);
    mField->WriteValue(recID);  // an update that leaves the field alone
  }
  Update(recID, Noise(2000));
  EXPECT_EQ(UsedSegments(), used);
  EXPECT_EQ(DataOf(other), Pattern(300));
}

TEST_P(BlobFieldTest, SecondWriteInOneChangeFreesTheFirst) {
  uint32_t const recID = Add(Pattern(500));
  uint32_t const used = UsedSegments();
  Load(recID);
  mField->WriteData(Noise(900).data(), 900);
  mField->WriteData(Noise(400).data(), 400);
  mField->WriteValue(recID);
  EXPECT_EQ(DataOf(recID), Noise(400));
  EXPECT_LE(UsedSegments(), used + 1);
  Update(recID, Pattern(500));
  EXPECT_EQ(UsedSegments(), used);
}

TEST_P(BlobFieldTest, AbandonedChangeFreesItsChain) {
  uint32_t const recID = Add(Pattern(300));
  uint32_t const used = UsedSegments();
  Load(recID);
  mField->WriteData(Noise(3000).data(), 3000);
  Load(recID);
  EXPECT_EQ(Data(), Pattern(300));
  EXPECT_EQ(UsedSegments(), used);
}

TEST_P(BlobFieldTest, RecordAddedFromALoadedRecordGetsItsOwnChain) {
  struct Case {
    char const* what;
    bool compressed;
    std::string data;
  };
  // The copy moves a segment's payload at a time: chains of one segment, of
  // several with a partial last one, and a compressed stream.
  Case const cases[] = {{"one segment", false, Pattern(100)},
                        {"several segments", false, Noise(2 * 200 + 57)},
                        {"compressed", true, Noise(900)}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    mField->put_Compressed(c.compressed);
    uint32_t const before = UsedSegments();
    uint32_t const source = Add(c.data);
    Load(source);
    uint32_t const sourceChain = mField->get_FirstSegment();
    SegmentFile::Segment const sourceHead = Segments().ReadSegmentHeader(sourceChain);
    uint32_t const chainSegments = UsedSegments() - before;
    // The table adds a record of the values its buffer holds.
    uint32_t const copy = mTable.AddRecord();
    uint32_t const copyChain = Column().get_FirstSegment(copy);
    EXPECT_NE(copyChain, sourceChain);
    EXPECT_EQ(Column().get_FirstSegment(source), sourceChain);
    EXPECT_EQ(UsedSegments(), before + 2 * chainSegments) << "the copy takes as many segments as the source";
    SegmentFile::Segment const copyHead = Segments().ReadSegmentHeader(copyChain);
    EXPECT_EQ(copyHead.mDataLength, sourceHead.mDataLength);
    EXPECT_EQ(copyHead.mOwnerLength, sourceHead.mOwnerLength);
    EXPECT_EQ(DataOf(copy), c.data);
    Update(copy, Pattern(20));
    EXPECT_EQ(DataOf(source), c.data);
    EXPECT_EQ(DataOf(copy), Pattern(20));
  }
}

TEST_P(BlobFieldTest, DeleteDataAndDeletingTheRecordFreeTheChain) {
  uint32_t const kept = Add(Pattern(100));
  uint32_t const used = UsedSegments();
  uint32_t const recID = Add(Noise(1500));
  Load(recID);
  mField->DeleteData();
  EXPECT_TRUE(mField->get_IsNull());
  mField->WriteValue(recID);
  EXPECT_EQ(UsedSegments(), used);
  Load(recID);
  EXPECT_TRUE(mField->get_IsNull());
  Update(recID, Noise(1500));
  Load(recID);
  mField->SetCurrentNull();
  EXPECT_EQ(UsedSegments(), used);
  EXPECT_EQ(Column().get_FirstSegment(recID), 0u);
  EXPECT_EQ(DataOf(kept), Pattern(100));
}

TEST_P(BlobFieldTest, NullBufferWithSizeIsRefused) {
  uint32_t const recID = Add(Pattern(10));
  Load(recID);
  try {
    mField->WriteData(nullptr, 5);
    FAIL() << "no error";
  } catch (xException const& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_EXTERNAL_INVALID_PARAMETER);
  }
  EXPECT_EQ(Data(), Pattern(10));
}

TEST_P(BlobFieldTest, SegmentSizeHasAFloorAndIsFixedOnceTheFileExists) {
  smart_ptr<ZBlob> small(new ZBlob(String(u"s"), 100));
  EXPECT_EQ(small->get_BlobSegmentSize(), ZBlob::kMinSegmentSize);
  small->put_SegmentSize(0);
  EXPECT_EQ(small->get_BlobSegmentSize(), ZBlob::kMinSegmentSize);
  small->put_SegmentSize(512);
  EXPECT_EQ(small->get_BlobSegmentSize(), 512u);
  uint32_t const size = mField->get_BlobSegmentSize();
  mField->put_SegmentSize(size * 2);
  EXPECT_EQ(mField->get_BlobSegmentSize(), size);
}

TEST_P(BlobFieldTest, DescribesItself) {
  EXPECT_EQ(mField->get_Type(), kTypeBLOB);
  EXPECT_EQ(mField->get_TypeString("en_US"), String(u"BLOB"));
  EXPECT_TRUE(mField->get_Nullable());
  EXPECT_NE(mField->QueryInterface(I_FldBlob::kInterfaceId), nullptr);
  EXPECT_NE(mField->QueryInterface(I_FldBlobEx::kInterfaceId), nullptr);
  std::string const value = Pattern(50);
  auto* blob = static_cast<I_FldBlob*>(mField->QueryInterface(I_FldBlob::kInterfaceId));
  blob->WriteData(value.data(), 50);
  EXPECT_EQ(blob->get_DataSize(), 50u);
}

// Damaged references and chains give an error naming the damage, never a
// crash or a wrong answer.
struct DamageRow {
  const char* name;
  bool compressed;
  void (*damage)(SegmentFile& file, uint32_t first, BLOBStorage& column, uint32_t recID);
};

const DamageRow kDamages[] = {
    {"ReferenceBeyondTheFile", false,
     [](SegmentFile& file, uint32_t, BLOBStorage& column, uint32_t recID) {
       column.get_DataFile()->Write_ulong(uint64_t{recID - 1} * 4, file.get_SegmentCount() + 9);
     }},
    {"ReferenceIntoTheMiddleOfAChain", false,
     [](SegmentFile& file, uint32_t first, BLOBStorage& column, uint32_t recID) {
       column.get_DataFile()->Write_ulong(uint64_t{recID - 1} * 4,
                                          file.ReadSegmentHeader(first).mNextSegment);
     }},
    {"ChainCutShort", false,
     [](SegmentFile& file, uint32_t first, BLOBStorage&, uint32_t) {
       SegmentFile::Segment head = file.ReadSegmentHeader(first);
       head.mNextSegment = 0;
       file.WriteSegmentHeader(head);
     }},
    {"CompressedStreamGarbled", true,
     [](SegmentFile& file, uint32_t first, BLOBStorage&, uint32_t) {
       std::string const junk(64, '\x5a');
       file.Write(junk.data(), file.get_SegmentOffset(first) + SegmentFile::kSegmentHeaderSize + 8,
                  static_cast<uint32_t>(junk.size()));
     }},
    {"OwnerLengthLargerThanTheStream", true,
     [](SegmentFile& file, uint32_t first, BLOBStorage&, uint32_t) { file.put_OwnerLength(first, 900000); }},
};

TEST_P(BlobFieldTest, DamagedChainsGiveAClearError) {
  for (DamageRow const& row : kDamages) {
    SCOPED_TRACE(row.name);
    mField->put_Compressed(row.compressed);
    uint32_t const recID = Add(Noise(1000));
    Load(recID);
    row.damage(Segments(), mField->get_FirstSegment(), Column(), recID);
    try {
      Load(recID);
      Data();
      ADD_FAILURE() << "no error";
    } catch (xException const& e) {
      uint32_t const code = e.get_ErrorCode();
      EXPECT_TRUE(code == ERR_INTERNAL_DATA_CORRUPTED || code == ERR_INTERNAL_EMBFILE_EOF ||
                  code == ERR_COMPRESSOR_ERROR)
          << std::hex << code;
    }
    // The damaged record leaves the table so that the next case starts sound.
    Column().get_DataFile()->Write_ulong(uint64_t{recID - 1} * 4, 0);
    Load(recID);
  }
}

TEST_P(BlobFieldTest, NullSearchesReadTheReferences) {
  uint32_t const full = Add(Pattern(40));
  uint32_t const empty = Add(nullptr);
  uint32_t const alsoEmpty = Add(std::string());
  smart_ptr<I_Set> nulls = mField->FindNulls(nullptr, 0);
  smart_ptr<I_Set> values = mField->FindNotNulls(nullptr, 0);
  ASSERT_NE(nulls, nullptr);
  ASSERT_NE(values, nullptr);
  EXPECT_TRUE(nulls->Include(empty));
  EXPECT_TRUE(nulls->Include(alsoEmpty));
  EXPECT_FALSE(nulls->Include(full));
  EXPECT_TRUE(values->Include(full));
  EXPECT_FALSE(values->Include(empty));
}

TEST_P(BlobFieldTest, DiagnoseReportsAReferenceBeyondTheFileAndRepairClearsIt) {
  uint32_t const good = Add(Pattern(600));
  uint32_t const bad = Add(Pattern(300));
  String text;
  EXPECT_TRUE(Diagnose(text)) << text.getBufferUtf8();
  Column().get_DataFile()->Write_ulong(uint64_t{bad - 1} * 4, Segments().get_SegmentCount() + 3);
  text = String();
  EXPECT_FALSE(Diagnose(text));
  EXPECT_NE(std::string(text.getBufferUtf8()).find("is bigger of the last segment"), std::string::npos)
      << text.getBufferUtf8();
  int64_t const flushes = mTable.Flushes();
  mField->Repair();
  EXPECT_EQ(mTable.Flushes(), flushes + 1) << "the repair is flushed with the table";
  EXPECT_EQ(Column().get_FirstSegment(bad), 0u);
  EXPECT_EQ(DataOf(good), Pattern(600));
  Load(bad);
  EXPECT_TRUE(mField->get_IsNull());
}

// A repair that is not forced (the one a table runs at open) acts only when
// the database's storage passes its own diagnosis; a field without a
// database has none to pass.
TEST_P(BlobFieldTest, AnUnforcedRepairActsOnlyOverASoundDatabaseStorage) {
  {
    RealTable alone(RealTable::kNoDatabase);
    smart_ptr<ZBlob> field = alone.Add<ZBlob>(u"b", kTypeBLOB);
    auto& column = *dynamic_cast<BLOBStorage*>(field->get_Storage().get());
    std::string const data = Pattern(300);
    alone->get_Record()->put_RecID(0);
    uint32_t const bad =
        alone.AddRecord([&] { field->WriteData(data.data(), static_cast<uint32_t>(data.size())); });
    uint32_t const beyond = column.get_SegmentFile()->get_SegmentCount() + 3;
    column.get_DataFile()->Write_ulong(uint64_t{bad - 1} * 4, beyond);
    EXPECT_FALSE(field->IsDatabaseStorageSound());
    field->RepairData(false);
    EXPECT_EQ(column.get_FirstSegment(bad), beyond) << "repaired without a database";
  }

  uint32_t const bad = Add(Pattern(300));
  uint32_t const beyond = Segments().get_SegmentCount() + 3;
  Column().get_DataFile()->Write_ulong(uint64_t{bad - 1} * 4, beyond);
  EXPECT_TRUE(mField->IsDatabaseStorageSound());
  mField->RepairData(false);
  EXPECT_EQ(Column().get_FirstSegment(bad), 0u) << "left unrepaired over a sound storage";
}

TEST_P(BlobFieldTest, DiagnoseReportsAChainSharedByTwoRecords) {
  uint32_t const first = Add(Pattern(600));
  uint32_t const second = Add(Pattern(300));
  Column().get_DataFile()->Write_ulong(uint64_t{second - 1} * 4, Column().get_FirstSegment(first));
  String text;
  EXPECT_FALSE(Diagnose(text));
  EXPECT_NE(std::string(text.getBufferUtf8()).find("already used in record(s)"), std::string::npos)
      << text.getBufferUtf8();
}

// The interface's compaction only tells whether segments wait on the
// deleted list; it frees nothing.
TEST_P(BlobFieldTest, BlobCompactTellsWhetherTheDeletedListIsEmpty) {
  uint32_t const recID = Add(Pattern(900));
  Add(Pattern(300));
  EXPECT_TRUE(mField->BlobCompact());
  Update(recID, Pattern(100));  // the long chain goes to the deleted list
  uint32_t const count = Segments().get_SegmentCount();
  uint32_t const used = UsedSegments();
  ASSERT_LT(used, count);
  EXPECT_FALSE(mField->BlobCompact());
  EXPECT_FALSE(mField->BlobCompact());
  EXPECT_EQ(Segments().get_SegmentCount(), count);
  EXPECT_EQ(UsedSegments(), used);
}

TEST_P(BlobFieldTest, CompactFreesChainsOfNoRecord) {
  uint32_t const recID = Add(Pattern(900));
  uint32_t const used = UsedSegments();
  std::string const orphan = Noise(1000);
  Segments().WriteRecord(orphan.data(), static_cast<uint32_t>(orphan.size()), 0);
  ASSERT_GT(UsedSegments(), used);
  Load(recID);
  mField->Compact();
  EXPECT_EQ(UsedSegments(), used);
  EXPECT_EQ(Segments().get_SegmentCount(), used) << "the freed tail leaves the file";
  EXPECT_EQ(DataOf(recID), Pattern(900));
}

TEST_P(BlobFieldTest, JsonbFieldStoresBytesAsTheyAre) {
  smart_ptr<ZJSONB> json = mTable.Add<ZJSONB>(u"j", kTypeJSONB);
  EXPECT_EQ(json->get_Type(), kTypeJSONB);
  EXPECT_EQ(json->get_TypeString("en_US"), String(u"JSONB"));
  std::string const document("\x01{\"a\":[1,2]}\x00\xff", 15);
  Current().put_RecID(0);
  uint32_t const recID =
      mTable.AddRecord([&] { json->WriteData(document.data(), static_cast<uint32_t>(document.size())); });
  RealTable::ReopenColumn(*json);
  json->ReadValue(recID);
  std::string read(json->get_DataSize(), '\0');
  read.resize(json->ReadData(read.data(), static_cast<uint32_t>(read.size())));
  EXPECT_EQ(read, document);
}

TEST(BlobFieldSchemaTest, CompressionAndSegmentSizeComeBackFromTheSchema) {
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  // Permanent: its fields store their definitions.
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(512)));
  smart_ptr<ZBlob> field = table.Add<ZBlob>(u"b", kTypeBLOB, 0, properties);
  EXPECT_EQ(field->get_BlobSegmentSize(), 512u);
  field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  field->put_Compressed(true);
  field->SaveToSchema(0, 0);

  // As a table makes its stored fields again when it opens.
  RealTable reopened(RealTable::kNoDatabase);
  smart_ptr<ZBlob> loaded(dynamic_cast<ZBlob*>(CreateFieldByType(String(u"b"), kTypeBLOB).get()));
  loaded->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  loaded->put_SchemaID(field->get_SchemaID());
  loaded->AttachToTable(static_cast<I_TableEx*>(&reopened.table()));
  loaded->LoadFromSchema();
  EXPECT_TRUE(loaded->get_Compressed());
  EXPECT_EQ(loaded->get_BlobSegmentSize(), 512u);
  ASSERT_NE(loaded->get_Properties(), nullptr);
  smart_ptr<I_Property> size = loaded->get_Properties()->get_Property(u"segmentSize");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->get_Long(), 512);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, BlobFieldTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return row.param ? std::string("Swapped") : std::string("Native");
                         });

// Data too large to hold in memory for a rollback: a write keeps the chain it
// replaced in the file, in no record, until the write is over. Large
// segments keep the chains short.
class LargeBlobTest : public BlobFieldTest {
 protected:
  uint32_t SegmentSize() const override { return 1u << 16; }
  // Data of the size from which a replaced chain stays in the file.
  static std::string Large(char seed, uint32_t extra = 0) {
    return Pattern(ZBlob::kStreamedSize + extra, seed);
  }
};

TEST_P(LargeBlobTest, ARolledBackWriteGivesTheRecordItsOwnChainBack) {
  std::string const before = Large('a', 5000);
  uint32_t const recID = Add(before);
  uint32_t const other = Add(Pattern(300));
  uint32_t const used = UsedSegments();
  uint32_t const chain = Column().get_FirstSegment(recID);
  Load(recID);
  std::string const after = Large('k', 9000);
  mField->WriteData(after.data(), static_cast<uint32_t>(after.size()));
  mField->WriteValue(recID);
  EXPECT_GT(UsedSegments(), used + 1) << "the replaced chain is kept beside the new one";
  // The record's write fails later: the table puts the data back.
  mField->RestorePrevious(recID);
  EXPECT_EQ(Column().get_FirstSegment(recID), chain);
  EXPECT_EQ(UsedSegments(), used) << "the new chain is freed";
  EXPECT_TRUE(Data() == before);
  EXPECT_TRUE(DataOf(recID) == before);
  EXPECT_EQ(DataOf(other), Pattern(300));
  String text;
  EXPECT_TRUE(Diagnose(text)) << text.getBufferUtf8();
}

TEST_P(LargeBlobTest, TheReplacedChainIsFreedOnceTheWriteIsOver) {
  uint32_t const recID = Add(Large('a'));
  uint32_t const used = UsedSegments();
  struct Step {
    char const* mWhat;
    std::function<void()> mOver;
  };
  Step const steps[] = {
      {"the table marks the field clean", [this] { mField->put_IsDirty(false); }},
      {"the next read", [this, recID] { Load(recID); }},
      {"the next change", [this] { mField->DeleteData(); }},
      {"compaction", [this] { mField->Compact(); }},
      // The database closes without the table marking the field clean.
      {"the column closes", [this] { Reopen(); }},
  };
  char seed = 'b';
  for (Step const& step : steps) {
    SCOPED_TRACE(step.mWhat);
    Load(recID);
    std::string const data = Large(seed++);
    mField->WriteData(data.data(), static_cast<uint32_t>(data.size()));
    mField->WriteValue(recID);
    ASSERT_GT(UsedSegments(), used);
    step.mOver();
    EXPECT_EQ(UsedSegments(), used) << "no segment leaks, none is freed twice";
    EXPECT_TRUE(DataOf(recID) == data);
    String text;
    EXPECT_TRUE(Diagnose(text)) << text.getBufferUtf8();
  }
}

TEST_P(LargeBlobTest, AKeptChainCutWithTheColumnIsNotFreedAgain) {
  std::string const data = Large('a');
  uint32_t const recID = Add(data);
  Load(recID);
  std::string const other = Large('q');
  mField->WriteData(other.data(), static_cast<uint32_t>(other.size()));
  mField->WriteValue(recID);
  // The table's last record goes: the column is cut with every chain.
  mTable->DeleteRecord(recID);
  ASSERT_EQ(mTable->get_PhysicalRecordCount(), 0u);
  ASSERT_EQ(Segments().get_SegmentCount(), 0u);
  // A new record's chain of the same length takes the same segments.
  uint32_t const added = Add(data);
  uint32_t const used = UsedSegments();
  EXPECT_TRUE(DataOf(added) == data);
  EXPECT_EQ(UsedSegments(), used);
  String text;
  EXPECT_TRUE(Diagnose(text)) << text.getBufferUtf8();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, LargeBlobTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return row.param ? std::string("Swapped") : std::string("Native");
                         });

}  // namespace
}  // namespace fld_blob_test
}  // namespace tqr
