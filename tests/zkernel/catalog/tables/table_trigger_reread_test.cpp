// A trigger whose body changes its own table and then fails: the table reads
// the caller's record again before the body's error goes on, and when that
// read fails (the record's page left the cache, the disk refuses it) the
// caller still gets the body's error, not the read's, and the table goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "table_ops_fixture.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace table_trigger_reread_test {
namespace {

using test::ErrorOf;
using test::NativeTrigger;

enum class Change { kAdd, kUpdate };

struct Case {
  char const* name;
  TriggeredTime time;
  uint16_t event;
  bool row;
  Change change;
};

// "t" (n, m: Long) holding (1, 10), (2, 20), (3, 30) on a disk whose reads
// can be made to fail.
class TriggerReread : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = test::MakeCrashDatabase(mDisk, "reread.zdb", kDscDatBlbInd);
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"m"), kTypeLong, kFieldFlagNullable, nullptr);
    mTable = &test::NativeTable(table);
    for (int32_t n : {1, 2, 3}) {
      mTable->SetBlank(kValueAccess_ForAdd);
      Put(1, n, kValueAccess_ForAdd);
      Put(2, n * 10, kValueAccess_ForAdd);
      mTable->AddRecord();
    }
    mDatabase->Flush();
  }
  void TearDown() override {
    mDisk.PlanReadFailureAt(0);
    mTable = nullptr;
    mDatabase->Close();
  }

  void Put(uint16_t field, int32_t value, EValueAccess access) {
    test::FieldEx(*mTable->get_Field(field)).get_ValueForUpdate(access)->put_Long(value);
  }
  int32_t Current(uint16_t field) { return mTable->get_Field(field)->get_Value()->get_Long(); }

  // The columns' pages leave the cache, written first: their next loads read
  // the disk.
  void DropCachedPages() {
    for (uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
      auto* field = dynamic_cast<Field_Imp*>(mTable->get_Field(i).get());
      smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : nullptr;
      I_LogicalFile* data = storage ? storage->get_DataFile() : nullptr;
      smart_ptr<I_File> file = data ? data->get_FileStorage() : nullptr;
      if (smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(file.get()))
        aspect->get_Cache()->FreePagesOf(aspect, true);
    }
  }

  test::CrashDisk mDisk;
  smart_ptr<Database> mDatabase;
  Table* mTable = nullptr;
};

TEST_F(TriggerReread, ABodysErrorPassesWhenTheCallersRecordCannotBeReadAgain) {
  Case const cases[] = {
      {"after insert", kTriggeredTime_After, kTriggerEvent_Insert, true, Change::kAdd},
      {"after insert statement", kTriggeredTime_After, kTriggerEvent_Insert, false, Change::kAdd},
      {"after update", kTriggeredTime_After, kTriggerEvent_Update, true, Change::kUpdate},
      {"after update statement", kTriggeredTime_After, kTriggerEvent_Update, false, Change::kUpdate},
      {"before update statement", kTriggeredTime_Before, kTriggerEvent_Update, false, Change::kUpdate},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<NativeTrigger> trigger(new NativeTrigger("own", c.time, c.event, c.row, nullptr));
    // The body changes another record of the table (its own change fires
    // nothing), its pages go, and the next read fails: the table's read of
    // the caller's record.
    trigger->mBody = [&](uint32_t) {
      trigger->put_IsActive(false);
      mTable->put_RecID(3);
      Put(2, 99, kValueAccess_ForUpdate);
      mTable->UpdateRecord();
      DropCachedPages();
      mDisk.PlanReadFailureAt(1);
      throw xTriggerError(ERR_TRIGGER_ERROR, "refused");
    };
    mTable->AddTrigger(smart_ptr<I_Trigger>(trigger.get()));
    uint32_t caller = 2;
    uint32_t const error = ErrorOf([&] {
      if (c.change == Change::kAdd) {
        mTable->SetBlank(kValueAccess_ForAdd);
        Put(1, 4, kValueAccess_ForAdd);
        Put(2, 40, kValueAccess_ForAdd);
        caller = mTable->AddRecord();
      } else {
        ASSERT_TRUE(mTable->put_RecID(caller));
        Put(2, 21, kValueAccess_ForUpdate);
        mTable->UpdateRecord();
      }
    });
    mTable->RemoveTrigger(trigger.get());
    EXPECT_GE(mDisk.get_ReadCount(), 1u) << "the planned read failed";
    EXPECT_EQ(error, ERR_TRIGGER_ERROR) << "the body's error, not the failed read's";
    mDisk.PlanReadFailureAt(0);
    // The table reads its records as they are stored.
    ASSERT_TRUE(mTable->put_RecID(3));
    EXPECT_EQ(Current(2), 99);
    ASSERT_TRUE(mTable->put_RecID(1));
    EXPECT_EQ(Current(2), 10);
  }
}

}  // namespace
}  // namespace table_trigger_reread_test
}  // namespace tqr
