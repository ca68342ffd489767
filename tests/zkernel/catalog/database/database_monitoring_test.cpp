// The switch of a database's query statistics: turning it on makes the
// statistics table afresh, turning it off drops it, a table of that name in
// another form is never touched, and the cached answer follows every open
// and every change of the switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_statistics.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

bool AnyContains(std::vector<std::string> const& entries, std::string const& part) {
  for (std::string const& entry : entries)
    if (entry.find(part) != std::string::npos) return true;
  return false;
}

class DatabaseMonitoring : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "monitored.zdb").c_str())));
    mDatabase->Create();
  }
  void TearDown() override {
    if (mDatabase->get_IsOpen()) mDatabase->Close();
  }

  smart_ptr<I_Table> StatisticsTable() const { return mDatabase->get_Table(String(gSysStatisticTableName)); }

  uint32_t StatisticsRows() const {
    smart_ptr<I_Table> table = StatisticsTable();
    return table ? dynamic_cast<Table&>(*table).get_RecordCount() : 0;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(DatabaseMonitoring, OnMakesTheTableAfreshAndOffDropsIt) {
  EXPECT_FALSE(mDatabase->get_IsMonitored());
  mDatabase->put_IsMonitored(true);
  EXPECT_TRUE(mDatabase->get_IsMonitored());
  mDatabase->RecordQueryStatistics(String(u"select 1"), 5);
  ASSERT_EQ(StatisticsRows(), 1u);

  mDatabase->put_IsMonitored(true);
  EXPECT_TRUE(mDatabase->get_IsMonitored());
  EXPECT_EQ(StatisticsRows(), 0u) << "switching on again starts the counts afresh";

  mDatabase->Close();
  mDatabase = nullptr;
  mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
  mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "monitored.zdb").c_str())));
  {
    test::WarningsCollector warnings;
    mDatabase->Open();
    EXPECT_EQ(warnings.Entries(), std::vector<std::string>{}) << "the table is read back whole";
  }
  EXPECT_TRUE(mDatabase->get_IsMonitored()) << "the switch is kept with the database";
  mDatabase->RecordQueryStatistics(String(u"select 2"), 9);
  EXPECT_EQ(StatisticsRows(), 1u) << "and counts on after reopening";

  mDatabase->put_IsMonitored(false);
  EXPECT_FALSE(mDatabase->get_IsMonitored());
  EXPECT_FALSE(StatisticsTable());
  mDatabase->put_IsMonitored(false);
  EXPECT_FALSE(mDatabase->get_IsMonitored()) << "off twice is still off";
  mDatabase->Close();
  mDatabase->Open();
  EXPECT_FALSE(mDatabase->get_IsMonitored());
}

TEST_F(DatabaseMonitoring, ATableOfThatNameInAnotherFormIsLeftAloneWithAWarning) {
  smart_ptr<I_Table> table =
      mDatabase->CreateTable(String(gSysStatisticTableName), kTblPermanent, kStorage_Default, 1);
  smart_ptr<I_Field> field = table->CreateField(String(u"mine"), kTypeLong, 0, nullptr);
  field->get_Value()->put_Long(77);
  table->AddRecord();
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    std::vector<std::string> entries;
    {
      test::WarningsCollector warnings;
      mDatabase->put_IsMonitored(on);
      entries = warnings.Entries();
    }
    EXPECT_EQ(
        AnyContains(entries, "exists, but it's type or structure is unexpected. Monitored property is OFF."),
        on)
        << "only switching on warns";
    EXPECT_FALSE(mDatabase->get_IsMonitored());
    smart_ptr<I_Table> kept = StatisticsTable();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.get(), table.get());
    EXPECT_EQ(kept->get_FieldCount(), 1u);
    EXPECT_EQ(dynamic_cast<Table&>(*kept).get_RecordCount(), 1u);
  }
}

TEST_F(DatabaseMonitoring, AClosedDatabaseOnlyWarns) {
  mDatabase->Close();
  std::vector<std::string> entries;
  {
    test::WarningsCollector warnings;
    mDatabase->put_IsMonitored(true);
    entries = warnings.Entries();
  }
  EXPECT_TRUE(AnyContains(entries, "Db is closed, put_IsMonitored() call ignored."));
  EXPECT_FALSE(mDatabase->get_IsMonitored());
  mDatabase->Open();
  EXPECT_FALSE(mDatabase->get_IsMonitored()) << "nothing was made";
}

TEST_F(DatabaseMonitoring, TheCachedAnswerIsDeterminedAgainAfterEachOpenAndEachChange) {
  EXPECT_FALSE(mDatabase->get_IsMonitoredCached());
  // Made behind the switch's back: the cache keeps its answer until asked anew.
  mDatabase->CreateStatisticsTable();
  EXPECT_FALSE(mDatabase->get_IsMonitoredCached());
  mDatabase->Close();
  mDatabase->Open();
  EXPECT_TRUE(mDatabase->get_IsMonitoredCached()) << "an open determines it again";
  mDatabase->put_IsMonitored(false);
  EXPECT_FALSE(mDatabase->get_IsMonitoredCached()) << "a change determines it again";
  mDatabase->put_IsMonitored(true);
  EXPECT_TRUE(mDatabase->get_IsMonitoredCached());
}

}  // namespace
}  // namespace tqr
