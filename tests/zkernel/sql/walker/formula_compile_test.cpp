// Formulas over a real table compiled from text through the parser the
// kernel start installs: a constant and a field reference evaluate for every
// record, a text that does not compile has no tree, a name the table lacks
// fails when it is bound, and a calculated field computes its formula.
#include <gtest/gtest.h>

#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/sql/walker/formula_parser.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

class TableFormulas : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_RAM, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "formulas.zdb").c_str())));
    mDatabase->Create();
    mTable = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    mN = AddField(u"n", kTypeLong);
    for (int32_t value : {4, 5}) {
      mTable->SetBlank(kValueAccess_ForAdd);
      mN->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
      mTable->AddRecord();
    }
    mTable->SetBlank(kValueAccess_ForAdd);
    mN->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
    mTable->AddRecord();
  }
  void TearDown() override {
    mTable = nullptr;
    mDatabase->Close();
  }

  I_FieldEx* AddField(char16_t const* name, uint32_t type,
                      smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<I_Field> field =
        mTable->CreateField(String(name), type, kFieldFlagNullable, std::move(properties));
    return static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }

  // The node's value for records 1 to 3, -1 for NULL.
  static std::vector<int64_t> Values(I_ENode& node) {
    std::vector<int64_t> values;
    for (uint32_t record = 1; record <= 3; ++record) {
      int64_t const value = node.get_LLong(record);
      values.push_back(node.get_IsNull() ? -1 : value);
    }
    return values;
  }

  smart_ptr<I_ENode> Compile(char16_t const* text) {
    std::vector<I_Goods*> goods;
    return CompileTableExpression(*mTable, goods, String(text));
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
  I_FieldEx* mN = nullptr;
};

TEST_F(TableFormulas, TheKernelStartInstallsTheFormulaCompiler) {
  ExpressionTextParser const installed = SetExpressionTextParser(nullptr);
  SetExpressionTextParser(installed);
  EXPECT_EQ(installed, &ParseTableExpressionText);
}

TEST_F(TableFormulas, AConstantAndAFieldReferenceEvaluateForEveryRecord) {
  smart_ptr<I_ENode> constant = Compile(u"7");
  ASSERT_TRUE(constant);
  EXPECT_EQ(Values(*constant), (std::vector<int64_t>{7, 7, 7}));

  for (char16_t const* text : {u"n", u"t.n", u"(n)", u"\"N\""}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    smart_ptr<I_ENode> field = Compile(text);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->get_Field(), static_cast<I_Field*>(mN));
    EXPECT_EQ(Values(*field), (std::vector<int64_t>{4, 5, -1}));
  }
}

TEST_F(TableFormulas, ATextThatDoesNotCompileHasNoTree) {
  for (char16_t const* text : {u"n +", u"n n", u"'open", u""}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    EXPECT_EQ(Compile(text), nullptr);
  }
}

TEST_F(TableFormulas, AQualifierNamesATableByItsAlias) {
  Environment environment(smart_ptr<I_Database>(mDatabase.get()), nullptr, nullptr);
  environment.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable, String(u"x"))));
  smart_ptr<I_ENode> node = ParseTableExpressionText(mDatabase.get(), String(u"x.n"));
  ASSERT_TRUE(node);
  if (smart_ptr<I_ENode> bound = node->Preprocess(&environment)) node = bound;
  EXPECT_EQ(node->get_Field(), static_cast<I_Field*>(mN));
  EXPECT_EQ(Values(*node), (std::vector<int64_t>{4, 5, -1}));
}

TEST_F(TableFormulas, ANameTheTableLacksFailsWhenBound) {
  EXPECT_NE(test::ErrorOf([&] { Compile(u"missing"); }), 0u);
  EXPECT_NE(test::ErrorOf([&] { Compile(u"other.n"); }), 0u) << "only the formula's table is in scope";
}

TEST_F(TableFormulas, ACalculatedFieldComputesItsFormulaText) {
  FieldMethodFactory const previous = SetFieldMethodFactory(&MakeSqlMethod);
  smart_ptr<I_PropertyContainer> formula(new PropertyContainer());
  formula->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"n")));
  I_FieldEx* copy = AddField(u"copy", kTypeLong, formula);
  std::vector<int64_t> values;
  for (uint32_t record = 1; record <= 3; ++record) {
    smart_ptr<I_Value> value = copy->get_Value()->Clone(false);
    copy->ReadValueInto(record, *value);
    values.push_back(value->get_IsNull() ? -1 : value->get_Long());
  }
  SetFieldMethodFactory(previous);
  EXPECT_EQ(values, (std::vector<int64_t>{4, 5, -1}));
}

}  // namespace
}  // namespace tqr
