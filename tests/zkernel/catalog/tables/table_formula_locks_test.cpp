// Record locks taken through the formulas of calculated fields: a formula
// whose tree reads records of another table locks them first, a conflict
// there leaves this table's records free, and formulas compiled from text
// (also after the database opens again) take part.
#include <gtest/gtest.h>

#include <memory>

#include "reads_table_formula.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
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
namespace {

constexpr uint32_t kOwner = 1;
constexpr uint32_t kOtherOwner = 2;

class TableFormulaLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = Make();
    mDatabase->Create();
    Build();
  }
  void TearDown() override {
    mMethod = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> Make() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "locks.zdb").c_str())));
    return database;
  }
  Table& TableNamed(char16_t const* name) const {
    auto* table = dynamic_cast<Table*>(mDatabase->FindTable(String(name)));
    if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, name);
    return *table;
  }
  static void AddRecords(Table& table, int count) {
    I_Field* n = table.FindField(String(u"n"));
    for (int i = 1; i <= count; ++i) {
      table.SetBlank(kValueAccess_ForAdd);
      n->get_Value()->put_Long(i);
      table.AddRecord();
    }
  }
  void Build() {
    for (char16_t const* name : {u"t", u"other"}) {
      smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
      table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
      AddRecords(TableNamed(name), 3);
    }
    smart_ptr<I_PropertyContainer> text(new PropertyContainer());
    text->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"n * 2")));
    TableNamed(u"t").CreateField(String(u"twice"), kTypeLong, kFieldFlagNullable, text);
  }
  // A calculated field of "t" whose formula reads the records of "other".
  void AddFieldReadingOther() {
    mMethod = smart_ptr<Method_SQL>(
        new Method_SQL(smart_ptr<I_ENode>(new test::ReadsTable(&TableNamed(u"other"))), String()));
    mMethod->put_Table(static_cast<I_Table*>(&TableNamed(u"t")));
    smart_ptr<I_PropertyContainer> tree(new PropertyContainer());
    tree->Add(smart_ptr<I_Property>(
        new PropertyIUnknown(String(u"METHOD_TREE"), smart_ptr<I_Unknown>(mMethod.get()))));
    TableNamed(u"t").CreateField(String(u"far"), kTypeLong, kFieldFlagNullable, tree);
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<Method_SQL> mMethod;
};

TEST_F(TableFormulaLocks, FormulasOverTheirOwnTableLockNothingElse) {
  Table& t = TableNamed(u"t");
  EXPECT_EQ(t.LockRecordsWithCalculated(nullptr, kLockWrite, kOwner), nullptr);
  for (uint32_t record = 1; record <= 3; ++record) EXPECT_NE(t.get_RecordLockKind(record), 0u);
  EXPECT_FALSE(TableNamed(u"other").get_HasRecordLocks());
  EXPECT_TRUE(t.UnlockRecordsWithCalculated(nullptr, kOwner));
  EXPECT_FALSE(t.get_HasRecordLocks());
}

TEST_F(TableFormulaLocks, TheRecordsAFormulaReadsElsewhereAreLockedFirst) {
  AddFieldReadingOther();
  Table& t = TableNamed(u"t");
  Table& other = TableNamed(u"other");
  smart_ptr<ArraySet> two(new ArraySet(1));
  two->Append(2);

  EXPECT_EQ(t.LockRecordsWithCalculated(two.get(), kLockWrite, kOwner), nullptr);
  EXPECT_NE(other.get_RecordLockKind(2), 0u);
  EXPECT_NE(t.get_RecordLockKind(2), 0u);
  EXPECT_EQ(other.get_RecordLockKind(1), 0u);

  // Another connection is refused in the other table, and so takes no lock here.
  std::unique_ptr<LockConflict> conflict = t.LockRecordsWithCalculated(nullptr, kLockWrite, kOtherOwner);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->mRecord, 2u);
  EXPECT_EQ(t.get_RecordLockKind(1), 0u);
  EXPECT_EQ(t.get_RecordLockKind(3), 0u);

  EXPECT_TRUE(t.UnlockRecordsWithCalculated(two.get(), kOwner));
  EXPECT_FALSE(other.get_HasRecordLocks());
  EXPECT_FALSE(t.get_HasRecordLocks());
  EXPECT_EQ(t.LockRecordsWithCalculated(nullptr, kLockWrite, kOtherOwner), nullptr);
  EXPECT_TRUE(t.UnlockRecordsWithCalculated(nullptr, kOtherOwner));
}

TEST_F(TableFormulaLocks, AFormulaCompiledFromItsTextAfterTheOpenTakesPart) {
  mDatabase->Close();
  mDatabase = Make();
  mDatabase->Open();
  Table& t = TableNamed(u"t");
  // The formula of "twice" has its tree again, which finds nothing to lock
  // elsewhere; the table's own records are locked.
  EXPECT_EQ(t.LockRecordsWithCalculated(nullptr, kLockRead, kOwner), nullptr);
  EXPECT_NE(t.get_RecordLockKind(3), 0u);
  I_Field* twice = t.FindField(String(u"twice"));
  ASSERT_NE(twice, nullptr);
  auto* formula = dynamic_cast<Method_SQL*>(
      static_cast<I_FieldEx*>(twice->QueryInterface(kIID_FieldEx))->get_Method().get());
  ASSERT_NE(formula, nullptr);
  EXPECT_NE(formula->get_Expression(), nullptr);
  EXPECT_TRUE(t.UnlockRecordsWithCalculated(nullptr, kOwner));
}

}  // namespace
}  // namespace tqr
