// The table stub over real tables: records, field references, the export
// that ships its file, and hostile requests refused with a clear error.
#include "zserver/stubs/table_stub.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "support/linked_tables.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/maintenance/exchange/text_format.h"
#include "zserver/serialisers/object_serialisers.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
namespace table_stub_test {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

Bytes U32(uint32_t n) {
  return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

std::vector<uint32_t> RecordsOf(const Bytes& body) {
  MemoryPacketRcv reader(body);
  smart_ptr<I_RowSet> rows;
  GetRowSetFromPacket(&reader, rows);
  std::vector<uint32_t> ids;
  for (uint32_t id = 1; rows && id <= 10; ++id)
    if (rows->Include(id)) ids.push_back(id);
  return ids;
}

// The record ids of a reply's set in the set's own order.
std::vector<uint32_t> RecordsInOrder(const Bytes& body) {
  MemoryPacketRcv reader(body);
  smart_ptr<I_RowSet> rows;
  GetRowSetFromPacket(&reader, rows);
  std::vector<uint32_t> ids;
  const smart_ptr<I_SetIterator> walk = rows ? rows->MakeNewIterator() : nullptr;
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) ids.push_back(**walk);
  return ids;
}

// A sort-order request: every record, then (proxy id, direction word) items.
std::function<void(PacketSnd&)> SortRequest(std::vector<std::pair<uint32_t, uint32_t>> items,
                                            uint32_t count = UINT32_MAX) {
  return [items = std::move(items), count](PacketSnd& p) {
    p.put_BoolParam(false);  // no set: every record
    OneParameter one(&p);
    p.put_ULongParam(count == UINT32_MAX ? static_cast<uint32_t>(items.size()) : count);
    for (const auto& [id, direction] : items) {
      p.put_ObjectParam(id);
      p.put_ULongParam(direction);
    }
  };
}

// The files of the temporary folder that a stub names.
size_t StubFilesInTemp() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    if (entry.path().filename().string().rfind("ZServer", 0) == 0) ++count;
  return count;
}

class TableStub : public test::LinkedTablesTest {
 protected:
  void SetUp() override {
    test::LinkedTablesTest::SetUp();
    auto* ex = static_cast<I_TableEx*>(parents->QueryInterface(kIID_TableEx));
    ASSERT_NE(ex, nullptr);
    mStub = new ZSRV_Gen_Table(&mConnection, nullptr, smart_ptr<I_TableEx>(ex));
  }
  test::StubConnectionDouble mConnection;
  smart_ptr<ZSRV_Gen_Table> mStub;
};

TEST_F(TableStub, RecordsThroughRequests) {
  // The children: records 2 and 4 are linked to no parent, so they may go.
  auto* ex = static_cast<I_TableEx*>(children->QueryInterface(kIID_TableEx));
  mStub = new ZSRV_Gen_Table(&mConnection, nullptr, smart_ptr<I_TableEx>(ex));
  EXPECT_EQ(CallStub(*mStub, 0x1043CC09, nullptr).Body(), U32(4));
  EXPECT_EQ(CallStub(*mStub, 0x072F5399, nullptr).Body(), Bytes{1}) << "FirstRecord";
  EXPECT_EQ(CallStub(*mStub, 0x73E0E799, nullptr).Body(), U32(1));
  EXPECT_EQ(CallStub(*mStub, 0x8B8AB046, [](PacketSnd& p) { p.put_ULongParam(3); }).Body(), Bytes{1});
  const test::StubCall deleted = CallStub(*mStub, 0xD304C803, [](PacketSnd& p) { p.put_ULongParam(2); });
  EXPECT_TRUE(deleted.replied);
  EXPECT_TRUE(deleted.Body().empty()) << "a bare reply";
  EXPECT_EQ(RecordsOf(CallStub(*mStub, 0x858DBB45, nullptr).Body()), (std::vector<uint32_t>{1, 3, 4}));
  const auto putOne = [](PacketSnd& p) {
    smart_ptr<ArraySet> one(new ArraySet());
    one->Append(4);
    PutSerializableToPacket(MakeNewRowSet(smart_ptr<I_Set>(one.get())).get(), &p);
  };
  EXPECT_EQ(RecordsOf(CallStub(*mStub, 0xE82DD0BC, putOne).Body()), (std::vector<uint32_t>{1, 3}));
  CallStub(*mStub, 0x61F18662, putOne);
  EXPECT_EQ(RecordsOf(CallStub(*mStub, 0x858DBB45, nullptr).Body()), (std::vector<uint32_t>{1, 3}));
}

TEST_F(TableStub, APeersTeardownNoticeLeavesTheTableWorking) {
  const test::StubCall notice = CallStub(*mStub, 0x95D230EB, nullptr);
  EXPECT_TRUE(notice.handled);
  EXPECT_TRUE(notice.Body().empty()) << "a bare reply";
  EXPECT_EQ(CallStub(*mStub, 0x1043CC09, nullptr).Body().size(), 4u) << "get_RecordCount";
  EXPECT_EQ(CallStub(*mStub, 0x072F5399, nullptr).Body(), Bytes{1}) << "FirstRecord";
}

TEST_F(TableStub, ReferencesCarryTheirKindWords) {
  const Bytes byName =
      CallStub(*mStub, 0xF73D8DCB, [](PacketSnd& p) { p.put_StringParam(String(u"name")); }).Body();
  const Bytes byIndex = CallStub(*mStub, 0x0B8F300D, [](PacketSnd& p) { p.put_UShortParam(2); }).Body();
  ASSERT_EQ(byName.size(), 8u);
  EXPECT_EQ(byName, byIndex) << "one field, one proxy";
  EXPECT_EQ(Bytes(byName.begin() + 4, byName.end()), U32(kTypeString));
  EXPECT_EQ(CallStub(*mStub, 0xF73D8DCB, [](PacketSnd& p) { p.put_StringParam(String(u"nope")); }).Body(),
            U32(0))
      << "a missing field is the id alone";

  const test::StubCall created = CallStub(*mStub, 0x8FFE176D, [](PacketSnd& p) {
    p.put_StringParam(String(u"extra"));
    p.put_ULongParam(kTypeLong);
    p.put_UShortParam(kFieldFlagNullable);
    p.put_ULongParam(0);  // no properties
  });
  const Bytes reference = created.Body();
  ASSERT_EQ(reference.size(), 8u);
  EXPECT_EQ(Bytes(reference.begin() + 4, reference.end()), U32(kTypeLong));
  EXPECT_EQ(CallStub(*mStub, 0xA788D503, nullptr).Body(), (Bytes{0, 4}));

  EXPECT_EQ(CallStub(*mStub, 0x300AD4B1, [](PacketSnd& p) { p.put_LongParam(99); }).Body(), Bytes(6, 0))
      << "no store: id 0, kind 0";
  const Bytes store = CallStub(*mStub, 0x58EDD3D5, [](PacketSnd& p) {
                        p.put_StringParam(String(u"kv"));
                        p.put_ULLongParam(0);
                      }).Body();
  ASSERT_EQ(store.size(), 6u) << "the id, then the store's kind";
  EXPECT_NE(Bytes(store.begin(), store.begin() + 4), U32(0));
  EXPECT_EQ(CallStub(*mStub, 0xC1409221, [](PacketSnd& p) { p.put_StringParam(String(u"kv")); }).Body(),
            store);
  EXPECT_EQ(CallStub(*mStub, 0x213C10B6, nullptr).Body(), U32(1));
}

// A pointer field's properties: its target table by proxy id, its link's name.
void PutPointerProperties(PacketSnd& p, uint32_t targetId) {
  OneParameter one(&p);
  p.put_ULongParam(2);
  p.put_CharStrParam("Target", -1);
  p.put_ULongParam(kPropIUnknown);
  p.put_ObjectParam(targetId);
  p.put_CharStrParam("LINK_NAME", -1);
  p.put_ULongParam(kPropString);
  p.put_StringParam(String(u"toParentAgain"));
}

TEST_F(TableStub, PropertiesNameObjectsByProxyId) {
  auto* ex = static_cast<I_TableEx*>(children->QueryInterface(kIID_TableEx));
  mStub = new ZSRV_Gen_Table(&mConnection, nullptr, smart_ptr<I_TableEx>(ex));
  mConnection.AddProxy(21, parents.get());
  const auto create = [&](uint32_t targetId) {
    return CallStub(*mStub, 0x8FFE176D, [&](PacketSnd& p) {
      p.put_StringParam(String(u"ptr2"));
      p.put_ULongParam(kTypeObjectPtr);
      p.put_UShortParam(kFieldFlagNullable);
      PutPointerProperties(p, targetId);
    });
  };
  EXPECT_EQ(test::ErrorOf([&] { create(22); }), ERR_CONNECTION_INVALID_IDENTIFIER) << "no proxy 22";
  EXPECT_EQ(children->get_FieldCount(), 3u) << "refused before the field was made";

  const test::StubCall created = create(21);
  EXPECT_EQ(created.leftInRequest, 0u);
  const Bytes reference = created.Body();
  ASSERT_EQ(reference.size(), 8u);
  EXPECT_EQ(Bytes(reference.begin() + 4, reference.end()), U32(kTypeObjectPtr));
  smart_ptr<I_Field> field = children->get_Field(4);
  ASSERT_TRUE(field);
  auto* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(kIID_FldObjectPtr));
  ASSERT_NE(pointer, nullptr);
  EXPECT_TRUE(pointer->get_Target().get() == parents.get()) << "the object property reached the kernel";
}

TEST_F(TableStub, ExportShipsItsFileAndRemovesIt) {
  const size_t before = StubFilesInTemp();
  const test::StubCall call = CallStub(*mStub, 0xCB8C3922, [](PacketSnd& p) {
    p.put_ULongParam(kExchangeText);
    p.put_ULongParam(0);
  });
  MemoryPacketRcv reader(call.Body());
  const uint64_t length = reader.get_ULLongParam();
  EXPECT_GT(length, 0u);
  std::string text(length, '\0');
  reader.get_BinaryParam(text.data(), static_cast<uint32_t>(length));
  EXPECT_NE(text.find("ann"), std::string::npos) << text;
  EXPECT_EQ(reader.get_ULongParam(), 3u) << "the records written";
  EXPECT_EQ(StubFilesInTemp(), before) << "the temporary file is gone";

  // Kinds 1 and 2 are registered but make no exporter; others are unknown.
  for (uint32_t kind : {1u, 2u, 0xDEADu}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(test::ErrorOf([&] {
                CallStub(*mStub, 0xCB8C3922, [&](PacketSnd& p) {
                  p.put_ULongParam(kind);
                  p.put_ULongParam(0);
                });
              }),
              ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT);
    EXPECT_EQ(StubFilesInTemp(), before) << "also when the export fails";
  }
}

TEST_F(TableStub, SortOrdersNameFieldsByProxyId) {
  // parents: (1, ann, 2.5), (2, NULL, NULL), (3, cy, 10).
  mConnection.AddProxy(11, static_cast<I_Field*>(id));
  mConnection.AddProxy(12, static_cast<I_Field*>(name));
  mConnection.AddProxy(13, static_cast<I_Field*>(price));
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> items;
    std::vector<uint32_t> records;
  };
  const std::vector<Case> cases = {
      {"by id descending", {{11, 0}}, {3, 2, 1}},
      {"by id ascending", {{11, 1}}, {1, 2, 3}},
      {"by price descending", {{13, 0}}, {3, 1, 2}},
      {"by name, then id descending", {{12, 1}, {11, 0}}, {2, 1, 3}},
      {"no items: the set's own order", {}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::StubCall call = CallStub(*mStub, 0x626AA47E, SortRequest(c.items));
    EXPECT_EQ(call.leftInRequest, 0u);
    EXPECT_EQ(RecordsInOrder(call.Body()), c.records);
  }
}

TEST_F(TableStub, HostileRequestsEndInAClearError) {
  mConnection.AddProxy(3, parents.get());
  mConnection.AddProxy(4, static_cast<I_Field*>(label));
  struct Case {
    const char* name;
    uint32_t method;
    std::function<void(PacketSnd&)> arguments;
    uint32_t error;
  };
  const std::vector<Case> cases = {
      {"a DeleteRecord without its record", 0xD304C803, nullptr, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"a field id of no proxy", 0x3240609C, [](PacketSnd& p) { p.put_ObjectParam(99); },
       ERR_CONNECTION_INVALID_IDENTIFIER},
      {"a table where a field is asked", 0x3240609C, [](PacketSnd& p) { p.put_ObjectParam(3); },
       ERR_CONNECTION_INVALID_IDENTIFIER},
      {"a sort order without its set", 0x626AA47E, nullptr, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"a sort item of field id 0", 0x626AA47E, SortRequest({{0, 1}}), ERR_INTERNAL_INVALID_PARAMETER},
      {"a sort item of no proxy", 0x626AA47E, SortRequest({{99, 1}}), ERR_CONNECTION_INVALID_IDENTIFIER},
      {"a sort item naming a table", 0x626AA47E, SortRequest({{3, 1}}), ERR_CONNECTION_INVALID_IDENTIFIER},
      {"a sort item of another table's field", 0x626AA47E, SortRequest({{4, 1}}), ERR_FIELD_NOT_FOUND},
      {"a sort by another table's field", 0x76208768,
       [](PacketSnd& p) {
         p.put_BoolParam(false);
         p.put_ObjectParam(4);
         p.put_BoolParam(true);
       },
       ERR_FIELD_NOT_FOUND},
      {"a sort order longer than the packet", 0x626AA47E, SortRequest({{3, 1}}, 0x7FFFFFFF),
       ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"a property list longer than the packet", 0x8FFE176D,
       [](PacketSnd& p) {
         p.put_StringParam(String(u"x"));
         p.put_ULongParam(kTypeLong);
         p.put_UShortParam(0);
         p.put_ULongParam(0xFFFFFFFF);
       },
       ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::ErrorOf([&] { CallStub(*mStub, c.method, c.arguments); }), c.error);
  }
  EXPECT_EQ(parents->get_FieldCount(), 3u) << "nothing was made or dropped";
  const test::StubCall accepted = CallStub(*mStub, 0x4D852E8A, nullptr);
  EXPECT_TRUE(accepted.handled);
  EXPECT_FALSE(accepted.replied);
}

}  // namespace
}  // namespace table_stub_test
}  // namespace tqr
