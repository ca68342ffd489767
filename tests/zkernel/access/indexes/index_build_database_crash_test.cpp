// Indexing a field of a database on a disk that loses every write not yet
// synced: whatever write the crash falls on, the database opens again with
// the field unindexed, or indexed by an index that agrees with the records
// (rebuilt at the open when its build had not completed).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr {
namespace {

using Layout = test::CrashLayout;

constexpr uint32_t kRecords = 600;
constexpr int32_t kDistinct = 40;

int32_t ValueOf(uint32_t recID) {
  return static_cast<int32_t>((recID * 37u) % kDistinct);
}

class IndexBuildDatabaseCrash : public ::testing::TestWithParam<Layout> {
 protected:
  smart_ptr<Database> Make() { return test::MakeCrashDatabase(mDisk, "crash.zdb", GetParam().mMode); }

  void Prepare() {
    smart_ptr<Database> database = Make();
    database->Create();
    smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"n"), kTypeLong, 0, nullptr);
    auto& native = dynamic_cast<Table&>(*table);
    auto& field = dynamic_cast<Field_Imp&>(*table->get_Field(uint16_t{1}));
    for (uint32_t recID = 1; recID <= kRecords; ++recID) {
      native.SetBlank(kValueAccess_ForAdd);
      field.get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(ValueOf(recID));
      native.AddRecord();
    }
    table = nullptr;
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  void Transaction() {
    test::RunCrashTransaction(Make(), [&](Database& database) {
      database.get_Table(String(u"t"))->get_Field(uint16_t{1})->put_Indexed(true);
    });
  }

  // "before" (not indexed), "after" (indexed, the index agrees with the
  // records), or what was found instead.
  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = Make();
    if (std::string const problem = test::OpenAfterCrash(*database); !problem.empty()) return where + problem;
    std::string state = "before";
    smart_ptr<I_Table> table = database->get_Table(String(u"t"));
    auto& field = dynamic_cast<Field_Imp&>(*table->get_Field(uint16_t{1}));
    if (field.get_Indexed()) {
      state = "after";
      auto* index = dynamic_cast<Index_Imp*>(field.get_Storage()->get_Index());
      if (!index || !index->get_IsValid()) {
        state = where + "the index is not usable";
      } else if (index->get_RecordCount() != kRecords) {
        state = where + "the index counts " + std::to_string(index->get_RecordCount()) + " records";
      } else {
        smart_ptr<I_Value> key = field.get_Value()->Clone(false);
        for (int32_t value = 0; value < kDistinct && state == "after"; ++value) {
          key->put_Long(value);
          std::vector<uint32_t> expected;
          for (uint32_t recID = 1; recID <= kRecords; ++recID)
            if (ValueOf(recID) == value) expected.push_back(recID);
          if (test::Members(index->FindValue(*key, kRecords)) != expected)
            state = where + "the index disagrees with the records at " + std::to_string(value);
        }
      }
    }
    table = nullptr;
    database->Close();
    return state;
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
};

TEST_P(IndexBuildDatabaseCrash, EveryCrashLeavesTheFieldUnindexedOrWithAnIndexThatAgrees) {
  Prepare();
  // Every write when there are few, else an even spread.
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); }, 60);
}

INSTANTIATE_TEST_SUITE_P(Layouts, IndexBuildDatabaseCrash,
                         ::testing::Values(Layout{"OneFile", kDscDatBlbInd},
                                           Layout{"FourFiles", kDsc_Dat_Blb_Ind}),
                         [](::testing::TestParamInfo<Layout> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace tqr
