// A field's own constraint operations on the tables of a database on disk:
// AddConstraint makes a column-level constraint of every kind the factory
// makes and lists it in the field's table; RegisterConstraintName reserves a
// name in the whole database ahead of its constraint. A name in use is
// refused with nothing left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/constraints/constraint_names.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace field_constraint_names_test {
namespace {

using test::ErrorOf;

constexpr uint32_t kNameTaken = 0x2350A;

// Every check text stands for a check that holds for every record and reads
// no field.
class AlwaysTrue final : public UnknownImpl<I_TableExpression> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_TableExpression>(this)}, {0, 0}};
    return kTable;
  }
  bool get_DependsOnFields() const override { return false; }
  void EvaluateInto(I_Value& value) const override { value.put_Long(1); }
};

smart_ptr<I_TableExpression> CompileAlwaysTrue(I_Table*, String const&, std::vector<smart_ptr<I_Unknown>>&) {
  return smart_ptr<I_TableExpression>(new AlwaysTrue());
}

// The database "fields.zdb" with the tables "orders" and "items", each with
// the Long fields a and b; orders.a is its primary key.
class FieldConstraints : public ::testing::Test {
 protected:
  void SetUp() override {
    mPreviousCompiler = SetTableExpressionCompiler(&CompileAlwaysTrue);
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "fields.zdb").c_str())));
    mDatabase->Create();
    for (char16_t const* table : {u"orders", u"items"}) {
      smart_ptr<I_Table> made = mDatabase->CreateTable(String(table), kTblPermanent, kStorage_Default, 0);
      for (char16_t const* name : {u"a", u"b"}) {
        smart_ptr<I_Field> field = CreateFieldFromProperties(String(name), kTypeLong, 0, nullptr, made.get());
        dynamic_cast<Field_Imp&>(*field).get_Storage()->Create();
        dynamic_cast<Table&>(*made).SaveFieldToSchema(*field);
      }
    }
    ASSERT_TRUE(F(u"orders", 1)
                    .AddConstraint(String(u"pk_orders"), kConstraint_PrimaryKey, false,
                                   Holding(new Prop_PrimaryKey(Object(F(u"orders", 1))))));
  }
  void TearDown() override {
    if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
    mDatabase = nullptr;
    SetTableExpressionCompiler(mPreviousCompiler);
  }

  Table& T(char16_t const* name) {
    smart_ptr<I_Table> table = mDatabase->get_Table(String(name));
    if (!table) throw std::runtime_error("no such table");
    return dynamic_cast<Table&>(*table);
  }
  Field_Imp& F(char16_t const* table, uint16_t position) {
    return dynamic_cast<Field_Imp&>(*T(table).get_Field(position));
  }
  static smart_ptr<I_Unknown> Object(Field_Imp& field) {
    return smart_ptr<I_Unknown>(static_cast<I_Unknown*>(static_cast<I_FieldEx*>(&field)));
  }
  static smart_ptr<const I_PropertyContainer> Holding(I_Property* property) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(property));
    return smart_ptr<const I_PropertyContainer>(properties.get());
  }
  ConstraintNames& Names() { return *mDatabase->get_ConstraintNames(); }
  I_Table const* Holder(char16_t const* name) { return Names().get_Holder(String(name)); }
  I_Table const* Self(char16_t const* table) { return static_cast<I_TableEx const*>(&T(table)); }

  // The definition of a constraint of the kind over items.b.
  smart_ptr<const I_PropertyContainer> Definition(EConstraintKind kind) {
    Field_Imp& field = F(u"items", 2);
    switch (kind) {
      case kConstraint_PrimaryKey:
        return Holding(new Prop_PrimaryKey(Object(field)));
      case kConstraint_Unique:
        return Holding(new Prop_Unique(Object(field)));
      case kConstraint_Index:
        return Holding(new Prop_Indexed(Object(field)));
      case kConstraint_Check:
        return Holding(new PropertyString(String(u"METHOD_TEXT"), String(u"b > 0")));
      default: {
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_Key(Object(F(u"orders", 1)))));
        properties->Add(smart_ptr<I_Property>(new Prop_Ptr(Object(field))));
        return smart_ptr<const I_PropertyContainer>(properties.get());
      }
    }
  }

  TableExpressionCompiler mPreviousCompiler = nullptr;
  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

struct KindCase {
  char const* label;
  EConstraintKind kind;
};

std::vector<KindCase> const kKinds = {{"primary key", kConstraint_PrimaryKey},
                                      {"unique", kConstraint_Unique},
                                      {"check", kConstraint_Check},
                                      {"foreign key", kConstraint_ForeignKey},
                                      {"index", kConstraint_Index}};

TEST_F(FieldConstraints, AddConstraintMakesEveryKindOnTheFieldsTableAtColumnLevel) {
  for (KindCase const& c : kKinds) {
    SCOPED_TRACE(c.label);
    String const name = String(u"c_") + String(c.label);
    smart_ptr<I_Constraint> made = F(u"items", 2).AddConstraint(name, c.kind, false, Definition(c.kind));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_Kind(), c.kind);
    EXPECT_EQ(made->get_Level(), kConstraintLevel_Column);
    EXPECT_FALSE(made->get_IsTemporary());
    EXPECT_EQ(T(u"items").get_ConstraintByName(name), made.get());
    EXPECT_EQ(Holder(name.c_str()), Self(u"items"));
    T(u"items").DropConstraint(name);
    EXPECT_EQ(Holder(name.c_str()), nullptr);
  }
}

TEST_F(FieldConstraints, AddConstraintUnderANameInUseLeavesNothingBehind) {
  struct NameCase {
    char const* label;
    char16_t const* name;
  };
  for (NameCase const& taken : {NameCase{"another table's constraint", u"PK_ORDERS"},
                                NameCase{"a constraint of the same table", u"Kept"}}) {
    ASSERT_TRUE(F(u"items", 1)
                    .AddConstraint(String(u"kept"), kConstraint_Index, false,
                                   Holding(new Prop_Indexed(Object(F(u"items", 1))))));
    for (KindCase const& c : kKinds) {
      SCOPED_TRACE(std::string(taken.label) + ", " + c.label);
      Field_Imp& field = F(u"items", 2);
      uint16_t const count = T(u"items").get_ConstraintCount();
      bool const nullable = field.get_Nullable();
      bool const indexed = field.get_Indexed();
      EXPECT_EQ(ErrorOf([&] { field.AddConstraint(String(taken.name), c.kind, false, Definition(c.kind)); }),
                kNameTaken);
      EXPECT_EQ(T(u"items").get_ConstraintCount(), count);
      EXPECT_FALSE(field.get_Unique());
      EXPECT_EQ(field.get_Nullable(), nullable) << "the refused key changed its field's nullability";
      EXPECT_EQ(field.get_Indexed(), indexed) << "the refused constraint left an index";
      EXPECT_EQ(Holder(taken.name),
                Self(String(taken.name).caseCompare(String(u"kept")) == 0 ? u"items" : u"orders"));
    }
    T(u"items").DropConstraint(String(u"kept"));
  }
}

TEST_F(FieldConstraints, AKindThatMakesNoConstraintLeavesTheTableAsItWas) {
  EXPECT_FALSE(F(u"items", 2).AddConstraint(String(u"none"), kConstraint_Undefined, false, nullptr));
  EXPECT_EQ(T(u"items").get_ConstraintCount(), 0u);
  EXPECT_EQ(Holder(u"none"), nullptr);
}

TEST_F(FieldConstraints, RegisterConstraintNameReservesTheNameForTheFieldsTableAlone) {
  F(u"items", 2).RegisterConstraintName(String(u"reserved"));
  EXPECT_EQ(Holder(u"RESERVED"), Self(u"items"));
  // Another table's field, and its constraints, are refused the name.
  EXPECT_EQ(ErrorOf([&] { F(u"orders", 2).RegisterConstraintName(String(u"Reserved")); }), kNameTaken);
  EXPECT_EQ(ErrorOf([&] {
              F(u"orders", 2)
                  .AddConstraint(String(u"reserved"), kConstraint_Unique, false,
                                 Holding(new Prop_Unique(Object(F(u"orders", 2)))));
            }),
            kNameTaken);
  EXPECT_EQ(T(u"orders").get_ConstraintCount(), 1u);
  // A name a constraint already bears is refused to a field of the same table too.
  EXPECT_EQ(ErrorOf([&] { F(u"orders", 2).RegisterConstraintName(String(u"pk_orders")); }), kNameTaken);
  // The reserving table's constraint takes it; the reservation is kept once.
  F(u"items", 2).RegisterConstraintName(String(u"reserved"));
  ASSERT_TRUE(
      F(u"items", 2)
          .AddConstraint(String(u"reserved"), kConstraint_Unique, false, Definition(kConstraint_Unique)));
  EXPECT_EQ(Names().get_Count(), 2u);
  // A name reserved and never used goes with its table.
  F(u"items", 1).RegisterConstraintName(String(u"spare"));
  mDatabase->DropTable(smart_ptr<I_Table>(static_cast<I_TableEx*>(&T(u"items"))));
  EXPECT_EQ(Holder(u"spare"), nullptr);
  EXPECT_EQ(Holder(u"reserved"), nullptr);
  F(u"orders", 2).RegisterConstraintName(String(u"spare"));
  EXPECT_EQ(Holder(u"spare"), Self(u"orders"));
}

}  // namespace
}  // namespace field_constraint_names_test
}  // namespace tqr
