// Every id of the database, table, field, field-kind and SQL stubs, sent with requests cut
// short (no argument, four zero bytes, a run of 0xFF bytes) to real kernel
// objects: each ends in a reply or in an engine error, never in a crash or
// a foreign exception. The ids run in table order on one set of objects, so
// that later ids meet what earlier ones left (a dropped field, a repaired
// table); the ids that tear their object down (OnDatabaseDestroy, Close,
// ThrowOut) run last, since nothing is served after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/linked_tables.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zserver/stubs/database_stub.h"
#include "zserver/stubs/field_stub.h"
#include "zserver/stubs/fldblob_stub.h"
#include "zserver/stubs/fldobjectptr_stub.h"
#include "zserver/stubs/sqldatabase_stub.h"
#include "zserver/stubs/sqlstatement_stub.h"
#include "zserver/stubs/stub_tables.h"
#include "zserver/stubs/table_stub.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace stub_sweep_test {
namespace {

const StubTableInfo* TableOf(const char* stubClass) {
  for (uint32_t t = 0; t < kStubTableCount; ++t)
    if (std::strcmp(kStubTables[t].stubClass, stubClass) == 0) return &kStubTables[t];
  return nullptr;
}

struct Payload {
  const char* name;
  std::function<void(PacketSnd&)> write;
};

const std::vector<Payload>& Payloads() {
  static const std::vector<Payload> payloads = {
      {"nothing", nullptr},
      {"four zero bytes", [](PacketSnd& p) { p.put_ULongParam(0); }},
      {"0xFF bytes",
       [](PacketSnd& p) {
         for (int i = 0; i < 6; ++i) p.put_ULongParam(0xFFFFFFFF);
       }},
  };
  return payloads;
}

bool TearsDown(uint32_t id) {
  return id == 0x583E9091u || id == 0x827347A4u;
}

// Sends every id of the stub's table with the payload; a failure names the
// id and the payload.
void Sweep(StubBase& stub, const char* stubClass, const Payload& payload) {
  const StubTableInfo* table = TableOf(stubClass);
  ASSERT_NE(table, nullptr) << stubClass;
  std::vector<uint32_t> ids(table->ids, table->ids + table->count);
  std::stable_partition(ids.begin(), ids.end(), [](uint32_t id) { return !TearsDown(id); });
  for (const uint32_t id : ids) {
    SCOPED_TRACE(std::string(stubClass) + " " + payload.name + " id " + std::to_string(id));
    try {
      const test::StubCall call = test::CallStub(stub, id, payload.write);
      EXPECT_TRUE(call.handled);
    } catch (const xException&) {
      // A clear refusal: what a hostile or confused peer gets.
    } catch (const std::exception& error) {
      ADD_FAILURE() << "a foreign exception: " << error.what();
    }
  }
}

class StubSweep : public test::LinkedTablesTest, public ::testing::WithParamInterface<size_t> {
 protected:
  const Payload& Current() const { return Payloads()[GetParam()]; }
  test::StubConnectionDouble mConnection;
};

TEST_P(StubSweep, FieldIds) {
  mConnection.AddProxy(1, parents.get());
  mConnection.AddProxy(2, static_cast<I_Field*>(name));
  smart_ptr<ZSRV_Gen_Field> stub(new ZSRV_Gen_Field(&mConnection, nullptr, smart_ptr<I_FieldEx>(price)));
  Sweep(*stub, "ZSRV_Gen_Field", Current());
}

TEST_P(StubSweep, TableIds) {
  mConnection.AddProxy(1, static_cast<I_Field*>(pid));
  auto* ex = static_cast<I_TableEx*>(children->QueryInterface(kIID_TableEx));
  smart_ptr<ZSRV_Gen_Table> stub(new ZSRV_Gen_Table(&mConnection, nullptr, smart_ptr<I_TableEx>(ex)));
  Sweep(*stub, "ZSRV_Gen_Table", Current());
}

TEST_P(StubSweep, DatabaseIds) {
  mConnection.AddProxy(1, parents.get());
  smart_ptr<ZSRV_Gen_Database> stub(
      new ZSRV_Gen_Database(&mConnection, nullptr, smart_ptr<I_DatabaseEx>(&Ex())));
  Sweep(*stub, "ZSRV_Gen_Database", Current());
}

TEST_P(StubSweep, FieldKindIds) {
  mConnection.AddProxy(1, parents.get());
  mConnection.AddProxy(2, static_cast<I_Field*>(name));
  I_FieldEx* data = AddField(*parents, u"data", kTypeBLOB);
  ASSERT_TRUE(parents->FirstRecord());
  auto* blob = static_cast<I_FldBlobEx*>(static_cast<I_Field*>(data)->QueryInterface(kIID_FldBlobEx));
  auto* pointer = static_cast<I_FldObjectPtr*>(static_cast<I_Field*>(ptr)->QueryInterface(kIID_FldObjectPtr));
  ASSERT_TRUE(blob && pointer);
  smart_ptr<ZSRV_Gen_FldBlob> blobStub(
      new ZSRV_Gen_FldBlob(&mConnection, nullptr, smart_ptr<I_FldBlobEx>(blob)));
  smart_ptr<ZSRV_Gen_FldObjectPtr> pointerStub(
      new ZSRV_Gen_FldObjectPtr(&mConnection, nullptr, smart_ptr<I_FldObjectPtr>(pointer)));
  Sweep(*blobStub, "ZSRV_Gen_FldBlob", Current());
  Sweep(*pointerStub, "ZSRV_Gen_FldObjectPtr", Current());
}

TEST_P(StubSweep, SqlDatabaseAndStatementIds) {
  smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_RAM, false);
  I_DatabaseEx& kernel = *static_cast<zsql::I_SqlDatabaseEx*>(sql.get())->get_DatabaseObject();
  kernel.put_Location(smart_ptr<I_Location>(CreateDiskLocation("sweep.zdb")));
  kernel.Create();
  sql->SqlExecute(String(u"CREATE TABLE t (n LONG)"));
  {
    smart_ptr<zsql::ZSRV_Gen_SqlStatement> statement(new zsql::ZSRV_Gen_SqlStatement(
        &mConnection, nullptr, sql->Create(String(u"INSERT INTO t VALUES (1)"))));
    Sweep(*statement, "ZSRV_Gen_SqlStatement", Current());
    smart_ptr<zsql::ZSRV_Gen_SqlDatabase> database(
        new zsql::ZSRV_Gen_SqlDatabase(&mConnection, nullptr, sql));
    Sweep(*database, "ZSRV_Gen_SqlDatabase", Current());
  }
  StGlobalEngineLock lock;
  if (kernel.get_IsOpen()) kernel.Close();
}

INSTANTIATE_TEST_SUITE_P(Payloads, StubSweep, ::testing::Range<size_t>(0, 3),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           std::string name = Payloads()[param.param].name;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace stub_sweep_test
}  // namespace tqr
