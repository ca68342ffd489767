// The fields of a table: finding them by user position, name and id, the
// names a new field may take, and dropping a field with every refusal
// checked before anything changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

// A table whose constraint and compound-index steps can refuse a drop.
class GuardedTable final : public Table {
 public:
  explicit GuardedTable(ETableKind kind = kTblPermanent)
      : Table(nullptr, String(u"g"), 8, kTableStorage_Separate, kind) {
    get_TableStorage()->Create();
  }

  bool mInCompoundIndex = false;
  bool mHeldByPrimaryKey = false;
  std::vector<std::string> mRemovedConstraintsOf;

 protected:
  void CheckFieldNotInCompoundIndex(I_Field const*) const override {
    if (mInCompoundIndex) throw xIndexError(ERR_COMPOUND_INDEX_EXISTS);
  }
  void CheckFieldConstraintsAllowDrop(I_Field const*) const override {
    if (mHeldByPrimaryKey) throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION);
  }
  void RemoveConstraintsOfField(I_Field const* field) override {
    mRemovedConstraintsOf.emplace_back(field->get_Name().getBufferUtf8());
  }
};

TEST(TableFieldsTest, FieldAtZeroIsNoneAndWarnsWithTheTable) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  test::WarningsCollector warnings;
  EXPECT_EQ(table->FieldAt(0), nullptr);
  ASSERT_EQ(warnings.Entries().size(), 1u);
  EXPECT_NE(warnings.Entries()[0].find("No field with index 0 in table g"), std::string::npos)
      << warnings.Entries()[0];
}

TEST(TableFieldsTest, FindByIdReachesTheSystemFields) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  smart_ptr<I_Field> user = table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
  I_Field* recID = table->FindFieldByID(1);
  ASSERT_NE(recID, nullptr);
  EXPECT_EQ(recID->get_Name(), String(u"RecID"));
  EXPECT_EQ(table->FindFieldByID(user->get_ID()), user.get());
  EXPECT_EQ(table->GetFieldByID(user->get_ID()).get(), user.get());
  EXPECT_EQ(table->FindFieldByID(900), nullptr);
  smart_ptr<Table> result(new Table(nullptr, String(u"r"), -2, kTableStorage_Separate, kTblResultTable));
  EXPECT_EQ(result->FindFieldByID(1), nullptr) << "a result table has no system field";
}

TEST(TableFieldsTest, FieldNamesFollowTheNameRule) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  for (String const& bad : {String(), String(u"-x"), String(std::u16string(129, u'a').c_str())}) {
    SCOPED_TRACE(bad.length());
    try {
      table->CreateField(bad, kTypeLong, 0, nullptr);
      FAIL() << "a bad field name was taken";
    } catch (xFieldError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_BAD_NAME);
    }
  }
  for (char16_t const* good : {u"1st", u"_x", u"a"}) {
    SCOPED_TRACE(String(good).getBufferUtf8());
    EXPECT_TRUE(table->CreateField(String(good), kTypeLong, 0, nullptr));
  }
  EXPECT_EQ(table->get_FieldCount(), 3u);
  EXPECT_THROW(table->CreateField(String(u"recid"), kTypeLong, 0, nullptr), xFieldError)
      << "a system field's name is taken";
}

TEST(TableFieldsTest, SystemFieldsCannotBeDropped) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  smart_ptr<I_Field> recID(table->FindField(String(u"RecID")));
  try {
    table->DropField(recID);
    FAIL() << "RecID was dropped";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_CANT_BE_DROPPED);
  }
  EXPECT_EQ(table->get_SystemFieldCount(), 2u);
}

TEST(TableFieldsTest, RefusedDropChangesNothing) {
  struct Case {
    std::string mName;
    bool mCompound;
    bool mPrimaryKey;
  };
  for (Case const& c : {Case{"compound index", true, false}, Case{"primary key", false, true}}) {
    SCOPED_TRACE(c.mName);
    smart_ptr<GuardedTable> table(new GuardedTable());
    smart_ptr<I_Field> field = table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
    table->mInCompoundIndex = c.mCompound;
    table->mHeldByPrimaryKey = c.mPrimaryKey;
    EXPECT_ANY_THROW(table->DropField(field));
    EXPECT_TRUE(table->mRemovedConstraintsOf.empty()) << "constraints went before the refusal";
    EXPECT_EQ(table->get_FieldCount(), 1u);
  }
}

TEST(TableFieldsTest, DroppingTheOnlyUserFieldEmptiesTheTable) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  smart_ptr<I_Field> field = table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
  table->AddRecord();
  table->AddRecord();
  table->DropField(field);
  EXPECT_EQ(table->mRemovedConstraintsOf, (std::vector<std::string>{"v"}));
  EXPECT_EQ(table->get_FieldCount(), 0u);
  EXPECT_EQ(table->get_RecordCount(), 0u);
  EXPECT_EQ(table->FindField(String(u"v")), nullptr);
}

}  // namespace
}  // namespace tqr
