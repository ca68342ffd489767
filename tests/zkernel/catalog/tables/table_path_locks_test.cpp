// Record locks through calculated fields whose formulas read another table
// through a link path: the records the path reaches are locked before the
// table's own, also when the path sits inside a function, an operator or a
// predicate; a refusal anywhere leaves every table as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/linked_tables.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace table_path_locks_test {
namespace {

constexpr uint32_t kOwner = 1;
constexpr uint32_t kOtherOwner = 2;

smart_ptr<ArraySet> SetOf(std::vector<uint32_t> const& records) {
  smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(records.size())));
  for (uint32_t record : records) set->Append(record);
  return set;
}

Table& TableOf(smart_ptr<I_Table> const& table) {
  return *dynamic_cast<Table*>(table.get());
}

// The records 1..count of the table that hold a lock.
std::vector<uint32_t> Locked(smart_ptr<I_Table> const& table, uint32_t count) {
  std::vector<uint32_t> locked;
  for (uint32_t record = 1; record <= count; ++record)
    if (TableOf(table).get_RecordLockKind(record) != 0) locked.push_back(record);
  return locked;
}

struct PathLockCase {
  char const* name;
  char16_t const* formula;
  std::vector<uint32_t> children;  // the set locked
  std::vector<uint32_t> parents;   // the parents it reaches
};

class PathLocks : public test::LinkedTablesTest, public ::testing::WithParamInterface<PathLockCase> {};

TEST_P(PathLocks, TheRecordsAFormulaReachesAreLockedWithTheTablesOwn) {
  PathLockCase const& c = GetParam();
  AddFormula(*children, u"f", kTypeString, c.formula);
  Table& own = TableOf(children);
  Table& other = TableOf(parents);
  smart_ptr<ArraySet> set = SetOf(c.children);

  ASSERT_EQ(own.LockRecordsWithCalculated(set.get(), kLockWrite, kOwner), nullptr);
  EXPECT_EQ(Locked(parents, 3), c.parents);
  EXPECT_EQ(Locked(children, 4), c.children);

  // Another connection that wants every child is refused where the path
  // leads, when it leads anywhere, and then takes nothing of the children.
  std::unique_ptr<LockConflict> conflict = own.LockRecordsWithCalculated(nullptr, kLockWrite, kOtherOwner);
  ASSERT_NE(conflict, nullptr);
  if (!c.parents.empty()) {
    EXPECT_EQ(conflict->mRecord, c.parents.front());
  }
  EXPECT_EQ(Locked(children, 4), c.children);
  EXPECT_EQ(Locked(parents, 3), c.parents);

  EXPECT_TRUE(own.UnlockRecordsWithCalculated(set.get(), kOwner));
  EXPECT_FALSE(other.get_HasRecordLocks());
  EXPECT_FALSE(own.get_HasRecordLocks());
  EXPECT_EQ(own.LockRecordsWithCalculated(nullptr, kLockRead, kOtherOwner), nullptr);
  EXPECT_TRUE(own.UnlockRecordsWithCalculated(nullptr, kOtherOwner));
  EXPECT_FALSE(other.get_HasRecordLocks());
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, PathLocks,
    ::testing::Values(PathLockCase{"PointerPath", u"ptr->name", {1, 4}, {1, 3}},
                      PathLockCase{"NullPointerReachesNothing", u"ptr->name", {2}, {}},
                      PathLockCase{"InsideAFunction", u"upper(ptr->name)", {1}, {1}},
                      PathLockCase{"InsideAnOperator", u"ptr->price * 2", {3}, {2}},
                      PathLockCase{"SecondArgument", u"COALESCE(label, ptr->name)", {4}, {3}},
                      PathLockCase{"InsideCase", u"CASE WHEN ptr->price > 5 THEN 'a' ELSE 'b' END", {4}, {3}},
                      PathLockCase{"InsideAPredicate", u"ptr->name IS NULL", {1}, {1}},
                      PathLockCase{"LinkOnValues", u"fk->name", {1, 3, 4}, {1, 2, 3}},
                      PathLockCase{"BinaryLink", u"bl->name", {3}, {2}},
                      PathLockCase{"NoPath", u"label || 'x'", {1}, {}}),
    [](::testing::TestParamInfo<PathLockCase> const& row) { return std::string(row.param.name); });

// A third table reached from the children through a second pointer, held by
// another connection.
class PathLockRefusals : public test::LinkedTablesTest {
 protected:
  void SetUp() override {
    LinkedTablesTest::SetUp();
    shops = NewTable(u"shops");
    I_FieldEx* title = AddField(*shops, u"title", kTypeString);
    shops->SetBlank(kValueAccess_ForAdd);
    title->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"corner"));
    shops->AddRecord();
    smart_ptr<I_PropertyContainer> target(new PropertyContainer());
    target->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(shops.get()))));
    target->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"toShop"))));
    I_FieldEx* sptr = AddField(*children, u"sptr", kTypeObjectPtr, kFieldFlagNullable, target);
    ASSERT_TRUE(TableEx(*children).put_RecID(1));
    sptr->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(1);
    TableEx(*children).UpdateRecord();
    ASSERT_EQ(TableOf(shops).LockRecord(1, kLockWrite, kOtherOwner), nullptr);
  }
  void TearDown() override {
    shops = nullptr;
    LinkedTablesTest::TearDown();
  }

  smart_ptr<I_Table> shops;
};

TEST_F(PathLockRefusals, ARefusalInALaterFormulaGivesBackWhatEarlierOnesTook) {
  AddFormula(*children, u"parentName", kTypeString, u"ptr->name");
  AddFormula(*children, u"shopTitle", kTypeString, u"sptr->title");
  std::unique_ptr<LockConflict> conflict =
      TableOf(children).LockRecordsWithCalculated(SetOf({1}).get(), kLockWrite, kOwner);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->mRecord, 1u);
  EXPECT_FALSE(TableOf(parents).get_HasRecordLocks()) << "the first formula's parent is free again";
  EXPECT_FALSE(TableOf(children).get_HasRecordLocks());
}

TEST_F(PathLockRefusals, ARefusalInALaterArgumentGivesBackWhatEarlierOnesTook) {
  AddFormula(*children, u"both", kTypeString, u"ptr->name || sptr->title");
  std::unique_ptr<LockConflict> conflict =
      TableOf(children).LockRecordsWithCalculated(SetOf({1}).get(), kLockWrite, kOwner);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->mRecord, 1u);
  EXPECT_FALSE(TableOf(parents).get_HasRecordLocks());
  EXPECT_FALSE(TableOf(children).get_HasRecordLocks());
}

TEST_F(PathLockRefusals, ARefusalInTheOwnTableGivesBackWhatTheFormulasTook) {
  AddFormula(*children, u"parentName", kTypeString, u"ptr->name");
  ASSERT_EQ(TableOf(children).LockRecord(4, kLockWrite, kOtherOwner), nullptr);
  std::unique_ptr<LockConflict> conflict =
      TableOf(children).LockRecordsWithCalculated(nullptr, kLockWrite, kOwner);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->mRecord, 4u);
  EXPECT_FALSE(TableOf(parents).get_HasRecordLocks()) << "parents 1 to 3 are free again";
  EXPECT_EQ(Locked(children, 4), (std::vector<uint32_t>{4})) << "only the other connection's lock";
}

}  // namespace
}  // namespace table_path_locks_test
}  // namespace tqr
