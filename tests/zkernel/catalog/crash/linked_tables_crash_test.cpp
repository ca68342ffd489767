// A change over two tables joined by a binary link, on a disk that loses
// every write not yet synced: records added, changed, relinked and deleted
// (a deleted parent takes its children with it through the link). Whatever
// write the crash falls on, the database opens with the tables, their field
// indexes, the compound index and the link's pairs all of the state before
// the change or all of the state after it, each agreeing with the others.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {
namespace {

using Layout = test::CrashLayout;

// "parents" (id: Long, indexed and unique) and "children" (parent and tag:
// Long, parent indexed, a compound index "pt" over both), and the binary
// link "owns" from one parent to many children that deletes a parent's
// children with it.
//
//   before: parents 1=1 2=2 3=3; children 1=1/10 2=1/11 3=2/20 4=3/30;
//           owns 1-1 1-2 2-3 3-4
//   change: parent 4 and child 5=4/40 linked to it; child 3 becomes 4/41
//           and moves from parent 2 to parent 4; parent 1 is deleted (and
//           children 1 and 2 with it)
//   after:  parents 2=2 3=3 4=4; children 3=4/41 4=3/30 5=4/40;
//           owns 3-4 4-3 4-5
class LinkedTablesCrash : public ::testing::TestWithParam<Layout> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    return test::MakeCrashDatabase(mDisk, "linked.zdb", GetParam().mMode, GetParam().mSwapped);
  }

  static void Put(Table& table, uint16_t position, int32_t value, EValueAccess access) {
    test::FieldEx(*table.get_Field(position)).get_ValueForUpdate(access)->put_Long(value);
  }
  static uint32_t AddParent(Table& parents, int32_t id) {
    parents.SetBlank(kValueAccess_ForAdd);
    Put(parents, 1, id, kValueAccess_ForAdd);
    return parents.AddRecord();
  }
  static uint32_t AddChild(Table& children, int32_t parent, int32_t tag) {
    children.SetBlank(kValueAccess_ForAdd);
    Put(children, 1, parent, kValueAccess_ForAdd);
    Put(children, 2, tag, kValueAccess_ForAdd);
    return children.AddRecord();
  }
  static I_Link2& Owns(Database& database) {
    smart_ptr<I_Link> link = database.get_Link(String(u"owns"));
    if (!link) throw xLinkError(ERR_LINK_NOT_FOUND, "owns");
    return *static_cast<I_Link2*>(link->QueryInterface(I_Link2::kInterfaceId));
  }

  void Prepare() {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    smart_ptr<I_Table> parents =
        database->CreateTable(String(u"parents"), kTblPermanent, kStorage_Default, 0);
    parents->CreateField(String(u"id"), kTypeLong, kFieldFlagIndexed | kFieldFlagUnique, nullptr);
    smart_ptr<I_Table> children =
        database->CreateTable(String(u"children"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> parent =
        children->CreateField(String(u"parent"), kTypeLong, kFieldFlagIndexed | kFieldFlagNullable, nullptr);
    smart_ptr<I_Field> tag = children->CreateField(String(u"tag"), kTypeLong, kFieldFlagNullable, nullptr);
    test::NativeTable(children).CreateCompoundIndex(String(u"pt"), {parent.get(), tag.get()}, false);
    smart_ptr<I_PropertyContainer> binary = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(parents.get()), smart_ptr<I_Unknown>(children.get()), kLinkSide_One,
        kLinkSide_Many, kOnDelete_Cascade, kStorage_Default, kLinkStorage_Permanent);
    ASSERT_TRUE(database->CreateLink(
        String(u"owns"), kLink_BinaryLink,
        smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(binary.get())), false, 1));
    for (int32_t id : {1, 2, 3}) AddParent(test::NativeTable(parents), id);
    struct Child {
      int32_t mParent;
      int32_t mTag;
    };
    for (Child const& child : {Child{1, 10}, Child{1, 11}, Child{2, 20}, Child{3, 30}}) {
      uint32_t const record = AddChild(test::NativeTable(children), child.mParent, child.mTag);
      Owns(*database).LinkRecords2(static_cast<uint32_t>(child.mParent), record);
    }
    parents = nullptr;
    children = nullptr;
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  void Transaction() {
    test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
      Table& parents = test::NativeTable(database.get_Table(String(u"parents")));
      Table& children = test::NativeTable(database.get_Table(String(u"children")));
      I_Link2& owns = Owns(database);
      uint32_t const four = AddParent(parents, 4);
      owns.LinkRecords2(four, AddChild(children, 4, 40));
      ASSERT_TRUE(children.put_RecID(3));
      Put(children, 1, 4, kValueAccess_ForUpdate);
      Put(children, 2, 41, kValueAccess_ForUpdate);
      children.UpdateRecord(3);
      owns.UnlinkRecords2(2, 3);
      owns.LinkRecords2(four, 3);
      parents.DeleteRecord(1);
    });
  }

  static std::optional<int32_t> Stored(Table& table, uint16_t position, uint32_t record) {
    I_Field& field = *table.get_Field(position);
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    test::FieldEx(field).ReadValueInto(record, *value);
    return value->get_IsNull() ? std::nullopt : std::optional<int32_t>(value->get_Long());
  }
  static std::string Text(std::optional<int32_t> value) { return value ? std::to_string(*value) : "NULL"; }

  // Each table's records as "RecID=values" in RecID order, then the link's
  // pairs as "parent-child".
  static std::string State(Table& parents, Table& children, I_Link2& owns) {
    std::string state;
    for (uint32_t record : Table::IDsOf(parents.SelectAllRecordIDs()))
      state += std::to_string(record) + "=" + Text(Stored(parents, 1, record)) + " ";
    state += "| ";
    for (uint32_t record : Table::IDsOf(children.SelectAllRecordIDs()))
      state += std::to_string(record) + "=" + Text(Stored(children, 1, record)) + "/" +
               Text(Stored(children, 2, record)) + " ";
    state += "| ";
    for (uint32_t parent : Table::IDsOf(parents.SelectAllRecordIDs()))
      if (smart_ptr<I_RowSet> linked = owns.FindLinkedFrom1ToMany(parent))
        for (uint32_t child : Table::IDsOf(linked->get_Set()))
          state += std::to_string(parent) + "-" + std::to_string(child) + " ";
    return state;
  }

  // Empty when the index finds each record under its key and holds no more
  // keys than records.
  static std::string IndexMismatch(I_Index& index, std::vector<uint32_t> const& records, auto keyOf) {
    for (uint32_t record : records) {
      smart_ptr<I_Value> key = keyOf(record);
      smart_ptr<BitSet> found = index.FindValue(*key, records.empty() ? 0 : records.back());
      if (!found || !found->Include(record))
        return "record " + std::to_string(record) + " is not under its key";
    }
    if (index.get_KeyCount() != records.size())
      return std::to_string(index.get_KeyCount()) + " keys for " + std::to_string(records.size()) +
             " records";
    return "";
  }
  static std::string FieldIndexMismatch(Table& table, uint16_t position) {
    I_Field& field = *table.get_Field(position);
    I_Index* index = test::FieldEx(field).get_Storage()->get_Index(true);
    if (!index) return "no index";
    return IndexMismatch(*index, Table::IDsOf(table.SelectAllRecordIDs()), [&](uint32_t record) {
      smart_ptr<I_Value> value = field.get_Value()->Clone(false);
      test::FieldEx(field).ReadValueInto(record, *value);
      return value;
    });
  }
  static std::string CompoundIndexMismatch(Table& children) {
    smart_ptr<I_Index> listed = children.get_CompoundIndex(1);
    auto* index = dynamic_cast<Index_Imp*>(listed.get());
    if (!index) return "no compound index";
    if (!index->get_IsValid()) return "compound index marked for a rebuild";
    return IndexMismatch(*index, Table::IDsOf(children.SelectAllRecordIDs()), [&](uint32_t record) {
      smart_ptr<I_Value> key = index->get_Value()->Clone(false);
      auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
      for (uint16_t n = 1; n <= 2; ++n)
        test::FieldEx(*children.get_Field(n)).ReadValueInto(record, *compound->get_SubValue(n));
      return key;
    });
  }
  // Empty when every pair joins two existing records and every child has
  // at most one parent, found from either side.
  static std::string LinkMismatch(Table& parents, Table& children, I_Link2& owns) {
    std::vector<uint32_t> const kids = Table::IDsOf(children.SelectAllRecordIDs());
    for (uint32_t parent : Table::IDsOf(parents.SelectAllRecordIDs()))
      if (smart_ptr<I_RowSet> linked = owns.FindLinkedFrom1ToMany(parent))
        for (uint32_t child : Table::IDsOf(linked->get_Set())) {
          if (!children.get_RecordExists(child))
            return "parent " + std::to_string(parent) + " is linked to the missing child " +
                   std::to_string(child);
          if (owns.CountLinkedFromManyTo1(child) != 1)
            return "child " + std::to_string(child) + " does not find its one parent";
        }
    for (uint32_t child : kids)
      if (smart_ptr<I_RowSet> linked = owns.FindLinkedFromManyTo1(child))
        for (uint32_t parent : Table::IDsOf(linked->get_Set()))
          if (!parents.get_RecordExists(parent))
            return "child " + std::to_string(child) + " is linked to the missing parent " +
                   std::to_string(parent);
    return "";
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = MakeDatabase();
    if (std::string const problem = test::OpenAfterCrash(*database); !problem.empty()) return where + problem;
    Table& parents = test::NativeTable(database->get_Table(String(u"parents")));
    Table& children = test::NativeTable(database->get_Table(String(u"children")));
    I_Link2& owns = Owns(*database);
    std::string const state = State(parents, children, owns);
    std::string mismatch;
    for (auto const& [what, problem] : {std::pair{"parents.id", FieldIndexMismatch(parents, 1)},
                                        std::pair{"children.parent", FieldIndexMismatch(children, 1)},
                                        std::pair{"pt", CompoundIndexMismatch(children)},
                                        std::pair{"owns", LinkMismatch(parents, children, owns)}})
      if (!problem.empty()) mismatch += std::string(what) + ": " + problem + "; ";
    bool const volumesCheck = database->get_Storage()->Diagnose(nullptr, kVerbose_None);
    database->Close();
    if (!volumesCheck) return where + "volumes do not check";
    if (!mismatch.empty()) return where + mismatch + "(" + state + ")";
    if (state == "1=1 2=2 3=3 | 1=1/10 2=1/11 3=2/20 4=3/30 | 1-1 1-2 2-3 3-4 ") return "before";
    if (state == "2=2 3=3 4=4 | 3=4/41 4=3/30 5=4/40 | 3-4 4-3 4-5 ") return "after";
    return where + "records of neither state: " + state;
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
};

TEST_P(LinkedTablesCrash, EveryCrashLeavesTablesIndexesAndLinkOfOneState) {
  Prepare();
  ASSERT_EQ(Check(0), "before");
  mDisk.Load(mBase);
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [&] { Transaction(); }, [&](uint64_t k) { return Check(k); }, 80);
}

INSTANTIATE_TEST_SUITE_P(Database, LinkedTablesCrash,
                         ::testing::Values(Layout{"OneFile", kDscDatBlbInd},
                                           Layout{"FourFiles", kDsc_Dat_Blb_Ind},
                                           Layout{"Swapped", kDsc_Dat_Blb_Ind, true}),
                         [](::testing::TestParamInfo<Layout> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace tqr
