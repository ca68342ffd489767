// What a database does for the connection that calls it: the read-only
// switch refused under a slave server unless the connection is exempt, the
// status a reindex shows, the log-on and log-off triggers fired with the
// server's argument, and a repair that mends the tables of a sound storage.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "support/stub_trigger.h"
#include "support/temp_folder.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/client_status.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::ErrorOf;

// A connection that may belong to a slave server and notes the statuses it is shown.
class Connection final : public I_ClientHandler {
 public:
  explicit Connection(bool slave = false) : mSlave(slave) {}
  smart_ptr<I_Location> GetSystemBackupFolderLocation() override { return {}; }
  smart_ptr<I_Location> GetSystemFolderLocation() override { return {}; }
  smart_ptr<I_Location> GetSystemProjectFolderLocation() override { return {}; }
  smart_ptr<I_Location> GetSqliteSystemFolderLocation() override { return {}; }
  smart_ptr<I_Location> GetDuckDBSystemFolderLocation() override { return {}; }
  EDumpSortOrder get_DumpSortOrder() override { return kSchemaDefined; }
  uint32_t get_LanguageID() override { return 1; }
  bool get_IsSlaveServer() override { return mSlave; }
  void put_Status(String const& status) override { mStatuses.push_back(status.getBufferUtf8()); }

  std::vector<std::string> mStatuses;

 private:
  bool mSlave;
};

// The calling thread serves the connection for one scope.
class Serving {
 public:
  Serving(I_ClientHandler* handler, bool exempt) {
    GetClientContext()->ClientHandler = handler;
    GetClientContext()->IgnoresSlaveReadOnlyRule = exempt;
  }
  ~Serving() { ClearCurrentClientContext(); }
  Serving(Serving const&) = delete;
  Serving& operator=(Serving const&) = delete;
};

std::string ErrorTextOf(std::function<void()> const& action) {
  try {
    action();
  } catch (xException const& error) {
    return error.get_Param(1).getBufferUtf8();
  }
  return "no error";
}

class DatabaseConnectionRules : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "rules.zdb").c_str())));
    mDatabase->Create();
  }
  void TearDown() override {
    ClearCurrentClientContext();
    mDatabase->put_IsReadOnly(false);
    mDatabase->Close();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(DatabaseConnectionRules, ASlaveServerConnectionCannotSwitchReadOnlyUnlessExempt) {
  struct Case {
    char const* label;
    bool hasHandler;
    bool slave;
    bool exempt;
    bool refused;
  };
  std::vector<Case> const cases = {
      {"local call", false, false, false, false},
      {"connection of a master server", true, false, false, false},
      {"connection of a slave server", true, true, false, true},
      {"exempt connection of a slave server", true, true, true, false},
  };
  for (Case const& c : cases) {
    for (bool readOnly : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (readOnly ? ", on" : ", off"));
      Connection connection(c.slave);
      Serving serving(c.hasHandler ? &connection : nullptr, c.exempt);
      bool const before = mDatabase->get_IsReadOnly();
      std::string const text = ErrorTextOf([&] { mDatabase->put_IsReadOnly(readOnly); });
      if (c.refused) {
        EXPECT_EQ(text, readOnly ? "Turn on RO for database under slave-server"
                                 : "Turn off RO for database under slave-server");
        EXPECT_EQ(ErrorOf([&] { mDatabase->put_IsReadOnly(readOnly); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
        EXPECT_EQ(mDatabase->get_IsReadOnly(), before) << "nothing switched";
      } else {
        EXPECT_EQ(text, "no error");
        EXPECT_EQ(mDatabase->get_IsReadOnly(), readOnly);
      }
    }
  }
}

TEST_F(DatabaseConnectionRules, TheStatusScopeShowsAvailableAlsoWhenLeftByAnError) {
  Connection connection;
  Serving serving(&connection, false);
  EXPECT_EQ(ErrorOf([] {
              StClientStatus const status(String(u"Busy"));
              throw xDBError(ERR_DB_ERROR);
            }),
            uint32_t{ERR_DB_ERROR});
  EXPECT_EQ(connection.mStatuses, (std::vector<std::string>{"Busy", "Available"}));
}

// A database trigger that notes every firing with its argument.
class ArgumentTrigger final : public test::StubTrigger {
 public:
  ArgumentTrigger(char const* name, TriggeredTime time, uint16_t events, std::vector<std::string>* log)
      : StubTrigger(String(name), time, events, kTriggeringObject_Database), mLog(log) {}
  void Fire(uint32_t argument, bool) override {
    mLog->push_back(std::string(get_Name().getBufferUtf8()) + ":" + std::to_string(argument));
  }
  bool get_IsActive() const override { return mActive; }
  void put_IsActive(bool active) override { mActive = active; }

 private:
  std::vector<std::string>* mLog;
  bool mActive = true;
};

TEST_F(DatabaseConnectionRules, LogOnAndLogOffFireTheirTriggersWithTheArgument) {
  std::vector<std::string> log;
  mDatabase->FireLogOn(1);
  mDatabase->FireLogOff(1);
  EXPECT_TRUE(log.empty()) << "no trigger registered";

  smart_ptr<ArgumentTrigger> logOn(
      new ArgumentTrigger("logon", kTriggeredTime_After, kTriggerEvent_DB_Logon, &log));
  smart_ptr<ArgumentTrigger> logOff(
      new ArgumentTrigger("logoff", kTriggeredTime_Before, kTriggerEvent_DB_Logoff, &log));
  smart_ptr<ArgumentTrigger> startUp(
      new ArgumentTrigger("startup", kTriggeredTime_After, kTriggerEvent_DB_StartUp, &log));
  for (auto const& trigger : {logOn, logOff, startUp})
    mDatabase->RegisterDatabaseTrigger(smart_ptr<I_Trigger>(trigger.get()));
  mDatabase->FireLogOn(7);
  mDatabase->FireLogOff(0xFFFFFFFFu);
  EXPECT_EQ(log, (std::vector<std::string>{"logon:7", "logoff:4294967295"}));

  log.clear();
  logOn->put_IsActive(false);
  mDatabase->FireLogOn(8);
  EXPECT_TRUE(log.empty()) << "a switched-off trigger does not run";
  mDatabase->UnregisterDatabaseTrigger(*logOff);
  mDatabase->FireLogOff(9);
  EXPECT_TRUE(log.empty()) << "an unregistered trigger does not run";
  mDatabase->UnregisterDatabaseTrigger(*logOn);
  mDatabase->UnregisterDatabaseTrigger(*startUp);
}

TEST_F(DatabaseConnectionRules, ARepairMendsTheRecordCountOfEveryTable) {
  smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  auto* native = dynamic_cast<Table*>(table.get());
  ASSERT_NE(native, nullptr);
  table->CreateField(String(u"n"), kTypeLong, 0, nullptr);
  for (int i = 0; i < 3; ++i) table->AddRecord();
  auto* storage = dynamic_cast<TableStorage_Separate*>(native->get_TableStorage().get());
  ASSERT_NE(storage, nullptr);
  storage->put_RecordCount(5);
  ASSERT_EQ(storage->get_RecordCount(), 5u);

  mDatabase->put_IsReadOnly(true);
  mDatabase->Repair();
  EXPECT_EQ(storage->get_RecordCount(), 5u) << "a read-only database is left as it is";
  mDatabase->put_IsReadOnly(false);

  mDatabase->Repair();
  EXPECT_EQ(storage->get_RecordCount(), 3u) << "the count follows the records there";
}

}  // namespace
}  // namespace tqr
