// The SQL table expressions the kernel start installs: field defaults and
// check constraints written as SQL text over a table on disk. A default is
// evaluated for each new record, may read no field, and comes back with the
// database; a check reads the values of the record being added or changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

class SqlTableExpressions : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = Make();
    mDatabase->Create();
    mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    Add(u"i", kTypeLong, 0);
    Add(u"s", kTypeString, 20);
  }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> Make() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "defaults.zdb").c_str())));
    return database;
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = Make();
    mDatabase->Open();
  }

  I_TableEx& Table() const {
    I_Table* table = mDatabase->FindTable(String(u"t"));
    if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, "t");
    return *static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx));
  }
  I_FieldEx& Field(char16_t const* name) const {
    I_Field* field = Table().FindField(String(name));
    if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, name);
    return *static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }
  void Add(char16_t const* name, uint32_t type, uint32_t maxLength) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (maxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
    Table().CreateField(String(name), type, kFieldFlagNullable, properties);
  }

  // Adds a record whose fields take their defaults, with `i` set when given.
  uint32_t AddRecord(char const* i = nullptr) {
    Table().SetBlank(kValueAccess_ForAdd);
    if (i) Field(u"i").get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(i));
    return Table().AddRecord();
  }
  std::string Stored(char16_t const* name, uint32_t record) const {
    smart_ptr<I_Value> value = Field(name).get_Value()->Clone(false);
    Field(name).ReadValueInto(record, *value);
    return value->get_IsNull() ? "NULL" : std::string(value->get_String().getBufferUtf8());
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(SqlTableExpressions, TheKernelStartInstallsIt) {
  TableExpressionCompiler const installed = SetTableExpressionCompiler(nullptr);
  SetTableExpressionCompiler(installed);
  EXPECT_EQ(installed, &CompileSqlTableExpression);
}

TEST_F(SqlTableExpressions, ADefaultExpressionFillsEveryNewRecordAndComesBackWithTheDatabase) {
  struct Case {
    char16_t const* field;
    char16_t const* text;
    std::string value;
  };
  Case const cases[] = {
      {u"i", u"6 * 7", "42"},
      {u"i", u"CAST('12' AS INTEGER) + 1", "13"},
      {u"s", u"UPPER('ab') || 'c'", "ABc"},
      {u"s", u"CASE WHEN 1 > 2 THEN 'no' ELSE 'yes' END", "yes"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    Field(c.field).put_DefaultExpression(String(c.text));
    EXPECT_TRUE(Field(c.field).get_IsDefaultExpressionCorrect());
    EXPECT_EQ(Stored(c.field, AddRecord()), c.value);
    Reopen();
    EXPECT_EQ(Field(c.field).get_DefaultExpression(), String(c.text));
    EXPECT_EQ(Stored(c.field, AddRecord()), c.value);
  }
}

TEST_F(SqlTableExpressions, ADefaultThatReadsAFieldOrDoesNotCompileIsRefused) {
  struct Case {
    char16_t const* text;
    uint32_t code;
  };
  Case const cases[] = {
      {u"s || 'x'", ERR_FIELD_WRONG_DEFAULT_EXPRESSION},
      {u"i + 1", ERR_FIELD_WRONG_DEFAULT_EXPRESSION},
      {u"1 +", ERR_FIELD_WRONG_DEFAULT_EXPRESSION},
      {u"nothing", ERR_DB_IDENTIFIER_NOT_FOUND},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(test::ErrorOf([&] { Field(u"s").put_DefaultExpression(String(c.text)); }), c.code);
    EXPECT_FALSE(Field(u"s").get_IsDefaultExpressionCorrect());
    uint32_t const records = Table().get_RecordCount();
    EXPECT_EQ(test::ErrorOf([&] { AddRecord(); }), c.code)
        << "a default that does not compile refuses the record";
    EXPECT_EQ(Table().get_RecordCount(), records);
  }
}

TEST_F(SqlTableExpressions, ACheckReadsTheRecordBeingAddedOrChanged) {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(
      smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(u"i > 0 AND i < 10"))));
  auto* table = dynamic_cast<tqr::Table*>(&Table());
  ASSERT_NE(table, nullptr);
  smart_ptr<I_Constraint> check = table->CreateTableConstraint(
      String(u"small"), kConstraint_Check, false, smart_ptr<const I_PropertyContainer>(properties.get()));
  ASSERT_TRUE(check);
  ASSERT_EQ(check->get_FieldCount(), 1u);
  EXPECT_EQ(static_cast<I_Field*>(check->get_Field(1)), static_cast<I_Field*>(&Field(u"i")));

  uint32_t const kept = AddRecord("5");
  EXPECT_EQ(AddRecord(nullptr), 2u) << "NULL breaks no check";
  for (char const* refused : {"0", "10", "-3"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(test::ErrorOf([&] { AddRecord(refused); }), ERR_CONSTRAINT_CHECK_VIOLATION);
    Table().put_RecID(kept);
    Field(u"i").get_ValueForUpdate(kValueAccess_ForUpdate)->put_String(String(refused));
    EXPECT_EQ(test::ErrorOf([&] { Table().UpdateRecord(); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  }
  EXPECT_EQ(Table().get_RecordCount(), 2u);
  EXPECT_EQ(Stored(u"i", kept), "5");
}

}  // namespace
}  // namespace tqr
