// Calculated fields whose formulas name other fields: the names resolve to
// field nodes of the formula's table, the formula computes each record from
// them, and a formula that reaches its own field through field nodes, however
// long the way, is refused instead of recursing.
#include <gtest/gtest.h>

#include <string>

#include "field_tables.h"
#include "support/error_of.h"
#include "support/formula_hooks.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::ErrorOf;

class FieldFormulas : public test::FieldTablesTest {
 protected:
  static I_FieldEx* AddCalculated(I_Table& table, char16_t const* name, char16_t const* formula) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(formula)));
    return AddField(table, name, kTypeLong, properties);
  }
  static int32_t Read(I_FieldEx& field, uint32_t record) {
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    field.ReadValueInto(record, *value);
    return value->get_IsNull() ? -1 : value->get_Long();
  }

  test::FormulaHooks mFormulas{&test::ParseColumnName, &MakeSqlMethod};
};

TEST_F(FieldFormulas, AFormulaReadsTheNamedFieldOfEachRecord) {
  smart_ptr<I_Table> table = NewTable(u"t");
  I_FieldEx* n = AddField(*table, u"n", kTypeLong);
  I_FieldEx* copy = AddCalculated(*table, u"copy", u"n");
  I_FieldEx* copyOfCopy = AddCalculated(*table, u"copy2", u"copy");
  for (int32_t value : {4, 5}) {
    table->SetBlank(kValueAccess_ForAdd);
    n->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
    table->AddRecord();
  }
  table->SetBlank(kValueAccess_ForAdd);
  n->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
  table->AddRecord();
  int32_t const expected[] = {4, 5, -1};
  for (uint32_t record = 1; record <= 3; ++record) {
    SCOPED_TRACE(record);
    EXPECT_EQ(Read(*copy, record), expected[record - 1]);
    EXPECT_EQ(Read(*copyOfCopy, record), expected[record - 1]);
  }
}

TEST_F(FieldFormulas, AFormulaThatComesBackToItsFieldIsRefused) {
  struct Case {
    char const* name;
    // The formulas of a, b and c in this order; the last one closes the ring.
    char16_t const* formulas[3];
  };
  Case const cases[] = {
      {"ReadsItself", {u"n", u"n", u"c"}},
      {"TwoReadEachOther", {u"n", u"c", u"b"}},
      {"ThreeInARing", {u"b", u"c", u"a"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Table> table = NewTable(u"t");
    AddField(*table, u"n", kTypeLong);
    I_FieldEx* fields[3] = {AddCalculated(*table, u"a", u"n"), AddCalculated(*table, u"b", u"n"),
                            AddCalculated(*table, u"c", u"n")};
    for (int i = 0; i < 2; ++i) fields[i]->get_Method()->put_Text(String(c.formulas[i]));
    smart_ptr<I_Method> last = fields[2]->get_Method();
    EXPECT_EQ(ErrorOf([&] { last->put_Text(String(c.formulas[2])); }), uint32_t{ERR_METHOD_BAD_EXPRESSION});
    EXPECT_EQ(last->get_Text(), String(u"n")) << "the old formula stays";
    mDatabase->DropTable(table);
  }
}

}  // namespace
}  // namespace tqr
