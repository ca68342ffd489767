// The database stub over a real database: settings, schema objects and
// their references, the files it ships, and hostile requests refused before
// the kernel is called.
#include "zserver/stubs/database_stub.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/user_types/type_factory.h"
#include "zserver/serialisers/object_serialisers.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/properties/property_bundles.h"

namespace tqr {
namespace database_stub_test {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;
using Arguments = std::function<void(PacketSnd&)>;

Bytes U32(uint32_t n) {
  return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

size_t StubFilesInTemp() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    if (entry.path().filename().string().rfind("ZServer", 0) == 0) ++count;
  return count;
}

class DatabaseStub : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = new Database(kStorage_Disk, false);
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "stub.zdb").c_str())));
    mDatabase->Create();
    mStub = new ZSRV_Gen_Database(&mConnection, nullptr, smart_ptr<I_DatabaseEx>(mDatabase.get()));
  }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }
  test::StubCall Call(uint32_t method, const Arguments& arguments = nullptr) {
    return CallStub(*mStub, method, arguments);
  }

  test::TempFolder mFolder;
  test::StubConnectionDouble mConnection;
  smart_ptr<Database> mDatabase;
  smart_ptr<ZSRV_Gen_Database> mStub;
};

TEST_F(DatabaseStub, SettingsReadBackAsWritten) {
  struct Case {
    const char* name;
    uint32_t put;
    Arguments value;
    uint32_t get;
    Bytes answer;
  };
  const std::vector<Case> cases = {
      {"key delimiter", 0x050289FF, [](PacketSnd& p) { p.put_UShortParam(u'/'); }, 0x928230C1, {0, '/'}},
      {"date separator", 0x422B0106, [](PacketSnd& p) { p.put_UShortParam(u'-'); }, 0x5AEEB563, {0, '-'}},
      {"time separator", 0xF98B7319, [](PacketSnd& p) { p.put_UShortParam(u'.'); }, 0x245C5B17, {0, '.'}},
      {"date format", 0x07B25555, [](PacketSnd& p) { p.put_ShortParam(kYMD); }, 0xB97610DC, {0, kYMD}},
      {"century bound", 0x69E2A2D9, [](PacketSnd& p) { p.put_UShortParam(30); }, 0x5D530F0C, {0, 30}},
      {"first century", 0x707BBBE2, [](PacketSnd& p) { p.put_ULongParam(1800); }, 0xC7C23423, U32(1800)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::StubCall put = Call(c.put, c.value);
    EXPECT_TRUE(put.replied);
    EXPECT_TRUE(put.Body().empty());
    EXPECT_EQ(Call(c.get).Body(), c.answer);
  }
  EXPECT_EQ(Call(0x063D5E16).Body(), Bytes{1}) << "open";
  mConnection.put_IsTracing(true);
  Call(0xEA79B07C);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == mDatabase->get_Name());
}

TEST_F(DatabaseStub, SchemaObjectsAndTheirReferences) {
  EXPECT_EQ(Call(0xEA79B07C).Body(), U32(0));
  const Bytes created = Call(0x164583E9, [](PacketSnd& p) {
                          p.put_StringParam(String(u"t"));
                          p.put_ShortParam(kTblPermanent);
                          p.put_ShortParam(kStorage_Default);
                          p.put_ULongParam(0);
                        }).Body();
  ASSERT_EQ(created.size(), 4u);
  EXPECT_NE(created, U32(0));
  EXPECT_EQ(Call(0xEA79B07C).Body(), U32(1));
  EXPECT_EQ(Call(0x6185891F, [](PacketSnd& p) { p.put_StringParam(String(u"t")); }).Body(), created)
      << "a look-up finds the table's proxy";
  EXPECT_EQ(Call(0x0B078C46, [](PacketSnd& p) { p.put_ULongParam(1); }).Body(), created);
  EXPECT_EQ(Call(0x0B078C46, [](PacketSnd& p) { p.put_ULongParam(9); }).Body(), U32(0)) << "past the last";
  EXPECT_EQ(Call(0x499EBFA6, [](PacketSnd& p) { p.put_StringParam(String(u"none")); }).Body(),
            (Bytes{0, 0, 0, 0, 0, 1}))
      << "no link: id 0, kind 1";
  EXPECT_EQ(Call(0x768AF9AB, [](PacketSnd& p) { p.put_StringParam(String(u"none")); }).Body(), Bytes(8, 0))
      << "no type: id 0, category 0";
  const Bytes type = Call(0xC87D1210, [](PacketSnd& p) {
                       p.put_StringParam(String(u"Colour"));
                       p.put_ULongParam(vcEnumeratedType);
                     }).Body();
  ASSERT_EQ(type.size(), 8u);
  EXPECT_EQ(Bytes(type.begin() + 4, type.end()), U32(vcEnumeratedType));

  const uint32_t tableId = (uint32_t{created[0]} << 24) | (created[1] << 16) | (created[2] << 8) | created[3];
  Call(0x9A4BB06A, [&](PacketSnd& p) { p.put_ObjectParam(tableId); });
  EXPECT_EQ(Call(0xEA79B07C).Body(), U32(0)) << "dropped";
}

// A property list as a client writes it: object properties by proxy id.
void PutProperties(PacketSnd& p, const I_PropertyContainer& properties,
                   const std::function<uint32_t(I_Unknown*)>& idOf) {
  OneParameter one(&p);
  p.put_ULongParam(properties.get_Count());
  for (uint32_t i = 1; i <= properties.get_Count(); ++i) {
    const smart_ptr<I_Property> property = properties.get_Property(i);
    if (property->get_Type() != kPropIUnknown) {
      PutPropertyToPacket(property.get(), &p);
      continue;
    }
    p.put_CharStrParam(property->get_Name().getBufferA(), -1);
    p.put_ULongParam(kPropIUnknown);
    p.put_ObjectParam(idOf(property->get_I_Unknown().get()));
  }
}

TEST_F(DatabaseStub, LinksAndIndexStylesByReference) {
  smart_ptr<I_Table> one = mDatabase->CreateTable(String(u"one"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Table> other = mDatabase->CreateTable(String(u"other"), kTblPermanent, kStorage_Default, 0);
  mConnection.AddProxy(31, one.get());
  mConnection.AddProxy(32, other.get());
  const smart_ptr<I_PropertyContainer> binary = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(one.get()), smart_ptr<I_Unknown>(other.get()), kLinkSide_Many, kLinkSide_Many,
      kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
  const Bytes link =
      Call(0xCEEEF55F, [&](PacketSnd& p) {
        p.put_StringParam(String(u"both"));
        p.put_ShortParam(kLink_BinaryLink);
        PutProperties(p, *binary, [&](I_Unknown* object) { return mConnection.FindProxy(object); });
        p.put_BoolParam(false);
        p.put_BoolParam(true);
      }).Body();
  ASSERT_EQ(link.size(), 6u) << "the id, then the link's kind";
  EXPECT_EQ(Bytes(link.begin() + 4, link.end()), (Bytes{0, kLink_BinaryLink}));
  EXPECT_EQ(Call(0xC0AF978D).Body(), U32(1));
  EXPECT_EQ(Call(0x499EBFA6, [](PacketSnd& p) { p.put_StringParam(String(u"both")); }).Body(), link);

  const Bytes style = Call(0x10C2E297, [](PacketSnd& p) {
                        p.put_StringParam(String(u"words"));
                        p.put_BoolParam(false);
                      }).Body();
  ASSERT_EQ(style.size(), 4u);
  EXPECT_EQ(Call(0x68660E3D, [](PacketSnd& p) { p.put_StringParam(String(u"words")); }).Body(), style);
  EXPECT_EQ(Call(0xD93817BE).Body(), U32(1));
  const uint32_t styleId = (uint32_t{style[0]} << 24) | (style[1] << 16) | (style[2] << 8) | style[3];
  Call(0x1A16DAB3, [&](PacketSnd& p) { p.put_ObjectParam(styleId); });
  EXPECT_EQ(Call(0xD93817BE).Body(), U32(0)) << "dropped";
}

TEST_F(DatabaseStub, FilesTravelInTheReply) {
  MemoryPacketRcv location(Call(0x34EF5561).Body());
  EXPECT_EQ(location.get_ULLongParam(), std::filesystem::file_size(mFolder / "stub.zdb"));
  {
    smart_ptr<Database> memory(new Database(kStorage_RAM, false));
    smart_ptr<ZSRV_Gen_Database> stub(
        new ZSRV_Gen_Database(&mConnection, nullptr, smart_ptr<I_DatabaseEx>(memory.get())));
    EXPECT_EQ(CallStub(*stub, 0x34EF5561, nullptr).Body(), Bytes(8, 0)) << "no location: an empty file";
  }

  // A clone engine that writes a few bytes to its target, or fails.
  auto& engines = GetDatabaseEngines();
  const auto kept = engines.mCloneToLocation;
  bool fail = false;
  engines.mCloneToLocation = [&](I_DatabaseEx&, I_Location& target, bool) {
    if (fail) throw xDBError(ERR_DB_LOCATION);
    smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>(&target)));
    file->Open();
    file->Write("clone", 0, 5);
    file->Close();
  };
  const size_t before = StubFilesInTemp();
  const test::StubCall clone = Call(0x9DEE4E51, [](PacketSnd& p) { p.put_BoolParam(false); });
  MemoryPacketRcv cloned(clone.Body());
  EXPECT_EQ(cloned.get_ULLongParam(), 5u) << "the clone's file";
  std::string text(5, '\0');
  cloned.get_BinaryParam(text.data(), 5);
  EXPECT_EQ(text, "clone");
  EXPECT_EQ(StubFilesInTemp(), before) << "the temporary file is gone";
  fail = true;
  EXPECT_EQ(test::ErrorOf([&] { Call(0x9DEE4E51, [](PacketSnd& p) { p.put_BoolParam(false); }); }),
            ERR_DB_LOCATION);
  EXPECT_EQ(StubFilesInTemp(), before) << "also when the clone fails";
  engines.mCloneToLocation = kept;
}

TEST_F(DatabaseStub, HostileRequestsEndInAClearError) {
  Call(0x164583E9, [](PacketSnd& p) {
    p.put_StringParam(String(u"kept"));
    p.put_ShortParam(kTblPermanent);
    p.put_ShortParam(kStorage_Default);
    p.put_ULongParam(0);
  });
  mConnection.AddProxy(4, static_cast<I_Database*>(mDatabase.get()));
  struct Case {
    const char* name;
    uint32_t method;
    Arguments arguments;
    uint32_t error;
  };
  const std::vector<Case> cases = {
      {"a CreateTable cut short", 0x164583E9, [](PacketSnd& p) { p.put_StringParam(String(u"x")); },
       ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"a DropTable of no proxy", 0x9A4BB06A, [](PacketSnd& p) { p.put_ObjectParam(77); },
       ERR_CONNECTION_INVALID_IDENTIFIER},
      {"a DropTable of a database", 0x9A4BB06A, [](PacketSnd& p) { p.put_ObjectParam(4); },
       ERR_CONNECTION_INVALID_IDENTIFIER},
      {"a DropTable of id 0", 0x9A4BB06A, [](PacketSnd& p) { p.put_ObjectParam(0); },
       ERR_CONNECTION_INVALID_IDENTIFIER},
      {"a link property list past the packet", 0xCEEEF55F,
       [](PacketSnd& p) {
         p.put_StringParam(String(u"l"));
         p.put_ShortParam(1);
         p.put_ULongParam(0x7FFFFFFF);
       },
       ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::ErrorOf([&] { Call(c.method, c.arguments); }), c.error);
  }
  EXPECT_EQ(Call(0xEA79B07C).Body(), U32(1)) << "nothing made, nothing dropped";
  const test::StubCall accepted = Call(0xF7009DF9);
  EXPECT_TRUE(accepted.handled);
  EXPECT_FALSE(accepted.replied);
  EXPECT_FALSE(Call(0x01020304).handled);
}

}  // namespace
}  // namespace database_stub_test
}  // namespace tqr
