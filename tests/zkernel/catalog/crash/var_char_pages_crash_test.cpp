// A VarChar column grown past a page of items in one transaction, or past
// several pages its texts fill: each new page's first record id sits in the
// column's ref file, which reaches the disk with the commit. Whatever write
// a crash falls on, the reopened table holds the old records or the new,
// each value readable, and the volumes pass their diagnosis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using Layout = test::CrashLayout;

constexpr uint32_t kBefore = 10;
// More than the 2046 items a page holds: the empty values of the added
// records fill the first page and start a second.
constexpr uint32_t kAfter = 2600;
// Records whose names of 40 characters fill a page every fifty or so: each
// one that finds the last page full starts the next.
constexpr uint32_t kLongAfter = 400;
// Names of a page each, past the 1024 pages whose first ids the first
// segment of the ref file holds and whose numbers the first inventory page
// holds: the page that starts there grows both files.
constexpr uint32_t kPageName = 1500;
constexpr uint32_t kPagesBefore = 1018;
constexpr uint32_t kPagesAfter = 1032;

class VarCharPagesCrash : public ::testing::TestWithParam<Layout> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    return test::MakeCrashDatabase(mDisk, "names.zdb", GetParam().mMode, GetParam().mSwapped);
  }

  // Every tenth record has a name; the others an empty one. With a name
  // length, every record has a name that long, and every fifth one, grown,
  // a name three times as long.
  std::string Name(uint32_t record, bool grown = false) const {
    if (grown && record % 5 == 2) return std::string(3 * mNameLength, static_cast<char>('A' + record % 26));
    if (mNameLength != 0) {
      std::string name = "name " + std::to_string(record) + " ";
      return name + std::string(mNameLength - name.size(), static_cast<char>('a' + record % 26));
    }
    return record % 10 == 0 ? "n" + std::to_string(record) : "";
  }

  void AddUpTo(Table& names, uint32_t count) const {
    for (uint32_t record = names.get_PhysicalRecordCount() + 1; record <= count; ++record) {
      names.SetBlank(kValueAccess_ForAdd);
      test::FieldEx(*names.get_Field(1))
          .get_ValueForUpdate(kValueAccess_ForAdd)
          ->put_String(String(Name(record).c_str()));
      names.AddRecord();
    }
  }

  void Prepare(uint32_t records = kBefore) {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    smart_ptr<I_Table> names = database->CreateTable(String(u"names"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(
        smart_ptr<I_Property>(new Prop_MaxLen(std::max(40u, mGrowing ? 3 * mNameLength : mNameLength))));
    names->CreateField(String(u"name"), kTypeVarChar, kFieldFlagNullable, properties);
    AddUpTo(test::NativeTable(names), records);
    names = nullptr;
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  // The first record whose value is not its name; empty when none.
  std::string ValuesWrong(Table& names, bool grown = false) const {
    for (uint32_t record = 1, count = names.get_RecordCount(); record <= count; ++record) {
      smart_ptr<I_Value> value = names.get_Field(1)->get_Value()->Clone(false);
      test::FieldEx(*names.get_Field(1)).ReadValueInto(record, *value);
      if (value->get_String().getBufferUtf8() != Name(record, grown))
        return "record " + std::to_string(record);
    }
    return "";
  }

  void Grow(Table& names) const {
    for (uint32_t record = 2; record <= names.get_RecordCount(); record += 5) {
      ASSERT_TRUE(names.put_RecID(record));
      test::FieldEx(*names.get_Field(1))
          .get_ValueForUpdate(kValueAccess_ForUpdate)
          ->put_String(String(Name(record, true).c_str()));
      names.UpdateRecord(record);
    }
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = MakeDatabase();
    if (std::string const problem = test::OpenAfterCrash(*database); !problem.empty()) return where + problem;
    Table& names = test::NativeTable(database->get_Table(String(u"names")));
    uint32_t const count = names.get_RecordCount();
    std::string const wrong = ValuesWrong(names);
    bool const grown = mGrowing && !wrong.empty() && ValuesWrong(names, true).empty();
    bool const volumesCheck = database->get_Storage()->Diagnose(nullptr, kVerbose_None);
    database->Close();
    if (!volumesCheck) return where + "volumes do not check";
    if (mGrowing && count == mAfter)
      return grown ? "after" : wrong.empty() ? "before" : where + wrong + " reads another value";
    if (!wrong.empty()) return where + wrong + " reads another value";
    if (count == kBefore) return "before";
    if (count == mAfter) return "after";
    return where + std::to_string(count) + " records";
  }

  // Adds the records up to mAfter, or grows names, in one transaction,
  // crashed at its writes.
  void ExpectEveryCrashLeavesOldOrNew() {
    test::ExpectEveryCrashLeavesOldOrNewState(
        mDisk, mBase,
        [&] {
          test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
            Table& names = test::NativeTable(database.get_Table(String(u"names")));
            if (mGrowing)
              Grow(names);
            else
              AddUpTo(names, mAfter);
          });
        },
        [&](uint64_t k) { return Check(k); }, 12);
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  uint32_t mNameLength = 0;
  uint32_t mAfter = kAfter;
  bool mGrowing = false;
};

TEST_P(VarCharPagesCrash, AColumnGrownPastAPageHoldsTheOldRecordsOrTheNew) {
  Prepare();
  ExpectEveryCrashLeavesOldOrNew();
}

TEST_P(VarCharPagesCrash, AColumnWhoseTextsFillSeveralPagesHoldsTheOldRecordsOrTheNew) {
  mNameLength = 40;
  mAfter = kLongAfter;
  Prepare();
  ExpectEveryCrashLeavesOldOrNew();
}

// Names grown in the middle of full pages split them: the records after
// each split point move onto a new page, whose first record id the ref file
// takes.
TEST_P(VarCharPagesCrash, NamesGrownInTheMiddleOfFullPagesHoldTheOldValuesOrTheNew) {
  mNameLength = 40;
  mAfter = kLongAfter;
  mGrowing = true;
  Prepare(kLongAfter);
  ExpectEveryCrashLeavesOldOrNew();
}

// A write that fails while records are added fails that record's addition
// alone, also where the record's text starts a new page and that page grows
// the files of the column: the table keeps the records added before it,
// each readable, and passes its diagnosis, the next additions work, and the
// database opened again holds them all.
TEST_P(VarCharPagesCrash, AFailedWriteFailsOnlyTheRecordItStopped) {
  mNameLength = kPageName;
  mAfter = kPagesAfter;
  Prepare(kPagesBefore);
  uint64_t writes = 0;
  {
    smart_ptr<Database> database = MakeDatabase();
    database->Open();
    mDisk.PlanFailureAt(0);
    AddUpTo(test::NativeTable(database->get_Table(String(u"names"))), mAfter);
    writes = mDisk.get_Attempts();
    database->Close();
  }
  ASSERT_GT(writes, 0u);
  uint32_t failures = 0;
  for (uint64_t k = 1; k <= writes; ++k) {
    SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(writes));
    mDisk.Load(mBase);
    {
      smart_ptr<Database> database = MakeDatabase();
      database->Open();
      Table& names = test::NativeTable(database->get_Table(String(u"names")));
      mDisk.PlanFailureAt(k);
      uint32_t const error = test::ErrorOf([&] { AddUpTo(names, mAfter); });
      mDisk.PlanFailureAt(0);
      if (error != 0) {
        ++failures;
        uint32_t const kept = names.get_RecordCount();
        EXPECT_EQ(names.get_PhysicalRecordCount(), kept) << "no record after the failed one";
        EXPECT_EQ(ValuesWrong(names), "") << "after the failure";
        String report;
        EXPECT_TRUE(
            names.DiagnoseStream(smart_ptr<I_OStream>(new String_Stream(report)).get(), kVerbose_High))
            << report.getBufferUtf8();
        AddUpTo(names, mAfter);
      }
      EXPECT_EQ(test::ErrorOf([&] { database->Close(); }), 0u);
    }
    mDisk.Restart();
    EXPECT_EQ(Check(k), "after");
  }
  EXPECT_GT(failures, 0u) << "no write failed an addition";
}

INSTANTIATE_TEST_SUITE_P(Database, VarCharPagesCrash,
                         ::testing::Values(Layout{"OneFile", kDscDatBlbInd},
                                           Layout{"Swapped", kDsc_Dat_Blb_Ind, true}),
                         [](::testing::TestParamInfo<Layout> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace tqr
