// Adding a field to a table that holds records, or dropping one, on a disk
// that loses every write not yet synced: whatever write the crash falls on,
// the database opens again with the old table or the new one, never with a
// field whose item and column disagree. The schema version in the header
// changes in the same run, so that each state is known by it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace field_schema_crash_test {
namespace {

constexpr uint16_t kOldVersion = 1;
constexpr uint16_t kNewVersion = 2;
constexpr int32_t kRecords = 40;

struct Change {
  char const* mName;
  DbMode mMode;
  // Adds the field "extra", or drops it.
  bool mAdds;
  // The type of "extra": a column of fixed items, or one of VarChar pages.
  uint32_t mType;
  bool mSwapped = false;
};

void PrintTo(Change const& change, std::ostream* out) {
  *out << change.mName;
}

// The value "extra" holds in record i while it exists.
std::string ExtraOf(int32_t i) {
  return std::to_string(i * 7);
}

class FieldSchemaCrash : public ::testing::TestWithParam<Change> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    return test::MakeCrashDatabase(mDisk, "fields.zdb", GetParam().mMode, GetParam().mSwapped);
  }

  static void AddExtra(Table& table) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (GetParam().mType == kTypeVarChar) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
    table.CreateField(String(u"extra"), GetParam().mType, kFieldFlagNullable | kFieldFlagIndexed, properties);
  }

  void Prepare() {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    Table& table = test::NativeTable(database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0));
    table.CreateField(String(u"id"), kTypeLong, kFieldFlagIndexed, nullptr);
    if (!GetParam().mAdds) AddExtra(table);
    for (int32_t i = 1; i <= kRecords; ++i) {
      table.SetBlank(kValueAccess_ForAdd);
      test::FieldEx(*table.get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(i);
      if (!GetParam().mAdds)
        test::FieldEx(*table.get_Field(2))
            .get_ValueForUpdate(kValueAccess_ForAdd)
            ->put_String(String(ExtraOf(i).c_str()));
      table.AddRecord();
    }
    database->put_SchemaVersion(kOldVersion);
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  void Transaction() {
    test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
      Table& table = test::NativeTable(database.get_Table(String(u"t")));
      if (GetParam().mAdds) {
        AddExtra(table);
        // The new column gets values, so that its files hold more than their headers.
        for (int32_t i = 1; i <= kRecords; i += 2) {
          table.put_RecID(static_cast<uint32_t>(i));
          test::FieldEx(*table.get_Field(2))
              .get_ValueForUpdate(kValueAccess_ForUpdate)
              ->put_String(String(ExtraOf(i).c_str()));
          table.UpdateRecord(static_cast<uint32_t>(i));
        }
      } else {
        table.DropField(table.get_Field(2));
      }
      database.put_SchemaVersion(kNewVersion);
    });
  }

  // "before" or "after" by the field the table has and its values; else what is wrong.
  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = MakeDatabase();
    if (std::string const problem = test::OpenAfterCrash(*database); !problem.empty()) return where + problem;
    Table& table = test::NativeTable(database->get_Table(String(u"t")));
    uint16_t const version = database->get_SchemaVersion();
    bool const hasExtra = table.get_FieldCount() == 2;
    std::string problem;
    if (table.get_FieldCount() < 1 || table.get_FieldCount() > 2)
      problem = std::to_string(table.get_FieldCount()) + " fields";
    // Which records the added field was given a value in.
    bool const addedValues = GetParam().mAdds;
    for (int32_t i = 1; problem.empty() && i <= kRecords; ++i) {
      if (!table.put_RecID(static_cast<uint32_t>(i))) {
        problem = "record " + std::to_string(i) + " lost";
        break;
      }
      if (table.get_Field(1)->get_Value()->get_Long() != i) problem = "id of record " + std::to_string(i);
      if (!hasExtra) continue;
      smart_ptr<I_Value> extra = table.get_Field(2)->get_Value();
      bool const wantsValue = !addedValues || i % 2 == 1;
      std::string const got = extra->get_IsNull() ? "NULL" : std::string(extra->get_String().getBufferUtf8());
      if (got != (wantsValue ? ExtraOf(i) : "NULL"))
        problem = "extra of record " + std::to_string(i) + " is " + got;
    }
    // The new field's index finds what the column holds.
    if (problem.empty() && hasExtra) {
      smart_ptr<I_Value> wanted = table.get_Field(2)->get_Value()->Clone(false);
      wanted->put_String(String(ExtraOf(3).c_str()));
      smart_ptr<I_Set> found = table.get_Field(2)->FindValue(*wanted, nullptr, 0);
      if (!found || found->get_Count() != 1 || !found->Include(3))
        problem = "the index does not find record 3";
    }
    String report;
    smart_ptr<I_OStream> out(new String_Stream(report));
    bool const tableSound = table.DiagnoseStream(out.get(), kVerbose_High);
    bool const volumesSound = database->get_Storage()->Diagnose(nullptr, kVerbose_None);
    std::string const miscount = test::FileCountMismatch(*database);
    database->Close();
    if (!problem.empty()) return where + problem;
    if (!miscount.empty()) return where + miscount;
    if (!volumesSound) return where + "volumes do not check";
    if (!tableSound) return where + "the table does not check: " + report.getBufferUtf8();
    bool const added = GetParam().mAdds;
    if (version == kOldVersion && hasExtra != added) return "before";
    if (version == kNewVersion && hasExtra == added) return "after";
    return where + "schema version " + std::to_string(version) + " with the field " +
           (hasExtra ? "present" : "absent");
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
};

// The sweep is spread over at most this many crashes: each reopens and
// checks the whole table under the sanitizers.
constexpr uint64_t kCrashPoints = 150;

TEST_P(FieldSchemaCrash, AFieldChangeLeavesTheOldTableOrTheNew) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [&] { Transaction(); }, [&](uint64_t k) { return Check(k); }, kCrashPoints);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldSchemaCrash,
    ::testing::Values(Change{"AddLongInOneFile", kDscDatBlbInd, true, kTypeLong},
                      Change{"AddVarCharInFourFiles", kDsc_Dat_Blb_Ind, true, kTypeVarChar},
                      Change{"DropLongInFourFiles", kDsc_Dat_Blb_Ind, false, kTypeLong},
                      Change{"DropVarCharInOneFile", kDscDatBlbInd, false, kTypeVarChar},
                      Change{"AddVarCharSwapped", kDsc_Dat_Blb_Ind, true, kTypeVarChar, true}),
    [](::testing::TestParamInfo<Change> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace field_schema_crash_test
}  // namespace tqr
