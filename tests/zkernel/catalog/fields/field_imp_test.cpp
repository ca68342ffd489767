// The common field: completion, record I/O with the two value buffers and the
// change kind, clones, and what the field answers before it is completed.
#include "zkernel/catalog/fields/field_imp.h"

#include <gtest/gtest.h>

#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/test_field.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::RealTable;
using test::TestField;

TEST(FieldImpTest, ConstructedFieldHasNoTableAndNoId) {
  smart_ptr<Field_Imp> field = CreateFieldByType(String(u"f"), kTypeLong);
  EXPECT_EQ(field->get_Table(), nullptr);
  EXPECT_EQ(field->get_ID(), 0u);
  EXPECT_EQ(field->get_Name(), String(u"f"));
}

TEST(FieldImpTest, FinishCreateRegistersTheFieldWithIdAndPosition) {
  RealTable table;
  // The system fields come first, with the first ids and positions.
  uint16_t const system = table->get_SystemFieldCount();
  smart_ptr<Field_Imp> a = table.Add(u"a");
  smart_ptr<Field_Imp> b = table.Add(u"b");
  EXPECT_EQ(a->get_ID(), system + 1u);
  EXPECT_EQ(b->get_ID(), system + 2u);
  EXPECT_EQ(a->get_FieldIndex(), system + 1u);
  EXPECT_EQ(b->get_FieldIndex(), system + 2u);
  EXPECT_EQ(a->get_Table().get(), table.get().get());
  EXPECT_EQ(table->get_Record()->get_FieldPosition(b.get()), system + 2u);
  EXPECT_EQ(a->get_Type(), kTypeLong);
  a->put_ID(9);
  EXPECT_EQ(a->get_ID(), system + 1u) << "the id is the table's to give";
}

TEST(FieldImpTest, SpentIdCounterLeavesTheFieldWithoutId) {
  RealTable table;
  while (table->TakeNextFieldID() != 0) {
  }
  smart_ptr<Field_Imp> field = table.Add(u"late");
  EXPECT_EQ(field->get_ID(), 0u);
}

TEST(FieldImpTest, ValuesWrittenPerRecordReadBack) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n", kTypeLong, kFieldFlagNullable);
  for (int32_t v : {7, -3, 42})
    table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v); });
  table.AddRecord([&] { field->SetCurrentNull(); });
  field->ReadValue(2);
  EXPECT_EQ(field->get_Value()->get_Long(), -3);
  field->ReadValue(4);
  EXPECT_TRUE(field->get_IsNull());
  field->ReadValue(3);
  EXPECT_FALSE(field->get_IsNull());
  EXPECT_EQ(field->get_Value()->get_Long(), 42);
  EXPECT_EQ(field->get_Statistics().Get(kFieldCounter_Write), 4);
  EXPECT_EQ(field->get_Statistics().Get(kFieldCounter_Read), 3);
}

TEST(FieldImpTest, UpdateKeepsTheValueFromBeforeTheFirstChange) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n");
  table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(5); });
  field->ReadValue(1);
  field->put_IsDirty(false);
  field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(6);
  field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(7);
  EXPECT_EQ(field->get_ChangeKind(), kChange_WithPrevious);
  EXPECT_EQ(field->get_OriginalValue(1)->get_Long(), 5) << "a dirty field reads no storage";
  EXPECT_TRUE(field->get_IsChanged());
  field->WriteValue(1);
  EXPECT_EQ(field->get_ChangeKind(), kChange_None);
}

TEST(FieldImpTest, NewRecordAccessKeepsNoPreviousValue) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n");
  field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(5);
  EXPECT_EQ(field->get_ChangeKind(), kChange_Changed);
  EXPECT_EQ(field->get_OriginalValue(0)->get_Long(), 0) << "record 0 reads nothing";
  field->put_IsDirty(false);
  EXPECT_EQ(field->get_ChangeKind(), kChange_None);
}

TEST(FieldImpTest, OriginalValueOfACleanFieldIsTheStoredOne) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n");
  table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(11); });
  field->put_IsDirty(false);
  field->get_Value()->put_Long(99);
  EXPECT_EQ(field->get_OriginalValue(1)->get_Long(), 11);
  EXPECT_EQ(field->get_OriginalValue(2)->get_Long(), 11) << "a record that does not exist is not read";
}

TEST(FieldImpTest, RestorePreviousWritesTheOldValueBack) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n");
  table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(1); });
  field->put_IsDirty(false);
  field->ReadValue(1);
  field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(2);
  field->WriteValue(1);
  field->RestorePrevious(1);
  field->ReadValue(1);
  EXPECT_EQ(field->get_Value()->get_Long(), 1);
}

TEST(FieldImpTest, LoadPreviousCountsTwoReads) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n");
  table.AddRecord();
  const int64_t before = field->get_Statistics().Get(kFieldCounter_Read);
  field->ReadSavedValue(1);
  EXPECT_EQ(field->get_Statistics().Get(kFieldCounter_Read) - before, 2);
}

TEST(FieldImpTest, AppendNullGrowsTheColumnWithANullRecord) {
  RealTable table;
  // The field joins a table that has a record already.
  table.Add(u"first");
  table.AddBlankRecords(1);
  smart_ptr<Field_Imp> field = table.Add(u"n", kTypeLong, kFieldFlagNullable);
  field->AppendNull(1);
  field->get_Value()->put_Long(3);
  field->ReadValue(1);
  EXPECT_TRUE(field->get_IsNull());
}

TEST(FieldImpTest, ForcedNullableAnswersNullableWithoutTheFlag) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n");
  EXPECT_FALSE(field->get_Nullable());
  field->ForceNullable(true);
  EXPECT_TRUE(field->get_Nullable());
  EXPECT_FALSE(field->get_Flags() & kFieldFlagNullable);
}

TEST(FieldImpTest, FieldOfATemporaryTableIsTemporary) {
  // A database in memory makes its tables temporary.
  RealTable table;
  ASSERT_TRUE(table->get_IsTemporary());
  smart_ptr<Field_Imp> field = table.Add(u"n");
  EXPECT_FALSE(field->get_Flags() & kFieldFlagTemporary);
  EXPECT_TRUE(field->get_IsTemporary());
}

TEST(FieldImpTest, IndexStyleIsNoneUntilGivenAndKeptCounted) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n");
  EXPECT_EQ(field->get_IndexStyle(), nullptr);
  smart_ptr<I_IndexStyle> style(new test::FakeIndexStyle());
  field->put_IndexStyle(style.get());
  EXPECT_EQ(field->get_IndexStyle(), style.get());
  EXPECT_EQ(style->get_RefsCount(), 2u);
  field->put_IndexStyle(nullptr);
  EXPECT_EQ(field->get_IndexStyle(), nullptr);
  EXPECT_EQ(style->get_RefsCount(), 1u);
}

TEST(FieldImpTest, ConversionTargetHasTheConvertIdAndNoIndex) {
  RealTable table;
  // As the table makes the field that takes a converted field's place.
  smart_ptr<Field_Imp> target = CreateFieldByType(String(u"conv"), kTypeLong);
  target->FinishConvert(&table.table(), kTypeLong, kFieldFlagIndexed, nullptr);
  EXPECT_EQ(target->get_ID(), Field_Imp::kConvertFieldID);
  EXPECT_EQ(target->get_Storage()->get_Index(false), nullptr);
  EXPECT_EQ(table->get_Record()->get_FieldPosition(target.get()), 0u) << "not registered";
}

TEST(FieldImpTest, CloneSharesTheColumnAndLeavesItWhenDestroyed) {
  RealTable table;
  smart_ptr<Field_Imp> source = table.Add(u"n");
  table.AddRecord([&] { source->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(8); });
  smart_ptr<I_Table> other =
      table.database().CreateTable(String(u"other"), kTblPermanent, kStorage_Default, 0);
  auto& otherTable = dynamic_cast<Table&>(*other);
  {
    smart_ptr<TestField> clone(new TestField(String(u"view")));
    clone->InitCloned(source.get(), &otherTable);
    EXPECT_TRUE(clone->get_IsClone());
    EXPECT_EQ(clone->get_Storage().get(), source->get_Storage().get());
    EXPECT_EQ(clone->get_StorageOwner().get(), static_cast<I_FieldEx*>(source.get()));
    EXPECT_EQ(clone->get_OriginalFieldID(), source->get_ID());
    EXPECT_EQ(clone->get_OriginalTableID(), table->get_ID());
    EXPECT_NE(otherTable.get_ID(), table->get_ID());
    clone->ReadValue(1);
    EXPECT_EQ(clone->get_Value()->get_Long(), 8);
    otherTable.get_Record()->RemoveField(clone.get());
  }
  EXPECT_EQ(source->get_Storage()->get_Field(), static_cast<I_FldStorageOwner*>(source.get()));
  EXPECT_EQ(source->get_OriginalFieldID(), 0u) << "the owner has no original";
}

TEST(FieldImpTest, AnswersItsInterfaces) {
  RealTable table(RealTable::kInMemory, u"T");
  smart_ptr<Field_Imp> field = table.Add(u"n");
  for (uint32_t id : {601u, 651u, 502u, 554u, 1952u, 353u, 608u})
    EXPECT_NE(field->QueryInterface(id), nullptr) << "interface " << id;
  EXPECT_EQ(field->QueryInterface(607), nullptr);
  EXPECT_EQ(field->get_ConsumerName(), String(u"field 'T.n'"));
}

}  // namespace
}  // namespace tqr
