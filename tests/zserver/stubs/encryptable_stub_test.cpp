// The encryptable stub over a real database: keys as request bytes reach the
// kernel, two keys follow one another, a key count of 0 is no key, and a key
// longer than the request is refused before the kernel is called.
#include "zserver/stubs/encryptable_stub.h"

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

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;
using test::ErrorOf;

constexpr uint32_t kEncrypt = 0xD89FE4DA;
constexpr uint32_t kDecrypt = 0x60D95C2C;
constexpr uint32_t kGetIsEncrypted = 0xE5A2117D;
constexpr uint32_t kChangeKey = 0x6BBD54CC;
constexpr uint32_t kVerifyKey = 0xFA6B2990;
constexpr uint32_t kUseKey = 0xA50E56AA;
constexpr uint32_t kRegisterChild = 0x9A52EFC1;

void PutKey(PacketSnd& p, const std::string& key) {
  p.put_ULongParam(static_cast<uint32_t>(key.size()));
  if (!key.empty()) p.put_BinaryParam(key.data(), static_cast<uint32_t>(key.size()));
}

class EncryptableStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = new Database(kStorage_Disk, false);
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "secret.zdb").c_str())));
    mDatabase->Create();
    auto* face = static_cast<I_Encryptable*>(mDatabase->QueryInterface(kIID_Encryptable));
    ASSERT_NE(face, nullptr);
    mStub = new ZSRV_Gen_Encryptable(&mConnection, nullptr, smart_ptr<I_Encryptable>(face));
  }
  void TearDown() override {
    mStub = nullptr;
    if (mDatabase) mDatabase->Close();
  }
  Bytes IsEncrypted() { return CallStub(*mStub, kGetIsEncrypted, nullptr).Body(); }

  test::TempFolder mFolder;
  test::StubConnectionDouble mConnection;
  smart_ptr<Database> mDatabase;
  smart_ptr<ZSRV_Gen_Encryptable> mStub;
};

TEST_F(EncryptableStubTest, KeysFromTheRequestReachTheKernel) {
  EXPECT_EQ(IsEncrypted(), Bytes{0});
  const test::StubCall encrypted = CallStub(*mStub, kEncrypt, [](PacketSnd& p) { PutKey(p, "first key"); });
  EXPECT_TRUE(encrypted.handled);
  EXPECT_TRUE(encrypted.Body().empty()) << "a key operation answers the bare header";
  EXPECT_EQ(IsEncrypted(), Bytes{1});

  EXPECT_NE(ErrorOf([&] { CallStub(*mStub, kVerifyKey, [](PacketSnd& p) { PutKey(p, "wrong key"); }); }), 0u)
      << "a key that does not verify is the kernel's error";
  EXPECT_TRUE(CallStub(*mStub, kVerifyKey, [](PacketSnd& p) { PutKey(p, "first key"); }).replied);

  // Two keys in a row: the second count follows the first key's bytes.
  const test::StubCall changed = CallStub(*mStub, kChangeKey, [](PacketSnd& p) {
    PutKey(p, "first key");
    PutKey(p, "second");
  });
  EXPECT_EQ(changed.leftInRequest, 0u);
  EXPECT_TRUE(CallStub(*mStub, kVerifyKey, [](PacketSnd& p) { PutKey(p, "second"); }).replied);
  CallStub(*mStub, kDecrypt, [](PacketSnd& p) { PutKey(p, "second"); });
  EXPECT_EQ(IsEncrypted(), Bytes{0});
}

TEST_F(EncryptableStubTest, KeyCountOfZeroIsNoKey) {
  const test::StubCall used = CallStub(*mStub, kUseKey, [](PacketSnd& p) { PutKey(p, ""); });
  EXPECT_TRUE(used.replied);
  EXPECT_EQ(used.leftInRequest, 0u);
}

TEST_F(EncryptableStubTest, KeyLongerThanTheRequestIsRefusedBeforeTheCall) {
  const uint32_t error = ErrorOf([&] {
    CallStub(*mStub, kEncrypt, [](PacketSnd& p) {
      p.put_ULongParam(0xFFFFFFF0);
      p.put_BinaryParam("abc", 3);
    });
  });
  EXPECT_EQ(error, ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
  EXPECT_EQ(IsEncrypted(), Bytes{0});
}

TEST_F(EncryptableStubTest, TraceLineNamesABlank) {
  mConnection.put_IsTracing(true);
  CallStub(*mStub, kGetIsEncrypted, nullptr);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_EQ(mConnection.get_Traced()[0].interfaceName, "I_Encryptable");
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u" "));
}

TEST_F(EncryptableStubTest, ObjectArgumentMustNameALiveProxy) {
  for (uint32_t id : {0u, 77u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(
        ErrorOf([&] { CallStub(*mStub, kRegisterChild, [&](PacketSnd& p) { p.put_ObjectParam(id); }); }),
        ERR_CONNECTION_INVALID_IDENTIFIER);
  }
}

}  // namespace
}  // namespace tqr
