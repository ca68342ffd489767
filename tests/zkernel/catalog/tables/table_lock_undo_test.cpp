// A lock request through the formulas of calculated fields that is refused
// (or fails) gives back exactly what it changed, in every table it reached:
// an exclusive lock the owner held before the request stays held, whether
// the request asked for exclusive or shared locks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reads_table_formula.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace table_lock_undo_test {
namespace {

constexpr uint32_t kOwner = 11;
constexpr uint32_t kOtherOwner = 12;
constexpr uint32_t kRecords = 3;

// The table names are ASCII.
std::string Label(char16_t const* name) {
  return std::string(name, name + std::char_traits<char16_t>::length(name));
}

class TableLockUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "undo.zdb").c_str())));
    mDatabase->Create();
    for (char16_t const* name : {u"t", u"other", u"third"}) {
      smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
      table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
      I_Field* n = Named(name).FindField(String(u"n"));
      for (uint32_t i = 1; i <= kRecords; ++i) {
        Named(name).SetBlank(kValueAccess_ForAdd);
        n->get_Value()->put_Long(static_cast<int32_t>(i));
        Named(name).AddRecord();
      }
    }
    // "far" reads "other", then "farther" reads "third".
    AddFormula(u"far", u"other", &mOtherFails);
    AddFormula(u"farther", u"third", &mThirdFails);
  }
  void TearDown() override {
    for (char16_t const* name : {u"t", u"other", u"third"})
      for (uint32_t owner : {kOwner, kOtherOwner}) Named(name).UnlockRecords(nullptr, owner);
    mMethods.clear();
    mDatabase->Close();
    for (uint32_t owner : {kOwner, kOtherOwner}) ReleaseOwnerSlot(owner);
  }

  Table& Named(char16_t const* name) const {
    auto* table = dynamic_cast<Table*>(mDatabase->FindTable(String(name)));
    if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, name);
    return *table;
  }
  void AddFormula(char16_t const* field, char16_t const* reads, bool const* fails) {
    smart_ptr<Method_SQL> method(
        new Method_SQL(smart_ptr<I_ENode>(new test::ReadsTable(&Named(reads), fails)), String()));
    method->put_Table(static_cast<I_Table*>(&Named(u"t")));
    smart_ptr<I_PropertyContainer> tree(new PropertyContainer());
    tree->Add(smart_ptr<I_Property>(
        new PropertyIUnknown(String(u"METHOD_TREE"), smart_ptr<I_Unknown>(method.get()))));
    Named(u"t").CreateField(String(field), kTypeLong, kFieldFlagNullable, tree);
    mMethods.push_back(method);
  }
  // The lock words of records 1..3 of every table.
  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> words;
    for (char16_t const* name : {u"t", u"other", u"third"}) {
      Table& table = Named(name);
      for (uint32_t record = 1; record <= kRecords; ++record) {
        uint32_t word = table.get_RecordLockKind(record);
        // The owner of an exclusive lock, by asking as the owner.
        if (word >= 2) {
          smart_ptr<ArraySet> one(new ArraySet(1));
          one->Append(record);
          word = word * 10 + (table.LockedRecords(one.get(), kLockWrite, kOwner) ? 2 : 1);
        }
        words.push_back(word);
      }
    }
    return words;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  std::vector<smart_ptr<Method_SQL>> mMethods;
  bool mOtherFails = false;
  bool mThirdFails = false;
};

struct UndoCase {
  char const* name;
  ELockKind kind;
  // Where the other owner stands in the way: a record of "t" (refused after
  // both formulas locked) or of "third" (refused by the second formula).
  char16_t const* blocked;
};

TEST_F(TableLockUndo, ARefusedRequestKeepsTheLocksTheOwnerHeldBefore) {
  UndoCase const cases[] = {
      {"exclusive, refused in the table itself", kLockWrite, u"t"},
      {"shared, refused in the table itself", kLockRead, u"t"},
      {"exclusive, refused by the second formula", kLockWrite, u"third"},
      {"shared, refused by the second formula", kLockRead, u"third"},
  };
  for (UndoCase const& c : cases) {
    SCOPED_TRACE(c.name);
    // Held before the request: an exclusive lock of the owner in the table
    // the first formula reads, and the other owner's lock on record 3.
    ASSERT_EQ(Named(u"other").LockRecord(2, kLockWrite, kOwner), nullptr);
    ASSERT_EQ(Named(c.blocked).LockRecord(3, kLockWrite, kOtherOwner), nullptr);
    std::vector<uint32_t> const before = Words();

    std::unique_ptr<LockConflict> conflict = Named(u"t").LockRecordsWithCalculated(nullptr, c.kind, kOwner);
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(conflict->mRecord, 3u);
    EXPECT_EQ(Words(), before) << "the refusal changed locks it did not take";
    EXPECT_EQ(Named(u"other").get_RecordLockKind(2), uint32_t{kLockWrite});

    // The owner's earlier lock still keeps the other owner out.
    EXPECT_NE(Named(u"other").LockRecord(2, kLockWrite, kOtherOwner), nullptr);
    EXPECT_TRUE(Named(u"other").UnlockRecord(2, kOwner));
    EXPECT_TRUE(Named(c.blocked).UnlockRecord(3, kOtherOwner));
    for (char16_t const* name : {u"t", u"other", u"third"})
      EXPECT_FALSE(Named(name).get_HasRecordLocks()) << Label(name);
  }
}

TEST_F(TableLockUndo, AFormulaThatFailsLeavesEveryTableAsItWas) {
  ASSERT_EQ(Named(u"other").LockRecord(1, kLockWrite, kOwner), nullptr);
  std::vector<uint32_t> const before = Words();
  mThirdFails = true;
  EXPECT_THROW(Named(u"t").LockRecordsWithCalculated(nullptr, kLockWrite, kOwner), xInternalError);
  EXPECT_EQ(Words(), before);
  mThirdFails = false;

  // Granted, the request keeps every lock; released, the earlier one goes
  // too (the owner asked for it again).
  ASSERT_EQ(Named(u"t").LockRecordsWithCalculated(nullptr, kLockWrite, kOwner), nullptr);
  for (char16_t const* name : {u"t", u"other", u"third"})
    for (uint32_t record = 1; record <= kRecords; ++record)
      EXPECT_EQ(Named(name).get_RecordLockKind(record), uint32_t{kLockWrite}) << Label(name) << record;
  EXPECT_TRUE(Named(u"t").UnlockRecordsWithCalculated(nullptr, kOwner));
  for (char16_t const* name : {u"t", u"other", u"third"}) EXPECT_FALSE(Named(name).get_HasRecordLocks());
}

}  // namespace
}  // namespace table_lock_undo_test
}  // namespace tqr
