// The built-in types: which category gives which type, and that a built-in
// type refuses every change.
#include "zkernel/catalog/user_types/type_factory.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {
namespace {

using test::ErrorOf;

TEST(TypeFactory, ScalarCategoriesGiveTheirBuiltInType) {
  struct Case {
    uint32_t category;
    const char16_t* name;
    uint32_t maxChars;
  };
  const Case cases[] = {
      {1, u"Integer", 20}, {2, u"UInteger", 20}, {3, u"Real", 40},     {4, u"String", kUnboundedTypeChars},
      {5, u"Date", 11},    {6, u"Time", 12},     {7, u"DateTime", 24}, {8, u"Binary", kUnboundedTypeChars},
      {12, u"Money", 21}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.category);
    smart_ptr<Type_Imp> type = MakeType(nullptr, static_cast<int32_t>(c.category) + 100, c.category);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->get_TypeName(), String(c.name));
    EXPECT_EQ(static_cast<uint32_t>(type->get_Category()), c.category);
    EXPECT_EQ(type->get_MaxChars(), c.maxChars);
    EXPECT_EQ(type->get_ID(), static_cast<int32_t>(c.category) + 100);
    EXPECT_TRUE(type->QueryInterface(kIID_Type));
    EXPECT_TRUE(type->QueryInterface(kIID_ForeignPlugin));
  }
}

TEST(TypeFactory, CategoriesWithoutTypeObjectsAreRefusedAndUnknownOnesGiveNone) {
  for (uint32_t category : {0u, 9u, 10u, 13u}) {
    SCOPED_TRACE(category);
    try {
      MakeType(nullptr, 1, category);
      ADD_FAILURE() << "accepted";
    } catch (xTypeError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_TYPE_UNKNOWN_CATEGORY);
      EXPECT_FALSE(error.has_Param(1));
    }
  }
  for (uint32_t category : {14u, 99u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(category);
    EXPECT_FALSE(MakeType(nullptr, 1, category));
  }
}

TEST(TypeFactory, BuiltInTypesRefuseEveryChangeNamingThemselves) {
  smart_ptr<Type_Imp> money = MakeType(nullptr, 9, vcMoneyType);
  const std::function<void()> changes[] = {
      [&] { money->put_TypeName(String(u"Cash")); }, [&] { money->put_IsInstantiable(false); },
      [&] { money->put_IsFinal(false); }, [&] { money->put_DefaultValue(String(u"1")); },
      [&] { money->ChangeValuesType(); }};
  int index = 0;
  for (auto const& change : changes) {
    SCOPED_TRACE(index++);
    try {
      change();
      ADD_FAILURE() << "changed";
    } catch (xTypeError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_TYPE_HAS_INTERNAL_CATEGORY);
      EXPECT_EQ(error.get_Param(1), String(u"Money"));
    }
  }
  EXPECT_EQ(money->get_TypeName(), String(u"Money"));
  money->put_IsRemote(true);
  EXPECT_FALSE(money->get_IsRemote());
}

TEST(TypeFactory, DerivedTypesAreListedOnceUntilUnregistered) {
  smart_ptr<Type_Imp> base = MakeType(nullptr, 1, vcIntegerType);
  smart_ptr<Type_Imp> a = MakeType(nullptr, 2, vcIntegerType);
  smart_ptr<Type_Imp> b = MakeType(nullptr, 3, vcRealType);
  EXPECT_EQ(base->get_DerivedTypeCount(), 0u);
  EXPECT_EQ(base->get_DerivedType(1), nullptr);
  EXPECT_EQ(ErrorOf([&] { base->UnRegisterDerivedType(a.get()); }), uint32_t{ERR_TYPE_WRONG_BASETYPE})
      << "nothing listed yet";
  base->RegisterDerivedType(a.get());
  base->RegisterDerivedType(b.get());
  base->RegisterDerivedType(a.get());
  ASSERT_EQ(base->get_DerivedTypeCount(), 2u);
  EXPECT_EQ(base->get_DerivedType(2), static_cast<I_Type*>(b.get()));
  base->UnRegisterDerivedType(a.get());
  ASSERT_EQ(base->get_DerivedTypeCount(), 1u);
  try {
    base->UnRegisterDerivedType(a.get());
    ADD_FAILURE() << "a type unlisted already";
  } catch (xTypeError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_TYPE_WRONG_BASETYPE});
    EXPECT_EQ(error.get_Param(1), a->get_TypeName()) << "the type that is not listed";
    EXPECT_EQ(error.get_Param(2), base->get_TypeName()) << "the type it is not listed by";
  }
  ASSERT_EQ(base->get_DerivedTypeCount(), 1u);
  EXPECT_EQ(base->get_DerivedType(1), static_cast<I_Type*>(b.get()));
  EXPECT_EQ(base->get_DerivedType(0), nullptr);
}

}  // namespace
}  // namespace tqr
