// Fuzz entry of the stubs, shared by the libFuzzer target and the test that
// runs it over hostile seeds; the caller has started the kernel. The stubs
// serve the objects of an SQL database in memory, made anew for each input:
// the SQL database, its kernel database, its table t (n LONG, s
// VARCHAR(20)) of two records, the field n, a statement and a cursor over
// t. The connection knows the table as object 1, the field as 2 and the
// database as 3.
//
// The input is a run of at most 256 requests, each a record: a byte whose
// low bits pick the stub (its value modulo 6: database, table, field, SQL
// database, statement, cursor) and whose bit 7 takes the next four bytes as
// the method id as it stands (else their value modulo the count of the
// stub's ids picks one of its own), the four bytes little-endian, a byte of
// the parameter count the header gives, a little-endian u16 count of the
// body bytes that follow, and those bytes. Each request reaches the stub in
// an honest frame. Every failure must be an engine error; anything else (a
// crash, a sanitizer report, a foreign exception) is a finding. Returns 0
// when every reply a stub wrote reads back as a whole reply packet, 1
// otherwise.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "fuzz/support/memory_wire.h"
#include "fuzz/support/stub_connection_double.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zserver/stubs/cursor_stub.h"
#include "zserver/stubs/database_stub.h"
#include "zserver/stubs/field_stub.h"
#include "zserver/stubs/sqldatabase_stub.h"
#include "zserver/stubs/sqlstatement_stub.h"
#include "zserver/stubs/stub_tables.h"
#include "zserver/stubs/table_stub.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/packets/packet_frame.h"
#include "zshared/foundation/packets/wire_format.h"

namespace tqr::fuzz {

// The objects the stubs serve, and the stubs, in the order the input's
// selector names them.
class StubCallsWorld {
 public:
  static constexpr size_t kStubCount = 6;

  StubCallsWorld() {
    mSql = zsql::CreateSqlDatabase(kStorage_RAM, false);
    I_DatabaseEx& kernel = Kernel();
    // A database in memory still takes its name from a location.
    kernel.put_Location(smart_ptr<I_Location>(CreateDiskLocation("stub_calls.zdb")));
    kernel.Create();
    mSql->SqlExecute(String(u"CREATE TABLE t (n LONG, s VARCHAR(20))"));
    mSql->SqlExecute(String(u"INSERT INTO t VALUES (1, 'a'), (2, 'b')"));
    mTable = kernel.get_Table(String(u"t"));
    auto* table = static_cast<I_TableEx*>(mTable->QueryInterface(kIID_TableEx));
    auto* field = static_cast<I_FieldEx*>(mTable->get_Field(1)->QueryInterface(kIID_FieldEx));
    mConnection.AddProxy(1, mTable.get());
    mConnection.AddProxy(2, mTable->get_Field(1).get());
    mConnection.AddProxy(3, static_cast<I_Database*>(&kernel));
    mCursor = new zsql::Cursor(Sql(), mTable, zsql::kCursor_Server, zsql::kLock_NoLocks,
                               zsql::kDirection_Random, String(u"q"));
    mCursor->Init();
    mStubs[0] = new ZSRV_Gen_Database(&mConnection, nullptr, smart_ptr<I_DatabaseEx>(&kernel));
    mStubs[1] = new ZSRV_Gen_Table(&mConnection, nullptr, smart_ptr<I_TableEx>(table));
    mStubs[2] = new ZSRV_Gen_Field(&mConnection, nullptr, smart_ptr<I_FieldEx>(field));
    mStubs[3] = new zsql::ZSRV_Gen_SqlDatabase(&mConnection, nullptr, mSql);
    mStubs[4] = new zsql::ZSRV_Gen_SqlStatement(&mConnection, nullptr,
                                                mSql->Create(String(u"SELECT n FROM t WHERE n > 0")));
    mStubs[5] = new zsql::ZSRV_Gen_Cursor(&mConnection, nullptr, smart_ptr<zsql::I_Cursor>(mCursor.get()));
  }
  ~StubCallsWorld() {
    for (smart_ptr<StubBase>& stub : mStubs) stub = nullptr;
    mCursor = nullptr;
    mTable = nullptr;
    StGlobalEngineLock lock;
    try {
      if (Kernel().get_IsOpen()) Kernel().Close();
    } catch (xException const&) {
      // A shutdown trigger that a stub's SQL made failed: the close ends in
      // its error, and the database goes when it is released.
    }
  }
  StubCallsWorld(StubCallsWorld const&) = delete;
  StubCallsWorld& operator=(StubCallsWorld const&) = delete;

  StubBase& Stub(size_t index) { return *mStubs[index % kStubCount]; }
  // The ids of the stub's own table.
  static StubTableInfo const& IdsOf(size_t index) {
    static char const* const kClasses[kStubCount] = {"ZSRV_Gen_Database",     "ZSRV_Gen_Table",
                                                     "ZSRV_Gen_Field",        "ZSRV_Gen_SqlDatabase",
                                                     "ZSRV_Gen_SqlStatement", "ZSRV_Gen_Cursor"};
    char const* const wanted = kClasses[index % kStubCount];
    for (uint32_t t = 0; t < kStubTableCount; ++t)
      if (std::strcmp(kStubTables[t].stubClass, wanted) == 0) return kStubTables[t];
    throw xInternalError(ERR_INTERNAL_ERROR, wanted);
  }

 private:
  zsql::I_SqlDatabaseEx* Sql() const { return static_cast<zsql::I_SqlDatabaseEx*>(mSql.get()); }
  I_DatabaseEx& Kernel() const { return *Sql()->get_DatabaseObject(); }

  StubConnectionDouble mConnection;
  smart_ptr<zsql::I_SqlDatabase> mSql;
  smart_ptr<I_Table> mTable;
  smart_ptr<zsql::Cursor> mCursor;
  smart_ptr<StubBase> mStubs[kStubCount];
};

// The request as a whole packet: an honest frame around the body bytes.
inline std::vector<uint8_t> FrameStubRequest(uint32_t methodId, uint16_t paramCount, uint8_t const* body,
                                             size_t length) {
  std::vector<uint8_t> bytes(wire::kPacketOverhead + length);
  wire::PacketHeader header;
  header.totalLength = static_cast<uint32_t>(bytes.size());
  header.version = 0x380;
  header.receiverId = 7;
  header.methodId = methodId;
  header.paramCount = paramCount;
  header.bodyLength = static_cast<uint32_t>(length);
  wire::StorePacketHeader(header, bytes.data());
  if (length) std::memcpy(bytes.data() + wire::kPacketHeaderBytes, body, length);
  wire::StoreBigEndian(wire::kPacketTrailer, bytes.data() + wire::kPacketHeaderBytes + length);
  return bytes;
}

// Whether the reply's bytes read back as one reply packet and nothing more.
inline bool ReadsBackAsReply(std::vector<uint8_t> const& bytes) {
  smart_ptr<MemoryWire> wire(new MemoryWire(bytes));
  PacketRcv reply(wire.get(), nullptr, nullptr);
  try {
    reply.Read();
  } catch (xException const&) {
    return false;
  }
  return reply.get_MethodID() == kMethodReplyOk && reply.get_ReceiverID() == 0 &&
         reply.get_PacketLength() == bytes.size();
}

inline int FuzzStubCalls(uint8_t const* data, size_t size) {
  constexpr size_t kRecordHead = 1 + 4 + 1 + 2;
  StubCallsWorld world;
  int verdict = 0;
  for (int count = 0; size >= kRecordHead && count < 256; ++count) {
    uint8_t const select = data[0];
    uint32_t method = 0;
    for (int i = 3; i >= 0; --i) method = method << 8 | data[1 + i];
    uint8_t const paramCount = data[5];
    size_t const length = std::min<size_t>(size_t{data[6]} | size_t{data[7]} << 8, size - kRecordHead);
    uint8_t const* body = data + kRecordHead;
    data += kRecordHead + length;
    size -= kRecordHead + length;
    size_t const stub = select & 0x7F;
    if (!(select & 0x80)) {
      StubTableInfo const& ids = StubCallsWorld::IdsOf(stub);
      method = ids.ids[method % ids.count];
    }
    smart_ptr<MemoryWire> in(new MemoryWire(FrameStubRequest(method, paramCount, body, length)));
    smart_ptr<MemoryWire> out(new MemoryWire());
    try {
      PacketRcv request(in.get(), nullptr, nullptr);
      request.Read();
      PacketSnd reply(out.get(), nullptr, nullptr);
      world.Stub(stub).Dispatch(request, reply);
      if (!reply.get_IsBegun()) continue;
      reply.Send();
    } catch (xException const&) {
      // A clear refusal: what a hostile or confused peer gets.
      continue;
    }
    if (!ReadsBackAsReply(out->get_Bytes())) verdict = 1;
  }
  return verdict;
}

}  // namespace tqr::fuzz
