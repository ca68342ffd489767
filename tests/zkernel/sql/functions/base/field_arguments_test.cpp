// Function nodes over the fields of real tables: the table, field and locale
// settings their arguments have in common, and the locale of the one field a
// string function reads.
#include <gtest/gtest.h>

#include "../../expressions/fields/field_tables.h"
#include "test_functions.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zkernel/sql/functions/base/result_bases.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {
namespace field_arguments_test {
namespace {

class FunctionOverFields : public test::FieldTablesTest {
 protected:
  smart_ptr<I_ENode> Reference(I_FieldEx* field) {
    return MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  }
  static I_Localizable* LocaleOf(I_Unknown* object) {
    return static_cast<I_Localizable*>(object->QueryInterface(kIID_Localizable));
  }
};

smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}

TEST_F(FunctionOverFields, AStringFunctionKeepsTheLocaleOfItsOneField) {
  smart_ptr<I_Table> table = NewTable(u"t");
  I_FieldEx* text = AddField(*table, u"s", kTypeString, MaxLength(10));
  I_FieldEx* other = AddField(*table, u"s2", kTypeString, MaxLength(10));
  I_FieldEx* number = AddField(*table, u"n", kTypeLLong);
  Environment& environment = StatementOver({table});

  smart_ptr<test::TestStringFunc> one(new test::TestStringFunc(Reference(text)));
  one->AddArgument(Int(3));
  one->AddArgument(Reference(number));
  one->Preprocess(&environment);
  EXPECT_EQ(one->get_FieldLocale(), LocaleOf(text)) << "a number field has no locale";
  ASSERT_NE(one->get_FieldLocale(), nullptr);

  smart_ptr<test::TestStringFunc> twice(new test::TestStringFunc(Reference(text)));
  twice->AddArgument(Reference(text));
  twice->Preprocess(&environment);
  EXPECT_EQ(twice->get_FieldLocale(), nullptr) << "the same field twice";

  smart_ptr<test::TestStringFunc> two(new test::TestStringFunc(Reference(text)));
  two->AddArgument(Reference(other));
  two->Preprocess(&environment);
  EXPECT_EQ(two->get_FieldLocale(), nullptr);

  smart_ptr<I_ENode> copy = one->CloneENode();
  EXPECT_EQ(dynamic_cast<test::TestStringFunc&>(*copy).get_FieldLocale(), nullptr)
      << "a copy finds it again at preprocessing";
}

TEST_F(FunctionOverFields, TheArgumentsTableAndFieldAreTheirCommonOnes) {
  smart_ptr<I_Table> first = NewTable(u"t1");
  I_FieldEx* a = AddField(*first, u"a", kTypeLLong);
  I_FieldEx* b = AddField(*first, u"b", kTypeLLong);
  smart_ptr<I_Table> second = NewTable(u"t2");
  I_FieldEx* c = AddField(*second, u"c", kTypeLLong);
  Environment& environment = StatementOver({first, second});

  smart_ptr<test::TestFunc> single(new test::TestFunc("F", 0, kUnlimitedArgs));
  single->AddArgument(Reference(a));
  EXPECT_EQ(single->get_Table().get(), first.get());

  smart_ptr<test::TestFunc> withConstant(new test::TestFunc(Reference(a), Int(1), Reference(a)));
  withConstant->Preprocess(&environment);
  EXPECT_FALSE(withConstant->get_Table()) << "a later argument without a table";
  EXPECT_EQ(withConstant->get_Field(), static_cast<I_Field*>(a)) << "constants are not asked";

  smart_ptr<test::TestFunc> sameTable(new test::TestFunc(Reference(a), Reference(b), Int(0)));
  sameTable->Preprocess(&environment);
  EXPECT_FALSE(sameTable->get_Table()) << "a later varying argument with a table";
  EXPECT_EQ(sameTable->get_Field(), nullptr) << "two fields";

  smart_ptr<test::TestFunc> twoTables(new test::TestFunc(Reference(a), Reference(c), Int(0)));
  EXPECT_FALSE(twoTables->get_Table());
  smart_ptr<test::TestFunc> constantFirst(new test::TestFunc(Int(0), Reference(a), Int(0)));
  EXPECT_FALSE(constantFirst->get_Table()) << "the first argument reads no table";
}

TEST_F(FunctionOverFields, WithoutALocaleOfItsArgumentsAFunctionTakesTheDatabases) {
  Environment& environment = StatementOver({});
  smart_ptr<test::TestFunc> node(new test::TestFunc(Int(1), Int(2), Int(3)));
  EXPECT_EQ(node->get_Localizable(), nullptr);
  node->Preprocess(&environment);
  EXPECT_EQ(node->get_Localizable(), LocaleOf(smart_ptr<I_Database>(mDatabase.get()).get()));
  ASSERT_NE(node->get_Localizable(), nullptr);
}

}  // namespace
}  // namespace field_arguments_test
}  // namespace tqr
