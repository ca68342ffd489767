// Primary-key questions over a table with a constraint list.
#include "zkernel/catalog/constraints/primary_key.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/constraints/constraint_table.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

using test::ConstraintTable;

// A primary key over several fields; the constraint factory makes only keys of one.
class CompoundPrimaryKey final : public Constraint_Imp_N {
 public:
  CompoundPrimaryKey(String name, std::vector<smart_ptr<I_FieldEx>> fields)
      : Constraint_Imp_N(std::move(name), kConstraintLevel_Table, std::move(fields), false) {}
  EConstraintKind get_Kind() const override { return kConstraint_PrimaryKey; }
};

smart_ptr<const I_PropertyContainer> KeyProperty(char16_t const* name, I_FieldEx* field) {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(String(name), smart_ptr<I_Unknown>(field))));
  return smart_ptr<const I_PropertyContainer>(properties.get());
}

class PrimaryKey : public ::testing::Test {
 protected:
  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  ConstraintTable mTable;
  smart_ptr<Field_Imp> mA = mTable.Add(u"a");
  smart_ptr<Field_Imp> mB = mTable.Add(u"b");
};

TEST_F(PrimaryKey, TableWithoutKeyAnswersNothing) {
  CreateConstraint(mTable.TableEx(), String(u"UQ"), kConstraint_Unique, kConstraintLevel_Column, false,
                   KeyProperty(u"Unique", mA.get()));
  EXPECT_FALSE(IsPrimaryKey(*mA));
  EXPECT_TRUE(GetPrimaryKeyFieldNames(mTable.table()).isEmpty());
  EXPECT_TRUE(GetPrimaryKeyName(mTable.table()).isEmpty());
}

TEST_F(PrimaryKey, KeyOfOneFieldNamesThatField) {
  CreateConstraint(mTable.TableEx(), String(u"UQ"), kConstraint_Unique, kConstraintLevel_Column, false,
                   KeyProperty(u"Unique", mA.get()));
  CreateConstraint(mTable.TableEx(), String(u"PK_b"), kConstraint_PrimaryKey, kConstraintLevel_Column, false,
                   KeyProperty(u"PrimaryKey", mB.get()));
  EXPECT_FALSE(IsPrimaryKey(*mA));
  EXPECT_TRUE(IsPrimaryKey(*mB));
  EXPECT_STREQ(GetPrimaryKeyFieldNames(mTable.table()).getBufferUtf8(), "b");
  EXPECT_STREQ(GetPrimaryKeyName(mTable.table()).getBufferUtf8(), "PK_b");
}

TEST_F(PrimaryKey, KeyOfTwoFieldsMakesNeitherAPrimaryKeyField) {
  smart_ptr<Field_Imp> c = mTable.Add(u"c");
  mTable->AddConstraint(smart_ptr<I_Constraint>(new CompoundPrimaryKey(
      String(u"PK_cb"), {smart_ptr<I_FieldEx>(c.get()), smart_ptr<I_FieldEx>(mB.get())})));
  EXPECT_FALSE(IsPrimaryKey(*mB));
  EXPECT_FALSE(IsPrimaryKey(*c));
  EXPECT_FALSE(IsPrimaryKey(*mA));
  EXPECT_STREQ(GetPrimaryKeyFieldNames(mTable.table()).getBufferUtf8(), "c b");
  EXPECT_STREQ(GetPrimaryKeyName(mTable.table()).getBufferUtf8(), "PK_cb");
}

}  // namespace
}  // namespace tqr
