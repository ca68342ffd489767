// A field added to a stored table on a disk that loses every write not yet
// synced: whatever write the crash falls on, the database opens again; when
// the journal was played back, the system tables and the user tables are
// reindexed, the whole database checks clean, and the table has the old
// fields or the new ones, its indexed values found through the rebuilt index,
// also those of a calculated field rebuilt beside the field it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/formula_hooks.h"
#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

class DatabaseRollbackReindex : public ::testing::TestWithParam<bool> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    return test::MakeCrashDatabase(mDisk, "rollback.zdb", kDsc_Dat_Blb_Ind, GetParam());
  }

  // The table "t" with an indexed Long "n" holding 1 to 5; with
  // `calculated`, also an indexed "c" whose formula is "n".
  void Prepare(bool calculated = false) {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> n =
        table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
    if (calculated) {
      smart_ptr<I_PropertyContainer> formula(new PropertyContainer());
      formula->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"n")));
      table->CreateField(String(u"c"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, formula);
    }
    for (int32_t value = 1; value <= 5; ++value) {
      table->SetBlank(kValueAccess_ForAdd);
      dynamic_cast<Field_Imp&>(*n).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
      table->AddRecord();
    }
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  // Adds the indexed field "m" to "t".
  void Transaction() {
    test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
      database.get_Table(String(u"t"))
          ->CreateField(String(u"m"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
    });
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = MakeDatabase();
    try {
      test::WarningsCollector collector;
      database->Open();
    } catch (xException const& error) {
      return where + "does not open: " + error.what();
    }
    std::string state;
    if (database->get_RolledBack()) {
      ++mRollbacks;
      if (!database->Diagnose(nullptr, kVerbose_Low))
        state = where + "the database does not check after rollback";
    }
    auto* table = dynamic_cast<Table*>(database->get_Table(String(u"t")).get());
    if (!table) {
      database->Close();
      return where + "the table is lost";
    }
    for (char16_t const* name : {u"n", u"c"}) {
      auto* field = dynamic_cast<Field_Imp*>(table->FindField(String(name)));
      if (!state.empty() || !field) continue;
      smart_ptr<I_Value> wanted = field->get_Value()->Clone(false);
      wanted->put_Long(3);
      if (Table::IDsOf(field->FindValue(*wanted, nullptr, 0)) != std::vector<uint32_t>{3})
        state = where + "the index of " + String(name).getBufferUtf8() + " does not find its value";
    }
    bool const added = table->FindField(String(u"m")) != nullptr;
    database->Close();
    if (!state.empty()) return state;
    return added ? "after" : "before";
  }

  test::FormulaHooks mHooks{&test::ParseColumnName, &MakeSqlMethod};
  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  uint32_t mRollbacks = 0;
};

TEST_P(DatabaseRollbackReindex, AFieldAddedAtACrashIsThereOrNotAndEveryIndexAgrees) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [&] { Transaction(); }, [&](uint64_t k) { return Check(k); });
  EXPECT_GT(mRollbacks, 0u) << "some crash must have needed the journal";
}

TEST_P(DatabaseRollbackReindex, ACalculatedFieldIsRebuiltFromTheFieldItReadsAfterARollback) {
  Prepare(true);
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [&] { Transaction(); }, [&](uint64_t k) { return Check(k); });
  EXPECT_GT(mRollbacks, 0u) << "some crash must have needed the journal";
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseRollbackReindex, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return std::string(order.param ? "Swapped" : "Native");
                         });

}  // namespace
}  // namespace tqr
