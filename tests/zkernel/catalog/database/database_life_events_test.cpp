// What the life of a database does besides its files: the triggers a close
// fires, the triggers a dump load switches off, the caller paths of every
// dump and clone, a table that something still reads, and the maintenance
// that reaches the tables' own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/client_handler_stub.h"
#include "support/error_of.h"
#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "support/stub_trigger.h"
#include "support/temp_folder.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/database_open.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/schema/i_fld_blob.h"

namespace tqr {
namespace database_life_events_test {
namespace {

using test::ErrorOf;

smart_ptr<I_Location> Location(std::string const& path) {
  return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
}

smart_ptr<Database> OnDisk(std::string const& path) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(Location(path));
  return database;
}

// A database trigger that notes what it is told; "fired" goes to gFired.
class EventTrigger final : public test::StubTrigger {
 public:
  EventTrigger(char16_t const* name, TriggeredTime time, uint16_t events)
      : StubTrigger(name, time, events, kTriggeringObject_Database) {}
  bool get_IsActive() const override { return mActive; }
  void put_IsActive(bool active) override { mActive = active; }

 private:
  bool mActive = true;
};

std::vector<std::string> gFired;

// Puts a firer in place for one test that notes the triggers it fires.
class NotingFirer {
 public:
  NotingFirer()
      : mPrevious(SetDatabaseTriggerFirer(
            [](I_Trigger& trigger, I_Database&) { gFired.push_back(trigger.get_Name().getBufferUtf8()); })) {
    gFired.clear();
  }
  ~NotingFirer() { SetDatabaseTriggerFirer(mPrevious); }
  NotingFirer(NotingFirer const&) = delete;
  NotingFirer& operator=(NotingFirer const&) = delete;

 private:
  DatabaseTriggerFirer mPrevious;
};

// The calling thread serves a connection for one scope.
class Connection final : public test::ClientHandlerStub {};

using test::Serving;

// Puts engines in place for one test and restores the old ones.
class EnginesInPlace {
 public:
  EnginesInPlace() : mSaved(GetDatabaseEngines()) {}
  ~EnginesInPlace() { GetDatabaseEngines() = mSaved; }
  EnginesInPlace(EnginesInPlace const&) = delete;
  EnginesInPlace& operator=(EnginesInPlace const&) = delete;

 private:
  DatabaseEngines mSaved;
};

// Limits caller paths to one folder for one test.
class CallerFolder {
 public:
  explicit CallerFolder(std::string const& folder) { SetAllowedCallerFolders({folder}); }
  ~CallerFolder() { SetAllowedCallerFolders({}); }
  CallerFolder(CallerFolder const&) = delete;
  CallerFolder& operator=(CallerFolder const&) = delete;
};

void RegisterAll(Database& database) {
  database.RegisterDatabaseTrigger(
      smart_ptr<I_Trigger>(new EventTrigger(u"logoff", kTriggeredTime_Before, kTriggerEvent_DB_Logoff)));
  database.RegisterDatabaseTrigger(
      smart_ptr<I_Trigger>(new EventTrigger(u"shutdown", kTriggeredTime_Before, kTriggerEvent_DB_Shutdown)));
  database.RegisterDatabaseTrigger(
      smart_ptr<I_Trigger>(new EventTrigger(u"logon", kTriggeredTime_After, kTriggerEvent_DB_Logon)));
}

// ---- triggers ----

TEST(DatabaseLifeEvents, CloseFiresTheShutdownThenTheLogOffTriggerOfALocalCaller) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "events.zdb");
  database->Create();
  RegisterAll(*database);
  NotingFirer firer;
  database->Close();
  EXPECT_EQ(gFired, (std::vector<std::string>{"shutdown", "logoff"}));
  gFired.clear();
  database->Close();
  EXPECT_TRUE(gFired.empty()) << "a closed database has nothing to shut down";

  // A caller served for a connection logs off through its server: only the shutdown fires.
  database->Open();
  gFired.clear();
  Connection connection;
  {
    Serving serving(&connection);
    database->Close();
  }
  EXPECT_EQ(gFired, (std::vector<std::string>{"shutdown"}));
}

TEST(DatabaseLifeEvents, ADumpLoadRunsWithTheTriggersOffAndSwitchesThemOnAgain) {
  EnginesInPlace engines;
  test::TempFolder folder;
  std::ofstream(folder / "dump.xml") << "<x/>";
  smart_ptr<Database> database = OnDisk(folder / "load.zdb");
  database->Create();
  smart_ptr<EventTrigger> trigger(new EventTrigger(u"t", kTriggeredTime_After, kTriggerEvent_DB_Logon));
  database->AddTrigger(smart_ptr<I_Trigger>(trigger.get()));
  struct Case {
    char const* name;
    bool fails;
  };
  for (Case const c : {Case{"load", false}, Case{"failing load", true}}) {
    SCOPED_TRACE(c.name);
    std::vector<bool> activeDuringLoad;
    GetDatabaseEngines().mLoadXmlDump = [&](I_DatabaseEx&, I_File&, std::string const&) {
      activeDuringLoad.push_back(trigger->get_IsActive());
      if (c.fails) throw xDBError(ERR_DB_ERROR, "damaged dump");
    };
    EXPECT_EQ(ErrorOf([&] { database->LoadDump(Location(folder / "dump.xml"), nullptr, 2, "UTF-8"); }),
              c.fails ? uint32_t{ERR_DB_ERROR} : 0u)
        << "the load's own error passes";
    EXPECT_EQ(activeDuringLoad, std::vector<bool>{false});
    EXPECT_TRUE(trigger->get_IsActive()) << "switched on again";
  }
  database->Close();
}

// ---- caller paths ----

TEST(DatabaseLifeEvents, EveryPathOfADumpOrACloneIsCheckedBeforeAnEngineRuns) {
  EnginesInPlace engines;
  std::vector<std::string> calls;
  GetDatabaseEngines().mLoadXmlDump = [&](I_DatabaseEx&, I_File&, std::string const&) {
    calls.push_back("dump");
  };
  GetDatabaseEngines().mCloneToDatabase = [&](I_DatabaseEx&, I_DatabaseEx&, bool, bool, bool) {
    calls.push_back("clone");
  };
  test::TempFolder allowed;
  test::TempFolder outside;
  std::ofstream(allowed / "in.xml") << "<x/>";
  smart_ptr<Database> database = OnDisk(allowed / "db.zdb");
  database->Create();
  smart_ptr<Database> inside = OnDisk(allowed / "copy.zdb");
  inside->Create();
  inside->Close();
  smart_ptr<Database> away = OnDisk(outside / "copy.zdb");
  CallerFolder limit(allowed / "");
  struct Case {
    char const* name;
    std::function<void()> action;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {"dump into a database location outside",
       [&] { database->LoadDump(Location(allowed / "in.xml"), Location(outside / "new.zdb"), 2, "UTF-8"); },
       ERR_INVALID_PATH},
      {"clone into a database outside", [&] { database->CloneDB(smart_ptr<I_Database>(away.get()), false); },
       ERR_INVALID_PATH},
      {"dump with a database location inside",
       [&] { database->LoadDump(Location(allowed / "in.xml"), Location(allowed / "new.zdb"), 2, "UTF-8"); },
       0},
      {"clone into a database inside", [&] { database->CloneDB(smart_ptr<I_Database>(inside.get()), false); },
       0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.action), c.code);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"dump", "clone"})) << "refused paths reach no engine";
  EXPECT_FALSE(away->get_IsOpen()) << "a refused target is not opened";
  if (inside->get_IsOpen()) inside->Close();
  database->Close();
}

// ---- a table in use ----

TEST(DatabaseLifeEvents, ATableSomethingReadsIsNotDropped) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "use.zdb");
  database->Create();
  smart_ptr<I_Table> table = database->CreateTable(String(u"read"), kTblPermanent, kStorage_Default, 0);
  table->CreateField(String(u"a"), kTypeLong, kFieldFlagNullable, nullptr);
  auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  ASSERT_NE(kernel, nullptr);
  // What a cursor over the table does while it reads: it registers as using it.
  kernel->put_IndirectUse(true);
  kernel->put_IndirectUse(true);
  for (int reader = 2; reader >= 1; --reader) {
    SCOPED_TRACE(reader);
    try {
      database->DropTable(table);
      ADD_FAILURE() << "a table being read was dropped";
    } catch (xTableError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_TABLE_IN_USE});
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "read");
      EXPECT_EQ(std::string(error.get_Param(2).getBufferUtf8()), "some cursor");
    }
    EXPECT_EQ(database->get_Table(String(u"read")).get(), table.get());
    EXPECT_TRUE(kernel->get_TableStorage()->get_Exists()) << "its files stay";
    EXPECT_EQ(table->get_FieldCount(), 1u);
    kernel->put_IndirectUse(false);
  }
  database->DropTable(table);
  EXPECT_FALSE(database->get_Table(String(u"read")));
  database->Close();
}

// ---- maintenance ----

TEST(DatabaseLifeEvents, CompactGivesBackWhatTheTablesOwnFilesNoLongerHold) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "compact.zdb");
  database->put_Mode(kDscDatBlbInd);
  database->Create();
  smart_ptr<I_Table> table = database->CreateTable(String(u"notes"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Field> note = table->CreateField(String(u"note"), kTypeBLOB, kFieldFlagNullable, nullptr);
  auto& blob = dynamic_cast<I_FldBlob&>(*note);
  for (int i = 0; i < 30; ++i) {
    std::string const data(20000, static_cast<char>('a' + i % 26));
    table->SetBlank(kValueAccess_ForAdd);
    blob.WriteData(data.data(), static_cast<uint32_t>(data.size()));
    table->AddRecord();
  }
  for (uint32_t record = 2; record <= 30; ++record) dynamic_cast<Table&>(*table).DeleteRecord(record);
  database->Flush();
  uint64_t const before = database->get_Size();
  database->Compact();
  EXPECT_LT(database->get_Size(), before) << "the BLOB chains freed at the end of the file went back";
  ASSERT_TRUE(dynamic_cast<Table&>(*table).put_RecID(1));
  std::string back(blob.get_DataSize(), '\0');
  back.resize(blob.ReadData(back.data(), static_cast<uint32_t>(back.size())));
  EXPECT_EQ(back, std::string(20000, 'a'));
  EXPECT_TRUE(database->get_Storage()->Diagnose(nullptr, kVerbose_None));
  database->Close();
}

}  // namespace
}  // namespace database_life_events_test
}  // namespace tqr
