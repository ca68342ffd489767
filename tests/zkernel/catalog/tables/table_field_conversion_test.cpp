// A calculated field and the fields its formula reads: converting a field
// that a formula reads binds the formula to the field that took its place,
// and dropping such a field is refused while the formula reads it.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/formula_hooks.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

// Every case in the machine's byte order and in the other one: a table "t"
// with a Long "n" holding 4 and a calculated "copy" whose formula is "n".
class TableFieldConversion : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "convert.zdb").c_str())));
    if (GetParam()) mDatabase->put_BigEndian(std::endian::native == std::endian::little);
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    mTable = dynamic_cast<Table*>(table.get());
    ASSERT_NE(mTable, nullptr);
    smart_ptr<I_Field> n = table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    smart_ptr<I_PropertyContainer> formula(new PropertyContainer());
    formula->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"n")));
    table->CreateField(String(u"copy"), kTypeLong, kFieldFlagNullable, formula);
    table->SetBlank(kValueAccess_ForAdd);
    dynamic_cast<Field_Imp&>(*n).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(4);
    table->AddRecord();
  }
  void TearDown() override {
    mTable = nullptr;
    if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
  }
  smart_ptr<I_Field> Field(char16_t const* name) const {
    return smart_ptr<I_Field>(mTable->FindField(String(name)));
  }
  Method_SQL& Formula() const {
    return dynamic_cast<Method_SQL&>(*dynamic_cast<Field_Imp&>(*Field(u"copy")).get_Method());
  }
  // The calculated values, one per record; -1 for NULL.
  std::vector<int32_t> Copies() const {
    auto& copy = dynamic_cast<Field_Imp&>(*Field(u"copy"));
    std::vector<int32_t> values;
    for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord()) {
      smart_ptr<I_Value> value = copy.get_Value();
      values.push_back(value->get_IsNull() ? -1 : value->get_Long());
    }
    return values;
  }

  test::FormulaHooks mHooks{&test::ParseColumnName, &MakeSqlMethod};
  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  Table* mTable = nullptr;
};

TEST_P(TableFieldConversion, AFormulaReadsTheFieldThatTookTheConvertedOnesPlace) {
  ASSERT_EQ(Copies(), std::vector<int32_t>{4});
  smart_ptr<I_Field> old = Field(u"n");
  smart_ptr<I_Field> converted = mTable->ConvertField(old, kTypeLLong, kFieldFlagNullable, nullptr);
  ASSERT_TRUE(converted);
  ASSERT_NE(converted.get(), old.get());
  ASSERT_NE(Formula().get_Expression(), nullptr);
  EXPECT_TRUE(Formula().UsesField(converted.get()));
  EXPECT_FALSE(Formula().UsesField(old.get())) << "the replaced field keeps no column";
  EXPECT_EQ(Copies(), std::vector<int32_t>{4});
}

TEST_P(TableFieldConversion, AFormulaThatCannotCompileAgainLetsGoOfTheReplacedField) {
  ASSERT_EQ(Copies(), std::vector<int32_t>{4});
  smart_ptr<I_Field> old = Field(u"n");
  // Without the SQL layer the text does not compile: no tree keeps the old field.
  SetExpressionTextParser(nullptr);
  smart_ptr<I_Field> converted = mTable->ConvertField(old, kTypeLLong, kFieldFlagNullable, nullptr);
  ASSERT_TRUE(converted);
  EXPECT_EQ(Formula().get_Expression(), nullptr);
  EXPECT_EQ(Copies(), std::vector<int32_t>{-1}) << "NULL until the text compiles";
  SetExpressionTextParser(&test::ParseColumnName);
  EXPECT_EQ(Copies(), std::vector<int32_t>{4}) << "compiled on its next use";
}

TEST_P(TableFieldConversion, AFieldAFormulaReadsIsNotDroppedButTheFormulaIs) {
  ASSERT_EQ(Copies(), std::vector<int32_t>{4});
  smart_ptr<I_Field> n = Field(u"n");
  EXPECT_EQ(test::ErrorOf([&] { mTable->DropField(n); }), uint32_t(ERR_FIELD_METHOD_DEPENDS));
  EXPECT_TRUE(Field(u"n"));
  EXPECT_EQ(Copies(), std::vector<int32_t>{4});
  mTable->DropField(Field(u"copy"));
  mTable->DropField(n);
  EXPECT_FALSE(Field(u"n"));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TableFieldConversion, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return std::string(order.param ? "Swapped" : "Native");
                         });

}  // namespace
}  // namespace tqr
