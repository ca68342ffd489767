// Edges of the key-value store on an index: pictures are never compressed,
// compression is not switched on a store whose schema is read-only, a store
// without a database cannot say whether it is read-only, and no store is
// made read-only on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::ErrorOf;

// Bytes of the type, long enough to need a segment chain.
smart_ptr<I_Value> LongBytes(uint32_t type, uint8_t fill) {
  uint32_t length = 6000;
  std::vector<uint8_t> const data(length, fill);
  if (type == kTypePicture)
    return smart_ptr<I_Value>(new Value_picture_raw(data.data(), data.data() + data.size()));
  smart_ptr<I_Value> value(internal::CreateValue(type, 0, &length));
  static_cast<I_ValueBinary*>(value->QueryInterface(kIID_I_ValueBinary))->put_Data(data.data(), length);
  return value;
}

std::vector<uint8_t> BytesOf(I_Value const& value) {
  auto const* binary = static_cast<I_ValueBinary const*>(value.QueryInterface(kIID_I_ValueBinary));
  if (!binary) return {};
  std::vector<uint8_t> bytes(value.get_ByteLength());
  binary->get_Data(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

class KeyValueEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "edges.zdb").c_str())));
    mDatabase->Create();
  }
  void TearDown() override {
    if (mDatabase->get_IsReadOnly()) mDatabase->put_IsReadOnly(false);
    mDatabase->Close();
  }
  KeyValue_OnIndex& Store(smart_ptr<I_KeyValue> const& store) {
    auto* onIndex = dynamic_cast<KeyValue_OnIndex*>(store.get());
    if (!onIndex) throw xInternalError(ERR_INTERNAL_ERROR, u"not a default store");
    return *onIndex;
  }
  bool ChainCompressed(KeyValue_OnIndex& store, char16_t const* key) {
    uint32_t const first =
        store.GetFirstSegment(store.GetRecIDByKey(store.MakeKeyFromString(String(key)).get()));
    EXPECT_NE(first, 0u) << "a chain";
    return first != 0 && store.get_SegmentFile()->get_OwnerFlag(first);
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(KeyValueEdges, APictureStaysUncompressedWhateverTheStoreSays) {
  smart_ptr<I_KeyValue> handle = mDatabase->CreateKeyValue(String(u"images"), 0);
  KeyValue_OnIndex& store = Store(handle);
  smart_ptr<I_Value> const picture = LongBytes(kTypePicture, 0x11);
  smart_ptr<I_Value> const bytes = LongBytes(kTypeVarBinary, 0x22);
  store.Insert(String(u"before"), picture.get());
  store.Insert(String(u"bytes"), bytes.get());

  store.put_Compressed(true);
  EXPECT_FALSE(ChainCompressed(store, u"before")) << "switching on leaves a picture plain";
  EXPECT_TRUE(ChainCompressed(store, u"bytes"));
  store.Insert(String(u"after"), picture.get());
  EXPECT_FALSE(ChainCompressed(store, u"after")) << "a picture written later is plain too";

  for (char16_t const* key : {u"before", u"after"}) {
    smart_ptr<I_Value> read = store.Get(String(key));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->get_Type(), kTypePicture);
    EXPECT_EQ(BytesOf(*read), BytesOf(*picture));
  }
  store.put_Compressed(false);
  EXPECT_FALSE(ChainCompressed(store, u"bytes"));
  EXPECT_EQ(BytesOf(*store.Get(String(u"bytes"))), BytesOf(*bytes));
}

TEST_F(KeyValueEdges, CompressionIsNotSwitchedOnAReadOnlySchema) {
  smart_ptr<I_KeyValue> handle = mDatabase->CreateKeyValue(String(u"kept"), 0);
  KeyValue_OnIndex& store = Store(handle);
  store.Insert(String(u"long"), LongBytes(kTypeVarBinary, 0x33).get());
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { store.put_Compressed(true); }), uint32_t{ERR_DB_READ_ONLY});
  EXPECT_FALSE(store.get_Compressed());
  EXPECT_FALSE(ChainCompressed(store, u"long")) << "the refusal came before any chain changed";
  mDatabase->put_IsReadOnly(false);
  store.put_Compressed(true);
  EXPECT_TRUE(ChainCompressed(store, u"long"));
}

TEST(KeyValueWithoutDatabase, ReadOnlyIsNeitherAskedNorSet) {
  smart_ptr<KeyValue_OnIndex> store(new KeyValue_OnIndex(nullptr, 1, String(u"loose"), true));
  EXPECT_TRUE(store->get_IsTemporary()) << "a store without a database lives in memory";
  try {
    store->get_IsReadOnly();
    ADD_FAILURE() << "answered";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "get_IsReadOnly() for not-inited KeyValue");
  }
  try {
    store->put_IsReadOnly(false);
    ADD_FAILURE() << "accepted";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "Read-only access for particular KeyVaule");
  }
}

}  // namespace
}  // namespace tqr
