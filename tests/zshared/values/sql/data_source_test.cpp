#include "zshared/values/sql/data_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/values/support/fake_cursors.h"

namespace tqr::zsql {
namespace {

using namespace test;

smart_ptr<I_SqlDatabase> RemoteDatabase(int64_t id) {
  return smart_ptr<I_SqlDatabase>(new FakeSqlDatabase(nullptr, id));
}

TEST(DataSourceDesc, ZarquineSourcesCarryTheCursorOptionsAsUShorts) {
  UseKernelStrings();
  smart_ptr<I_SqlDatabase> db = RemoteDatabase(7);
  smart_ptr<DataSourceDesc> desc =
      CreateDataSource_Zarquine(db, kCursor_ServerBulk, kLock_ReadWrite, kDirection_Random);
  EXPECT_EQ(desc->get_Type(), kDataSource_Zarquine);
  EXPECT_EQ(desc->get_DidorudeDi().get(), db.get());
  ASSERT_EQ(desc->get_ParamCount(), 3u);
  struct Row {
    const char16_t* name;
    uint16_t number;
  };
  const std::vector<Row> rows = {{u"ECursorLocation", 3}, {u"ELockType", 3}, {u"ECursorDirection", 2}};
  for (uint32_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(U8(String(rows[i].name)));
    EXPECT_EQ(desc->get_ParamName(i + 1), rows[i].name);
    smart_ptr<const I_Value> byPosition = desc->get_ParamValue(i + 1);
    smart_ptr<const I_Value> byName = desc->get_ParamValue(String(rows[i].name));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName.get(), byPosition.get());
    EXPECT_EQ(byName->get_Type(), kTypeUShort);
    EXPECT_TRUE(byName->get_IsNullable());
    EXPECT_FALSE(byName->get_IsNull());
    EXPECT_EQ(byName->get_UShort(), rows[i].number);
  }
  EXPECT_FALSE(desc->get_ParamValue(String(u"elocktype")));
  EXPECT_FALSE(desc->get_ParamValue(String(u"missing")));
}

TEST(DataSourceDesc, ParametersKeepTheirOrderAndTheFirstOfANameAnswers) {
  UseKernelStrings();
  smart_ptr<DataSourceDesc> desc(new DataSourceDesc());
  EXPECT_EQ(desc->get_Type(), kDataSource_None);
  EXPECT_FALSE(desc->get_DidorudeDi());
  smart_ptr<I_Value> first = ValueOf(kTypeLong, String(u"1"));
  desc->put_Param(String(u"p"), first);
  desc->put_Param(String(u"p"), ValueOf(kTypeLong, String(u"2")));
  desc->put_Param(String(u"none"), nullptr);
  for (int i = 0; i < 12; ++i) desc->put_Param(String(u"more"), nullptr);  // beyond the first room
  EXPECT_EQ(desc->get_ParamCount(), 15u);
  EXPECT_EQ(desc->get_ParamValue(String(u"p")).get(), first.get());
  EXPECT_EQ(desc->get_ParamValue(2)->get_Long(), 2);
  EXPECT_FALSE(desc->get_ParamValue(String(u"none")));
  EXPECT_EQ(desc->get_ParamName(15), u"more");
  desc->put_Type(kDataSource_Zarquine);
  EXPECT_EQ(desc->get_Type(), kDataSource_Zarquine);
}

TEST(DataSourceDesc, WritesItsWireFormAsOneParameter) {
  UseKernelStrings();
  smart_ptr<DataSourceDesc> desc = CreateDataSource_Zarquine(RemoteDatabase(0x100000042), kCursor_Client,
                                                             kLock_NoLocks, kDirection_ForwardOnly);
  desc->put_Param(String(u"null"), NullOf(kTypeLong));
  desc->put_Param(String(u"absent"), nullptr);
  MemoryPacketSnd packet;
  packet.put_ULongParam(9);
  static_cast<I_Serializable*>(desc.get())->To(&packet, false);
  EXPECT_EQ(packet.get_ParamCount(), 2);

  MemoryPacketRcv in(packet.get_Body());
  EXPECT_EQ(in.get_ULongParam(), 9u);
  EXPECT_EQ(in.get_UShortParam(), kDataSource_Zarquine);
  EXPECT_EQ(in.get_ULongParam(), 0x42u);  // the id the server knows, in 32 bits
  EXPECT_EQ(in.get_ULongParam(), 5u);
  for (uint16_t expected : {1, 1, 1}) {
    String name;
    in.get_StringParam(name);
    SCOPED_TRACE(U8(name));
    EXPECT_EQ(in.get_ULongParam(), kTypeUShort);
    in.get_ULongParam();  // the value's length
    EXPECT_TRUE(in.get_BoolParam());
    EXPECT_FALSE(in.get_BoolParam());
    smart_ptr<I_Value> back = MakeValue(kTypeUShort, true);
    static_cast<I_Serializable*>(back->QueryInterface(kIID_I_Serializable))->From(&in, true);
    EXPECT_EQ(back->get_UShort(), expected);
  }
  String name;
  in.get_StringParam(name);
  EXPECT_EQ(name, u"null");
  EXPECT_EQ(in.get_ULongParam(), kTypeLong);
  in.get_ULongParam();
  EXPECT_TRUE(in.get_BoolParam());
  EXPECT_TRUE(in.get_BoolParam());  // NULL: no value form follows
  in.get_StringParam(name);
  EXPECT_EQ(name, u"absent");
  EXPECT_EQ(in.get_ULongParam(), 0u);
  EXPECT_EQ(in.get_ULongParam(), 0u);
  EXPECT_TRUE(in.get_BoolParam());
  EXPECT_TRUE(in.get_BoolParam());
  EXPECT_EQ(in.get_RemainingBytes(), 0u);

  smart_ptr<DataSourceDesc> fresh(new DataSourceDesc());
  fresh->From(&in, false);  // reads nothing
}

TEST(DataSourceDesc, OnlyZarquineSourcesNameTheirDatabase) {
  UseKernelStrings();
  struct Row {
    const char* what;
    EDataSourceType kind;
    smart_ptr<I_SqlDatabase> db;
    std::vector<uint32_t> numbers;  // what follows the kind
  };
  smart_ptr<FakeNativeDatabase> native(new FakeNativeDatabase());
  const std::vector<Row> rows = {
      {"kind 0", kDataSource_None, RemoteDatabase(5), {0}},
      {"remote database", kDataSource_Zarquine, RemoteDatabase(5), {5, 0}},
      {"local database",
       kDataSource_Zarquine,
       smart_ptr<I_SqlDatabase>(new FakeSqlDatabase(smart_ptr<I_Database>(native.get()))),
       {0, 0}},
      {"no database", kDataSource_Zarquine, nullptr, {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    smart_ptr<DataSourceDesc> desc(new DataSourceDesc(row.kind));
    desc->put_DidorudeDi(row.db);
    MemoryPacketSnd packet;
    desc->To(&packet, true);
    EXPECT_EQ(packet.get_ParamCount(), 1);
    MemoryPacketRcv in(packet.get_Body());
    EXPECT_EQ(in.get_UShortParam(), row.kind);
    for (uint32_t number : row.numbers) EXPECT_EQ(in.get_ULongParam(), number);
    EXPECT_EQ(in.get_RemainingBytes(), 0u);
  }
}

TEST(DataSourceDesc, AnswersTheSerialisableFace) {
  UseKernelStrings();
  smart_ptr<DataSourceDesc> desc(new DataSourceDesc());
  EXPECT_EQ(desc->QueryInterface(kIID_I_Serializable), static_cast<I_Serializable*>(desc.get()));
  EXPECT_EQ(desc->QueryInterface(1), static_cast<I_Serializable*>(desc.get()));
  EXPECT_EQ(desc->QueryInterface(kIID_I_Value), nullptr);
}

}  // namespace
}  // namespace tqr::zsql
