// What a field asks of its database object: the identifier case rule for
// names, the database's list of indexes and its unique index names.
#include <gtest/gtest.h>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "zkernel/catalog/database/database.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::RealTable;

class FieldDatabaseTest : public ::testing::Test {
 protected:
  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  RealTable mTable{RealTable::kInMemory, u"T"};
  Database* mDatabase = &mTable.database();
};

TEST_F(FieldDatabaseTest, OtherLetterCaseRenamesOnACaseSensitiveDatabase) {
  smart_ptr<Field_Imp> field = mTable.Add(u"price");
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
  smart_ptr<Field_Imp> field = mTable.Add(u"f");
  field->put_Indexed(true);
  EXPECT_EQ(field->get_IndexName(), String(u"T_f_idx1"));
  ASSERT_NE(mDatabase->get_Indexes(), nullptr);
  EXPECT_EQ(mDatabase->get_Indexes()->get_Count(), 2u);
  field->put_Indexed(false);
  EXPECT_EQ(mDatabase->get_Indexes()->get_Count(), 1u);
}

}  // namespace
}  // namespace tqr
