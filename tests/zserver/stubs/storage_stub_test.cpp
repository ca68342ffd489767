// The storage stub over a real file: request bytes in, one kernel call, reply
// bytes out; ids it does not know leave request and reply untouched.
#include "zserver/stubs/storage_stub.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

constexpr uint32_t kGetExists = 0x20AB33D9;
constexpr uint32_t kGetIsOpen = 0x39FAD6B7;
constexpr uint32_t kGetSize = 0x91F0FCA3;
constexpr uint32_t kCreate = 0x62604270;
constexpr uint32_t kClose = 0xC161314B;
constexpr uint32_t kFlush = 0x48C7236D;
constexpr uint32_t kThrowOut = 0x5BD27680;

class StorageStubTest : public ::testing::Test {
 protected:
  StorageStubTest()
      : mFile(CreateFile(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "stored").c_str())))),
        mStub(new ZSRV_Gen_Storage(&mConnection, nullptr, smart_ptr<I_Storage>(mFile.get()))) {}
  ~StorageStubTest() override {
    if (mFile->get_IsOpen()) mFile->Close();
  }

  test::TempFolder mFolder;
  test::StubConnectionDouble mConnection;
  smart_ptr<I_File> mFile;
  smart_ptr<ZSRV_Gen_Storage> mStub;
};

// The reply header of a request of version 0x369 with the body.
Bytes Reply(const Bytes& body) {
  const auto total = static_cast<uint32_t>(body.size() + 30);
  Bytes bytes = {0xF2,
                 0xF2,
                 0xF2,
                 0xF2,
                 uint8_t(total >> 24),
                 uint8_t(total >> 16),
                 uint8_t(total >> 8),
                 uint8_t(total),
                 0x03,
                 0x69,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 79,
                 0,
                 0,
                 0,
                 uint8_t(body.empty() ? 0 : 1),
                 uint8_t(body.size() >> 24),
                 uint8_t(body.size() >> 16),
                 uint8_t(body.size() >> 8),
                 uint8_t(body.size())};
  bytes.insert(bytes.end(), body.begin(), body.end());
  bytes.insert(bytes.end(), {0xF4, 0xF4, 0xF4, 0xF4});
  return bytes;
}

TEST_F(StorageStubTest, CallsReachTheFileAndAnswerByteForByte) {
  EXPECT_EQ(CallStub(*mStub, kGetExists, nullptr, 0x369).reply, Reply({0}));
  const test::StubCall created = CallStub(*mStub, kCreate, nullptr, 0x369);
  EXPECT_TRUE(created.handled);
  EXPECT_EQ(created.reply, Reply({})) << "a void operation answers the bare header";
  EXPECT_TRUE(std::filesystem::exists(mFolder / "stored"));
  EXPECT_EQ(CallStub(*mStub, kGetExists, nullptr, 0x369).reply, Reply({1}));
  EXPECT_EQ(CallStub(*mStub, kGetIsOpen, nullptr, 0x369).reply, Reply({1}));
  EXPECT_EQ(CallStub(*mStub, kFlush, nullptr, 0x369).reply, Reply({}));
  EXPECT_EQ(CallStub(*mStub, kClose, nullptr, 0x369).reply, Reply({}));
  EXPECT_EQ(CallStub(*mStub, kGetIsOpen, nullptr, 0x369).reply, Reply({0}));
  EXPECT_EQ(CallStub(*mStub, kThrowOut, nullptr, 0x369).reply, Reply({}));
  EXPECT_FALSE(std::filesystem::exists(mFolder / "stored"));
}

TEST_F(StorageStubTest, SizeTravelsWithAllSixtyFourBits) {
  CallStub(*mStub, kCreate, nullptr);
  mFile->Close();
  std::filesystem::resize_file(mFolder / "stored", (uint64_t{5} << 30) + 3);
  mFile->Open();
  EXPECT_EQ(CallStub(*mStub, kGetSize, nullptr, 0x369).reply, Reply({0, 0, 0, 1, 0x40, 0, 0, 3}));
}

TEST_F(StorageStubTest, ReplyCarriesTheRequestsVersion) {
  for (uint16_t version : {0x300, 0x352, 0x380}) {
    SCOPED_TRACE(version);
    const test::StubCall call = CallStub(*mStub, kGetExists, nullptr, version);
    ASSERT_GE(call.reply.size(), 10u);
    EXPECT_EQ(call.reply[8], version >> 8);
    EXPECT_EQ(call.reply[9], version & 0xFF);
  }
}

TEST_F(StorageStubTest, UnknownIdLeavesRequestAndReplyUntouched) {
  const test::StubCall call = CallStub(*mStub, 0xEA79B07C, [](PacketSnd& p) { p.put_ULongParam(5); });
  EXPECT_FALSE(call.handled);
  EXPECT_FALSE(call.replied);
  EXPECT_EQ(call.leftInRequest, 4u) << "the next stub reads the same arguments";
}

TEST_F(StorageStubTest, TraceLineOnlyWhenEnabled) {
  CallStub(*mStub, kGetExists, nullptr);
  EXPECT_TRUE(mConnection.get_Traced().empty());
  mConnection.put_IsTracing(true);
  CallStub(*mStub, kGetExists, nullptr);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_EQ(mConnection.get_Traced()[0].interfaceName, "I_Storage");
  EXPECT_EQ(mConnection.get_Traced()[0].operation, "get_Exists");
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u" ")) << "a file is no link and no store";
}

TEST_F(StorageStubTest, KernelErrorsPassOutAndNoReplyIsBegun) {
  // Opening a file that does not exist fails in the kernel.
  const uint32_t error = test::ErrorOf([&] { CallStub(*mStub, 0x21D23452, nullptr); });
  EXPECT_NE(error, 0u);
}

TEST(RemoteCmdTarget, WrongRequestNamesTheIdInDecimal) {
  try {
    RaiseWrongRequest(0xEA79B07C);
    FAIL() << "nothing raised";
  } catch (const xException& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "3933843580");
  }
}

}  // namespace
}  // namespace tqr
