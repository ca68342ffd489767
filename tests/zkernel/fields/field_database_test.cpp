// What a field asks of its database object: the identifier case rule for
// names, the database's list of indexes and its unique index names.
#include <gtest/gtest.h>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/test_field.h"
#include "zkernel/database/database.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::FieldTable;
using test::TestField;

class FieldDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"fields.zdb")));
    mTable->mDatabase = mDatabase.get();
  }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  smart_ptr<Database> mDatabase{new Database(kStorage_RAM, false)};
  FieldTable mTable;
};

TEST_F(FieldDatabaseTest, OtherLetterCaseRenamesOnACaseSensitiveDatabase) {
  smart_ptr<TestField> field = mTable.Add(u"price");
  field->put_Name(String(u"PRICE"));
  EXPECT_EQ(field->get_Name(), String(u"price"));
  mDatabase->put_IdentsCaseSensitive(true);
  field->put_Name(String(u"PRICE"));
  EXPECT_EQ(field->get_Name(), String(u"PRICE"));
}

TEST_F(FieldDatabaseTest, IndexIsListedWithTheDatabaseUnderAFreeName) {
  smart_ptr<I_Value> model(internal::CreateValue(kTypeLong, internal::kValueNullable));
  IndexCreation creation;
  creation.mKind = kIndexKind_NonUnique;
  creation.mKeyModel = model.get();
  creation.mFile = smart_ptr<I_File>(new File_RAM());
  creation.mName = String(u"T_f_idx");
  smart_ptr<I_Index> other = MakeIndexOfKind(creation);
  ASSERT_NE(other, nullptr);
  mDatabase->AddIndex(other);
  smart_ptr<TestField> field = mTable.Add(u"f");
  field->put_Indexed(true);
  EXPECT_EQ(field->get_IndexName(), String(u"T_f_idx1"));
  ASSERT_NE(mDatabase->get_Indexes(), nullptr);
  EXPECT_EQ(mDatabase->get_Indexes()->get_Count(), 2u);
  field->put_Indexed(false);
  EXPECT_EQ(mDatabase->get_Indexes()->get_Count(), 1u);
}

}  // namespace
}  // namespace tqr
