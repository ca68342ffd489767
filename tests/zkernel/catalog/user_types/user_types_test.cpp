// User types as the database makes them: built-in types refuse changes, a
// type in use refuses the changes that would change its users' values.
#include "zkernel/catalog/user_types/user_types.h"

#include <gtest/gtest.h>

#include <string>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "user_types_fixture.h"
#include "zkernel/catalog/fields/fld_enum.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zshared/foundation/enums/enum_type_factory.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

using test::ErrorOf;

class UserTypes : public test::UserTypesOnDisk {};

// A user of a type, as a field of an enumerated type is one.
class TypeUser final : public UnknownImpl<Consumer_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)}, {0, 0}};
    return kTable;
  }
  String get_ConsumerName() const override { return String(u"field 'T.f'"); }
};

TEST_P(UserTypes, BuiltInTypesRefuseRenaming) {
  auto* integer = dynamic_cast<Type_Imp*>(mDatabase->get_Type(String(u"Integer")).get());
  ASSERT_TRUE(integer);
  EXPECT_EQ(ErrorOf([&] { integer->put_TypeName(String(u"Whole")); }),
            uint32_t{ERR_TYPE_HAS_INTERNAL_CATEGORY});
  EXPECT_EQ(ErrorOf([&] { integer->RegisterBaseType(nullptr); }), uint32_t{ERR_TYPE_HAS_INTERNAL_CATEGORY});
}

TEST_P(UserTypes, ATypeInUseRefusesChangesOfItsShapeAndCannotBeDropped) {
  Type_Enum& colour = NewEnum(u"Colour", {u"red"});
  smart_ptr<TypeUser> user(new TypeUser());
  user->RegisterUsed(smart_ptr<I_Unknown>(static_cast<I_Type*>(&colour)), 8);
  EXPECT_EQ(colour.get_Description(), String(u"type 'Colour'"));
  std::function<void()> const changes[] = {
      [&] { colour.put_MaxIdentCount(65535); },
      [&] { colour.put_IsFinal(true); },
      [&] { colour.put_IsInstantiable(false); },
      [&] { colour.RegisterBaseType(nullptr); },
      [&] { mDatabase->DropType(mDatabase->get_Type(String(u"Colour"))); },
  };
  int index = 0;
  for (auto const& change : changes) {
    SCOPED_TRACE(index++);
    try {
      change();
      ADD_FAILURE() << "changed";
    } catch (xTypeError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_TYPE_IN_USE);
      EXPECT_EQ(error.get_Param(2), String(u"field 'T.f'"));
    }
  }
  // New identifiers keep every stored value.
  colour.AddIdent(String(u"green"));
  user->DropUsed(8);
  colour.put_MaxIdentCount(65535);
  mDatabase->DropType(mDatabase->get_Type(String(u"Colour")));
}

TEST_P(UserTypes, AnEnumerationFieldFindsItsTypeAgainAfterReopeningAndKeepsItInUse) {
  Type_Enum& colour = NewEnum(u"Colour", {u"red", u"green"});
  smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_PropertyContainer> options(new PropertyContainer());
  options->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Type*>(&colour)))));
  table->CreateField(String(u"c"), kTypeEnum8, 0, options);
  EXPECT_EQ(ErrorOf([&] { colour.put_MaxIdentCount(65535); }), uint32_t{ERR_TYPE_IN_USE});
  test::WarningsCollector warnings;
  Reopen();
  for (auto const& w : warnings.Entries()) ADD_FAILURE() << w;
  Type_Enum& back = Enum(u"Colour");
  ASSERT_EQ(mDatabase->get_Table(String(u"t"))->get_FieldCount(), 1u);
  auto* field = dynamic_cast<ZEnum_imp*>(mDatabase->get_Table(String(u"t"))->get_Field(1).get());
  ASSERT_TRUE(field);
  EXPECT_EQ(field->get_EnumType().get(), static_cast<I_Type_Enumerated*>(&back));
  EXPECT_EQ(ErrorOf([&] { back.put_MaxIdentCount(65535); }), uint32_t{ERR_TYPE_IN_USE});
  EXPECT_EQ(ErrorOf([&] { mDatabase->DropType(mDatabase->get_Type(String(u"Colour"))); }),
            uint32_t{ERR_TYPE_IN_USE});
}

TEST_P(UserTypes, AnEnumerationMadeWithARefusedIdentifierIsDroppedAgain) {
  smart_ptr<ArrayOfClasses<String>> idents(new ArrayOfClasses<String>());
  idents->Append(String(u"red"));
  idents->Append(String(u"a,b"));
  EXPECT_EQ(ErrorOf([&] {
              CreateEnumType(smart_ptr<I_Database>(mDatabase.get()), String(u"Colour"), idents, 255);
            }),
            uint32_t{ERR_ENUM_VALUE_INVALID});
  EXPECT_EQ(ErrorOf([&] { Enum(u"Colour"); }), uint32_t{ERR_TYPE_NOT_FOUND});
  idents->Resize(1);
  smart_ptr<I_Type_Enumerated> made =
      CreateEnumType(smart_ptr<I_Database>(mDatabase.get()), String(u"Colour"), idents, 65535);
  Reopen();
  EXPECT_EQ(Texts(Enum(u"Colour").get_IdentList()), (std::vector<std::string>{"red"}));
  EXPECT_EQ(Enum(u"Colour").get_MaxIdentCount(), 65535u);
  EXPECT_EQ(mDatabase->get_TypeCount(), mDatabase->get_BuiltInTypeCount() + 1);
}

TEST_P(UserTypes, OnlyEnumerationsAreMadeAsUserTypes) {
  EXPECT_FALSE(MakeUserType(*mDatabase, 50, vcCompositeType, String(u"C")));
  smart_ptr<I_Type> made = MakeUserType(*mDatabase, 50, vcEnumeratedType, String(u"E"));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->QueryInterface(I_Type_Enumerated::kInterfaceId));
  EXPECT_TRUE(made->QueryInterface(I_Goods::kInterfaceId));
  EXPECT_TRUE(made->QueryInterface(I_SchemaStorable::kInterfaceId));
  EXPECT_EQ(made->QueryInterface(1), made->QueryInterface(I_Type::kInterfaceId));
}

TEST_P(UserTypes, CreateTypeAnswersEachCategoryAsItsOwn) {
  struct Case {
    uint32_t category;
    uint32_t code;  // 0: a type is made
  };
  Case const cases[] = {
      {vcUnknownType, ERR_TYPE_UNKNOWN_CATEGORY},
      {vcIntegerType, ERR_TYPE_HAS_INTERNAL_CATEGORY},
      {vcUIntegerType, ERR_TYPE_HAS_INTERNAL_CATEGORY},
      {vcRealType, ERR_TYPE_HAS_INTERNAL_CATEGORY},
      {vcStringType, ERR_TYPE_HAS_INTERNAL_CATEGORY},
      {vcDateType, ERR_TYPE_HAS_INTERNAL_CATEGORY},
      {vcTimeType, ERR_TYPE_HAS_INTERNAL_CATEGORY},
      {vcDateTimeType, ERR_TYPE_HAS_INTERNAL_CATEGORY},
      {vcBinaryType, ERR_TYPE_HAS_INTERNAL_CATEGORY},
      {vcScalarType, ERR_TYPE_UNKNOWN_CATEGORY},
      {vcCompositeType, ERR_TYPE_UNKNOWN_CATEGORY},
      {vcEnumeratedType, 0},
      {vcMoneyType, ERR_TYPE_HAS_INTERNAL_CATEGORY},
      {vcCollectionType, ERR_TYPE_UNKNOWN_CATEGORY},
      {vcCollectionType + 1, ERR_TYPE_HAS_INTERNAL_CATEGORY},
  };
  uint32_t const before = mDatabase->get_TypeCount();
  for (Case const& c : cases) {
    SCOPED_TRACE("category " + std::to_string(c.category));
    String const name = String(u"T") << c.category;
    EXPECT_EQ(ErrorOf([&] { mDatabase->CreateType(name, c.category); }), c.code);
    EXPECT_EQ(mDatabase->get_Type(name) != nullptr, c.code == 0);
  }
  EXPECT_EQ(mDatabase->get_TypeCount(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, UserTypes, ::testing::Values(false),
                         [](auto const& param) { return param.param ? "Swapped" : "Native"; });

}  // namespace
}  // namespace tqr
