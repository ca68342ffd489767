// Renaming a table of a database on disk: the stored texts of its checks and
// of its calculated fields' formulas that qualify a field by the table's name
// follow it (in their own quotes), so after reopening every check still
// refuses what it refused and every formula still computes; a name that no
// text can spell is refused and nothing changes.
#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/constraints/constraint_check.h"
#include "zkernel/database/database.h"
#include "zkernel/expressions/methods/method_sql.h"
#include "zkernel/fields/i_field_ex.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::ErrorOf;
using Row = std::vector<std::optional<int32_t>>;

struct Text {
  char16_t const* owner;
  char const* text;
};

// Every case in the machine's byte order and in the other one.
class TableRenameTexts : public ::testing::TestWithParam<bool> {
 protected:
  // Database "rename.zdb" with table "t" of the nullable Long fields a and b.
  void SetUp() override {
    mDatabase = OnDisk();
    mDatabase->Create();
    mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    mName = u"t";
    for (char16_t const* name : {u"a", u"b"})
      T().CreateField(String(name), kTypeLong, kFieldFlagNullable, Properties(nullptr));
  }
  void TearDown() override {
    if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
  }
  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "rename.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = OnDisk();
    mDatabase->Open();
  }
  void Rename(char16_t const* name) {
    T().put_Name(String(name));
    mName = name;
  }

  Table& T() const {
    I_Table* table = mDatabase->FindTable(String(mName));
    if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, mName.c_str());
    return dynamic_cast<Table&>(*table);
  }
  I_FieldEx& F(char16_t const* name) const {
    I_Field* field = T().FindField(String(name));
    if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, name);
    return *static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }
  static smart_ptr<I_PropertyContainer> Properties(char16_t const* formula) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (formula) properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(formula)));
    return properties;
  }
  void Formula(char16_t const* name, char16_t const* text) {
    T().CreateField(String(name), kTypeLong, kFieldFlagNullable, Properties(text));
  }
  void Check(char16_t const* name, char16_t const* text) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(text))));
    ASSERT_TRUE(T().CreateTableConstraint(String(name), kConstraint_Check, false,
                                          smart_ptr<const I_PropertyContainer>(properties.get())));
  }

  // Sets the first two fields (the others stay NULL) and adds the record.
  uint32_t Add(Row const& values) {
    T().SetBlank(kValueAccess_ForAdd);
    for (uint16_t i = 0; i < 2; ++i) {
      I_Field* field = T().get_FieldPtr(i + 1u);
      I_Value* value = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx))
                           ->get_ValueForUpdate(kValueAccess_ForAdd);
      if (i < values.size() && values[i])
        value->put_Long(*values[i]);
      else
        value->put_IsNull(true);
    }
    return T().AddRecord();
  }
  std::optional<int32_t> Stored(uint32_t recID, char16_t const* name) const {
    I_FieldEx& field = F(name);
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    field.ReadValueInto(recID, *value);
    return value->get_IsNull() ? std::nullopt : std::optional<int32_t>(value->get_Long());
  }
  // The stored text of a check (by its name) or of a formula (by its field).
  std::string TextOf(char16_t const* owner) const {
    if (auto* check = dynamic_cast<Constraint_Check_Imp*>(T().get_ConstraintByName(String(owner))))
      return check->get_CheckText().getBufferUtf8();
    smart_ptr<I_Method> method = F(owner).get_Method();
    auto* formula = dynamic_cast<Method_SQL*>(method.get());
    return formula ? std::string(formula->get_Text().getBufferUtf8()) : std::string("(no text)");
  }
  void ExpectTexts(std::vector<Text> const& texts) const {
    for (Text const& text : texts) {
      SCOPED_TRACE(String(text.owner).getBufferUtf8());
      EXPECT_EQ(TextOf(text.owner), text.text);
    }
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  String mName;
};

// Quoted, unquoted and differently cased qualifiers all follow; a literal
// holding the name and a name that qualifies nothing stay.
TEST_P(TableRenameTexts, ChecksAndFormulasFollowTheNewNameAfterReopening) {
  Check(u"positive", u"t.a > 0");
  Check(u"small", u"\"t\".b < 100 OR b IS NULL");
  Check(u"cased", u"T.a < 1000 AND 't.a' <> CAST(a AS VARCHAR(9))");
  Formula(u"total", u"`t`.a + t.b");
  Formula(u"twice", u"2 * a");
  ASSERT_EQ(Add({1, 2}), 1u);
  Rename(u"renamed");
  std::vector<Text> const texts = {{u"positive", "renamed.a > 0"},
                                   {u"small", "\"renamed\".b < 100 OR b IS NULL"},
                                   {u"cased", "renamed.a < 1000 AND 't.a' <> CAST(a AS VARCHAR(9))"},
                                   {u"total", "`renamed`.a + renamed.b"},
                                   {u"twice", "2 * a"}};
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopening" : "before reopening");
    if (reopened) Reopen();
    EXPECT_EQ(mDatabase->FindTable(String(u"t")), nullptr);
    ASSERT_EQ(T().get_ConstraintCount(), 3u);
    ExpectTexts(texts);
    uint32_t const count = T().get_RecordCount();
    for (Row const& refused : {Row{0, 1}, Row{1, 100}, Row{1000, 1}}) {
      SCOPED_TRACE(std::to_string(*refused[0]) + " " + std::to_string(*refused[1]));
      EXPECT_EQ(ErrorOf([&] { Add(refused); }), ERR_CONSTRAINT_CHECK_VIOLATION);
    }
    EXPECT_EQ(T().get_RecordCount(), count);
    uint32_t const added = Add({5, 6});
    EXPECT_EQ(Stored(added, u"total"), 11);
    EXPECT_EQ(Stored(1, u"total"), 3);
    EXPECT_EQ(Stored(added, u"twice"), 10);
  }
}

// A table named as one of its fields: only the qualifiers are the table's.
// A new name that is no plain word is written quoted.
TEST_P(TableRenameTexts, ANameThatIsAlsoAFieldsChangesOnlyWhereItQualifies) {
  F(u"a").put_Name(String(u"t"));
  Check(u"mixed", u"t.t > 0 AND t < 100 AND t.b >= t");
  Formula(u"sum", u"t + t.t + t.b");
  Add({1, 2});
  Rename(u"new t");
  std::vector<Text> const texts = {{u"mixed", "\"new t\".t > 0 AND t < 100 AND \"new t\".b >= t"},
                                   {u"sum", "t + \"new t\".t + \"new t\".b"}};
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopening" : "before reopening");
    if (reopened) Reopen();
    ASSERT_EQ(T().get_ConstraintCount(), 1u);
    ExpectTexts(texts);
    EXPECT_EQ(ErrorOf([&] { Add({0, 1}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
    EXPECT_EQ(ErrorOf([&] { Add({5, 4}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
    EXPECT_EQ(Stored(Add({3, 7}), u"sum"), 13);
  }
}

// No quote can hold the new name while a check qualifies by the table's
// name: the rename is refused and the table, its texts and the schema stay.
TEST_P(TableRenameTexts, ANameNoTextCanSpellIsRefusedAndChangesNothing) {
  Check(u"positive", u"t.a > 0");
  Formula(u"total", u"a + b");
  String const unspellable(u"q\"`");
  EXPECT_EQ(ErrorOf([&] { T().put_Name(unspellable); }), ERR_TABLE_IN_USE);
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopening" : "before reopening");
    if (reopened) Reopen();
    EXPECT_EQ(std::string(T().get_Name().getBufferUtf8()), "t");
    EXPECT_EQ(mDatabase->FindTable(unspellable), nullptr);
    ExpectTexts({{u"positive", "t.a > 0"}, {u"total", "a + b"}});
    EXPECT_EQ(ErrorOf([&] { Add({0, 1}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
    EXPECT_EQ(Stored(Add({1, 1}), u"total"), 2);
  }
  // Without a text qualifying by the name the table takes it.
  T().DropConstraint(String(u"positive"));
  Rename(unspellable.c_str());
  Reopen();
  EXPECT_EQ(std::string(T().get_Name().getBufferUtf8()), "q\"`");
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TableRenameTexts, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& param) {
                           return param.param ? std::string("Swapped") : std::string("Native");
                         });

}  // namespace
}  // namespace tqr
