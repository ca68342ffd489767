// The enumerated-type stub over a real enumerated type: identifiers arrive
// as string arrays and Strings and come back as the kernel keeps them.
#include "zserver/stubs/type_enumerated_stub.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;
using test::ErrorOf;

constexpr uint32_t kAddIdents = 0xC354643F;
constexpr uint32_t kIdentList = 0xAEB9BE05;
constexpr uint32_t kIdentCount = 0xBDED108C;
constexpr uint32_t kIdentAsLong = 0xA20C3E21;
constexpr uint32_t kChangeIdent = 0xD29A31DB;

void PutStrings(PacketSnd& p, std::initializer_list<const char16_t*> texts) {
  p.put_ULongParam(static_cast<uint32_t>(texts.size()));
  for (const char16_t* t : texts) p.put_StringParam(String(t));
}

std::vector<std::u16string> StringsOf(const Bytes& body) {
  MemoryPacketRcv reader(body);
  std::vector<std::u16string> texts(reader.get_ULongParam());
  for (auto& t : texts) {
    String s;
    reader.get_StringParam(s);
    t.assign(s.c_str() ? s.c_str() : u"", static_cast<size_t>(s.length()));
  }
  return texts;
}

class TypeEnumeratedStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = new Database(kStorage_Disk, false);
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "enum.zdb").c_str())));
    mDatabase->Create();
    smart_ptr<I_Type> type = mDatabase->CreateType(String(u"Colour"), vcEnumeratedType);
    mStub = new ZSRV_Gen_Type_Enumerated(&mConnection, nullptr,
                                         smart_ptr<Type_Enum>(dynamic_cast<Type_Enum*>(type.get())));
  }
  void TearDown() override {
    mStub = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  test::TempFolder mFolder;
  test::StubConnectionDouble mConnection;
  smart_ptr<Database> mDatabase;
  smart_ptr<ZSRV_Gen_Type_Enumerated> mStub;
};

TEST_F(TypeEnumeratedStubTest, IdentifiersTravelAsStringArrays) {
  const test::StubCall added = CallStub(*mStub, kAddIdents, [](PacketSnd& p) {
    PutStrings(p, {u"red", u"green"});
  });
  EXPECT_EQ(added.leftInRequest, 0u);
  EXPECT_EQ(CallStub(*mStub, kIdentCount, nullptr).Body(), (Bytes{0, 2}));
  EXPECT_EQ(StringsOf(CallStub(*mStub, kIdentList, nullptr).Body()),
            (std::vector<std::u16string>{u"red", u"green"}));
  CallStub(*mStub, kChangeIdent, [](PacketSnd& p) {
    p.put_StringParam(String(u"green"));
    p.put_StringParam(String(u"blue"));
  });
  const Bytes number =
      CallStub(*mStub, kIdentAsLong, [](PacketSnd& p) { p.put_StringParam(String(u"blue")); }).Body();
  EXPECT_EQ(number.size(), 2u);
  EXPECT_EQ(StringsOf(CallStub(*mStub, kIdentList, nullptr).Body()),
            (std::vector<std::u16string>{u"red", u"blue"}));
  // A count of 0 is an empty array for the kernel: nothing is added.
  const test::StubCall none = CallStub(*mStub, kAddIdents, [](PacketSnd& p) { PutStrings(p, {}); });
  EXPECT_TRUE(none.replied);
  EXPECT_EQ(none.leftInRequest, 0u);
  EXPECT_EQ(CallStub(*mStub, kIdentCount, nullptr).Body(), (Bytes{0, 2}));
}

TEST_F(TypeEnumeratedStubTest, StringArrayCountBeyondTheRequestIsRefused) {
  EXPECT_EQ(
      ErrorOf([&] { CallStub(*mStub, kAddIdents, [](PacketSnd& p) { p.put_ULongParam(0x10000000); }); }),
      ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
  EXPECT_EQ(CallStub(*mStub, kIdentCount, nullptr).Body(), (Bytes{0, 0}));
}

}  // namespace
}  // namespace tqr
