// The localizable stub over a real database's locale settings: 8-bit and
// UTF-16 texts both ways, and a parent that has no proxy on the connection.
#include "zserver/stubs/localizable_stub.h"

#include <gtest/gtest.h>

#include <string>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

constexpr uint32_t kGetParent = 0xC4781FBC;
constexpr uint32_t kGetLocaleName = 0x69F3E0B1;
constexpr uint32_t kPutLocaleNameA = 0x3D907E36;
constexpr uint32_t kPutIOEncoding = 0x135F7383;
constexpr uint32_t kGetIOEncoding = 0x7A7433AB;
constexpr uint32_t kHasOwnLocale = 0x57BAD3F8;

class LocalizableStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = new Database(kStorage_Disk, false);
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "locale.zdb").c_str())));
    mDatabase->Create();
    auto* face = static_cast<I_Localizable*>(mDatabase->QueryInterface(kIID_Localizable));
    ASSERT_NE(face, nullptr);
    mStub = new ZSRV_Gen_Localizable(&mConnection, nullptr, smart_ptr<I_Localizable>(face));
  }
  void TearDown() override {
    mStub = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  test::TempFolder mFolder;
  test::StubConnectionDouble mConnection;
  smart_ptr<Database> mDatabase;
  smart_ptr<ZSRV_Gen_Localizable> mStub;
};

TEST_F(LocalizableStubTest, EightBitAndUtf16TextsBothWays) {
  CallStub(*mStub, kPutLocaleNameA, [](PacketSnd& p) { p.put_CharStrParam("de", -1); });
  EXPECT_EQ(CallStub(*mStub, kGetLocaleName, nullptr).Body(), (Bytes{0, 0, 0, 2, 1, 'd', 'e'}));
  EXPECT_EQ(CallStub(*mStub, kHasOwnLocale, nullptr).Body(), Bytes{1});
  CallStub(*mStub, kPutIOEncoding, [](PacketSnd& p) { p.put_StringParam(String(u"UTF-8")); });
  MemoryPacketRcv reader(CallStub(*mStub, kGetIOEncoding, nullptr).Body());
  String encoding;
  reader.get_StringParam(encoding);
  EXPECT_FALSE(encoding.isEmpty());
  mConnection.put_IsTracing(true);
  CallStub(*mStub, kHasOwnLocale, nullptr);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u"de")) << "the locale name";
}

TEST_F(LocalizableStubTest, ParentWithoutAProxyIsZero) {
  const Bytes parent = CallStub(*mStub, kGetParent, nullptr).Body();
  EXPECT_EQ(parent, (Bytes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace tqr
