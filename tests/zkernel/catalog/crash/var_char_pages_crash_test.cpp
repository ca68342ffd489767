// A VarChar column grown past a page of items in one transaction: the new
// page's first record id sits in the column's ref file, which reaches the
// disk with the commit. Whatever write a crash falls on, the reopened table
// holds the old records or the new, each value readable, and the volumes
// pass their diagnosis.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using Layout = test::CrashLayout;

constexpr uint32_t kBefore = 10;
// More than the 2046 items a page holds: the empty values of the added
// records fill the first page and start a second.
constexpr uint32_t kAfter = 2600;

class VarCharPagesCrash : public ::testing::TestWithParam<Layout> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    return test::MakeCrashDatabase(mDisk, "names.zdb", GetParam().mMode, GetParam().mSwapped);
  }

  // Every tenth record has a name; the others an empty one.
  static std::string Name(uint32_t record) { return record % 10 == 0 ? "n" + std::to_string(record) : ""; }

  static void AddUpTo(Table& names, uint32_t count) {
    for (uint32_t record = names.get_PhysicalRecordCount() + 1; record <= count; ++record) {
      names.SetBlank(kValueAccess_ForAdd);
      test::FieldEx(*names.get_Field(1))
          .get_ValueForUpdate(kValueAccess_ForAdd)
          ->put_String(String(Name(record).c_str()));
      names.AddRecord();
    }
  }

  void Prepare() {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    smart_ptr<I_Table> names = database->CreateTable(String(u"names"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
    names->CreateField(String(u"name"), kTypeVarChar, kFieldFlagNullable, properties);
    AddUpTo(test::NativeTable(names), kBefore);
    names = nullptr;
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = MakeDatabase();
    if (std::string const problem = test::OpenAfterCrash(*database); !problem.empty()) return where + problem;
    Table& names = test::NativeTable(database->get_Table(String(u"names")));
    uint32_t const count = names.get_RecordCount();
    std::string wrong;
    for (uint32_t record = 1; record <= count && wrong.empty(); ++record) {
      smart_ptr<I_Value> value = names.get_Field(1)->get_Value()->Clone(false);
      test::FieldEx(*names.get_Field(1)).ReadValueInto(record, *value);
      if (value->get_String().getBufferUtf8() != Name(record)) wrong = "record " + std::to_string(record);
    }
    bool const volumesCheck = database->get_Storage()->Diagnose(nullptr, kVerbose_None);
    database->Close();
    if (!volumesCheck) return where + "volumes do not check";
    if (!wrong.empty()) return where + wrong + " reads another value";
    if (count == kBefore) return "before";
    if (count == kAfter) return "after";
    return where + std::to_string(count) + " records";
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
};

TEST_P(VarCharPagesCrash, AColumnGrownPastAPageHoldsTheOldRecordsOrTheNew) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase,
      [&] {
        test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
          AddUpTo(test::NativeTable(database.get_Table(String(u"names"))), kAfter);
        });
      },
      [&](uint64_t k) { return Check(k); }, 12);
}

INSTANTIATE_TEST_SUITE_P(Database, VarCharPagesCrash,
                         ::testing::Values(Layout{"OneFile", kDscDatBlbInd},
                                           Layout{"Swapped", kDsc_Dat_Blb_Ind, true}),
                         [](::testing::TestParamInfo<Layout> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace tqr
