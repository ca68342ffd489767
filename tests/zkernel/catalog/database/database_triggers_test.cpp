// The database's own triggers: which times and events they may have, and one
// trigger per database event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database_stand_ins.h"
#include "support/kernel_environment.h"
#include "support/stub_trigger.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace database_triggers_test {
namespace {

smart_ptr<I_Trigger> Make(char16_t const* name, TriggeredTime time, uint16_t events) {
  return smart_ptr<I_Trigger>(new test::StubTrigger(name, time, events, kTriggeringObject_Database));
}

smart_ptr<Database> MakeDatabase() {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"events.zdb")));
  return database;
}

struct Refusal {
  uint32_t mCode = 0;
  std::vector<std::string> mParams;
};

Refusal Check(Database& database, I_Trigger const& trigger) {
  Refusal refusal;
  try {
    database.CheckDatabaseTrigger(trigger);
  } catch (xException const& error) {
    refusal.mCode = error.get_ErrorCode();
    for (int i = 1; i <= 3 && error.has_Param(i); ++i)
      refusal.mParams.push_back(test::Utf8(error.get_Param(i)));
  }
  return refusal;
}

TEST(DatabaseTriggers, TimesAndEventsADatabaseTriggerCannotHaveAreRefused) {
  smart_ptr<Database> database = MakeDatabase();
  struct Case {
    char const* name;
    TriggeredTime time;
    uint16_t events;
    uint32_t code;
    std::string second;
  };
  std::vector<Case> const cases = {
      {"unknown time", kTriggeredTime_Unknown, kTriggerEvent_DB_Logon, ERR_TRIGGER_TIME, "Unknown"},
      {"instead of", kTriggeredTime_InsteadOf, kTriggerEvent_DB_Logon, ERR_TRIGGER_TIME, "InsteadOf"},
      {"start-up before", kTriggeredTime_Before, kTriggerEvent_DB_StartUp, ERR_TRIGGER_ACTION, ""},
      {"shutdown after", kTriggeredTime_After, kTriggerEvent_DB_Shutdown, ERR_TRIGGER_ACTION, ""},
      {"insert after", kTriggeredTime_After, kTriggerEvent_Insert, ERR_TRIGGER_ACTION, ""},
      {"log-on after", kTriggeredTime_After, kTriggerEvent_DB_Logon, 0, ""},
      {"log-off before", kTriggeredTime_Before, kTriggerEvent_DB_Logoff, 0, ""}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Trigger> trigger = Make(u"t", c.time, c.events);
    Refusal const refusal = Check(*database, *trigger);
    EXPECT_EQ(refusal.mCode, c.code);
    if (c.code == ERR_TRIGGER_TIME) {
      EXPECT_EQ(refusal.mParams, (std::vector<std::string>{"t", c.second}));
    }
  }
}

TEST(DatabaseTriggers, EachEventHoldsOneTriggerUntilItIsUnregistered) {
  smart_ptr<Database> database = MakeDatabase();
  smart_ptr<I_Trigger> logOn = Make(u"first", kTriggeredTime_After, kTriggerEvent_DB_Logon);
  smart_ptr<I_Trigger> shutdown = Make(u"down", kTriggeredTime_Before, kTriggerEvent_DB_Shutdown);
  database->RegisterDatabaseTrigger(logOn);
  database->RegisterDatabaseTrigger(shutdown);
  EXPECT_EQ(database->get_DatabaseTrigger(kTriggerEvent_DB_Logon).get(), logOn.get());
  EXPECT_EQ(database->get_DatabaseTrigger(kTriggerEvent_DB_Shutdown).get(), shutdown.get());
  EXPECT_FALSE(database->get_DatabaseTrigger(kTriggerEvent_DB_StartUp));

  smart_ptr<I_Trigger> second = Make(u"second", kTriggeredTime_After, kTriggerEvent_DB_Logon);
  Refusal const refusal = Check(*database, *second);
  EXPECT_EQ(refusal.mCode, uint32_t{ERR_TRIGGER_EXISTS});
  EXPECT_EQ(refusal.mParams, (std::vector<std::string>{"second", "DB_LogOn", "events.zdb"}));

  database->UnregisterDatabaseTrigger(*second);
  EXPECT_EQ(database->get_DatabaseTrigger(kTriggerEvent_DB_Logon).get(), logOn.get())
      << "a trigger that holds no slot frees none";
  database->UnregisterDatabaseTrigger(*logOn);
  EXPECT_FALSE(database->get_DatabaseTrigger(kTriggerEvent_DB_Logon));
  EXPECT_EQ(Check(*database, *second).mCode, 0u);
  EXPECT_EQ(database->get_DatabaseTrigger(kTriggerEvent_DB_Shutdown).get(), shutdown.get());
}

}  // namespace
}  // namespace database_triggers_test
}  // namespace tqr
