// Attribute changes of a field: what each writes to the schema, the refusals
// that only warn, the read-only refusal before anything changes, names, and
// the index that a unique field keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/test_field.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace field_attributes_test {
namespace {

using test::RealTable;
using test::TestField;
using test::WarningsCollector;

// The fields of a permanent table write their changes into a schema store
// of the test's own.
class FieldAttributesTest : public ::testing::Test {
 protected:
  // A field of the table's factory, or of the test's own class.
  smart_ptr<Field_Imp> Stored(const char16_t* name, uint16_t flags = 0,
                              smart_ptr<TestField> field = nullptr) {
    smart_ptr<Field_Imp> made = field ? smart_ptr<Field_Imp>(mTable.Host(field, kTypeLong, flags).get())
                                      : mTable.Add(name, kTypeLong, flags);
    made->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
    return made;
  }
  // The stored integer, or -1 when the property was never written.
  int32_t Property(Field_Imp& field, const char16_t* name) const {
    bool found = false;
    const int32_t value = mSchema->ReadInt(field, String(name), &found);
    return found ? value : -1;
  }
  void AddRecord(Field_Imp& field, int32_t value, bool null = false) {
    mTable.AddRecord([&] {
      I_Value* current = field.get_ValueForUpdate(kValueAccess_ForAdd);
      current->put_Long(value);
      if (null) current->put_IsNull(true);
    });
  }

  // Indexes stay in memory whatever index kinds the kernel has.
  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  RealTable mTable{RealTable::kNoDatabase, u"T"};
  smart_ptr<Schema_InMemory> mSchema{new Schema_InMemory()};
};

TEST_F(FieldAttributesTest, MakingAFieldNullableKeepsItsRecordsAndWritesTheSchema) {
  smart_ptr<Field_Imp> field = Stored(u"f");
  AddRecord(*field, 4);
  AddRecord(*field, 5);
  field->put_Nullable(true);
  EXPECT_TRUE(field->get_Nullable());
  EXPECT_EQ(Property(*field, u"Nullable"), 1);
  field->ReadValue(2);
  EXPECT_FALSE(field->get_IsNull());
  EXPECT_EQ(field->get_Value()->get_Long(), 5);
  EXPECT_EQ(field->FindNulls(nullptr, 0), nullptr);
  field->SetCurrentNull();
  field->WriteValue(1);
  field->ReadValue(1);
  EXPECT_TRUE(field->get_IsNull()) << "the rebuilt value can hold NULL";
}

TEST_F(FieldAttributesTest, SameValueChangesNothingAndWritesNothing) {
  smart_ptr<Field_Imp> field = Stored(u"f");
  field->put_Nullable(false);
  field->put_Indexed(false);
  field->put_Unique(false);
  field->put_IndexHashed(false);
  for (const char16_t* name : {u"Nullable", u"Indexed", u"Unique", u"IndexHashed"})
    EXPECT_EQ(Property(*field, name), -1) << String(name).getBufferUtf8();
  EXPECT_EQ(mSchema->get_ChangeCounter(), 0u);
}

struct Refusal {
  const char* name;
  uint16_t on;
  uint16_t off;
  uint16_t created;
  std::function<void(Field_Imp&)> change;
  const char* warning;
  const char* property;
};

class FieldRefusalTest : public FieldAttributesTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FieldRefusalTest, RefusedChangeOnlyWarns) {
  Refusal const& row = GetParam();
  smart_ptr<Field_Imp> field =
      Stored(u"f", row.created, smart_ptr<TestField>(new TestField(String(u"f"), row.on, row.off)));
  const uint16_t before = field->get_Flags();
  WarningsCollector warnings;
  row.change(*field);
  EXPECT_EQ(field->get_Flags(), before);
  EXPECT_EQ(warnings.Entries(), std::vector<std::string>{row.warning});
  EXPECT_EQ(Property(*field, String(row.property).c_str()), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FieldRefusalTest,
    ::testing::Values(Refusal{"SetNullable", 0, 0x0001, 0, [](Field_Imp& f) { f.put_Nullable(true); },
                              "Set nullable ignored : Field T.f can not be nullable.", "Nullable"},
                      Refusal{"DropNullable", 0x0001, 0, 0, [](Field_Imp& f) { f.put_Nullable(false); },
                              "Drop nullable ignored : Field T.f must be always nullable.", "Nullable"},
                      Refusal{"SetIndexed", 0, 0x0002, 0, [](Field_Imp& f) { f.put_Indexed(true); },
                              "Set indexed ignored : Field T.f can not be indexed.", "Indexed"},
                      Refusal{"DropIndexed", 0x0002, 0, 0, [](Field_Imp& f) { f.put_Indexed(false); },
                              "Drop indexed ignored : Field T.f must be always indexed.", "Indexed"},
                      Refusal{"SetUnique", 0, 0x0004, 0, [](Field_Imp& f) { f.put_Unique(true); },
                              "Set unique ignored : Field T.f can not be unique.", "Unique"},
                      Refusal{"DropUnique", 0x0004, 0, 0, [](Field_Imp& f) { f.put_Unique(false); },
                              "Drop unique ignored : Field T.f must be always unique.", "Unique"},
                      Refusal{"SetHashIndex", 0, 0x0240, 0, [](Field_Imp& f) { f.put_IndexHashed(true); },
                              "Set hash-index ignored : Field T.f can not be indexed with hash-index.",
                              "IndexHashed"}),
    [](::testing::TestParamInfo<Refusal> const& row) { return std::string(row.param.name); });

TEST_F(FieldAttributesTest, RefusalWithoutWarningsModeLogsNothing) {
  smart_ptr<Field_Imp> field =
      Stored(u"f", 0, smart_ptr<TestField>(new TestField(String(u"f"), 0, kFieldFlagNullable)));
  smart_ptr<StringList> list(new StringList());
  gWarnings = list;
  field->put_Nullable(true);
  gWarnings = nullptr;
  EXPECT_EQ(list->get_Count(), 0u);
  EXPECT_FALSE(field->get_Nullable());
}

TEST_F(FieldAttributesTest, DroppingNullableIsRefusedWhileARecordIsNull) {
  smart_ptr<Field_Imp> field = Stored(u"f", kFieldFlagNullable);
  AddRecord(*field, 0, true);
  AddRecord(*field, 2);
  try {
    field->put_Nullable(false);
    FAIL() << "a NULL record must stop the change";
  } catch (xConstraintError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_CONSTRAINT_NOT_NULL_VIOLATION));
  }
  EXPECT_TRUE(field->get_Nullable());
  EXPECT_EQ(Property(*field, u"Nullable"), -1);
  field->ReadValue(1);
  EXPECT_TRUE(field->get_IsNull()) << "the NULL record is kept";

  field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(1);
  field->WriteValue(1);
  field->put_Nullable(false);
  EXPECT_FALSE(field->get_Nullable());
  EXPECT_EQ(Property(*field, u"Nullable"), 0);
  EXPECT_EQ(field->get_Storage()->get_NullMap(), nullptr);
}

TEST_F(FieldAttributesTest, ReadOnlyStoreRefusesEveryChangeFirst) {
  smart_ptr<Field_Imp> field = Stored(u"f");
  mSchema->put_IsReadOnly(true);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"put_Nullable no change", [&] { field->put_Nullable(false); }},
      {"put_Nullable", [&] { field->put_Nullable(true); }},
      {"put_Indexed", [&] { field->put_Indexed(true); }},
      {"put_Unique", [&] { field->put_Unique(true); }},
      {"put_IndexHashed", [&] { field->put_IndexHashed(true); }},
      {"put_MaxLength", [&] { field->put_MaxLength(10); }},
      {"put_Name", [&] { field->put_Name(String(u"g")); }},
      {"put_IndexName", [&] { field->put_IndexName(String(u"ix")); }},
      {"put_FieldIndex", [&] { field->put_FieldIndex(4); }},
  };
  const uint16_t flags = field->get_Flags();
  for (auto const& [name, change] : changes) {
    try {
      change();
      ADD_FAILURE() << name << " changed a read-only database";
    } catch (xDBError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_DB_READ_ONLY)) << name;
    }
  }
  EXPECT_EQ(field->get_Flags(), flags);
  EXPECT_EQ(field->get_Name(), String(u"f"));
  EXPECT_EQ(field->get_FieldIndex(), mTable->get_SystemFieldCount() + 1u);
}

TEST_F(FieldAttributesTest, TemporaryFieldCountsChangesInsteadOfWriting) {
  // A database in memory makes its tables temporary.
  RealTable temporary;
  ASSERT_TRUE(temporary->get_IsTemporary());
  smart_ptr<Field_Imp> field = temporary.Add(u"t");
  field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  field->put_Nullable(true);
  field->put_Name(String(u"u"));
  EXPECT_EQ(mSchema->get_ChangeCounter(), 2u);
  EXPECT_EQ(Property(*field, u"Nullable"), -1);
  EXPECT_EQ(mSchema->get_RecordCount(), 0u);
}

TEST_F(FieldAttributesTest, UniqueFieldKeepsItsIndexUntilUniqueGoes) {
  smart_ptr<Field_Imp> field = Stored(u"f");
  field->put_Unique(true);
  EXPECT_TRUE(field->get_Unique());
  EXPECT_TRUE(field->get_Indexed()) << "unique brings the index";
  EXPECT_EQ(Property(*field, u"Unique"), 1);
  EXPECT_EQ(Property(*field, u"Indexed"), 1);
  {
    WarningsCollector warnings;
    field->put_Indexed(false);
    EXPECT_EQ(warnings.Entries(),
              std::vector<std::string>{
                  "Drop indexed suspended : Field T.f is still indexed because of Unique or PK "
                  "constraint. "});
  }
  EXPECT_TRUE(field->get_Indexed());
  EXPECT_EQ(Property(*field, u"Indexed"), 1) << "nothing written while suspended";
  field->put_Unique(false);
  EXPECT_FALSE(field->get_Unique());
  EXPECT_FALSE(field->get_Indexed()) << "the suspended drop happens with unique";
  EXPECT_EQ(Property(*field, u"Indexed"), 0);
  EXPECT_EQ(Property(*field, u"Unique"), 0);
}

TEST_F(FieldAttributesTest, IndexedOnAndOffWritesTheSchema) {
  smart_ptr<Field_Imp> field = Stored(u"f");
  field->put_Indexed(true);
  EXPECT_TRUE(field->get_Indexed());
  EXPECT_EQ(Property(*field, u"Indexed"), 1);
  field->put_Indexed(false);
  EXPECT_FALSE(field->get_Indexed());
  EXPECT_EQ(Property(*field, u"Indexed"), 0);
}

TEST_F(FieldAttributesTest, IndexedOnAnIndirectTableWritesNothing) {
  smart_ptr<Field_Imp> base = mTable.Add(u"f");
  smart_ptr<Table_Indirect> view(
      new Table_Indirect(smart_ptr<Table>(&mTable.table()), String(u"v"), -2, kTableStorage_ArraySet));
  auto* field = dynamic_cast<Field_Imp*>(view->MirrorField(base.get(), String()).get());
  ASSERT_NE(field, nullptr);
  field->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  field->put_Indexed(true);
  EXPECT_TRUE(field->get_Indexed());
  EXPECT_EQ(Property(*field, u"Indexed"), -1);
  field->put_Indexed(false);
  EXPECT_FALSE(field->get_Indexed());
  EXPECT_EQ(mSchema->get_RecordCount(), 0u);
}

TEST_F(FieldAttributesTest, HashIndexTogglesOnlyItsBit) {
  smart_ptr<Field_Imp> field = Stored(
      u"f", kFieldFlagNullable, smart_ptr<TestField>(new TestField(String(u"f"), 0, kFieldFlagIdentity)));
  field->put_IndexHashed(true);
  EXPECT_EQ(field->get_Flags(), kFieldFlagNullable | kFieldFlagIndexHashed);
  EXPECT_EQ(Property(*field, u"IndexHashed"), 1);
  field->put_IndexHashed(false);
  EXPECT_EQ(field->get_Flags(), kFieldFlagNullable);
  EXPECT_EQ(Property(*field, u"IndexHashed"), 0);
}

struct NameCase {
  const char* name;
  std::u16string text;
  bool valid;
};

class FieldNameTest : public FieldAttributesTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FieldNameTest, NameMustStartWellAndFit) {
  NameCase const& row = GetParam();
  smart_ptr<Field_Imp> field = Stored(u"f");
  if (row.valid) {
    field->put_Name(String(row.text.c_str()));
    EXPECT_EQ(field->get_Name(), String(row.text.c_str()));
    EXPECT_EQ(mSchema->ReadString(*field, String(u"Name")), String(row.text.c_str()));
  } else {
    try {
      field->put_Name(String(row.text.c_str()));
      FAIL() << "accepted a bad name";
    } catch (xFieldError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_BAD_NAME));
    }
    EXPECT_EQ(field->get_Name(), String(u"f"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FieldNameTest,
    ::testing::Values(NameCase{"Empty", u"", false}, NameCase{"TooLong", std::u16string(129, u'a'), false},
                      NameCase{"LongestAccepted", std::u16string(128, u'a'), true},
                      NameCase{"StartsWithMinus", u"-x", false}, NameCase{"StartsWithBlank", u" x", false},
                      NameCase{"StartsWithDigit", u"1x", true}, NameCase{"StartsWithUnderscore", u"_x", true},
                      NameCase{"Letters", u"price", true}),
    [](::testing::TestParamInfo<NameCase> const& row) { return std::string(row.param.name); });

TEST_F(FieldAttributesTest, NameTakenByAnotherFieldIsRefused) {
  smart_ptr<Field_Imp> first = Stored(u"first");
  smart_ptr<Field_Imp> second = Stored(u"second");
  try {
    second->put_Name(String(u"FIRST"));
    FAIL() << "two fields of one name";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_NAME_NOT_UNIQUE));
  }
  EXPECT_EQ(second->get_Name(), String(u"second"));
}

TEST_F(FieldAttributesTest, OtherLetterCaseIsNoChangeOnACaseInsensitiveDatabase) {
  smart_ptr<Field_Imp> field = Stored(u"price");
  field->put_Name(String(u"PRICE"));
  EXPECT_EQ(field->get_Name(), String(u"price"));
  EXPECT_EQ(mSchema->ReadString(*field, String(u"Name")), String());
}

TEST_F(FieldAttributesTest, CloneTakesANewNameWithoutTheSchema) {
  smart_ptr<Field_Imp> source = Stored(u"f");
  RealTable other(RealTable::kNoDatabase, u"O");
  smart_ptr<TestField> clone(new TestField(String(u"view")));
  clone->InitCloned(source.get(), &other.table());
  clone->put_SchemaContainer(smart_ptr<I_Schema>(mSchema.get()));
  mSchema->put_IsReadOnly(true);
  clone->put_Name(String(u"renamed"));
  EXPECT_EQ(clone->get_Name(), String(u"renamed"));
  EXPECT_EQ(mSchema->ReadString(*clone, String(u"Name")), String());
  other->get_Record()->RemoveField(clone.get());
}

TEST_F(FieldAttributesTest, HashIndexChangeDropsTheIndex) {
  test::IndexStandInScope indexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  smart_ptr<Field_Imp> field = Stored(
      u"f", kFieldFlagIndexed, smart_ptr<TestField>(new TestField(String(u"f"), 0, kFieldFlagIdentity)));
  ASSERT_NE(field->get_Storage()->get_Index(false), nullptr);
  field->put_IndexHashed(true);
  EXPECT_EQ(field->get_Storage()->get_Index(false), nullptr) << "the next request builds the new kind";
  EXPECT_TRUE(field->get_Indexed());
}

TEST_F(FieldAttributesTest, MaxLengthIsWrittenAndTheValueAsked) {
  smart_ptr<Field_Imp> field = Stored(u"f");
  field->put_MaxLength(20);
  EXPECT_EQ(Property(*field, u"MaxLength"), 20);
}

TEST_F(FieldAttributesTest, IndexNameAndPositionFollowTheSchemaRule) {
  smart_ptr<Field_Imp> field = Stored(u"f");
  field->put_IndexName(String(u"f_idx"));
  field->put_FieldIndex(3);
  EXPECT_EQ(field->get_IndexName(), String(u"f_idx"));
  EXPECT_EQ(mSchema->ReadString(*field, String(u"IndexName")), String(u"f_idx"));
  EXPECT_EQ(Property(*field, u"Field_Index"), 3);
}

TEST_F(FieldAttributesTest, ForceIndexedIndexesOnceAndNotWhenTheClassCannot) {
  smart_ptr<Field_Imp> field = Stored(u"f");
  field->ForceIndexed();
  EXPECT_TRUE(field->get_Indexed());
  smart_ptr<Field_Imp> never = Stored(u"g", 0, smart_ptr<TestField>(new TestField(String(u"g"), 0, 0x0242)));
  never->ForceIndexed();
  EXPECT_FALSE(never->get_Indexed());
}

}  // namespace
}  // namespace field_attributes_test
}  // namespace tqr
