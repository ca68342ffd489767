// Check constraints in the XML dump of a table, compiled by the kernel's
// formula compiler: their element carries name, level and text (escaped),
// and loading the dump into an empty table makes each check again over the
// new table's fields, so that it refuses what it refused before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump_fixture.h"
#include "support/error_of.h"
#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::FileText;

class DumpChecks : public test::DumpFixture {
 protected:
  void SetUp() override {
    DumpFixture::SetUp();
    // Only the kernel's own compiler: no table-expression compiler of an
    // embedder.
    mSaved = SetTableExpressionCompiler(nullptr);
  }
  void TearDown() override {
    SetTableExpressionCompiler(mSaved);
    DumpFixture::TearDown();
  }
  static void AddCheck(Table& table, char16_t const* name, char16_t const* text) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(text))));
    table.CreateTableConstraint(String(name), kConstraint_Check, false,
                                smart_ptr<const I_PropertyContainer>(properties.get()));
  }

  TableExpressionCompiler mSaved = nullptr;
};

struct Refusal {
  std::vector<char const*> row;
  bool refused;
};

TEST_F(DumpChecks, ChecksTravelThroughTheDumpAndRefuseTheSameRecordsAfterLoading) {
  smart_ptr<Table> source = EveryKind(u"things");
  AddCheck(*source, u"range", u"n > 0 AND d < n");
  AddCheck(*source, u"text", u"s <> 'a&<b>' OR s IS NULL");
  AddCheck(*source, u"always", u"1 = 1");
  Add(*source, {"5", "x", nullptr, nullptr, "1.5"});
  source->Dump(Location("t.xml"), kDumpXml, kDumpStructureAndRecords, true, kOS_Unix, "UTF-8");
  std::string const text = FileText(Path("t.xml"));
  for (char const* element :
       {"<CheckConstraint Name=\"range\" Level=\"Table\" Text=\"n &gt; 0 AND d &lt; n\">\n",
        "<CheckConstraint Name=\"text\" Level=\"Table\" Text=\"s &lt;&gt; 'a&amp;&lt;b&gt;' OR s IS "
        "NULL\">\n",
        "<CheckConstraint Name=\"always\" Level=\"Table\" Text=\"1 = 1\">\n"}) {
    SCOPED_TRACE(element);
    EXPECT_NE(text.find(element), std::string::npos) << text;
  }

  mDatabase->DropTable(smart_ptr<I_Table>(source.get()));
  smart_ptr<Table> copy = EveryKind(u"copy");
  copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  ASSERT_EQ(copy->get_ConstraintCount(), 3u);
  EXPECT_EQ(copy->get_RecordCount(), 1u);
  struct Expected {
    char16_t const* name;
    char const* text;
    std::vector<uint16_t> fields;
  };
  for (Expected const& expected :
       {Expected{u"range", "n > 0 AND d < n", {1, 5}}, Expected{u"text", "s <> 'a&<b>' OR s IS NULL", {2}},
        Expected{u"always", "1 = 1", {}}}) {
    SCOPED_TRACE(expected.text);
    I_Constraint* check = copy->get_ConstraintByName(String(expected.name));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->get_Kind(), kConstraint_Check);
    auto* compiled = dynamic_cast<Constraint_Check_Imp*>(check);
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(std::string(compiled->get_CheckText().getBufferUtf8()), expected.text);
    ASSERT_EQ(check->get_FieldCount(), expected.fields.size());
    for (uint16_t i = 0; i < expected.fields.size(); ++i)
      EXPECT_EQ(check->get_Field(i + 1u), copy->get_Field(expected.fields[i]).get())
          << "its own table's field";
  }

  for (Refusal const& one : {Refusal{{"0", nullptr, nullptr, nullptr, nullptr}, true},
                             Refusal{{"3", nullptr, nullptr, nullptr, "4"}, true},
                             Refusal{{"3", "a&<b>", nullptr, nullptr, "1"}, true},
                             Refusal{{"3", "a&<c>", nullptr, nullptr, "1"}, false},
                             Refusal{{nullptr, nullptr, nullptr, nullptr, nullptr}, false}}) {
    SCOPED_TRACE(std::string(one.row[0] ? one.row[0] : "NULL") + " " + (one.row[1] ? one.row[1] : "NULL"));
    uint32_t const count = copy->get_RecordCount();
    EXPECT_EQ(ErrorOf([&] { Add(*copy, one.row); }), one.refused ? ERR_CONSTRAINT_CHECK_VIOLATION : 0u);
    EXPECT_EQ(copy->get_RecordCount(), count + (one.refused ? 0u : 1u));
  }
}

TEST_F(DumpChecks, StringFunctionsCheckTextFields) {
  smart_ptr<Table> table = EveryKind(u"names");
  AddCheck(*table, u"upper", u"UPPER(s) = s AND CHAR_LENGTH(TRIM(s)) BETWEEN 2 AND 4");
  for (Refusal const& one : {Refusal{{nullptr, "ABC"}, false}, Refusal{{nullptr, " AB "}, false},
                             Refusal{{nullptr, "Abc"}, true}, Refusal{{nullptr, "A"}, true},
                             Refusal{{nullptr, "ABCDE"}, true}, Refusal{{nullptr, nullptr}, true}}) {
    SCOPED_TRACE(one.row[1] ? one.row[1] : "NULL");
    EXPECT_EQ(ErrorOf([&] { Add(*table, one.row); }), one.refused ? ERR_CONSTRAINT_CHECK_VIOLATION : 0u);
  }
  // A NULL text is refused: BETWEEN over a NULL is false, not unknown.
  EXPECT_EQ(table->get_RecordCount(), 2u);
}

TEST_F(DumpChecks, ADumpedCheckThatTheLoadedRecordsBreakIsRefused) {
  smart_ptr<Table> source = EveryKind(u"things");
  Add(*source, {"-1", nullptr, nullptr, nullptr, nullptr});
  source->Dump(Location("t.xml"), kDumpXml, kDumpStructureAndRecords, true, kOS_Unix, "UTF-8");
  // The same records under a check they break: the check is made once the
  // fields exist, before the records come.
  std::string text = FileText(Path("t.xml"));
  std::string const anchor = "\t\t<KeyValueCount>";
  size_t const at = text.find(anchor);
  ASSERT_NE(at, std::string::npos) << text;
  text.insert(at,
              "\t\t<CheckConstraint Name=\"positive\" Level=\"Field\" Text=\"n &gt; 0\">\n"
              "\t\t</CheckConstraint>\n");
  test::WriteBytes(mFolder / "t.xml", text);
  mDatabase->DropTable(smart_ptr<I_Table>(source.get()));
  smart_ptr<Table> copy = EveryKind(u"copy");
  EXPECT_EQ(ErrorOf([&] { copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8"); }),
            ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(copy->get_RecordCount(), 0u);
}

}  // namespace
}  // namespace tqr
