// The table's constraints: the list in kind order with its name rules, the
// suspension of registration, the constraint/field matrix, the checks the
// record changes run, the check of the records already there, and the
// definitions kept in the schema and loaded back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/made_field.h"
#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/constraints/constraint_keys.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace table_constraints_test {
namespace {

using test::ErrorOf;

using test::MadeField;

// A link of the table whose answer to a deletion a test sets.
class RefusingLink final : public UnknownImpl<I_Link>, public I_LinkEx {
 public:
  RefusingLink(char16_t const* name, I_Table* table, bool allows)
      : mName(name), mTable(table), mAllows(allows) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Link::kInterfaceId, FaceOffset<I_Link>(this)}, {0, 0}};
    return kTable;
  }
  bool get_IsStatic() const override { return false; }
  ELinkKind get_Kind() const override { return kLink_BinaryLink; }
  String const& get_LinkName() const override { return mName; }
  smart_ptr<I_Table> get_Table(uint32_t side) const override {
    return side == 1 ? smart_ptr<I_Table>(mTable) : nullptr;
  }
  bool IsDeletionAllowedFor(I_Table*, uint32_t recID, ERecursionDirection) override {
    mAsked.push_back(recID);
    return mAllows;
  }

  String mName;
  I_Table* mTable;
  bool mAllows;
  std::vector<uint32_t> mAsked;
};

// A table of no database (its schema part is the table's own) and links
// that a test sets.
class StoredTable final : public Table {
 public:
  StoredTable() : Table(nullptr, String(u"T"), 7, kTableStorage_Separate) {}
};

// "<field> > <n>" over the table's Long fields.
class GreaterThan final : public UnknownImpl<I_TableExpression> {
 public:
  GreaterThan(I_Field* field, int32_t bound) : mField(field), mBound(bound) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_TableExpression>(this)}, {0, 0}};
    return kTable;
  }
  bool get_DependsOnFields() const override { return true; }
  void EvaluateInto(I_Value& value) const override {
    smart_ptr<I_Value> current = mField->get_Value();
    if (current->get_IsNull())
      value.put_IsNull(true);
    else
      value.put_Long(current->get_Long() > mBound ? 1 : 0);
  }

 private:
  I_Field* mField;
  int32_t mBound;
};

smart_ptr<I_TableExpression> CompileGreaterThan(I_Table* table, String const& text,
                                                std::vector<smart_ptr<I_Unknown>>& reads) {
  std::string const source = text.getBufferUtf8();
  size_t const gt = source.find(" > ");
  for (uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = table->get_Field(i);
    if (field->get_Name() != source.substr(0, gt).c_str()) continue;
    reads.push_back(smart_ptr<I_Unknown>(field.get()));
    return smart_ptr<I_TableExpression>(new GreaterThan(field.get(), std::stoi(source.substr(gt + 3))));
  }
  return nullptr;
}

// Table T with the Long fields a, b and c, checks compiled by the compiler
// above.
struct Fixture {
  smart_ptr<Schema_InMemory> schema{new Schema_InMemory()};
  smart_ptr<StoredTable> table{new StoredTable()};
  std::vector<smart_ptr<Field_Imp>> fields;
  TableExpressionCompiler previous = SetTableExpressionCompiler(&CompileGreaterThan);

  Fixture() {
    schema->CreateSystemTables();
    table->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    for (char16_t const* name : {u"a", u"b", u"c"}) {
      smart_ptr<Field_Imp> field = MadeField(*table, name, kTypeLong, kFieldFlagNullable);
      fields.push_back(field);
    }
    table->get_TableStorage()->Create();
  }
  ~Fixture() { SetTableExpressionCompiler(previous); }
  Fixture(Fixture const&) = delete;
  Fixture& operator=(Fixture const&) = delete;

  // A key kind over one field, or a check over its text.
  smart_ptr<I_Constraint> Create(char16_t const* name, EConstraintKind kind, size_t field,
                                 char16_t const* check = nullptr) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    smart_ptr<I_Unknown> object(static_cast<I_Unknown*>(static_cast<I_Field*>(fields[field].get())));
    if (kind == kConstraint_PrimaryKey) properties->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(object)));
    if (kind == kConstraint_Unique) properties->Add(smart_ptr<I_Property>(new Prop_Unique(object)));
    if (kind == kConstraint_Index) properties->Add(smart_ptr<I_Property>(new Prop_Indexed(object)));
    if (check)
      properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(check))));
    return table->CreateTableConstraint(String(name), kind, false,
                                        smart_ptr<const I_PropertyContainer>(properties.get()));
  }
  // A record as the record change adds it.
  uint32_t Add(std::vector<std::optional<int32_t>> const& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      I_Value* value = fields[i]->get_ValueForUpdate(kValueAccess_ForAdd);
      if (values[i])
        value->put_Long(*values[i]);
      else
        value->put_IsNull(true);
    }
    try {
      return table->AddRecord();
    } catch (xException const&) {
      for (auto const& field : fields) field->put_IsDirty(false);
      throw;
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (uint16_t i = 1; i <= table->get_ConstraintCount(); ++i)
      names.emplace_back(table->get_ConstraintAt(i)->get_Name().getBufferUtf8());
    return names;
  }
  BitSet Positions(std::vector<uint32_t> const& positions, uint32_t size) {
    BitSet set(size);
    for (uint32_t p : positions) set.Append(p);
    return set;
  }
};

std::vector<uint32_t> Members(smart_ptr<BitSet> const& set) {
  std::vector<uint32_t> members;
  if (set)
    for (uint32_t n = 1; n <= set->get_Count(); ++n) members.push_back(set->FindNth_1_Bit(n));
  return members;
}

using Names = std::vector<std::string>;
using Positions = std::vector<uint32_t>;

TEST(TableConstraintsTest, TheListKeepsKindOrderAndTheNameRules) {
  Fixture t;
  t.Create(u"u1", kConstraint_Unique, 0);
  t.Create(u"pk", kConstraint_PrimaryKey, 1);
  t.Create(u"ck", kConstraint_Check, 2, u"c > 0");
  t.Create(u"u2", kConstraint_Unique, 2);
  EXPECT_EQ(t.Names(), (Names{"pk", "u1", "u2", "ck"}));
  EXPECT_EQ(t.table->get_PrimaryKey(), t.table->get_ConstraintAt(1));
  EXPECT_EQ(t.table->get_ConstraintAt(0), nullptr);
  EXPECT_EQ(t.table->get_ConstraintAt(5), nullptr);
  EXPECT_EQ(t.table->get_ConstraintByName(String(u"U2")), t.table->get_ConstraintAt(3));
  EXPECT_FALSE(t.table->get_IsConstraintNameFree(String(u"CK")));

  EXPECT_EQ(ErrorOf([&] { t.Create(u"U1", kConstraint_Index, 2); }), ERR_CONSTRAINT_NAME_NOT_UNIQUE);
  try {
    t.Create(u"pk2", kConstraint_PrimaryKey, 2);
    ADD_FAILURE() << "a second primary key was made";
  } catch (xConstraintError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED);
    EXPECT_EQ(error.get_Param(1), String(u"T"));
    EXPECT_EQ(error.get_Param(2), String(u"pk2"));
    EXPECT_EQ(error.get_Param(3), String(u"pk"));
  }
  EXPECT_EQ(t.table->get_ConstraintCount(), 4u);

  // An empty name is made up before the test of uniqueness.
  smart_ptr<I_Constraint> unnamed = t.Create(u"", kConstraint_Index, 0);
  ASSERT_TRUE(unnamed);
  EXPECT_FALSE(unnamed->get_Name().isEmpty());
  EXPECT_EQ(t.table->get_ConstraintByName(unnamed->get_Name()), unnamed.get());
  EXPECT_EQ(t.table->QueryConstraints(), 0);
}

TEST(TableConstraintsTest, APrimaryKeyOnlyWhenItComesFirst) {
  Fixture t;
  t.Create(u"u", kConstraint_Unique, 0);
  EXPECT_EQ(t.table->get_PrimaryKey(), nullptr);
}

TEST(TableConstraintsTest, WhileSuspendedNamesAreCheckedButNothingIsListed) {
  Fixture t;
  t.Create(u"u", kConstraint_Unique, 0);
  t.table->put_SuspendConstraints(true);
  smart_ptr<I_Constraint> quiet(
      new Constraint_Index(String(u"quiet"), kConstraintLevel_Table, t.fields[1].get(), false));
  t.table->AddConstraint(quiet);
  EXPECT_EQ(t.table->get_ConstraintCount(), 1u);
  smart_ptr<I_Constraint> twin(
      new Constraint_Index(String(u"U"), kConstraintLevel_Table, t.fields[1].get(), false));
  EXPECT_EQ(ErrorOf([&] { t.table->AddConstraint(twin); }), ERR_CONSTRAINT_NAME_NOT_UNIQUE);
  t.table->put_SuspendConstraints(false);
  t.table->AddConstraint(quiet);
  EXPECT_EQ(t.table->get_ConstraintCount(), 2u);
}

TEST(TableConstraintsTest, TheMatrixFollowsAddingAndDropping) {
  Fixture t;
  t.Create(u"ua", kConstraint_Unique, 0);
  t.Create(u"ub", kConstraint_Unique, 1);
  t.Create(u"ck", kConstraint_Check, 2, u"c > 0");
  EXPECT_TRUE(t.table->get_FieldHasConstraints(1));
  EXPECT_FALSE(t.table->get_FieldHasConstraints(0));
  EXPECT_FALSE(t.table->get_FieldHasConstraints(4));
  EXPECT_EQ(Members(t.table->ConstraintsOfFields(t.Positions({1, 3}, 3))), (Positions{1, 3}));
  EXPECT_EQ(Members(t.table->FieldsOfConstraints(t.Positions({2}, 3))), (Positions{2}));

  t.table->DropConstraint(String(u"UB"));
  EXPECT_EQ(t.Names(), (Names{"ua", "ck"}));
  EXPECT_FALSE(t.table->get_FieldHasConstraints(2));
  EXPECT_EQ(Members(t.table->ConstraintsOfFields(t.Positions({3}, 3))), (Positions{2}));
  EXPECT_EQ(Members(t.table->FieldsOfConstraints(t.Positions({2}, 2))), (Positions{3}));
  EXPECT_EQ(t.table->ConstraintsOfFields(t.Positions({2}, 3)), nullptr);
  EXPECT_EQ(t.table->FieldsOfConstraints(BitSet(2)), nullptr);

  EXPECT_EQ(ErrorOf([&] { t.table->DropConstraint(String(u"ub")); }), ERR_CONSTRAINT_NOT_FOUND);
  smart_ptr<I_Constraint> stranger(
      new Constraint_Index(String(u"x"), kConstraintLevel_Table, t.fields[1].get(), false));
  EXPECT_EQ(ErrorOf([&] { t.table->RemoveConstraint(stranger.get()); }), ERR_CONSTRAINT_NOT_FOUND);
  t.table->RemoveConstraint(t.table->get_ConstraintAt(1));
  EXPECT_EQ(t.Names(), (Names{"ck"}));
}

// Constraints added while the schema loads enter the matrix when it is
// brought up to date (or at once when the table asks so).
TEST(TableConstraintsTest, WhileTheSchemaLoadsTheMatrixWaits) {
  for (bool const alwaysCurrent : {false, true}) {
    SCOPED_TRACE(alwaysCurrent ? "always current" : "after loading");
    Fixture t;
    t.table->put_ConstraintMatrixAlwaysCurrent(alwaysCurrent);
    {
      StSchemaWriteSuspender loading(*t.table);
      t.table->AddConstraint(smart_ptr<I_Constraint>(
          new Constraint_Index(String(u"i"), kConstraintLevel_Table, t.fields[0].get(), false)));
      EXPECT_EQ(t.table->get_FieldHasConstraints(1), alwaysCurrent);
    }
    t.table->UpdateConstraintMatrix();
    EXPECT_TRUE(t.table->get_FieldHasConstraints(1));
  }
}

// Records that break a new constraint refuse it: it leaves the list and
// the matrix, and the field is as it was.
TEST(TableConstraintsTest, RecordsThatBreakANewConstraintRefuseIt) {
  Fixture t;
  t.Add({1, 1, 1});
  t.Add({1, 2, 0});
  EXPECT_EQ(ErrorOf([&] { t.Create(u"u", kConstraint_Unique, 0); }), ERR_CONSTRAINT_UNIQUE_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { t.Create(u"ck", kConstraint_Check, 2, u"c > 0"); }),
            ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(t.table->get_ConstraintCount(), 0u);
  EXPECT_FALSE(t.table->get_FieldHasConstraints(1));
  EXPECT_FALSE(t.fields[0]->get_Unique());
  t.Create(u"ub", kConstraint_Unique, 1);
  EXPECT_EQ(t.Names(), Names{"ub"});
}

TEST(TableConstraintsTest, AddAndUpdateRunTheConstraintsTheyConcern) {
  Fixture t;
  t.Create(u"pk", kConstraint_PrimaryKey, 0);
  t.Create(u"ck", kConstraint_Check, 1, u"b > 5");
  uint32_t const r1 = t.Add({1, 10, 0});
  t.Add({2, 10, 0});
  EXPECT_EQ(ErrorOf([&] { t.Add({1, 10, 0}); }), ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { t.Add({3, 5, 0}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(t.table->get_RecordCount(), 2u);

  // Only c changes: neither the key nor the check is asked, whatever the
  // other values of the buffer.
  t.table->put_RecID(r1);
  t.fields[0]->get_Value()->put_Long(2);
  t.fields[2]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(7);
  EXPECT_EQ(ErrorOf([&] { t.table->CheckConstraintsOnUpdate(r1); }), 0u);
  t.fields[2]->put_IsDirty(false);

  t.table->put_RecID(r1);
  t.fields[0]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(2);
  EXPECT_EQ(ErrorOf([&] { t.table->CheckConstraintsOnUpdate(0); }), ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION);
  t.fields[0]->put_IsDirty(false);
  t.table->put_RecID(r1);
  t.fields[1]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(4);
  EXPECT_EQ(ErrorOf([&] { t.table->CheckConstraintsOnUpdate(r1); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  t.fields[1]->put_IsDirty(false);
}

TEST(TableConstraintsTest, ADeletionAsksEveryLink) {
  Fixture t;
  uint32_t const r1 = t.Add({1, 1, 1});
  smart_ptr<RefusingLink> allows(new RefusingLink(u"first", t.table.get(), true));
  smart_ptr<RefusingLink> refuses(new RefusingLink(u"second", t.table.get(), false));
  t.table->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(allows.get())));
  t.table->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(refuses.get())));
  // The record changes ask the links in a step of their own.
  EXPECT_EQ(ErrorOf([&] { t.table->CheckConstraintsOnDelete(r1); }), 0u);
  EXPECT_TRUE(allows->mAsked.empty());
  try {
    t.table->CheckRecordDeletable(r1);
    ADD_FAILURE() << "the link let the record go";
  } catch (xLinkError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_LINK_RESTRICT_VIOLATION);
    EXPECT_EQ(error.get_Param(1), String(u"second"));
  }
  EXPECT_EQ(allows->mAsked, Positions{r1});

  // No current record: the first link's name, nothing asked.
  t.table->put_RecID(0);
  try {
    t.table->CheckRecordDeletable(0);
    ADD_FAILURE() << "a deletion without a record passed";
  } catch (xLinkError const& error) {
    EXPECT_EQ(error.get_Param(1), String(u"first"));
  }
  EXPECT_EQ(allows->mAsked.size(), 1u);
  t.table->RemoveLink(refuses.get());
  EXPECT_EQ(ErrorOf([&] { t.table->CheckRecordDeletable(r1); }), 0u);
  t.table->RemoveLink(allows.get());
}

// A temporary constraint is not stored: the schema only counts a change.
TEST(TableConstraintsTest, TemporaryConstraintsOnlyCountAChange) {
  Fixture t;
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_Indexed(
      smart_ptr<I_Unknown>(static_cast<I_Unknown*>(static_cast<I_Field*>(t.fields[0].get()))))));
  uint64_t const changes = t.schema->get_ChangeCounter();
  smart_ptr<I_Constraint> temporary = t.table->CreateTableConstraint(
      String(u"tmp"), kConstraint_Index, true, smart_ptr<const I_PropertyContainer>(properties.get()));
  ASSERT_TRUE(temporary);
  EXPECT_GT(t.schema->get_ChangeCounter(), changes);
  auto* part = dynamic_cast<I_SchemaStorable_Impl*>(
      static_cast<I_SchemaStorable*>(temporary->QueryInterface(I_SchemaStorable::kInterfaceId)));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->get_SchemaID(), 0);
}

// Every refusal of a field's drop or conversion comes before the first
// change: a compound index that holds the field leaves its constraints in
// place.
TEST(TableConstraintsTest, DroppingOrConvertingAFieldRefusesBeforeItChangesAnything) {
  Fixture t;
  t.Create(u"pk", kConstraint_PrimaryKey, 0);
  t.Create(u"ub", kConstraint_Unique, 1);
  t.Create(u"ck", kConstraint_Check, 2, u"c > 0");
  smart_ptr<I_Index> bc = t.table->CreateCompoundIndex(
      String(u"bc"), std::vector<I_Field*>{t.fields[1].get(), t.fields[2].get()}, false);
  auto drop = [&](size_t i) { t.table->DropField(smart_ptr<I_Field>(t.fields[i].get())); };
  EXPECT_EQ(ErrorOf([&] { drop(0); }), ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { drop(2); }), ERR_COMPOUND_INDEX_EXISTS);
  EXPECT_EQ(t.Names(), (Names{"pk", "ub", "ck", "bc"}));
  // A conversion refuses as early: the check that reads the field stays,
  // and so does the field.
  EXPECT_EQ(
      ErrorOf([&] { t.table->ConvertField(smart_ptr<I_Field>(t.fields[2].get()), kTypeDouble, 0, nullptr); }),
      ERR_COMPOUND_INDEX_EXISTS);
  EXPECT_EQ(t.Names(), (Names{"pk", "ub", "ck", "bc"}));
  EXPECT_EQ(t.table->get_Field(3).get(), static_cast<I_Field*>(t.fields[2].get()));
  EXPECT_TRUE(t.table->get_FieldHasConstraints(3));

  t.table->RemoveCompoundIndex(bc.get());
  drop(2);
  EXPECT_EQ(t.Names(), (Names{"pk", "ub"}));
  EXPECT_EQ(t.table->get_FieldCount(), 2u);
  EXPECT_TRUE(t.table->get_FieldHasConstraints(2));
  EXPECT_FALSE(t.table->get_FieldHasConstraints(3));
}

// A constraint is stored as a child of the table, leaves the schema when
// dropped, and comes back from its stored definition.
TEST(TableConstraintsTest, TheSchemaKeepsConstraintsAndLoadsThemBack) {
  Fixture t;
  smart_ptr<I_Constraint> unique = t.Create(u"u", kConstraint_Unique, 0);
  auto* part = dynamic_cast<I_SchemaStorable_Impl*>(
      static_cast<I_SchemaStorable*>(unique->QueryInterface(I_SchemaStorable::kInterfaceId)));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->get_SchemaParent(), static_cast<I_SchemaStorable_Impl*>(t.table.get()));
  int32_t const stored = part->get_SchemaID();
  ASSERT_NE(stored, 0);
  EXPECT_EQ(part->ReadSchemaInt(kConstraintProp_Kind), kConstraint_Unique);
  t.table->DropConstraint(String(u"u"));
  I_SchemaStorable_Impl gone(t.table.get());
  gone.put_SchemaID(stored);
  EXPECT_TRUE(gone.ReadSchemaString(kConstraintProp_Name).isEmpty());

  struct Case {
    char const* name;
    EConstraintKind kind;
    uint16_t fieldID;
    char16_t const* text;
    bool made;
  };
  uint16_t const b = t.fields[1]->get_ID();
  for (Case const& c : {Case{"key", kConstraint_Unique, b, nullptr, true},
                        Case{"lost", kConstraint_Unique, 99, nullptr, false},
                        Case{"idx", kConstraint_Index, b, nullptr, true},
                        Case{"fk", kConstraint_ForeignKey, b, nullptr, false},
                        Case{"chk", kConstraint_Check, 99, u"c > 0", true}}) {
    SCOPED_TRACE(c.name);
    I_SchemaStorable_Impl item(t.table.get());
    item.WriteSchemaString(kConstraintProp_Name, String(c.name));
    item.WriteSchemaInt(kConstraintProp_Kind, c.kind);
    item.WriteSchemaInt(kConstraintProp_Level, kConstraintLevel_Table);
    item.WriteSchemaInt(kConstraintProp_FieldID, c.fieldID);
    if (c.text) item.WriteSchemaString(kConstraintProp_CheckText, String(c.text));
    smart_ptr<I_Constraint> loaded = t.table->LoadConstraint(item.get_SchemaID(), String(c.name));
    ASSERT_EQ(static_cast<bool>(loaded), c.made);
    if (!loaded) continue;
    EXPECT_EQ(loaded->get_Kind(), c.kind);
    EXPECT_EQ(t.table->get_ConstraintByName(String(c.name)), loaded.get());
    if (c.kind != kConstraint_Check) {
      EXPECT_EQ(loaded->get_Field(1), t.fields[1].get());
    }
    // A second load of that name answers the constraint there.
    EXPECT_EQ(t.table->LoadConstraint(item.get_SchemaID(), String(c.name)), loaded);
  }
  EXPECT_EQ(t.Names(), (Names{"key", "chk", "idx"}));
}

}  // namespace
}  // namespace table_constraints_test
}  // namespace tqr
