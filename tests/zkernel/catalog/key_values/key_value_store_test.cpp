// The key-value store on an index: its stored layout byte for byte in both
// byte orders, the names of its files, its pairs with their errors, long
// values in segment chains, compression and the stores made through a
// database.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/swapped_volume.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zkernel/catalog/key_values/key_value_files.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/factories/quick_values.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace key_value_store_test {
namespace {

using test::ErrorOf;
using Bytes = std::vector<uint8_t>;

smart_ptr<I_Value> Text(char16_t const* text) {
  return smart_ptr<I_Value>(toValue_string(String(text)));
}

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

// The store's files in one volume of the case's byte order.
class StoreOnVolume final : public UnknownJoined<KeyValue_OnIndex_imp, ForeignPlugin_imp> {
 public:
  StoreOnVolume(VolumeOnFile* volume, int32_t id)
      : UnknownJoined(nullptr, id, String(u"kv"), false), mVolume(volume) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override { return KeyValueInterfaceTable(this); }

 protected:
  smart_ptr<I_File> MakePartFile(uint16_t part) override {
    return mVolume->CreateEmbeddedFile(KeyValueFileName(get_FileClass(), get_FileOwnerID(), get_ID(), part));
  }

 private:
  VolumeOnFile* mVolume;
};

class KeyValueLayout : public ::testing::TestWithParam<bool> {
 protected:
  Bytes Word(uint32_t value) const {
    Bytes bytes(4);
    for (int i = 0; i < 4; ++i) bytes[GetParam() ? 3 - i : i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  }
  Bytes Stored(uint16_t part) const {
    smart_ptr<I_File> file = mVolume.Volume()->CreateEmbeddedFile(KeyValueFileName(18, 7, 7, part));
    file->Open();
    Bytes bytes(static_cast<size_t>(file->get_Length()));
    bytes.resize(file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
    file->Close();
    return bytes;
  }

  test::SwappedVolume mVolume{GetParam()};
};

TEST_P(KeyValueLayout, TheMapHeaderAndBitsAreStoredByteForByte) {
  smart_ptr<StoreOnVolume> store(new StoreOnVolume(mVolume.Volume(), 7));
  store->Create();
  for (char16_t const* key : {u"a", u"b", u"c"}) store->Insert(String(key), Text(u"v").get());
  store->Delete(String(u"b"));
  store->Close();
  Bytes expected = Word(2);
  Bytes const last = Word(3);
  expected.insert(expected.end(), last.begin(), last.end());
  expected.push_back(0x05);  // records 1 and 3 in use
  EXPECT_EQ(Stored(0), expected);

  store->Open();
  EXPECT_EQ(store->get_PairCount(), 2u);
  EXPECT_EQ(store->get_LastRecID(), 3u);
  store->Insert(String(u"d"), Text(u"v").get());
  EXPECT_EQ(store->GetRecIDByKey(Text(u"d").get()), 2u) << "the free number is taken again";
  EXPECT_EQ(store->get_LastRecID(), 3u);
  store->Insert(String(u"e"), Text(u"v").get());
  EXPECT_EQ(store->GetRecIDByKey(Text(u"e").get()), 4u) << "with none free, the next number";
  store->Delete(String(u"e"));
  store->Delete(String(u"c"));
  store->Delete(String(u"d"));
  store->Delete(String(u"a"));
  store->Close();
  Bytes empty = Word(0);
  Bytes const zero = Word(0);
  empty.insert(empty.end(), zero.begin(), zero.end());
  EXPECT_EQ(Stored(0), empty) << "the last pair gone, the map is its header";
  store->Open();
  EXPECT_EQ(store->get_VarCharFile()->get_RecordCount(), 0u) << "and the VarChar file is empty";
  store->Close();
}

TEST_P(KeyValueLayout, ALongValueNamesItsChainByTheReferenceMark) {
  smart_ptr<StoreOnVolume> store(new StoreOnVolume(mVolume.Volume(), 7));
  store->Create();
  String const longText(std::u16string(3000, u'x').c_str());
  store->Insert(String(u"long"), smart_ptr<I_Value>(toValue_string(longText)).get());
  uint32_t const first = store->GetFirstSegment(1);
  ASSERT_NE(first, 0u);
  std::vector<char> const reference = MakeImageReference(first);
  char record[16] = {};
  uint32_t const length = store->get_VarCharFile()->ReadValue(1, record, sizeof record);
  EXPECT_EQ(std::string(record, length), std::string(reference.begin(), reference.end()));
  EXPECT_EQ(Utf8(store->Get(String(u"long"))->get_String()), Utf8(longText));
  store->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, KeyValueLayout, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

// ---- file names

TEST(KeyValueFiles, OwnedStoresAreNamedByTheirOwnerToo) {
  // The database's stores keep their names: the ID, then the class and the part.
  EXPECT_EQ(KeyValueFileName(18, 0, 5, 2), uint64_t{5} | uint64_t{18} << 32 | uint64_t{2} << 48);
  // Store 1 of table 3 and store 1 of table 4 no longer share files.
  EXPECT_NE(KeyValueFileName(19, 3, 1, 0), KeyValueFileName(19, 4, 1, 0));
  EXPECT_NE(KeyValueFileName(19, 3, 1, 0), KeyValueFileName(20, 3, 1, 0));
  EXPECT_NE(KeyValueFileName(19, 3, 1, 0), KeyValueFileName(19, 3, -1, 0));
  EXPECT_NE(KeyValueFileName(19, 3, 1, 4), KeyValueFileName(19, 3, 1, 0));
  EXPECT_NE(KeyValueFileName(19, 3, 0xFFFF, 1), KeyValueFileName(19, 3, 0xFFFE, 1));
  struct Case {
    uint16_t fileClass;
    int32_t id;
    bool refused;
  };
  Case const cases[] = {{19, 1, false},       {19, 0xFFFF, false},  {19, 0x10000, true},
                        {19, 0, true},        {20, -0xFFFF, false}, {20, -0x10000, true},
                        {18, 0x10000, false}, {18, -70000, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileClass) + " " + std::to_string(c.id));
    EXPECT_EQ(ErrorOf([&] { CheckKeyValueFileID(c.fileClass, c.id, String(u"kv")); }),
              c.refused ? uint32_t{ERR_KEYVALUE_ID_LIMIT} : 0u);
  }
}

// ---- pairs, on a database on disk

class KeyValueStore : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "kv.zdb").c_str())));
    mDatabase->Create();
    mStore = smart_ptr<KeyValue_OnIndex>(new KeyValue_OnIndex(mDatabase.get(), 1, String(u"colours"), false));
    mStore->Create();
  }
  void TearDown() override {
    mStore->Close();
    mStore = nullptr;
    mDatabase->Close();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<KeyValue_OnIndex> mStore;
};

TEST_F(KeyValueStore, PairsAreKeptAndFoundByTheirKeys) {
  EXPECT_FALSE(mStore->get_IsTemporary());
  EXPECT_EQ(mStore->get_Kind(), kKeyValue_Default);
  mStore->Insert(String(u"red"), smart_ptr<I_Value>(toValue_long(-5)).get());
  mStore->Insert(String(u"blue"), Text(u"sky").get());
  mStore->Insert(String(u"none"), nullptr);
  EXPECT_EQ(mStore->get_PairCount(), 3u);
  smart_ptr<I_Value> red = mStore->Get(String(u"red"));
  ASSERT_TRUE(red);
  EXPECT_EQ(red->get_Type(), kTypeLong);
  EXPECT_EQ(red->get_Long(), -5);
  EXPECT_EQ(Utf8(mStore->Get(String(u"blue"))->get_String()), "sky");
  smart_ptr<I_Value> none = mStore->Get(String(u"none"));
  ASSERT_TRUE(none) << "a NULL value is found";
  EXPECT_TRUE(none->get_IsNull());
  EXPECT_FALSE(mStore->Get(String(u"green"))) << "an absent key finds nothing";

  mStore->Update(String(u"red"), Text(u"crimson").get());
  EXPECT_EQ(Utf8(mStore->Get(String(u"red"))->get_String()), "crimson");
  mStore->Upsert(String(u"green"), Text(u"grass").get());
  mStore->Upsert(String(u"green"), Text(u"leaf").get());
  EXPECT_EQ(Utf8(mStore->Get(String(u"green"))->get_String()), "leaf");
  EXPECT_EQ(mStore->get_PairCount(), 4u);

  EXPECT_EQ(ErrorOf([&] { mStore->Insert(String(u"red"), nullptr); }), uint32_t{ERR_KEYVALUE_NOT_UNIQUE_KEY});
  EXPECT_EQ(Utf8(mStore->Get(String(u"red"))->get_String()), "crimson") << "a refused insert changes nothing";
  EXPECT_EQ(ErrorOf([&] { mStore->Update(String(u"pink"), nullptr); }), uint32_t{ERR_KEYVALUE_KEY_NOT_FOUND});
  EXPECT_TRUE(mStore->Delete(String(u"red")));
  EXPECT_FALSE(mStore->Delete(String(u"red")));
  EXPECT_EQ(mStore->get_PairCount(), 3u);

  // The pairs outlive the store's files being closed.
  mStore->Close();
  mStore->Open();
  EXPECT_EQ(mStore->get_PairCount(), 3u);
  EXPECT_EQ(Utf8(mStore->Get(String(u"green"))->get_String()), "leaf");
}

TEST_F(KeyValueStore, BadKeysAreRefusedWithTheirReason) {
  struct Case {
    smart_ptr<I_Value> key;
    char const* reason;
  };
  Case const cases[] = {
      {nullptr, "Key must not be NULL."},
      {smart_ptr<I_Value>(toValue_long(3)), "Key must be a varchar value."},
      {Text(u""), "Key must not be empty."},
      {Text(std::u16string(128, u'k').c_str()), "Key length must be less than 127 chars."},
      {Text(std::u16string(127, u'k').c_str()), nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.reason ? c.reason : "accepted");
    try {
      mStore->Insert(c.key.get(), nullptr);
      EXPECT_EQ(c.reason, nullptr);
    } catch (xKeyValueError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_KEYVALUE_BAD_KEY});
      ASSERT_NE(c.reason, nullptr);
      EXPECT_EQ(Utf8(error.get_Param(3)), c.reason);
      EXPECT_EQ(Utf8(error.get_Param(1)), "colours");
    }
  }
  // Reading and deleting check nothing: an unusable key finds nothing.
  EXPECT_FALSE(mStore->Get(Text(std::u16string(200, u'k').c_str()).get()));
  EXPECT_FALSE(mStore->Delete(Text(u"").get()));
  EXPECT_EQ(mStore->GetRecIDByKey(nullptr), 0u);
}

TEST_F(KeyValueStore, LongValuesLiveInChainsWhichAreFreedWhenReplaced) {
  // Bytes whose variant's raw form has exactly that many bytes.
  auto bytesOf = [](uint32_t count) {
    uint32_t length = count;
    smart_ptr<I_Value> value(internal::CreateValue(kTypeVarBinary, 0, &length));
    std::vector<uint8_t> const data(count, 0x5A);
    static_cast<I_ValueBinary*>(value->QueryInterface(kIID_I_ValueBinary))->put_Data(data.data(), count);
    return value;
  };
  auto rawOf = [&](uint32_t count) {
    smart_ptr<Value_Variant> probe(new Value_Variant_null());
    probe->put_VariantValue(smart_ptr<I_Value const>(bytesOf(count)));
    return probe->get_ByteLength();
  };
  auto valueOf = [&](uint32_t rawBytes) {
    uint32_t const count = rawBytes - (rawOf(100) - 100);
    EXPECT_EQ(rawOf(count), rawBytes);
    return bytesOf(count);
  };
  mStore->Insert(String(u"inline"), valueOf(KeyValue_OnIndex_imp::kMaxInlineValue).get());
  mStore->Insert(String(u"chained"), valueOf(KeyValue_OnIndex_imp::kMaxInlineValue + 1).get());
  EXPECT_EQ(mStore->GetFirstSegment(1), 0u) << "4088 raw bytes stay inline";
  uint32_t const first = mStore->GetFirstSegment(2);
  EXPECT_NE(first, 0u) << "4089 go to a chain";
  EXPECT_EQ(mStore->Get(String(u"chained"))->get_ByteLength(),
            valueOf(KeyValue_OnIndex_imp::kMaxInlineValue + 1)->get_ByteLength());
  mStore->Update(String(u"chained"), Text(u"short").get());
  EXPECT_EQ(mStore->GetFirstSegment(2), 0u);
  smart_ptr<BitSet> deleted = mStore->get_SegmentFile()->get_DeletedSegments();
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->Include(first)) << "the chain's segments are free again";
}

TEST_F(KeyValueStore, CompressionRewritesChainsBothWays) {
  String const longText(std::u16string(6000, u'q').c_str());
  mStore->Insert(String(u"long"), smart_ptr<I_Value>(toValue_string(longText)).get());
  mStore->Insert(String(u"short"), Text(u"s").get());
  mStore->put_Compressed(true);
  ASSERT_TRUE(mStore->get_Compressed());
  uint32_t first = mStore->GetFirstSegment(1);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(mStore->get_SegmentFile()->get_OwnerFlag(first));
  EXPECT_EQ(Utf8(mStore->Get(String(u"long"))->get_String()), Utf8(longText));
  EXPECT_EQ(mStore->GetFirstSegment(2), 0u) << "inline values stay as they are";
  mStore->put_Compressed(false);
  first = mStore->GetFirstSegment(1);
  EXPECT_FALSE(mStore->get_SegmentFile()->get_OwnerFlag(first));
  EXPECT_EQ(Utf8(mStore->Get(String(u"long"))->get_String()), Utf8(longText));
}

TEST_F(KeyValueStore, DeleteAllEmptiesAndAnEmptyStoreStaysUntouched) {
  EXPECT_EQ(mStore->DeleteAll(), 0u);
  mStore->Insert(String(u"a"), nullptr);
  mStore->Insert(String(u"b"), nullptr);
  EXPECT_EQ(mStore->DeleteAll(), 2u);
  EXPECT_EQ(mStore->get_PairCount(), 0u);
  EXPECT_TRUE(mStore->get_IsOpen());
  EXPECT_FALSE(mStore->Get(String(u"a")));
}

TEST_F(KeyValueStore, TheDefaultKindRefusesStructuresAndSetOperations) {
  smart_ptr<KeyStructure> structure(new KeyStructure(1));
  structure->Append(kTypeULong);
  EXPECT_EQ(ErrorOf([&] { mStore->InitKeyStructure(structure); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(ErrorOf([&] { mStore->DeleteByKeyMask(nullptr); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(ErrorOf([&] { mStore->put_IsReadOnly(true); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  mStore->InitKeyStructure(nullptr);
  ASSERT_TRUE(mStore->get_KeyStructure());
  EXPECT_EQ(mStore->get_KeyStructure()->get_ItemAt(1), kTypeVarChar);
}

TEST(KeyValueSchema, ThePropertyRowsNameTheStoresAttributes) {
  EXPECT_STREQ(CatalogueRowAt(kKeyValueIdRow).name, "KeyValueID");
  EXPECT_STREQ(CatalogueRowAt(kKeyValueNameRow).name, "KeyValueName");
  EXPECT_STREQ(CatalogueRowAt(kKeyValueKindRow).name, "KeyValueKind");
  EXPECT_STREQ(CatalogueRowAt(kKeyValueKeyStructureRow).name, "KeyValueKeyStructure");
  EXPECT_STREQ(CatalogueRowAt(kKeyValueCompressedRow).name, "KeyValueCompressed");
}

TEST(KeyValueThroughDatabase, ADatabaseMakesRealStores) {
  test::TempFolder folder;
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "made.zdb").c_str())));
  database->Create();
  smart_ptr<I_KeyValue> made = database->CreateKeyValue(String(u"cache"), kKeyValueAttr_Compressed);
  auto* store = made ? static_cast<I_KeyValueEx*>(made->QueryInterface(kIID_KeyValueEx)) : nullptr;
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->get_Compressed());
  EXPECT_TRUE(store->get_IsOpen());
  store->Insert(String(u"k"), Text(u"v").get());
  EXPECT_EQ(Utf8(store->Get(String(u"k"))->get_String()), "v");
  smart_ptr<I_KeyValue> memory = database->CreateKeyValue(String(u"ram"), kKeyValueAttr_RAM);
  auto* inMemory = static_cast<I_KeyValueEx*>(memory->QueryInterface(kIID_KeyValueEx));
  EXPECT_TRUE(inMemory->get_IsTemporary());
  database->Close();

  // A database in memory keeps its stores in memory, and lets them go with it.
  smart_ptr<Database> memoryDatabase(new Database(kStorage_RAM, false));
  memoryDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "memory.zdb").c_str())));
  memoryDatabase->Create();
  smart_ptr<I_KeyValue> keyed = memoryDatabase->CreateKeyValue(String(u"kept"), kKeyValueAttr_None);
  auto* kept = static_cast<I_KeyValueEx*>(keyed->QueryInterface(kIID_KeyValueEx));
  EXPECT_TRUE(kept->get_IsTemporary());
  EXPECT_GT(kept->get_ID(), 0);
  kept->Insert(String(u"k"), Text(u"v").get());
  EXPECT_EQ(Utf8(kept->Get(String(u"k"))->get_String()), "v");
  memoryDatabase->Close();
}

TEST(KeyValueThroughDatabase, APersistentStoreWritesItsDefinitionAndReadsItBack) {
  test::TempFolder folder;
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "schema.zdb").c_str())));
  database->Create();
  smart_ptr<KeyStructure> structure(new KeyStructure(2));
  structure->Append(kTypeULong);
  structure->Append(kTypeVarChar);
  smart_ptr<I_KeyValue> made = database->CreateKeyValueImpl(
      String(u"stored"), smart_ptr<I_Unknown>(structure.get()), kKeyValueAttr_Compressed);
  auto* stored =
      dynamic_cast<KeyValue_OnIndex_imp*>(static_cast<I_KeyValueEx*>(made->QueryInterface(kIID_KeyValueEx)));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->get_Kind(), kKeyValue_WithKey);
  EXPECT_EQ(stored->ReadSchemaInt(kKeyValueIdRow), stored->get_ID());
  EXPECT_EQ(Utf8(stored->ReadSchemaString(kKeyValueNameRow)), "stored");
  EXPECT_EQ(stored->ReadSchemaInt(kKeyValueKindRow), kKeyValue_WithKey);
  EXPECT_EQ(Utf8(stored->ReadSchemaString(kKeyValueKeyStructureRow)), "9,20");
  EXPECT_EQ(stored->ReadSchemaInt(kKeyValueCompressedRow), 1);
  stored->put_Compressed(false);
  EXPECT_EQ(stored->ReadSchemaInt(kKeyValueCompressedRow), 0) << "switching compression is stored";
  stored->put_Compressed(true);

  // A store made again from the stored definition takes its structure and compression.
  smart_ptr<KeyValue_OnIndex> again(
      new KeyValue_OnIndex(database.get(), stored->get_ID(), String(u"stored"), false));
  again->put_SchemaParent(stored->get_SchemaParent());
  again->put_SchemaID(stored->get_SchemaID());
  again->LoadFromSchema();
  ASSERT_TRUE(again->get_KeyStructure());
  EXPECT_EQ(again->get_KeyStructure()->get_Count(), 2u);
  EXPECT_EQ(again->get_KeyStructure()->get_ItemAt(2), kTypeVarChar);
  EXPECT_TRUE(again->get_Compressed());

  smart_ptr<I_KeyValue> temporary = database->CreateKeyValue(String(u"scratch"), kKeyValueAttr_Temporary);
  auto* scratch = dynamic_cast<KeyValue_OnIndex_imp*>(
      static_cast<I_KeyValueEx*>(temporary->QueryInterface(kIID_KeyValueEx)));
  EXPECT_LT(scratch->get_ID(), 0);
  EXPECT_TRUE(scratch->get_IsTemporary());
  EXPECT_EQ(Utf8(scratch->ReadSchemaString(kKeyValueNameRow)), "") << "a temporary store writes nothing";
  database->Close();
}

TEST(KeyValueThroughDatabase, StoresAndTheirPairsComeBackWhenTheDatabaseOpensAgain) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "other byte order" : "native byte order");
    test::TempFolder folder;
    auto onDisk = [&] {
      smart_ptr<Database> database(new Database(kStorage_Disk, false));
      database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "stores.zdb").c_str())));
      if (swapped) database->put_BigEndian(std::endian::native == std::endian::little);
      return database;
    };
    smart_ptr<Database> database = onDisk();
    database->Create();
    smart_ptr<KeyStructure> structure(new KeyStructure(2));
    structure->Append(kTypeULong);
    structure->Append(kTypeVarChar);
    auto ex = [](smart_ptr<I_KeyValue> const& store) {
      return static_cast<I_KeyValueEx*>(store->QueryInterface(kIID_KeyValueEx));
    };
    smart_ptr<I_KeyValue> plain = database->CreateKeyValue(String(u"plain"), 0);
    smart_ptr<I_KeyValue> keyed =
        database->CreateKeyValueImpl(String(u"keyed"), smart_ptr<I_Unknown>(structure.get()), 0);
    ex(plain)->Insert(String(u"red"), Text(u"crimson").get());
    ex(keyed)->Insert(String(u"5.colour"), Text(u"blue").get());
    int32_t const keyedId = ex(keyed)->get_ID();
    plain = nullptr;
    keyed = nullptr;
    database->Close();

    smart_ptr<Database> reopened = onDisk();
    reopened->Open();
    ASSERT_EQ(reopened->get_KeyValueCount(), 2u);
    smart_ptr<I_KeyValue> plainAgain = reopened->get_KeyValue(String(u"plain"));
    smart_ptr<I_KeyValue> keyedAgain = reopened->get_KeyValue(String(u"keyed"));
    ASSERT_TRUE(plainAgain);
    ASSERT_TRUE(keyedAgain);
    EXPECT_EQ(Utf8(ex(plainAgain)->Get(String(u"red"))->get_String()), "crimson");
    EXPECT_EQ(Utf8(ex(keyedAgain)->Get(String(u"5.colour"))->get_String()), "blue");
    EXPECT_EQ(ex(keyedAgain)->get_ID(), keyedId);
    EXPECT_EQ(ex(keyedAgain)->get_Kind(), kKeyValue_WithKey);
    smart_ptr<I_KeyValue> next = reopened->CreateKeyValue(String(u"next"), 0);
    EXPECT_GT(ex(next)->get_ID(), keyedId) << "a new store never takes a stored one's files";
    plainAgain = nullptr;
    keyedAgain = nullptr;
    next = nullptr;
    reopened->Close();
  }
}

TEST(KeyValueOwnedFiles, StoresOfTwoOwnersKeepApartAndIDsPastTheLimitAreRefused) {
  test::TempFolder folder;
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "owned.zdb").c_str())));
  database->Create();
  auto owned = [&](int32_t owner, int32_t id) {
    smart_ptr<KeyValue_OnIndex> store(new KeyValue_OnIndex(database.get(), id, String(u"owned"), false));
    store->put_FileOwner(kKeyValueFileClass_Table, owner);
    return store;
  };
  smart_ptr<KeyValue_OnIndex> first = owned(3, 1);
  smart_ptr<KeyValue_OnIndex> second = owned(4, 1);
  first->Create();
  second->Create();
  first->Insert(String(u"k"), Text(u"of table 3").get());
  EXPECT_EQ(second->get_PairCount(), 0u);
  EXPECT_FALSE(second->Get(String(u"k")));
  first->Close();
  second->Close();
  first->Open();
  EXPECT_EQ(Utf8(first->Get(String(u"k"))->get_String()), "of table 3");
  first->Close();
  for (int32_t id : {0, 0x10000, -0x10000}) {
    SCOPED_TRACE(id);
    smart_ptr<KeyValue_OnIndex> refused = owned(3, id);
    EXPECT_EQ(ErrorOf([&] { refused->Create(); }), uint32_t{ERR_KEYVALUE_ID_LIMIT});
  }
  database->Close();
}

// A store whose making a full disk refuses at any write is not made: the
// database lists no store of its name, and the name stays free.
TEST(KeyValueThroughDatabase, ACreateTheDiskRefusesLeavesNoStore) {
  uint32_t refused = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    test::CrashDisk disk;
    smart_ptr<Database> database = test::MakeCrashDatabase(disk, "kv.zdb", kDsc_Dat_Blb_Ind);
    database->Create();
    disk.PlanFailureAt(k);
    uint32_t const code = ErrorOf([&] { database->CreateKeyValue(String(u"kv"), kKeyValueAttr_None); });
    disk.PlanFailureAt(0);
    if (code == 0) break;
    ++refused;
    EXPECT_EQ(database->get_KeyValueCount(), 0u);
    {
      StWarningsModeSaver const quiet;
      EXPECT_FALSE(database->get_KeyValue(String(u"kv")));
    }
    // The database may refuse every change until it is opened again, but
    // not for the name.
    EXPECT_NE(ErrorOf([&] { database->CreateKeyValue(String(u"kv"), kKeyValueAttr_None); }),
              uint32_t{ERR_KEYVALUE_NAME_NOT_UNIQUE});
    (void)ErrorOf([&] { database->Close(); });
  }
  EXPECT_GT(refused, 0u) << "no write of the create was refused";
}

}  // namespace
}  // namespace key_value_store_test
}  // namespace tqr
