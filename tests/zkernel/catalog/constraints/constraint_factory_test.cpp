// Making constraints from property lists: the properties each kind needs
// and the errors for missing or wrong ones, kinds that make nothing, the
// hash-index choice, the suspension of the fields' flag constraints, checks
// over the fields their text reads, and foreign keys that refer to the key
// constraint of the key field itself. A failed creation leaves the table and
// its fields as they were.
#include "zkernel/catalog/constraints/constraint_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "constraint_table.h"
#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/constraints/constraint_keys.h"
#include "zkernel/faces/schema/i_record.h"
#include "zkernel/sql/expressions/enode.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

using test::ConstraintTable;
using test::TestLink;
using Row = std::vector<std::optional<int32_t>>;

std::string Text(xException const& error) {
  return error.get_ErrorString().getBufferUtf8();
}

std::optional<xException> Thrown(std::function<void()> const& call) {
  try {
    call();
  } catch (xException const& error) {
    return error;
  }
  return std::nullopt;
}

// A property list built entry by entry.
class Properties {
 public:
  Properties& Object(const char16_t* name, I_Unknown* object) {
    mList->Add(smart_ptr<I_Property>(new PropertyIUnknown(name, smart_ptr<I_Unknown>(object))));
    return *this;
  }
  Properties& Object(const char16_t* name, Field_Imp* field) {
    return Object(name, static_cast<I_Field*>(field));
  }
  Properties& Long(const char16_t* name, int32_t value) {
    mList->Add(smart_ptr<I_Property>(new PropertyLong(name, value)));
    return *this;
  }
  Properties& Text(const char16_t* name, const char16_t* value) {
    smart_ptr<PropertyString> text(new PropertyString(name));
    text->put_String(value);
    mList->Add(smart_ptr<I_Property>(text.get()));
    return *this;
  }
  operator smart_ptr<const I_PropertyContainer>() const {
    return smart_ptr<const I_PropertyContainer>(mList.get());
  }

 private:
  smart_ptr<PropertyContainer> mList{new PropertyContainer()};
};

smart_ptr<ArrayOfFields> FieldArray(std::vector<I_Field*> const& fields) {
  smart_ptr<ArrayOfFields> array(new ArrayOfFields());
  for (I_Field* field : fields) array->AddItem(smart_ptr<I_Field>(field));
  return array;
}

// A compiled truth expression that answers per record (0: the current
// record); records it does not know are true, nullopt is NULL.
class TruthNode final : public ENode {
 public:
  TruthNode() : ENode(kENode_Function) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TruthNode(*this)); }
  ENodeType get_NodeType() const override { return kENode_Function; }
  ResultType get_ResultType() const override { return kResult_INT; }
  int32_t get_SpecialKind() const override { return kSpecial_None; }
  smart_ptr<I_Type> get_UserType() const override { return {}; }
  uint32_t get_ValueType() const override { return kTypeLong; }
  uint32_t get_ElementValueType() const override { return 0; }
  uint32_t get_ElementCount() const override { return 0; }
  int32_t get_Stability() const override { return kStability_PerRecord; }
  bool get_IsNull() const override { return mNull; }
  JoinIndex get_JoinIndex() const override { return {}; }
  int32_t get_Long(uint32_t record) override {
    mAsked.push_back(record);
    std::optional<bool> answer = record < mAnswers.size() ? mAnswers[record] : std::optional<bool>(true);
    mNull = !answer;
    return answer.value_or(false) ? 1 : 0;
  }
  int64_t get_LLong(uint32_t record) override { return get_Long(record); }
  double get_Double(uint32_t record) override { return get_Long(record); }
  char16_t* CopyString(uint32_t, char16_t*, int32_t) override { return nullptr; }
  String get_String(uint32_t, int32_t) override { return String(); }
  smart_ptr<I_Value> get_Array(uint32_t) override { return {}; }
  smart_ptr<I_Value> get_Variant(uint32_t) override { return {}; }
  void LoadValue(uint32_t) override {}
  int32_t get_StringKind() override { return kStringKind_Fixed; }
  int32_t get_MaxStringLength(uint32_t) override { return 0; }
  uint32_t get_StorageValueType(uint32_t*, smart_ptr<PropertyContainer>*) override { return kTypeLong; }

  std::vector<std::optional<bool>> mAnswers;  // by record
  std::vector<uint32_t> mAsked;

 private:
  bool mNull = false;
};

// The link maker of a test: makes a TestLink and remembers what it was given.
struct MadeLinks {
  static smart_ptr<I_ReferentialLink> Make(I_Database*, String const& name,
                                           smart_ptr<const I_PropertyContainer> properties, bool temporary) {
    smart_ptr<TestLink> link(new TestLink(name, temporary));
    Links().push_back(link);
    Given().push_back(properties);
    return smart_ptr<I_ReferentialLink>(link.get());
  }
  static std::vector<smart_ptr<TestLink>>& Links() {
    static std::vector<smart_ptr<TestLink>> links;
    return links;
  }
  static std::vector<smart_ptr<const I_PropertyContainer>>& Given() {
    static std::vector<smart_ptr<const I_PropertyContainer>> given;
    return given;
  }
};

class ConstraintFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mA = mTable.Add(u"a");
    mB = mTable.Add(u"b");
    mC = mTable.Add(u"c");
    mPreviousMaker = SetForeignKeyLinkMaker(&MadeLinks::Make);
  }
  void TearDown() override {
    SetForeignKeyLinkMaker(mPreviousMaker);
    MadeLinks::Links().clear();
    MadeLinks::Given().clear();
  }
  smart_ptr<I_Constraint> Create(EConstraintKind kind, smart_ptr<const I_PropertyContainer> properties,
                                 const char16_t* name = u"", EConstraintLevel level = kConstraintLevel_Column,
                                 ConstraintTable* table = nullptr) {
    return (table ? *table : mTable).Create(String(name), kind, level, std::move(properties));
  }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  test::TestCheckCompilerScope mCompiler;
  ConstraintTable mTable;
  smart_ptr<Field_Imp> mA;
  smart_ptr<Field_Imp> mB;
  smart_ptr<Field_Imp> mC;
  ForeignKeyLinkMaker mPreviousMaker = nullptr;
};

TEST_F(ConstraintFactoryTest, KindsThatAreNoConcreteKindMakeNothing) {
  for (int32_t kind : {5, 6, -1}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Create(static_cast<EConstraintKind>(kind), Properties().Object(u"PrimaryKey", mA.get())),
              nullptr);
    EXPECT_EQ(mTable->get_ConstraintCount(), 0u);
    EXPECT_TRUE(mTable->mSuspensions.empty());
  }
}

TEST_F(ConstraintFactoryTest, WrongOrMissingPropertiesAreRefusedWithTheirCodesAndTexts) {
  smart_ptr<ArrayOfFields> none = FieldArray({});
  smart_ptr<ArrayOfFields> two = FieldArray({mA.get(), mB.get()});
  smart_ptr<PropertyContainer> notAField(new PropertyContainer());
  struct Case {
    const char* name;
    EConstraintKind kind;
    smart_ptr<const I_PropertyContainer> properties;
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {"primary key without field", kConstraint_PrimaryKey, Properties(), 0x23507,
       "Expected required property \"PrimaryKey\"."},
      {"primary key, empty array", kConstraint_PrimaryKey, Properties().Object(u"PrimaryKey", none.get()),
       0x9050B, "Function \"CreateConstraint_PrimaryKey\" - wrong param \"inProperties\" value."},
      {"primary key, two fields", kConstraint_PrimaryKey, Properties().Object(u"PrimaryKey", two.get()),
       0xA000, "\"Multiple field based constraint\" is not supported."},
      {"primary key, no field", kConstraint_PrimaryKey, Properties().Object(u"PrimaryKey", notAField.get()),
       0x2350D, "Wrong property type \"PrimaryKey\". Must be \"I_FieldEx or ArrayOfFields\"."},
      {"unique without field", kConstraint_Unique, Properties(), 0x23507,
       "Expected required property \"Unique\"."},
      {"unique, empty array", kConstraint_Unique, Properties().Object(u"Unique", none.get()), 0x9050B,
       "Function \"CreateConstraint_Unique\" - wrong param \"inProperties\" value."},
      {"unique, no field", kConstraint_Unique, Properties().Object(u"Unique", notAField.get()), 0x2350D,
       "Wrong property type \"Unique\". Must be \"I_FieldEx_Ptr or ArrayOfFields_Ptr\"."},
      {"index without field", kConstraint_Index, Properties(), 0x23507,
       "Expected required property \"Index\"."},
      {"index, two fields", kConstraint_Index, Properties().Object(u"Index", two.get()), 0xA000,
       "\"Multiple field based constraint\" is not supported."},
      {"compound without database", kConstraint_Unique, Properties().Text(u"IndexName", u"ix"), 0x23507,
       "Expected required property \"Database\"."},
      {"check without text", kConstraint_Check, Properties(), 0x23507,
       "Expected required property \"METHOD_TEXT\"."},
      {"check, empty text", kConstraint_Check, Properties().Text(u"METHOD_TEXT", u""), 0x2350D,
       "Wrong property type \"Text\". Must be \"String\"."},
      {"foreign key without Ptr", kConstraint_ForeignKey, Properties().Object(u"Key", mA.get()), 0xA000,
       "\"Multiple field based constraint\" is not supported."},
      {"foreign key, Key no field", kConstraint_ForeignKey,
       Properties().Object(u"Key", notAField.get()).Object(u"Ptr", mB.get()), 0x2350D,
       "Wrong property type \"Key\". Must be \"I_Field or I_FieldEx\"."},
      {"foreign key, Ptr no field", kConstraint_ForeignKey,
       Properties().Object(u"Key", mA.get()).Object(u"Ptr", notAField.get()), 0x2350D,
       "Wrong property type \"Ptr\". Must be \"I_Field or I_FieldEx\"."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<xException> error = Thrown([&] { Create(c.kind, c.properties); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->get_ErrorCode(), c.code);
    EXPECT_EQ(Text(*error), c.text);
    EXPECT_EQ(mTable->get_ConstraintCount(), 0u);
    EXPECT_FALSE(mB->get_Indexed()) << "the referencing field was not left indexed";
    if (c.kind == kConstraint_PrimaryKey || c.kind == kConstraint_ForeignKey) {
      EXPECT_EQ(mTable->mSuspensions, (std::vector<bool>{true, false})) << "the suspension ended";
    }
    mTable->mSuspensions.clear();
  }
}

// A field whose class is never indexed (a VARIANT here) takes no key and no
// index: its column would drop the index at the next open and leave the key
// without one. The refusal comes before the hash choice and the suspension.
TEST_F(ConstraintFactoryTest, KeysAndIndexesOverANeverIndexedFieldAreRefused) {
  ConstraintTable table;
  smart_ptr<Field_Imp> field = table.Add(u"v", kFieldFlagNullable, kTypeVariant);
  struct Case {
    const char* name;
    EConstraintKind kind;
    const char16_t* property;
  };
  const Case cases[] = {{"primary key", kConstraint_PrimaryKey, u"PrimaryKey"},
                        {"unique", kConstraint_Unique, u"Unique"},
                        {"index", kConstraint_Index, u"Index"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<xException> error = Thrown([&] {
      Create(c.kind, Properties().Object(c.property, field.get()).Long(u"IndexType", 1), u"",
             kConstraintLevel_Column, &table);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->get_ErrorCode(), 0xA000u);
    EXPECT_EQ(Text(*error), "\"Index on VARIANT data\" is not supported.");
    EXPECT_EQ(table->get_ConstraintCount(), 0u);
    EXPECT_FALSE(field->get_Indexed());
    EXPECT_FALSE(field->get_Unique());
    EXPECT_TRUE(field->get_Nullable());
    if (c.kind == kConstraint_PrimaryKey) {
      EXPECT_EQ(table->mSuspensions, (std::vector<bool>{true, false})) << "the suspension ended";
    }
    table->mSuspensions.clear();
  }
}

TEST_F(ConstraintFactoryTest, AnArrayOfOneFieldIsThatField) {
  smart_ptr<ArrayOfFields> one = FieldArray({mB.get()});
  smart_ptr<I_Constraint> key = Create(kConstraint_PrimaryKey, Properties().Object(u"PrimaryKey", one.get()));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->get_Field(1), static_cast<I_FieldEx*>(mB.get()));
  EXPECT_EQ(key->get_Name().getBufferUtf8(), std::string("PK_T_b"));
  EXPECT_EQ(mTable->get_ConstraintAt(1), key.get());
}

TEST_F(ConstraintFactoryTest, IndexTypeChoosesTheHashFlagAndItsAbsenceLeavesIt) {
  ConstraintTable table;
  // A text field's class can take a hash index.
  smart_ptr<Field_Imp> field = table.Add(u"h", kFieldFlagNullable, kTypeString);
  struct Case {
    const char* name;
    std::optional<int32_t> type;
    bool before;
    bool after;
  };
  const Case cases[] = {{"2 sets it", 2, false, true},
                        {"1 clears it", 1, true, false},
                        {"absent leaves it on", std::nullopt, true, true},
                        {"absent leaves it off", std::nullopt, false, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    field->put_IndexHashed(c.before);
    Properties properties;
    properties.Object(u"Index", field.get());
    if (c.type) properties.Long(u"IndexType", *c.type);
    smart_ptr<I_Constraint> index =
        Create(kConstraint_Index, properties, u"IX", kConstraintLevel_Column, &table);
    EXPECT_EQ(field->get_IndexHashed(), c.after);
    table->RemoveConstraint(index.get());
  }
}

TEST_F(ConstraintFactoryTest, AFailedAdditionPutsBackTheHashFlag) {
  ConstraintTable table;
  smart_ptr<Field_Imp> field = table.Add(u"h", kFieldFlagNullable, kTypeString);
  Create(kConstraint_Index, Properties().Object(u"Index", field.get()), u"IX", kConstraintLevel_Column,
         &table);
  std::optional<xException> error = Thrown([&] {
    Create(kConstraint_Unique, Properties().Object(u"Unique", field.get()).Long(u"IndexType", 2), u"ix",
           kConstraintLevel_Column, &table);
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->get_ErrorCode(), 0x2350Au) << "the name is in use, whatever its case";
  EXPECT_FALSE(field->get_IndexHashed());
  EXPECT_EQ(table->get_ConstraintCount(), 1u);
}

TEST_F(ConstraintFactoryTest, PrimaryKeysAndForeignKeysAreBuiltWithFlagConstraintsSuspended) {
  Create(kConstraint_Unique, Properties().Object(u"Unique", mC.get()));
  EXPECT_TRUE(mTable->mSuspensions.empty());
  Create(kConstraint_PrimaryKey, Properties().Object(u"PrimaryKey", mA.get()));
  EXPECT_EQ(mTable->mSuspensions, (std::vector<bool>{true, false}));
  Create(kConstraint_ForeignKey, Properties().Object(u"Key", mA.get()).Object(u"Ptr", mB.get()), u"FK");
  EXPECT_EQ(mTable->mSuspensions, (std::vector<bool>{true, false, true, false}));
  // Kept in kind order: the primary key first.
  ASSERT_EQ(mTable->get_ConstraintCount(), 3u);
  EXPECT_EQ(mTable->get_ConstraintAt(1)->get_Kind(), kConstraint_PrimaryKey);
  EXPECT_EQ(mTable->get_ConstraintAt(2)->get_Kind(), kConstraint_Unique);
  EXPECT_EQ(mTable->get_ConstraintAt(3)->get_Kind(), kConstraint_ForeignKey);
}

TEST_F(ConstraintFactoryTest, AForeignKeyRefersToTheKeyConstraintOfTheKeyField) {
  // The key table has a primary key on one field and a unique key on
  // another; the reference goes to the unique one.
  ConstraintTable keys(4, String(u"K"));
  smart_ptr<Field_Imp> id = keys.Add(u"id");
  smart_ptr<Field_Imp> code = keys.Add(u"code");
  smart_ptr<I_Constraint> primary =
      Create(kConstraint_PrimaryKey, Properties().Object(u"PrimaryKey", id.get()), u"",
             kConstraintLevel_Column, &keys);
  smart_ptr<I_Constraint> unique = Create(kConstraint_Unique, Properties().Object(u"Unique", code.get()), u"",
                                          kConstraintLevel_Column, &keys);
  smart_ptr<I_Constraint> toCode = Create(
      kConstraint_ForeignKey, Properties().Object(u"Key", code.get()).Object(u"Ptr", mB.get()), u"FK_code");
  auto& foreign = dynamic_cast<Constraint_ForeignKey&>(*toCode);
  EXPECT_EQ(foreign.get_ReferencedConstraint(), unique.get());
  EXPECT_FALSE(foreign.get_IsSelfReference());
  smart_ptr<I_Constraint> toId = Create(
      kConstraint_ForeignKey, Properties().Object(u"Key", id.get()).Object(u"Ptr", mC.get()), u"FK_id");
  EXPECT_EQ(dynamic_cast<Constraint_ForeignKey&>(*toId).get_ReferencedConstraint(), primary.get());
  EXPECT_TRUE(mB->get_Indexed());
  // The link joined the referenced key: the key cannot go while it stays.
  std::optional<xException> refused = Thrown([&] { keys->RemoveConstraint(unique.get()); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(Text(*refused),
            "Primary key constraint \"U_K_code\" from table \"K\" have foreign key(s) - \"FK_code\".");
  mTable->RemoveConstraint(toCode.get());
  keys->RemoveConstraint(unique.get());
}

TEST_F(ConstraintFactoryTest, AForeignKeyToAFieldWithoutAKeyIsRefusedAndLeavesNoTrace) {
  ConstraintTable keys(4, String(u"K"));
  smart_ptr<Field_Imp> id = keys.Add(u"id");
  smart_ptr<Field_Imp> loose = keys.Add(u"loose");
  Create(kConstraint_PrimaryKey, Properties().Object(u"PrimaryKey", id.get()), u"", kConstraintLevel_Column,
         &keys);
  std::optional<xException> error = Thrown([&] {
    Create(kConstraint_ForeignKey, Properties().Object(u"Key", loose.get()).Object(u"Ptr", mB.get()), u"F");
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->get_ErrorCode(), 0x23508u);
  EXPECT_EQ(Text(*error),
            "Primary key constraint violation occurred, table name = \"K\", constraint name = \"F\".");
  EXPECT_FALSE(mB->get_Indexed());
  EXPECT_TRUE(MadeLinks::Links().empty());
  EXPECT_EQ(mTable->get_ConstraintCount(), 0u);
}

TEST_F(ConstraintFactoryTest, AForeignKeyAsksItsLinkAroundTheRecordsChanges) {
  Create(kConstraint_PrimaryKey, Properties().Object(u"PrimaryKey", mA.get()));
  smart_ptr<const I_PropertyContainer> properties =
      Properties().Object(u"Key", mA.get()).Object(u"Ptr", mB.get());
  smart_ptr<I_Constraint> foreign = Create(kConstraint_ForeignKey, properties, u"FK_self");
  ASSERT_EQ(MadeLinks::Links().size(), 1u);
  TestLink& link = *MadeLinks::Links().front();
  EXPECT_EQ(link.get_LinkName().getBufferUtf8(), std::string("FK_self"));
  EXPECT_EQ(MadeLinks::Given().front(), properties) << "the link reads its rules from the same list";
  EXPECT_TRUE(dynamic_cast<Constraint_ForeignKey&>(*foreign).get_IsSelfReference());
  EXPECT_TRUE(foreign->UsesLink(&link));
  EXPECT_EQ(foreign->get_Link().get(), static_cast<I_Link*>(&link));
  mTable.Insert({1, std::nullopt, 0});
  link.mAllowUpdate = false;
  std::optional<xException> error = Thrown([&] { mTable.Insert({2, 7, 0}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->get_ErrorCode(), 0x23502u);
  EXPECT_EQ(Text(*error),
            "Foreign key constraint violation occurred, table name = \"T\", constraint name = \"FK_self\".");
  EXPECT_EQ(mTable.Column(*mA), "1");
}

TEST_F(ConstraintFactoryTest, ChecksReadTheFieldsTheirTextNamesInTableOrder) {
  struct Case {
    const char16_t* text;
    std::vector<I_Field*> fields;
    bool many;
  };
  const Case cases[] = {{u"1", {}, false},
                        {u"b > 0", {mB.get()}, false},
                        {u"c + a + b > 0", {mA.get(), mB.get(), mC.get()}, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    smart_ptr<I_Constraint> check = Create(kConstraint_Check, Properties().Text(u"METHOD_TEXT", c.text));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->get_Kind(), kConstraint_Check);
    EXPECT_EQ(dynamic_cast<Constraint_Check_N*>(check.get()) != nullptr, c.many);
    ASSERT_EQ(check->get_FieldCount(), c.fields.size());
    for (uint16_t i = 1; i <= check->get_FieldCount(); ++i)
      EXPECT_EQ(static_cast<I_Field*>(check->get_Field(i)), c.fields[i - 1u]) << "position " << i;
    // A check that reads no field concerns every field.
    for (I_Field* field : {static_cast<I_Field*>(mA.get()), static_cast<I_Field*>(mB.get())})
      EXPECT_EQ(check->UsesField(field),
                c.fields.empty() || std::find(c.fields.begin(), c.fields.end(), field) != c.fields.end());
    EXPECT_NE(check->QueryInterface(I_Consumer::kInterfaceId), nullptr);
    EXPECT_EQ(check->get_Index(), nullptr);
    mTable->RemoveConstraint(check.get());
  }
}

TEST_F(ConstraintFactoryTest, AFieldlessCheckIsNamedAfterEveryFieldOfTheTable) {
  smart_ptr<I_Constraint> check = Create(kConstraint_Check, Properties().Text(u"METHOD_TEXT", u"1"));
  EXPECT_EQ(check->get_Name().getBufferUtf8(), std::string("CK_T_a_b_c"));
}

TEST_F(ConstraintFactoryTest, AFalseCheckRefusesTheRecordAndLeavesTheTableAsItWas) {
  smart_ptr<I_Constraint> check =
      Create(kConstraint_Check, Properties().Text(u"METHOD_TEXT", u"b > 0"), u"POS");
  mTable.Insert({1, 5, 0});
  mTable.Insert({2, std::nullopt, 0});
  std::optional<xException> error = Thrown([&] { mTable.Insert({3, -1, 0}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->get_ErrorCode(), 0x23504u);
  EXPECT_EQ(Text(*error),
            "Check constraint violation occurred, table name = \"T\", constraint name = \"POS\".");
  error = Thrown([&] { mTable.Update(1, {1, 0, 0}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(mTable.Column(*mA), "1,2");
  EXPECT_EQ(mTable.Column(*mB), "5,-");
}

TEST_F(ConstraintFactoryTest, ACheckOverRecordsThatBreakItIsRefused) {
  mTable.Insert({1, 5, 0});
  mTable.Insert({2, -5, 0});
  for (const char16_t* text : {u"b > 0", u"a + b > 0"}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    std::optional<xException> error =
        Thrown([&] { Create(kConstraint_Check, Properties().Text(u"METHOD_TEXT", text), u"C"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->get_ErrorCode(), 0x23504u);
    EXPECT_EQ(mTable->get_ConstraintCount(), 0u);
  }
  EXPECT_NE(Create(kConstraint_Check, Properties().Text(u"METHOD_TEXT", u"b > -6"), u"C"), nullptr);
}

TEST_F(ConstraintFactoryTest, AGivenExpressionNodeIsUsedInsteadOfTheText) {
  mTable.Insert({1, 1, 1});
  mTable.Insert({2, 2, 2});
  smart_ptr<TruthNode> node(new TruthNode());
  node->mAnswers = {true, true, false};
  std::optional<xException> error = Thrown([&] {
    Create(kConstraint_Check, Properties().Text(u"METHOD_TEXT", u"not compiled").Object(u"CHECK", node.get()),
           u"N");
  });
  ASSERT_TRUE(error) << "record 2 breaks it";
  EXPECT_EQ(error->get_ErrorCode(), 0x23504u);
  EXPECT_EQ(node->mAsked, (std::vector<uint32_t>{1, 2}));
  node->mAnswers = {true, std::nullopt, true};
  smart_ptr<I_Constraint> check =
      Create(kConstraint_Check,
             Properties().Text(u"METHOD_TEXT", u"not compiled").Object(u"CHECK", node.get()), u"N");
  ASSERT_NE(check, nullptr) << "unknown is not false";
  EXPECT_EQ(check->get_FieldCount(), 0u);
  node->mAnswers = {std::nullopt};
  mTable.Insert({3, 3, 3});
  node->mAnswers = {false};
  EXPECT_TRUE(Thrown([&] { mTable.Insert({4, 4, 4}); }));
  EXPECT_EQ(mTable.Column(*mA), "1,2,3");
}

TEST_F(ConstraintFactoryTest, CompoundConstraintsWaitForTheDatabasesIndexLookUp) {
  smart_ptr<PropertyContainer> notADatabase(new PropertyContainer());
  std::optional<xException> error = Thrown([&] {
    Create(kConstraint_Index, Properties().Text(u"IndexName", u"ix").Object(u"Database", notADatabase.get()));
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(Text(*error), "Expected required property \"Database\".");
}

}  // namespace
}  // namespace tqr
