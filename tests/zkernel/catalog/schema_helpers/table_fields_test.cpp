// Helpers over a table's fields: making fields with their properties, the
// name check, the fields a dump writes, the changed fields of an update and
// loading a record into them, and the vertical read of a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/real_table.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/tables/table_field_helpers.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace table_fields_test {
namespace {

smart_ptr<I_Value> Text(char16_t const* text) {
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 100, nullptr));
  value->put_String(String(text));
  return value;
}

// A field whose dirty mark, change kind and values a test sets; it counts
// the records it was asked to read.
class StubField final : public UnknownImpl<I_FieldEx> {
 public:
  StubField(char16_t const* name, char16_t const* original, char16_t const* current)
      : mName(name), mOriginal(Text(original)), mCurrent(Text(current)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{kIID_Field, 0}, {kIID_FieldEx, 0}, {0, 0}};
    return table;
  }
  uint32_t get_Type() const override { return kTypeString; }
  smart_ptr<I_Value> get_Value() const override { return mCurrent; }
  const String& get_Name() const override { return mName; }
  bool get_Nullable() const override { return true; }
  bool get_IsMethod() const override { return mMethod; }
  uint32_t get_MaxLength() const override { return 100; }
  bool get_Identity() const override { return false; }
  smart_ptr<I_PropertyContainer> get_Properties() const override { return nullptr; }
  bool get_IsNull() const override { return false; }
  void put_Value(smart_ptr<I_Value>) override {}
  bool get_IsDirty() const override { return mDirty; }
  void put_IsDirty(bool dirty) override { mDirty = dirty; }
  EChangeKind get_ChangeKind() const override { return mKind; }
  I_Value* get_CurrentValue() const override { return mCurrent.get(); }
  smart_ptr<I_Value> get_OriginalValue(uint32_t) override { return mOriginal; }
  uint32_t ReadValue(uint32_t recID) override {
    mRead.push_back(recID);
    return 0;
  }
  void ReadValueInto(uint32_t recID, I_Value&) override { mRead.push_back(recID); }

  String mName;
  smart_ptr<I_Value> mOriginal;
  smart_ptr<I_Value> mCurrent;
  bool mDirty = true;
  bool mMethod = false;
  EChangeKind mKind = kChange_WithPrevious;
  std::vector<uint32_t> mRead;
};

std::vector<uint32_t> Members(BitSet const* set, uint32_t count) {
  std::vector<uint32_t> members;
  if (set == nullptr) return members;
  for (uint32_t i = 1; i <= count; ++i)
    if (set->Include(i)) members.push_back(i);
  return members;
}

class TableFields : public ::testing::Test {
 protected:
  smart_ptr<StubField> Add(char16_t const* name, char16_t const* original, char16_t const* current) {
    smart_ptr<StubField> field(new StubField(name, original, current));
    mTable->RegisterField(smart_ptr<I_Field>(static_cast<I_FieldEx*>(field.get())));
    return field;
  }
  // Of no database: the stub fields need not follow the table into files.
  test::RealTable mTable{test::RealTable::kNoDatabase};
};

TEST_F(TableFields, UpdateLeavesOutFieldsWhoseValueDidNotChange) {
  smart_ptr<StubField> same = Add(u"same", u"x", u"x");
  smart_ptr<StubField> changed = Add(u"changed", u"x", u"y");
  smart_ptr<StubField> clean = Add(u"clean", u"x", u"y");
  smart_ptr<StubField> method = Add(u"method", u"x", u"x");
  smart_ptr<StubField> caseOnly = Add(u"caseonly", u"abc", u"ABC");
  clean->mDirty = false;
  method->mMethod = true;

  smart_ptr<BitSet> set = CollectChangedFields(mTable.table(), true, true);
  EXPECT_EQ(Members(set.get(), 5), (std::vector<uint32_t>{2, 4, 5}));
  EXPECT_FALSE(same->mDirty);
  EXPECT_TRUE(changed->mDirty);
  EXPECT_FALSE(clean->mDirty);
}

TEST_F(TableFields, AddTakesEveryDirtyFieldAndNoneGivesNull) {
  smart_ptr<StubField> same = Add(u"same", u"x", u"x");
  smart_ptr<StubField> clean = Add(u"clean", u"x", u"y");
  clean->mDirty = false;
  smart_ptr<BitSet> set = CollectChangedFields(mTable.table(), false, true);
  EXPECT_EQ(Members(set.get(), 2), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(same->mDirty);
  same->mDirty = false;
  EXPECT_FALSE(CollectChangedFields(mTable.table(), false, true));
  EXPECT_FALSE(CollectChangedFields(mTable.table(), true, true));
}

TEST_F(TableFields, StrictUpdateRefusesAFieldNotPreparedForUpdate) {
  Add(u"ok", u"x", u"y");
  smart_ptr<StubField> raw = Add(u"raw", u"x", u"y");
  raw->mKind = kChange_Changed;
  try {
    CollectChangedFields(mTable.table(), true, true);
    ADD_FAILURE() << "no error";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE);
    EXPECT_STREQ(error.get_Param(1).getBufferUtf8(), "raw");
  }
  smart_ptr<BitSet> lenient = CollectChangedFields(mTable.table(), true, false);
  EXPECT_EQ(Members(lenient.get(), 2), (std::vector<uint32_t>{1, 2}));
}

TEST_F(TableFields, LoadRecordReadsOnlyTheFieldsOfTheSet) {
  smart_ptr<StubField> first = Add(u"first", u"x", u"y");
  smart_ptr<StubField> second = Add(u"second", u"x", u"y");
  smart_ptr<StubField> third = Add(u"third", u"x", u"y");
  BitSet positions(3);
  positions.Append(1);
  positions.Append(3);
  LoadRecordIntoFields(positions, 17, mTable.table());
  EXPECT_EQ(first->mRead, std::vector<uint32_t>{17});
  EXPECT_TRUE(second->mRead.empty());
  EXPECT_EQ(third->mRead, std::vector<uint32_t>{17});
}

TEST_F(TableFields, VerticalReadVisitsEveryExistingRecordOfEveryField) {
  mTable.AddBlankRecords(4);
  mTable->DeleteRecord(2);
  smart_ptr<StubField> first = Add(u"first", u"x", u"y");
  smart_ptr<StubField> second = Add(u"second", u"x", u"y");
  LoadVertical_Table(mTable.table());
  EXPECT_EQ(first->mRead, (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(second->mRead, (std::vector<uint32_t>{1, 3, 4}));
}

TEST_F(TableFields, NameCheckIgnoresCase) {
  smart_ptr<ArrayOfFields> fields(new ArrayOfFields());
  fields->AddItem(smart_ptr<I_Field>(mTable.Add(u"Price").get()));
  EXPECT_NO_THROW(CheckFieldNameIsUnique(*fields, String(u"Cost")));
  try {
    CheckFieldNameIsUnique(*fields, String(u"PRICE"));
    ADD_FAILURE() << "no error";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_NAME_NOT_UNIQUE);
  }
}

// Restores the process-wide dump order.
class DumpOrder {
 public:
  explicit DumpOrder(EDumpSortOrder order) : mSaved(gDumpSortOrder) { gDumpSortOrder = order; }
  ~DumpOrder() { gDumpSortOrder = mSaved; }
  DumpOrder(DumpOrder const&) = delete;
  DumpOrder& operator=(DumpOrder const&) = delete;

 private:
  EDumpSortOrder mSaved;
};

TEST_F(TableFields, DumpLeavesOutTemporaryFieldsAndSortsWhenAsked) {
  mTable.Add(u"zeta");
  mTable.Add(u"scratch", kTypeLong, kFieldFlagTemporary);
  mTable.Add(u"alpha");
  mTable.Add(u"mid");
  auto names = [&] {
    smart_ptr<ArrayOfFields> fields = GetDumpFields(mTable.table());
    std::vector<std::string> list;
    for (uint32_t i = 1; i <= fields->get_Count(); ++i)
      list.emplace_back(fields->get_ItemAt(i)->get_Name().getBufferUtf8());
    return list;
  };
  {
    DumpOrder order(kSchemaDefined);
    EXPECT_EQ(names(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
  }
  DumpOrder order(kSorted);
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "mid", "zeta"}));
}

TEST_F(TableFields, MadeFieldsCarryTheirProperties) {
  smart_ptr<I_Field> number = MakeNumericField(&mTable.table(), String(u"n"), kTypeLong, 0);
  smart_ptr<I_Field> name = MakeVarCharField(&mTable.table(), String(u"name"), 77, kFieldFlagNullable);
  smart_ptr<I_Field> note = MakeTextField(&mTable.table(), String(u"note"), 512, kFieldFlagNullable);
  EXPECT_EQ(number->get_Type(), kTypeLong);
  EXPECT_FALSE(number->get_IsMethod());
  EXPECT_EQ(name->get_MaxLength(), 77u);
  EXPECT_TRUE(name->get_Nullable());
  EXPECT_EQ(note->get_Type(), kTypeText);
  EXPECT_FALSE(note->get_IsMethod());
  EXPECT_EQ(mTable->get_FieldCount(), 3u);
}

TEST_F(TableFields, MethodTextReachesTheFactory) {
  // Without a method maker a method text handed over makes the completion
  // fail, and the failed field leaves nothing in the table.
  struct NoMethodMaker {
    FieldMethodFactory installed = SetFieldMethodFactory(nullptr);
    ~NoMethodMaker() { SetFieldMethodFactory(installed); }
  } const noMaker;
  for (auto make : {+[](I_Table* t) { MakeNumericField(t, String(u"m"), kTypeLong, 0, String(u"n * 2")); },
                    +[](I_Table* t) { MakeVarCharField(t, String(u"m"), 10, 0, String(u"'a'")); },
                    +[](I_Table* t) { MakeTextField(t, String(u"m"), 512, 0, String(u"'a'")); }}) {
    try {
      make(&mTable.table());
      ADD_FAILURE() << "the method text was not passed";
    } catch (xFieldError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_CANT_BE_METHOD);
    }
    EXPECT_EQ(mTable->get_FieldCount(), 0u);
  }
}

TEST_F(TableFields, ObjectPtrFieldPointsAtItsTargetWithItsRule) {
  test::RealTable target(test::RealTable::kNoDatabase, u"target");
  smart_ptr<I_Field> pointer = MakeObjectPtrField(&mTable.table(), String(u"owner"), &target.table(),
                                                  kOnDelete_Cascade, kFieldFlagNullable);
  EXPECT_EQ(pointer->get_Type(), kTypeObjectPtr);
  auto* face = static_cast<I_FldObjectPtr*>(pointer->QueryInterface(kIID_FldObjectPtr));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->get_Target().get(), static_cast<I_Table*>(&target.table()));
  EXPECT_EQ(face->get_OnDelete(), kOnDelete_Cascade);
  mTable->UnregisterField(pointer.get());
}

TEST(AddAllToContainerTest, NullItemsStayOutAndOrderIsKept) {
  smart_ptr<ArrayOfFields> list(new ArrayOfFields());
  smart_ptr<ArrayOfFields> container(new ArrayOfFields());
  smart_ptr<StubField> first(new StubField(u"first", u"", u""));
  smart_ptr<StubField> second(new StubField(u"second", u"", u""));
  smart_ptr<StubField> before(new StubField(u"before", u"", u""));
  container->AddItem(smart_ptr<I_Field>(static_cast<I_FieldEx*>(before.get())));
  list->AddItem(smart_ptr<I_Field>(static_cast<I_FieldEx*>(first.get())));
  list->AddItem(smart_ptr<I_Field>());
  list->AddItem(smart_ptr<I_Field>(static_cast<I_FieldEx*>(second.get())));
  AddAllToContainer(*container, *list);
  ASSERT_EQ(container->get_Count(), 3u);
  EXPECT_EQ(container->get_ItemAt(1).get(), static_cast<I_Field*>(static_cast<I_FieldEx*>(before.get())));
  EXPECT_EQ(container->get_ItemAt(2).get(), static_cast<I_Field*>(static_cast<I_FieldEx*>(first.get())));
  EXPECT_EQ(container->get_ItemAt(3).get(), static_cast<I_Field*>(static_cast<I_FieldEx*>(second.get())));
}

}  // namespace
}  // namespace table_fields_test
}  // namespace tqr
