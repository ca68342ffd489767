// Upkeep of a field's column and index: rebuilding with and without an open
// database or a key, compacting, repairing, diagnosing, and the write refused
// without a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/temp_folder.h"
#include "support/test_field.h"
#include "support/test_field_methods.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::RealTable;
using test::TestField;

// The field "f" holds 4, 8 and 15, on a table of no database until the test
// asks for one in an open database.
class FieldMaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override { mField = Fill(mTable); }
  static smart_ptr<Field_Imp> Fill(RealTable& table) {
    smart_ptr<Field_Imp> field = table.Add(u"f");
    for (int32_t v : {4, 8, 15})
      table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v); });
    return field;
  }
  // The same table in an open database; the field is its field afterwards.
  void OpenDatabase() {
    mOpen = std::make_unique<RealTable>(RealTable::kInMemory, u"T");
    mField = Fill(*mOpen);
  }
  RealTable& Current() { return mOpen ? *mOpen : mTable; }
  smart_ptr<Field_Imp> Calculated(smart_ptr<test::TestMethod> const& method) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(
        new PropertyIUnknown(String(u"METHOD_TREE"), smart_ptr<I_Unknown>(method.get()))));
    return Current().Host(smart_ptr<Field_Imp>(new TestField(String(u"calc"))), kTypeLong, 0, properties);
  }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  RealTable mTable{RealTable::kNoDatabase, u"T"};
  std::unique_ptr<RealTable> mOpen;
  smart_ptr<Field_Imp> mField;
};

TEST_F(FieldMaintenanceTest, ReindexOfAClosedDatabaseOnlyWarns) {
  mField->put_Indexed(true);
  const size_t made = mIndexes.Made().size();
  test::WarningsCollector warnings;
  mField->Reindex();
  EXPECT_EQ(mIndexes.Made().size(), made);
  EXPECT_EQ(warnings.Entries(),
            std::vector<std::string>{"Can not reindex field - database is not open : T.f."});
}

TEST_F(FieldMaintenanceTest, ReindexOfAnOpenDatabaseRebuildsTheIndex) {
  OpenDatabase();
  mField->put_Indexed(true);
  const size_t made = mIndexes.Made().size();
  mField->Reindex();
  ASSERT_EQ(mIndexes.Made().size(), made + 1);
  EXPECT_EQ(mIndexes.Made().back()->get_KeyCount(), 3u);
  EXPECT_EQ(mField->get_Storage()->get_Index(false), mIndexes.Made().back().get());
}

TEST_F(FieldMaintenanceTest, WithoutTheKeyNothingIsRebuiltOrDeleted) {
  OpenDatabase();
  mField->put_Indexed(true);
  I_Index* before = mField->get_Storage()->get_Index(false);
  mField->put_IsEncrypted(true);
  test::WarningsCollector warnings;
  mField->Reindex();
  EXPECT_EQ(mField->get_Storage()->get_Index(false), before) << "the index stays for a run with the key";
  EXPECT_TRUE(mField->get_Indexed());
  EXPECT_EQ(warnings.Entries(),
            std::vector<std::string>{
                "Can not reindex field - no valid key provided for root-encrypted object. : T.f."});
}

TEST_F(FieldMaintenanceTest, WriteWithoutTheKeyIsRefusedBeforeWriting) {
  mField->put_IsEncrypted(true);
  mField->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(99);
  EXPECT_THROW(mField->WriteValue(1), xEncryptionError);
  EXPECT_EQ(mField->get_Statistics().Get(kFieldCounter_Write), 3) << "only the three setup writes";
}

TEST_F(FieldMaintenanceTest, CompactBuildsAMissingIndexOnlyForAnIndexedField) {
  mField->Compact();
  EXPECT_TRUE(mIndexes.Made().empty()) << "not indexed: nothing to do";
  mField->put_Indexed(true);
  mField->get_Storage()->DeleteIndex();
  ASSERT_EQ(mField->get_Storage()->get_Index(false), nullptr);
  mField->Defragment();
  ASSERT_NE(mField->get_Storage()->get_Index(false), nullptr);
  EXPECT_EQ(mIndexes.Made().back()->get_KeyCount(), 3u);
}

TEST_F(FieldMaintenanceTest, RepairOfAFixedSizeColumnChangesNothing) {
  mField->Repair();
  mField->ReadValue(2);
  EXPECT_EQ(mField->get_Value()->get_Long(), 8);
}

TEST_F(FieldMaintenanceTest, DiagnosisOfAnUnindexedFieldIsSoundWithAHeader) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  EXPECT_TRUE(mField->Diagnose(static_cast<I_OStream*>(stream.get()), 2));
  EXPECT_EQ(std::string(text.getBufferUtf8()).rfind("Field: f , type ", 0), 0u) << text.getBufferUtf8();
  EXPECT_TRUE(mField->Diagnose(static_cast<I_OStream*>(nullptr), 2));
}

TEST_F(FieldMaintenanceTest, EncryptedFieldWithoutKeyDiagnosesAsSoundWithAWarning) {
  mField->put_IsEncrypted(true);
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  EXPECT_TRUE(mField->Diagnose(static_cast<I_OStream*>(stream.get()), 2));
  EXPECT_NE(
      std::string(text.getBufferUtf8())
          .find("Warning! Impossible to diagnose! No valid key provided for root-encrypted field \"f\"."),
      std::string::npos);
}

TEST_F(FieldMaintenanceTest, VolatileCalculatedIndexWarnsOnlyAtTheHighestLevel) {
  smart_ptr<test::TestMethod> method(new test::TestMethod(String(u"NOW()"), 1, 1));
  smart_ptr<Field_Imp> calc = Calculated(method);
  {
    test::WarningsCollector warnings;
    calc->put_Indexed(true);
    // The index constraint that stands for the flag warns too.
    ASSERT_EQ(warnings.Entries().size(), 2u) << ::testing::PrintToString(warnings.Entries());
    EXPECT_EQ(
        warnings.Entries()[0].rfind("Set indexed warning : Calculated field T.calc should not be indexed", 0),
        0u);
    EXPECT_EQ(warnings.Entries()[1].rfind(
                  "Constraint warning : Calculated field T.calc should not be part of constraint", 0),
              0u);
  }
  ASSERT_TRUE(calc->get_Indexed());
  for (uint32_t level : {2u, 4u}) {
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(text));
    EXPECT_TRUE(calc->Diagnose(static_cast<I_OStream*>(stream.get()), level));
    const bool warned =
        std::string(text.getBufferUtf8()).find("\t WARNING: Calculated field T.calc") != std::string::npos;
    EXPECT_EQ(warned, level == 4) << "level " << level;
    if (level == 4) {
      EXPECT_NE(std::string(text.getBufferUtf8()).find("\t See node: NOW()"), std::string::npos);
    }
  }
}

TEST_F(FieldMaintenanceTest, RecalculationRunsOnlyWithAnOpenDatabase) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "in an open database" : "of no database");
    if (open) OpenDatabase();
    smart_ptr<test::TestMethod> method(new test::TestMethod(String(u"RecID * 3"), 3));
    smart_ptr<Field_Imp> calc = Calculated(method);
    dynamic_cast<TestField&>(*calc).RecalculateMethod();
    EXPECT_EQ(method->mRecalculations, open ? 1 : 0);
    method->mDirty = true;
    EXPECT_TRUE(calc->get_IsDirty()) << "a calculated field is as dirty as its method";
  }
}

TEST_F(FieldMaintenanceTest, DatabaseGoingAwayTakesTheColumn) {
  smart_ptr<Field_Imp> field;
  {
    RealTable table(RealTable::kInMemory, u"T");
    field = Fill(table);
    ASSERT_NE(field->get_Storage(), nullptr);
  }
  // The database is gone; the field is held longer.
  EXPECT_EQ(field->get_Storage(), nullptr);
  EXPECT_EQ(field->get_Size(), 0u);
}

}  // namespace
}  // namespace tqr

namespace tqr {
namespace {

TEST_F(FieldMaintenanceTest, DiagnosisReportsGoOnlyToFoldersCallersMayWrite) {
  test::TempFolder allowed;
  test::TempFolder outside;
  SetAllowedCallerFolders({allowed / ""});
  struct Restore {
    ~Restore() { SetAllowedCallerFolders({}); }
  } restore;
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "inside the allowed folder" : "outside it");
    std::string const path = (inside ? allowed : outside) / "report.txt";
    smart_ptr<I_Location> location(CreateDiskLocation(path.c_str()));
    try {
      EXPECT_TRUE(mField->Diagnose(location, 2));
      EXPECT_TRUE(inside) << "a report outside the allowed folders was written";
    } catch (xException const& error) {
      EXPECT_FALSE(inside) << error.what();
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_INVALID_PATH});
    }
    EXPECT_EQ(std::filesystem::exists(path), inside);
  }
}

}  // namespace
}  // namespace tqr
