// The index-style and key-value stubs over the objects of a real database:
// request bytes in, one kernel call, reply bytes out, and references that
// name the same proxy each time.
#include <gtest/gtest.h>

#include <string>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zserver/stubs/indexstyle_stub.h"
#include "zserver/stubs/keyvalue_fortable_stub.h"
#include "zserver/stubs/keyvalue_stub.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

class SchemaObjectStubs : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = new Database(kStorage_Disk, false);
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "objects.zdb").c_str())));
    mDatabase->Create();
  }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }

  test::TempFolder mFolder;
  test::StubConnectionDouble mConnection;
  smart_ptr<Database> mDatabase;
};

String StringOf(const Bytes& body) {
  MemoryPacketRcv reader(body);
  String text;
  reader.get_StringParam(text);
  return text;
}

TEST_F(SchemaObjectStubs, IndexStyleAnswersAndRenames) {
  smart_ptr<I_IndexStyle> made = mDatabase->CreateIndexStyle(String(u"style"), false);
  ASSERT_TRUE(made);
  smart_ptr<IndexStyle> style(static_cast<IndexStyle*>(made.get()));
  smart_ptr<ZSRV_Gen_IndexStyle> stub(new ZSRV_Gen_IndexStyle(&mConnection, nullptr, style));

  const int32_t id = style->get_ID();
  EXPECT_EQ(CallStub(*stub, 0x77451AD8, nullptr).Body(),
            (Bytes{uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)}));
  EXPECT_TRUE(StringOf(CallStub(*stub, 0xB5B9E0D0, nullptr).Body()) == String(u"style"));
  EXPECT_EQ(CallStub(*stub, 0xEA5CD10F, nullptr).Body(), Bytes{0});
  const test::StubCall renamed =
      CallStub(*stub, 0x32B06620, [](PacketSnd& p) { p.put_StringParam(String(u"other")); });
  EXPECT_TRUE(renamed.Body().empty());
  EXPECT_EQ(renamed.leftInRequest, 0u);
  EXPECT_TRUE(style->get_Name() == String(u"other"));

  mConnection.put_IsTracing(true);
  CallStub(*stub, 0xEA5CD10F, nullptr);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u"other")) << "the style's own name";
}

TEST_F(SchemaObjectStubs, KeyValueStubAcceptsItsIdsWithoutReading) {
  smart_ptr<I_KeyValue> store = mDatabase->CreateKeyValue(String(u"kv"), 0);
  ASSERT_TRUE(store);
  smart_ptr<ZSRV_Gen_KeyValue> stub(new ZSRV_Gen_KeyValue(&mConnection, nullptr, store));
  const test::StubCall accepted = CallStub(*stub, 0xC38678CB, [](PacketSnd& p) { p.put_ULongParam(1); });
  EXPECT_TRUE(accepted.handled);
  EXPECT_FALSE(accepted.replied);
  EXPECT_EQ(accepted.leftInRequest, 4u);
  EXPECT_FALSE(CallStub(*stub, 0x77451AD8, nullptr).handled) << "an index-style id is not the store's";
}

TEST_F(SchemaObjectStubs, TableReferenceNamesOneProxy) {
  smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"T"), kTblPermanent, kStorage_Disk, 0);
  ASSERT_TRUE(table);
  auto* tableEx = static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx));
  ASSERT_NE(tableEx, nullptr);
  smart_ptr<I_KeyValue> store = tableEx->CreateKeyValue(String(u"kv"));
  ASSERT_TRUE(store);
  auto* forTable = static_cast<I_KeyValue_ForTable*>(store->QueryInterface(kIID_KeyValue_ForTable));
  ASSERT_NE(forTable, nullptr);
  smart_ptr<ZSRV_Gen_KeyValue_ForTable> stub(
      new ZSRV_Gen_KeyValue_ForTable(&mConnection, nullptr, smart_ptr<I_KeyValue_ForTable>(forTable)));
  const Bytes first = CallStub(*stub, 0xE0FD2445, nullptr).Body();
  ASSERT_EQ(first.size(), 4u) << "a table reference is the id alone";
  EXPECT_NE(first, (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(CallStub(*stub, 0xE0FD2445, nullptr).Body(), first) << "the second call finds the proxy";
}

}  // namespace
}  // namespace tqr
