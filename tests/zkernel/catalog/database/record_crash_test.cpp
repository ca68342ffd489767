// Record changes of two tables in one transaction on a disk that loses every
// write not yet synced: whatever write the crash falls on, both tables hold
// the records before the transaction or after it, and every index agrees
// with the records it stands for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using Layout = test::CrashLayout;

// "parents" (id: Long, indexed and unique) and "children" (parent: Long,
// indexed; note: BLOB). A child's note is its parent id repeated, long
// enough to take several segments.
class RecordCrash : public ::testing::TestWithParam<Layout> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    return test::MakeCrashDatabase(mDisk, "records.zdb", GetParam().mMode, GetParam().mSwapped);
  }

  static std::string Note(int32_t parent) { return std::string(900, static_cast<char>('a' + parent % 26)); }

  static uint32_t AddParent(Table& parents, int32_t id) {
    parents.SetBlank(kValueAccess_ForAdd);
    test::FieldEx(*parents.get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(id);
    return parents.AddRecord();
  }
  static uint32_t AddChild(Table& children, int32_t parent) {
    children.SetBlank(kValueAccess_ForAdd);
    test::FieldEx(*children.get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(parent);
    std::string const note = Note(parent);
    dynamic_cast<ZBlob&>(*children.get_Field(2)).WriteData(note.data(), static_cast<uint32_t>(note.size()));
    return children.AddRecord();
  }
  static void MoveChild(Table& children, uint32_t record, int32_t parent) {
    ASSERT_TRUE(children.put_RecID(record));
    test::FieldEx(*children.get_Field(1)).get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(parent);
    std::string const note = Note(parent);
    dynamic_cast<ZBlob&>(*children.get_Field(2)).WriteData(note.data(), static_cast<uint32_t>(note.size()));
    children.UpdateRecord(record);
  }

  void Prepare() {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    smart_ptr<I_Table> parents =
        database->CreateTable(String(u"parents"), kTblPermanent, kStorage_Default, 0);
    parents->CreateField(String(u"id"), kTypeLong, kFieldFlagIndexed | kFieldFlagUnique, nullptr);
    smart_ptr<I_Table> children =
        database->CreateTable(String(u"children"), kTblPermanent, kStorage_Default, 0);
    children->CreateField(String(u"parent"), kTypeLong, kFieldFlagIndexed | kFieldFlagNullable, nullptr);
    children->CreateField(String(u"note"), kTypeBLOB, kFieldFlagNullable, nullptr);
    for (int32_t id : {1, 2, 3}) AddParent(test::NativeTable(parents), id);
    for (int32_t parent : {1, 1, 2, 3}) AddChild(test::NativeTable(children), parent);
    parents = nullptr;
    children = nullptr;
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  // Adds a parent and two children, moves one child (a new note with it),
  // deletes another and a parent: inserts, an update and deletes over both
  // tables and their indexes and BLOB chains.
  void Transaction() {
    test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
      Table& parents = test::NativeTable(database.get_Table(String(u"parents")));
      Table& children = test::NativeTable(database.get_Table(String(u"children")));
      AddParent(parents, 4);
      AddChild(children, 4);
      AddChild(children, 4);
      MoveChild(children, 3, 4);
      children.DeleteRecord(1);
      parents.DeleteRecord(1);
    });
  }

  // Every child goes, which cuts the children's record map and null maps to
  // nothing, then nine come: the maps grow again, past their first byte, over
  // the bytes the cut left on the disk, in the same transaction.
  void EmptyAndRefill() {
    test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
      Table& children = test::NativeTable(database.get_Table(String(u"children")));
      for (uint32_t record = 1; record <= 4; ++record) children.DeleteRecord(record);
      for (int32_t n = 0; n < 9; ++n) AddChild(children, 2 + n % 2);
    });
  }

  // Each table's records as "RecID=value" in RecID order; a child also
  // names its note, "!" when the note is not its parent's.
  static std::string Rows(Table& table, bool children) {
    std::string rows;
    smart_ptr<I_Set> all = table.SelectAllRecordIDs();
    for (uint32_t record : Table::IDsOf(all)) {
      smart_ptr<I_Value> value = table.get_Field(1)->get_Value()->Clone(false);
      test::FieldEx(*table.get_Field(1)).ReadValueInto(record, *value);
      int32_t const id = value->get_Long();
      rows += std::to_string(record) + "=" + std::to_string(id);
      if (children) {
        table.put_RecID(record);
        auto& note = dynamic_cast<ZBlob&>(*table.get_Field(2));
        std::string data(note.get_DataSize(), '\0');
        data.resize(note.ReadData(data.data(), static_cast<uint32_t>(data.size())));
        if (data != Note(id)) rows += "!";
      }
      rows += " ";
    }
    return rows;
  }

  // Empty when the field's index holds each record under its value and no
  // more keys than records.
  static std::string IndexMismatch(Table& table) {
    I_Field& field = *table.get_Field(1);
    I_Index* index = test::FieldEx(field).get_Storage()->get_Index(true);
    if (!index) return "no index";
    std::vector<uint32_t> const records = Table::IDsOf(table.SelectAllRecordIDs());
    for (uint32_t record : records) {
      smart_ptr<I_Value> value = field.get_Value()->Clone(false);
      test::FieldEx(field).ReadValueInto(record, *value);
      smart_ptr<BitSet> found = index->FindValue(*value, table.get_PhysicalRecordCount());
      if (!found || !found->Include(record))
        return "record " + std::to_string(record) + " is not under its key";
    }
    if (index->get_KeyCount() != records.size())
      return std::to_string(index->get_KeyCount()) + " keys for " + std::to_string(records.size()) +
             " records";
    return "";
  }

  std::string Check(uint64_t crashAt, std::string const& after = "2=2 3=3 4=4 | 2=1 3=4 4=3 5=4 6=4 ") {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = MakeDatabase();
    if (std::string const problem = test::OpenAfterCrash(*database); !problem.empty()) return where + problem;
    Table& parents = test::NativeTable(database->get_Table(String(u"parents")));
    Table& children = test::NativeTable(database->get_Table(String(u"children")));
    std::string const state = Rows(parents, false) + "| " + Rows(children, true);
    std::string mismatch;
    for (Table* table : {&parents, &children})
      if (std::string const m = IndexMismatch(*table); !m.empty())
        mismatch += table->get_Name().getBufferUtf8() + std::string(": ") + m + "; ";
    bool const volumesCheck = database->get_Storage()->Diagnose(nullptr, kVerbose_None);
    database->Close();
    if (!volumesCheck) return where + "volumes do not check";
    if (!mismatch.empty()) return where + mismatch + "(" + state + ")";
    if (state == "1=1 2=2 3=3 | 1=1 2=1 3=2 4=3 ") return "before";
    if (state == after) return "after";
    return where + "records of neither state: " + state;
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
};

TEST_P(RecordCrash, RecordChangesOfTwoTablesLeaveTheOldRecordsOrTheNew) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [&] { Transaction(); }, [&](uint64_t k) { return Check(k); });
}

TEST_P(RecordCrash, ATableEmptiedAndRefilledLeavesTheOldRecordsOrTheNew) {
  Prepare();
  std::string const after = "1=1 2=2 3=3 | 1=2 2=3 3=2 4=3 5=2 6=3 7=2 8=3 9=2 ";
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [&] { EmptyAndRefill(); }, [&](uint64_t k) { return Check(k, after); });
}

INSTANTIATE_TEST_SUITE_P(Database, RecordCrash,
                         ::testing::Values(Layout{"OneFile", kDscDatBlbInd},
                                           Layout{"FourFiles", kDsc_Dat_Blb_Ind},
                                           Layout{"Swapped", kDsc_Dat_Blb_Ind, true}),
                         [](::testing::TestParamInfo<Layout> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace tqr
