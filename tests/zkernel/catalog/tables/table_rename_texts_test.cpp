// Renaming a table of a database on disk: the stored texts of its checks and
// of its calculated fields' formulas that qualify a field by the table's name
// follow it (in their own quotes), so after reopening every check still
// refuses what it refused and every formula still computes; a name that no
// text can spell is refused and nothing changes; a schema store that fails
// part way through a rename of the table or of a field leaves the old name
// and every old text, in memory and after reopening.
#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace table_rename_texts_test {
namespace {

using test::ErrorOf;
using Row = std::vector<std::optional<int32_t>>;

// The database's schema seen through a store whose planned write fails
// (with the error of a file that cannot be written) before it changes
// anything; every other call goes through.
class FailingSchema final : public UnknownImpl<I_Schema> {
 public:
  explicit FailingSchema(smart_ptr<I_Schema> store) : mStore(std::move(store)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_Schema>(this)}, {0, 0}};
    return kTable;
  }
  // The k-th write from now (from 1) fails; 0 plans none.
  void PlanFailureAt(uint32_t k) {
    mWrites = 0;
    mFailAt = k;
    mFailed = false;
  }
  bool get_Failed() const { return mFailed; }

  bool get_IsActive() const override { return mStore->get_IsActive(); }
  bool get_IsReadOnly() const override { return mStore->get_IsReadOnly(); }
  uint32_t get_SystemIndexCount() const override { return mStore->get_SystemIndexCount(); }
  uint32_t get_SystemLinkCount() const override { return mStore->get_SystemLinkCount(); }
  void IncrementChangeCounter() override { mStore->IncrementChangeCounter(); }
  uint64_t get_ChangeCounter() const override { return mStore->get_ChangeCounter(); }
  void CreateSystemTables() override { mStore->CreateSystemTables(); }
  void OpenSystemTables() override { mStore->OpenSystemTables(); }
  void CloseSystemTables() override { mStore->CloseSystemTables(); }
  void FlushSystemTables() override { mStore->FlushSystemTables(); }
  int32_t ReadInt(I_SchemaStorable_Impl const& object, String const& property, bool* found) const override {
    return mStore->ReadInt(object, property, found);
  }
  int32_t ReadInt(int32_t schemaId, String const& property, bool* found) const override {
    return mStore->ReadInt(schemaId, property, found);
  }
  int64_t ReadInt64(I_SchemaStorable_Impl const& object, String const& property,
                    int64_t fallback) const override {
    return mStore->ReadInt64(object, property, fallback);
  }
  String ReadString(I_SchemaStorable_Impl const& object, String const& property) const override {
    return mStore->ReadString(object, property);
  }
  String ReadLongText(I_SchemaStorable_Impl const& object, String const& property) const override {
    return mStore->ReadLongText(object, property);
  }
  int32_t ReadInt(I_SchemaStorable_Impl const& object, uint32_t code, bool* found) const override {
    return mStore->ReadInt(object, code, found);
  }
  String ReadString(I_SchemaStorable_Impl const& object, uint32_t code) const override {
    return mStore->ReadString(object, code);
  }
  void WriteString(I_SchemaStorable_Impl& object, String const& property, String const* text,
                   bool flag) override {
    BeforeWrite();
    mStore->WriteString(object, property, text, flag);
  }
  void WriteInt(I_SchemaStorable_Impl& object, String const& property, int64_t value, bool flag) override {
    BeforeWrite();
    mStore->WriteInt(object, property, value, flag);
  }
  void WriteLongText(I_SchemaStorable_Impl& object, String const& property, String const& text,
                     bool flag) override {
    BeforeWrite();
    mStore->WriteLongText(object, property, text, flag);
  }
  void WriteString(I_SchemaStorable_Impl& object, uint32_t code, String const& text) override {
    BeforeWrite();
    mStore->WriteString(object, code, text);
  }
  void WriteInt(I_SchemaStorable_Impl& object, uint32_t code, int64_t value) override {
    BeforeWrite();
    mStore->WriteInt(object, code, value);
  }
  void DeleteStoredProperty(I_SchemaStorable_Impl& object, String const& property) override {
    BeforeWrite();
    mStore->DeleteStoredProperty(object, property);
  }
  void RemoveDefinition(I_SchemaStorable_Impl& object) override {
    BeforeWrite();
    mStore->RemoveDefinition(object);
  }

 private:
  void BeforeWrite() {
    if (mFailAt == 0 || ++mWrites != mFailAt) return;
    mFailed = true;
    throw xOSFileError(ERR_OS_FILE, "sysItemDescription");
  }

  smart_ptr<I_Schema> mStore;
  uint32_t mWrites = 0;
  uint32_t mFailAt = 0;
  bool mFailed = false;
};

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

// A rename stores the new name and every rewritten text; a store that fails
// at any of those writes puts back what was stored, so that the table (or
// the field) keeps its old name and every check and formula its old text,
// in memory, in the database's name map and in the schema, and each still
// refuses and computes as before. The sweep ends with the rename that no
// planned failure reaches, which takes everything to the new name.
TEST_P(TableRenameTexts, AStoreThatFailsPartWayLeavesTheOldNameAndEveryOldText) {
  struct Case {
    char const* mWhat;
    bool mOfTable;
    char16_t const* mOldName;
    char16_t const* mNewName;
    // The field the table's first field answers to before and after.
    char16_t const* mOldField;
    char16_t const* mNewField;
    std::vector<Text> mOld;
    std::vector<Text> mNew;
  };
  Case const cases[] = {
      {"field a to x",
       false,
       u"a",
       u"x",
       u"a",
       u"x",
       {{u"positive", "t.a > 0"}, {u"small", "t.b < 100 OR b IS NULL"}, {u"total", "t.a + t.b"}},
       {{u"positive", "t.x > 0"}, {u"small", "t.b < 100 OR b IS NULL"}, {u"total", "t.x + t.b"}}},
      {"table t to renamed",
       true,
       u"t",
       u"renamed",
       u"x",
       u"x",
       {{u"positive", "t.x > 0"}, {u"small", "t.b < 100 OR b IS NULL"}, {u"total", "t.x + t.b"}},
       {{u"positive", "renamed.x > 0"},
        {u"small", "renamed.b < 100 OR b IS NULL"},
        {u"total", "renamed.x + renamed.b"}}},
  };
  Check(u"positive", u"t.a > 0");
  Check(u"small", u"t.b < 100 OR b IS NULL");
  Formula(u"total", u"t.a + t.b");
  ASSERT_EQ(Add({1, 2}), 1u);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mWhat);
    bool renamed = false;
    for (uint32_t k = 1; k < 40 && !renamed; ++k) {
      SCOPED_TRACE("failure at write " + std::to_string(k));
      // The table answers to either name afterwards.
      Table& table = T();
      smart_ptr<FailingSchema> failing(new FailingSchema(table.get_SchemaContainer()));
      failing->PlanFailureAt(k);
      table.put_SchemaContainer(smart_ptr<I_Schema>(failing.get()));
      uint32_t const error = ErrorOf([&] {
        if (c.mOfTable)
          table.put_Name(String(c.mNewName));
        else
          F(c.mOldName).put_Name(String(c.mNewName));
      });
      table.put_SchemaContainer(nullptr);
      renamed = !failing->get_Failed();
      if (renamed) {
        ASSERT_EQ(error, 0u);
        if (c.mOfTable) mName = c.mNewName;
        break;
      }
      ASSERT_EQ(error, static_cast<uint32_t>(ERR_OS_FILE));
      for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after reopening" : "before reopening");
        if (reopened) Reopen();
        EXPECT_EQ(std::string(T().get_Name().getBufferUtf8()), String(mName).getBufferUtf8());
        if (c.mOfTable) {
          EXPECT_EQ(mDatabase->FindTable(String(c.mNewName)), nullptr);
        }
        EXPECT_NE(T().FindField(String(c.mOldField)), nullptr);
        if (!c.mOfTable) {
          EXPECT_EQ(T().FindField(String(c.mNewField)), nullptr);
        }
        ExpectTexts(c.mOld);
        EXPECT_EQ(ErrorOf([&] { Add({0, 1}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
        EXPECT_EQ(ErrorOf([&] { Add({1, 100}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
        EXPECT_EQ(Stored(1, u"total"), 3);
      }
    }
    ASSERT_TRUE(renamed) << "every write of the rename failed";
    for (bool reopened : {false, true}) {
      SCOPED_TRACE(reopened ? "renamed, after reopening" : "renamed, before reopening");
      if (reopened) Reopen();
      EXPECT_NE(T().FindField(String(c.mNewField)), nullptr);
      ExpectTexts(c.mNew);
      EXPECT_EQ(ErrorOf([&] { Add({0, 1}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
      EXPECT_EQ(Stored(1, u"total"), 3);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TableRenameTexts, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& param) {
                           return param.param ? std::string("Swapped") : std::string("Native");
                         });

}  // namespace
}  // namespace table_rename_texts_test
}  // namespace tqr
