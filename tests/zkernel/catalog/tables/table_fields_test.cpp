// The fields of a table: finding them by user position, name and id, the
// names a new field may take, and dropping a field with every refusal
// checked before anything changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/array/array_item_types.h"

namespace tqr {
namespace table_fields_test {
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

TEST(TableFieldsTest, CaseRuleDecidesWhichNamesClash) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  smart_ptr<I_Field> lower = table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
  EXPECT_EQ(table->FindField(String(u"V")), lower.get()) << "names ignore case by default";
  EXPECT_THROW(table->CreateField(String(u"V"), kTypeLong, 0, nullptr), xFieldError);
  table->put_IdentsCaseSensitive(true);
  smart_ptr<I_Field> upper = table->CreateField(String(u"V"), kTypeLong, 0, nullptr);
  EXPECT_EQ(table->FindField(String(u"V")), upper.get());
  EXPECT_EQ(table->FindField(String(u"v")), lower.get());
  EXPECT_THROW(table->CheckFieldNamesUnique(false), xFieldError) << "equal once case is ignored";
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
  EXPECT_FALSE(table->get_RecordExists(1)) << "a table without user fields keeps no records";
  EXPECT_EQ(table->FindField(String(u"v")), nullptr);
}

TEST(TableConvertFieldTest, SystemTypeLeavesTheFieldAsItIs) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  smart_ptr<I_Field> field = table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
  EXPECT_EQ(table->ConvertField(field, kTypeRecID, 0, nullptr).get(), field.get());
  EXPECT_EQ(table->get_Field(1).get(), field.get());
  EXPECT_EQ(table->ConvertField(nullptr, kTypeLong, 0, nullptr).get(), nullptr);
}

TEST(TableConvertFieldTest, ConvertedFieldTakesThePlaceIdAndValues) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  table->CreateField(String(u"a"), kTypeLong, 0, nullptr);
  smart_ptr<I_Field> field = table->CreateField(String(u"v"), kTypeLong, 1, nullptr);
  for (int32_t v : {5, -7}) {
    field->get_Value()->put_Long(v);
    table->AddRecord();
  }
  field->get_Value()->put_IsNull(true);
  table->AddRecord();
  uint16_t const id = field->get_ID();
  smart_ptr<I_Field> converted = table->ConvertField(field, kTypeDouble, 1, nullptr);
  ASSERT_TRUE(converted);
  EXPECT_NE(converted.get(), field.get());
  EXPECT_EQ(converted->get_Type(), kTypeDouble);
  EXPECT_EQ(converted->get_ID(), id);
  EXPECT_EQ(table->get_Field(2).get(), converted.get());
  EXPECT_EQ(table->FindField(String(u"v")), converted.get());
  std::vector<std::string> values;
  for (bool more = table->FirstRecord(); more; more = table->NextRecord())
    values.emplace_back(
        converted->get_Value()->get_IsNull() ? "NULL" : std::to_string(converted->get_Value()->get_Double()));
  EXPECT_EQ(values, (std::vector<std::string>{std::to_string(5.0), std::to_string(-7.0), "NULL"}));
}

TEST(TableConvertFieldTest, RefusalComesBeforeAnyConstraintGoes) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  smart_ptr<I_Field> field = table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
  table->mInCompoundIndex = true;
  EXPECT_THROW(table->ConvertField(field, kTypeDouble, 0, nullptr), xIndexError);
  EXPECT_TRUE(table->mRemovedConstraintsOf.empty());
  EXPECT_EQ(table->get_Field(1).get(), field.get());
}

// An array needs an item type and count it can hold; one it cannot is
// refused before the values move, and the field stays as it was.
TEST(TableConvertFieldTest, AnArrayOfItemsItCannotHoldIsRefusedFirst) {
  struct Case {
    char const* mName;
    std::optional<uint32_t> mItemType;
    std::optional<uint32_t> mItemCount;
    uint32_t mError;
  };
  Case const cases[] = {
      {"no item type", std::nullopt, 3u, ERR_TYPE_NOT_FOUND},
      {"no item count", kTypeLong, std::nullopt, ERR_FEATURE_NOT_SUPPORTED},
      {"pointer items", kTypeObjectPtr, 3u, ERR_FEATURE_NOT_SUPPORTED},
      {"array items", kTypeArray, 3u, ERR_FEATURE_NOT_SUPPORTED},
      {"too many items", kTypeLong, kMaxArrayDimension + 1, ERR_FEATURE_NOT_SUPPORTED},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<GuardedTable> table(new GuardedTable());
    smart_ptr<I_Field> field = table->CreateField(String(u"v"), kTypeLong, 1, nullptr);
    field->get_Value()->put_Long(7);
    table->AddRecord();
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (c.mItemType) properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(*c.mItemType)));
    if (c.mItemCount) properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(*c.mItemCount)));
    uint32_t error = 0;
    try {
      table->ConvertField(field, kTypeArray, 1, properties);
    } catch (xException const& e) {
      error = e.get_ErrorCode();
    }
    EXPECT_EQ(error, c.mError);
    EXPECT_EQ(table->get_Field(1).get(), field.get());
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(field->get_Value()->get_Long(), 7);
  }
}

TEST(TableConvertFieldTest, PlainFieldCannotBecomeAMethod) {
  smart_ptr<GuardedTable> table(new GuardedTable());
  smart_ptr<I_Field> field = table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_Method(u"1 + 1", 0)));
  try {
    table->ConvertField(field, kTypeLong, 0, properties);
    FAIL() << "a plain field became a method";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_CANT_BE_METHOD);
  }
}

}  // namespace
}  // namespace table_fields_test
}  // namespace tqr
