// The parallel database check: which fields and tables it visits, on which
// threads and with which marks, how it stops at the first failure, and a run
// over a real database on disk.
#include "zkernel/catalog/tasks/diagnose_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/threads/resource_monitor.h"
#include "zshared/foundation/threads/thread_init.h"

namespace tqr {
namespace {

// What the probe fields saw, shared by all of them.
struct Visits {
  std::mutex lock;
  std::vector<std::string> fields;
  std::atomic<int> inFlight{0};
  std::atomic<int> mostInFlight{0};
  std::atomic<int> unmarked{0};
  std::atomic<int> onCallerThread{0};
  std::thread::id caller = std::this_thread::get_id();
};

// A field whose check records its visit and answers as told.
class ProbeField final : public Field_Imp {
 public:
  ProbeField(char16_t const* name, Visits& visits, bool sound)
      : Field_Imp(String(name)), mVisits(visits), mSound(sound) {}

  using Field_Imp::Diagnose;
  bool Diagnose(I_OStream*, uint32_t) override {
    int const now = ++mVisits.inFlight;
    int most = mVisits.mostInFlight.load();
    while (now > most && !mVisits.mostInFlight.compare_exchange_weak(most, now)) {
    }
    if (!gIsThisDiagnoseMTThread.Get()) ++mVisits.unmarked;
    if (std::this_thread::get_id() == mVisits.caller) ++mVisits.onCallerThread;
    {
      std::lock_guard<std::mutex> guard(mVisits.lock);
      mVisits.fields.emplace_back(get_Name().getBufferUtf8());
    }
    --mVisits.inFlight;
    return mSound;
  }

 private:
  Visits& mVisits;
  bool mSound;
};

// A database that only lists its tables.
class TablesDatabase final : public UnknownImpl<I_Database> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_Database>(this)}, {0, 0}};
    return kTable;
  }
  smart_ptr<I_Type> CreateType(const String&, uint32_t) override { return nullptr; }
  void DropType(smart_ptr<I_Type>) override {}
  bool get_IsOpen() const override { return true; }
  void Close() override {}
  bool get_IsRemote() const override { return false; }
  const String& get_Name() const override { return mName; }
  smart_ptr<I_Location> get_Location() const override { return nullptr; }
  DTFormat* get_DTFormat() const override { return nullptr; }
  uint32_t get_TypeCount() const override { return 0; }
  smart_ptr<I_Type> get_Type(uint32_t) const override { return nullptr; }
  const ArrayOfTables* get_Tables() const override { return &mTables; }
  const ArrayOfLinks* get_Links() const override { return nullptr; }
  const ArrayOfKeyValues* get_KeyValues() const override { return nullptr; }
  const ArrayOfIndexStyles* get_IndexStyles() const override { return nullptr; }
  smart_ptr<I_Table> CreateTable(const String&, ETableKind, EStorageType, uint32_t) override {
    return nullptr;
  }
  void DropTable(smart_ptr<I_Table>) override {}

  ArrayOfTables mTables;

 private:
  String mName{u"probe.zdb"};
};

// Real tables of probe fields, which join them as the table's factory
// fields do; a field is sound unless its name starts with "bad".
class ProbeTables {
 public:
  Table& Add(std::vector<char16_t const*> const& fields, bool temporary = false) {
    // A table of no database is temporary under a negative id.
    int32_t const id = static_cast<int32_t>(mTables.size()) + 3;
    Table& table = *mTables.emplace_back(
        new Table(nullptr, String(u"t") << id, temporary ? -id : id, kTableStorage_Separate));
    table.get_TableStorage()->Create();
    EXPECT_EQ(table.get_IsTemporary(), temporary);
    for (char16_t const* name : fields) {
      bool const sound = std::u16string(name).rfind(u"bad", 0) != 0;
      smart_ptr<ProbeField> field(new ProbeField(name, visits, sound));
      table.RegisterField(smart_ptr<I_Field>(field.get()));
      field->FinishCreate(&table, kTypeLong, 0, nullptr);
      field->get_Storage()->Create();
    }
    mDatabase->mTables.AddItem(smart_ptr<I_Table>(static_cast<I_TableEx*>(&table)));
    return table;
  }

  // Runs the check as the database's diagnose does; answers the task's monitor.
  smart_ptr<ResourceMonitor> Check() {
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
    {
      smart_ptr<Task_Diagnose_Database> task(
          new Task_Diagnose_Database(smart_ptr<I_Database>(mDatabase.get()), monitor));
      EXPECT_EQ(task->get_Name(), String(u"Task_Diagnose_Database"));
      task->Run();
    }
    monitor->Wait();
    return monitor;
  }

  std::vector<std::string> Visited() {
    std::vector<std::string> fields = visits.fields;
    std::sort(fields.begin(), fields.end());
    return fields;
  }

  Visits visits;

 private:
  std::vector<smart_ptr<Table>> mTables;
  smart_ptr<TablesDatabase> mDatabase{new TablesDatabase()};
};

TEST(DiagnoseTasksTest, EveryFieldOfEveryLastingTableIsCheckedOnPoolThreads) {
  ProbeTables tables;
  tables.Add({u"a1", u"a2", u"a3", u"a4", u"a5"});
  tables.Add({u"t1"}, true);
  tables.Add({u"b1", u"b2"});
  smart_ptr<ResourceMonitor> monitor = tables.Check();
  EXPECT_EQ(monitor->get_ErrorCount(), 0u);
  EXPECT_EQ(tables.Visited(), (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5", "b1", "b2"}))
      << "the temporary table is left out";
  EXPECT_EQ(tables.visits.unmarked.load(), 0) << "every field task runs as a diagnose thread";
  EXPECT_EQ(tables.visits.onCallerThread.load(), 0) << "field tasks go to the pool";
  EXPECT_FALSE(gIsThisDiagnoseMTThread.Get()) << "the caller's mark is put back";
}

TEST(DiagnoseTasksTest, FieldTasksInFlightNeverExceedOneBatch) {
  ProbeTables tables;
  std::vector<std::u16string> names;
  for (int i = 0; i < 24; ++i) names.push_back(u"f" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
  std::vector<char16_t const*> fields;
  for (auto const& name : names) fields.push_back(name.c_str());
  tables.Add(fields);
  EXPECT_EQ(tables.Check()->get_ErrorCount(), 0u);
  EXPECT_EQ(tables.Visited().size(), 24u);
  EXPECT_LE(static_cast<uint32_t>(tables.visits.mostInFlight.load()),
            Task_Diagnose_Database::FieldTasksPerWait(GetProcessorCount()));
}

TEST(DiagnoseTasksTest, FieldTasksPerWaitIsTheProcessorCountAndAtLeastTwo) {
  struct Case {
    uint32_t processors;
    uint32_t perWait;
  };
  for (Case const c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{8, 8}}) {
    SCOPED_TRACE(std::to_string(c.processors) + " processors");
    EXPECT_EQ(Task_Diagnose_Database::FieldTasksPerWait(c.processors), c.perWait);
  }
}

TEST(DiagnoseTasksTest, FailedFieldStopsBeforeTheNextTable) {
  ProbeTables tables;
  tables.Add({u"bad"});
  tables.Add({u"next1", u"next2"});
  smart_ptr<ResourceMonitor> monitor = tables.Check();
  ASSERT_GE(monitor->get_ErrorCount(), 1u);
  EXPECT_EQ(monitor->get_Error(1)->get_ErrorCode(), ERR_INTERNAL_ERROR);
  EXPECT_NE(std::string(monitor->get_Error(1)->what()).find("TQR_Task_Diagnose_Field"), std::string::npos)
      << monitor->get_Error(1)->what();
  EXPECT_EQ(tables.Visited(), std::vector<std::string>{"bad"});
}

TEST(DiagnoseTasksTest, DatabaseWithoutTablesFinishesAtOnce) {
  ProbeTables tables;
  EXPECT_EQ(tables.Check()->get_ErrorCount(), 0u);
  EXPECT_TRUE(tables.Visited().empty());
}

// Two tables of an indexed and a plain Long field in a database on disk.
class DiskDatabase {
 public:
  DiskDatabase() {
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "check.zdb").c_str())));
    mDatabase->Create();
    for (char16_t const* name : {u"t1", u"t2"}) {
      smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
      table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
      table->CreateField(String(u"m"), kTypeLong, kFieldFlagNullable, nullptr);
      for (int32_t n = 0; n < 50; ++n) {
        table->SetBlank(kValueAccess_ForAdd);
        dynamic_cast<Field_Imp&>(*table->get_Field(1)).get_Value(kValueAccess_ForAdd)->put_Long(n % 7);
        dynamic_cast<Field_Imp&>(*table->get_Field(2)).get_Value(kValueAccess_ForAdd)->put_Long(n);
        table->AddRecord();
      }
    }
  }
  ~DiskDatabase() { mDatabase->Close(); }
  DiskDatabase(DiskDatabase const&) = delete;
  DiskDatabase& operator=(DiskDatabase const&) = delete;

  Database& database() { return *mDatabase; }

  smart_ptr<ResourceMonitor> Check() {
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
    {
      smart_ptr<Task_Diagnose_Database> task(
          new Task_Diagnose_Database(smart_ptr<I_Database>(mDatabase.get()), monitor));
      task->Run();
    }
    monitor->Wait();
    return monitor;
  }

 private:
  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase{new Database(kStorage_Disk, false)};
};

TEST(DiagnoseTasksTest, SoundDatabaseOnDiskPasses) {
  DiskDatabase disk;
  smart_ptr<ResourceMonitor> monitor = disk.Check();
  EXPECT_EQ(monitor->get_ErrorCount(), 0u)
      << (monitor->get_ErrorCount() ? monitor->get_Error(1)->what() : "");
  EXPECT_TRUE(disk.database().Diagnose(nullptr, kVerbose_Low)) << "the serial check agrees";
}

TEST(DiagnoseTasksTest, IndexMissingARecordFailsTheCheck) {
  DiskDatabase disk;
  smart_ptr<I_Table> table = disk.database().get_Table(String(u"t2"));
  ASSERT_TRUE(table);
  auto& field = dynamic_cast<Field_Imp&>(*table->get_Field(1));
  I_Index* index = field.get_Storage()->get_Index(true);
  ASSERT_NE(index, nullptr);
  smart_ptr<I_Value> key = field.get_Value()->Clone(false);
  key->put_Long(3);
  index->RemoveKey(*key, 4);
  // The table's index check finds it and the database task raises the error
  // (which the task manager hands to the monitors when it runs the task).
  std::string raised;
  {
    smart_ptr<Task_Diagnose_Database> task(new Task_Diagnose_Database(
        smart_ptr<I_Database>(&disk.database()), smart_ptr<ResourceMonitor>(new ResourceMonitor())));
    try {
      task->Run();
    } catch (xInternalError const& error) {
      raised = error.what();
    }
  }
  EXPECT_NE(raised.find("TQR_Task_Diagnose_Database"), std::string::npos) << raised;
  EXPECT_NE(raised.find("LINE: 126"), std::string::npos) << raised;
  EXPECT_FALSE(gIsThisDiagnoseMTThread.Get()) << "the mark is put back when the error leaves";
}

}  // namespace
}  // namespace tqr
