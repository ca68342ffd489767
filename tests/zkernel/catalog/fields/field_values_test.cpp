// A field's current value as it is changed, its default value or default
// expression (compiled by a test compiler), and how both are stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/test_field.h"
#include "support/test_field_methods.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace field_values_test {
namespace {

using test::RealTable;

smart_ptr<I_Value> Long(int32_t v) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
  value->put_Long(v);
  return value;
}

class FieldValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mField = mTable.Add(u"n", kTypeLong, kFieldFlagNullable);
    mField->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  }
  String Text(const char16_t* property) const { return mSchema->ReadString(*mField, String(property)); }

  test::TestExpressionScope mCompiler;
  // Permanent: its fields store their defaults.
  RealTable mTable{RealTable::kNoDatabase, u"T"};
  smart_ptr<Schema_InMemory> mSchema{new Schema_InMemory()};
  smart_ptr<Field_Imp> mField;
};

TEST_F(FieldValuesTest, TwoChangesKeepTheValueFromBeforeTheFirst) {
  mField->get_Value()->put_Long(1);
  mField->put_Value(Long(2));
  mField->put_Value(Long(3));
  EXPECT_EQ(mField->get_Value()->get_Long(), 3);
  EXPECT_EQ(mField->get_OriginalValue(0)->get_Long(), 1);
  EXPECT_TRUE(mField->get_IsDirty());
  mField->put_IsDirty(false);
  mField->put_Value(Long(4));
  EXPECT_EQ(mField->get_OriginalValue(0)->get_Long(), 3) << "a new change keeps a new previous value";
}

TEST_F(FieldValuesTest, AccessForANewRecordKeepsNoPreviousValue) {
  mField->get_Value()->put_Long(1);
  mField->get_Value(kValueAccess_ForAdd)->put_Long(2);
  EXPECT_EQ(mField->get_ChangeKind(), kChange_Changed);
  EXPECT_EQ(mField->get_OriginalValue(0)->get_Long(), 0);
}

TEST_F(FieldValuesTest, PutIsNullChangesOnlyADifferentState) {
  mField->get_Value()->put_Long(6);
  mField->put_IsNull(false, kValueAccess_ForUpdate);
  EXPECT_FALSE(mField->get_IsDirty()) << "already not NULL";
  mField->put_IsNull(true, kValueAccess_ForUpdate);
  EXPECT_TRUE(mField->get_IsNull());
  EXPECT_EQ(mField->get_ChangeKind(), kChange_WithPrevious);
}

TEST_F(FieldValuesTest, CopyValueFromTakesTheOtherFieldsValue) {
  smart_ptr<Field_Imp> other = mTable.Add(u"m");
  other->get_Value()->put_Long(12);
  mField->CopyValueFrom(other.get());
  EXPECT_EQ(mField->get_Value()->get_Long(), 12);
}

TEST_F(FieldValuesTest, DefaultValueAndExpressionReplaceEachOther) {
  mField->put_DefaultExpression(String(u"1 + 2"));
  EXPECT_EQ(Text(u"DefaultExpr"), String(u"1 + 2"));
  EXPECT_TRUE(mField->get_IsDefaultExpressionCorrect());
  mField->put_DefaultValue(Long(7));
  EXPECT_TRUE(mField->get_DefaultExpression().isEmpty());
  EXPECT_TRUE(Text(u"DefaultExpr").isEmpty());
  EXPECT_EQ(Text(u"DefaultValue"), String(u"7"));
  mField->put_DefaultExpression(String(u"4"));
  EXPECT_EQ(mField->get_DefaultValue(), nullptr);
  EXPECT_TRUE(Text(u"DefaultValue").isEmpty());
}

TEST_F(FieldValuesTest, DefaultValueIsAPrivateCopy) {
  smart_ptr<I_Value> given = Long(5);
  mField->put_DefaultValue(given);
  given->put_Long(6);
  EXPECT_EQ(mField->get_DefaultValue()->get_Long(), 5);
}

TEST_F(FieldValuesTest, ExpressionReadingAFieldIsRefused) {
  mField->put_DefaultValue(Long(7));
  try {
    mField->put_DefaultExpression(String(u"n"));
    FAIL() << "a default may not read a field";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_WRONG_DEFAULT_EXPRESSION));
  }
  EXPECT_EQ(mField->get_DefaultValue(), nullptr) << "the value cleared before stays cleared";
  EXPECT_TRUE(Text(u"DefaultValue").isEmpty());
  EXPECT_EQ(mField->get_DefaultExpression(), String(u"n"));
  EXPECT_TRUE(Text(u"DefaultExpr").isEmpty()) << "an expression that does not compile is not stored";
  EXPECT_FALSE(mField->get_IsDefaultExpressionCorrect());
}

TEST_F(FieldValuesTest, CompilerErrorPassesWithAWarning) {
  test::WarningsCollector warnings;
  EXPECT_THROW(mField->put_DefaultExpression(String(u"oops")), xException);
  ASSERT_EQ(warnings.Entries().size(), 1u);
  EXPECT_EQ(warnings.Entries()[0], "Default expression compilation failed -  : T.n - \"oops\".");
}

TEST_F(FieldValuesTest, WithoutACompilerNoExpressionCompiles) {
  TableExpressionCompiler installed = SetTableExpressionCompiler(nullptr);
  EXPECT_THROW(mField->put_DefaultExpression(String(u"1")), xFieldError);
  SetTableExpressionCompiler(installed);
}

TEST_F(FieldValuesTest, ExpressionRegistersWhatItReadsAndDropsItWhenCleared) {
  mField->put_DefaultExpression(String(u"1"));
  EXPECT_EQ(mField->get_UsedCount(), 1u);
  mField->put_DefaultExpression(String(u"2"));
  EXPECT_EQ(mField->get_UsedCount(), 1u) << "a new compilation replaces the registrations";
  mField->put_DefaultExpression(String());
  EXPECT_EQ(mField->get_UsedCount(), 0u);
}

TEST_F(FieldValuesTest, SetBlankUsesTheDefaultOrNull) {
  mField->get_Value()->put_Long(9);
  mField->SetBlank(kValueAccess_ForAdd);
  EXPECT_TRUE(mField->get_IsNull()) << "no default: NULL";
  mField->put_DefaultValue(Long(4));
  mField->SetBlank(kValueAccess_ForAdd);
  EXPECT_EQ(mField->get_Value()->get_Long(), 4);
  mField->put_DefaultExpression(String(u"20 + 3"));
  mField->SetBlank(kValueAccess_ForUpdate);
  EXPECT_EQ(mField->get_Value()->get_Long(), 23);
  EXPECT_EQ(mField->get_EffectiveDefault()->get_Long(), 23);
}

TEST_F(FieldValuesTest, AssignDefaultDoesNothingWithoutADefault) {
  mField->get_Value()->put_Long(9);
  mField->AssignDefault();
  EXPECT_EQ(mField->get_Value()->get_Long(), 9);
  EXPECT_EQ(mField->get_EffectiveDefault(), nullptr);
  mField->put_DefaultExpression(String(u"5"));
  mField->AssignDefault();
  EXPECT_EQ(mField->get_Value()->get_Long(), 5);
}

TEST_F(FieldValuesTest, LongExpressionGoesToTheLongTextStore) {
  smart_ptr<test::RecordingSchema> recording(new test::RecordingSchema());
  mField->put_SchemaContainer(smart_ptr<I_Schema>(recording.get()));
  for (size_t length : {503u, 504u}) {
    std::u16string text(u"1");
    while (text.size() + 4 <= length) text += u" + 1";
    text.append(length - text.size(), u' ');
    ASSERT_EQ(text.size(), length);
    mField->put_DefaultExpression(String(text.c_str()));
    if (length == 503) {
      EXPECT_TRUE(recording->mLongTexts.empty());
      EXPECT_EQ(recording->ReadString(*mField, String(u"DefaultExpr")), String(text.c_str()));
    } else {
      EXPECT_EQ(recording->mLongTexts, std::vector<std::string>{"DefaultExpr"});
      mField->LoadDefaultExpression();
      EXPECT_EQ(mField->get_DefaultExpression(), String(text.c_str())) << "read back from the long text";
    }
  }
}

TEST_F(FieldValuesTest, StoredDefaultValueIsParsedOnLoad) {
  mField->put_DefaultValue(Long(-17));
  smart_ptr<Field_Imp> loaded = mTable.Add(u"copy", kTypeLong, kFieldFlagNullable);
  loaded->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  loaded->put_SchemaID(mField->get_SchemaID());
  loaded->LoadDefaultValue();
  ASSERT_NE(loaded->get_DefaultValue(), nullptr);
  EXPECT_EQ(loaded->get_DefaultValue()->get_Long(), -17);
}

TEST_F(FieldValuesTest, LoadedExpressionCompilesWhenWhatItUsesIsReady) {
  mField->put_DefaultExpression(String(u"6 + 1"));
  smart_ptr<Field_Imp> loaded = mTable.Add(u"copy", kTypeLong, kFieldFlagNullable);
  loaded->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  loaded->put_SchemaID(mField->get_SchemaID());
  EXPECT_FALSE(loaded->LoadDefaultExpression());
  EXPECT_EQ(loaded->get_UsedCount(), 0u) << "loading compiles nothing";
  loaded->OnUsedReady();
  EXPECT_EQ(loaded->get_UsedCount(), 1u);
  EXPECT_EQ(loaded->get_EffectiveDefault()->get_Long(), 7);
  loaded->DropDefaultExpressionTree();
  EXPECT_EQ(loaded->get_EffectiveDefault()->get_Long(), 7) << "compiled again on the next need";
}

TEST_F(FieldValuesTest, DefaultsOfATemporaryFieldOnlyCountChanges) {
  // A database in memory makes its tables temporary.
  RealTable temporary;
  ASSERT_TRUE(temporary->get_IsTemporary());
  smart_ptr<Field_Imp> field = temporary.Add(u"t");
  field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  field->put_DefaultValue(Long(1));
  field->put_DefaultExpression(String(u"2"));
  EXPECT_EQ(mSchema->get_ChangeCounter(), 3u) << "value set, value cleared, expression set";
  EXPECT_EQ(mSchema->get_RecordCount(), 0u);
}

}  // namespace
}  // namespace field_values_test
}  // namespace tqr
