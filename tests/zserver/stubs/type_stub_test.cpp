// The type stub over an enumerated type of a real database: values, renames,
// references to the database and to other types, and object arguments that
// must name a proxy of the right kind.
#include "zserver/stubs/type_stub.h"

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

constexpr uint32_t kGetCategory = 0x7CE75113;
constexpr uint32_t kGetDatabase = 0xC6D2FDC5;
constexpr uint32_t kGetTypeName = 0xD9E47941;
constexpr uint32_t kPutTypeName = 0xB983C9E8;
constexpr uint32_t kGetBaseType = 0xF941D947;
constexpr uint32_t kRegisterDerived = 0xB3A2FFD9;
constexpr uint32_t kDerivedCount = 0x42E519D4;
constexpr uint32_t kDerivedType = 0x019C0DBD;

Bytes WordOf(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

class TypeStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = new Database(kStorage_Disk, false);
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "types.zdb").c_str())));
    mDatabase->Create();
    mType = mDatabase->CreateType(String(u"Colour"), vcEnumeratedType);
    mOther = mDatabase->CreateType(String(u"Shade"), vcEnumeratedType);
    ASSERT_TRUE(mType && mOther);
    mStub =
        new ZSRV_Gen_Type(&mConnection, nullptr, smart_ptr<Type_Imp>(dynamic_cast<Type_Imp*>(mType.get())));
  }
  void TearDown() override {
    mStub = nullptr;
    mType = nullptr;
    mOther = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  test::TempFolder mFolder;
  test::StubConnectionDouble mConnection;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Type> mType;
  smart_ptr<I_Type> mOther;
  smart_ptr<ZSRV_Gen_Type> mStub;
};

TEST_F(TypeStubTest, ValuesAndRenames) {
  EXPECT_EQ(CallStub(*mStub, kGetCategory, nullptr).Body(), WordOf(vcEnumeratedType));
  CallStub(*mStub, kPutTypeName, [](PacketSnd& p) { p.put_StringParam(String(u"Hue")); });
  MemoryPacketRcv name(CallStub(*mStub, kGetTypeName, nullptr).Body());
  String text;
  name.get_StringParam(text);
  EXPECT_TRUE(text == String(u"Hue"));
  mConnection.put_IsTracing(true);
  CallStub(*mStub, kGetCategory, nullptr);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u"Hue")) << "the type's name";
}

TEST_F(TypeStubTest, ReferencesNameOneProxyEachTime) {
  const Bytes database = CallStub(*mStub, kGetDatabase, nullptr).Body();
  ASSERT_EQ(database.size(), 4u);
  EXPECT_NE(database, WordOf(0));
  EXPECT_EQ(CallStub(*mStub, kGetDatabase, nullptr).Body(), database);
  Bytes none = WordOf(0);
  const Bytes noCategory = WordOf(0);
  none.insert(none.end(), noCategory.begin(), noCategory.end());
  EXPECT_EQ(CallStub(*mStub, kGetBaseType, nullptr).Body(), none) << "no base type: id 0, category 0";
}

TEST_F(TypeStubTest, DerivedTypesThroughObjectArguments) {
  mConnection.AddProxy(40, mOther.get());
  CallStub(*mStub, kRegisterDerived, [](PacketSnd& p) { p.put_ObjectParam(40); });
  EXPECT_EQ(CallStub(*mStub, kDerivedCount, nullptr).Body(), (Bytes{0, 1}));
  Bytes expected = WordOf(40);
  const Bytes category = WordOf(vcEnumeratedType);
  expected.insert(expected.end(), category.begin(), category.end());
  EXPECT_EQ(CallStub(*mStub, kDerivedType, [](PacketSnd& p) { p.put_UShortParam(1); }).Body(), expected)
      << "the registered proxy's id and the type's category";
}

TEST_F(TypeStubTest, ObjectArgumentOfTheWrongKindIsRefusedBeforeTheCall) {
  mConnection.AddProxy(41, static_cast<I_Database*>(mDatabase.get()));
  for (uint32_t id : {0u, 41u, 99u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(
        ErrorOf([&] { CallStub(*mStub, kRegisterDerived, [&](PacketSnd& p) { p.put_ObjectParam(id); }); }),
        ERR_CONNECTION_INVALID_IDENTIFIER);
  }
  EXPECT_EQ(CallStub(*mStub, kDerivedCount, nullptr).Body(), (Bytes{0, 0}));
}

}  // namespace
}  // namespace tqr
