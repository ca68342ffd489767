// The identifier case rule of a real database: its tables and their fields
// follow it, names that would meet refuse the change, and a read-only database
// refuses it before anything changes.
#include <gtest/gtest.h>

#include <string>

#include "database_stand_ins.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::Utf8;

struct Refusal {
  uint32_t code = 0;
  std::string named;
};

template <class Action>
Refusal RefusalOf(Action action) {
  try {
    action();
  } catch (xException const& error) {
    return {error.get_ErrorCode(), Utf8(error.get_Param(1))};
  }
  return {};
}

Record_Imp* RecordOf(smart_ptr<I_Table> const& table) {
  return static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId))->get_Record();
}

class CaseRuleOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "case.zdb").c_str())));
    mDatabase->Create();
  }
  void TearDown() override { mDatabase->Close(); }
  smart_ptr<I_Table> Make(char16_t const* name) {
    return mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(CaseRuleOnDisk, TablesAandaMadeWhileCaseCountedRefuseTheSwitch) {
  mDatabase->put_IdentsCaseSensitive(true);
  smart_ptr<I_Table> upper = Make(u"A");
  smart_ptr<I_Table> lower = Make(u"a");
  Refusal const refusal = RefusalOf([&] { mDatabase->put_IdentsCaseSensitive(false); });
  EXPECT_EQ(refusal.code, uint32_t{ERR_TABLE_NAME_NOT_UNIQUE});
  EXPECT_EQ(refusal.named, "a");
  EXPECT_TRUE(mDatabase->get_IdentsCaseSensitive());
  EXPECT_EQ(mDatabase->FindTable(String(u"A")), upper.get());
  EXPECT_EQ(mDatabase->FindTable(String(u"a")), lower.get());
  EXPECT_EQ(RefusalOf([&] { Make(u"a"); }).code, uint32_t{ERR_TABLE_NAME_NOT_UNIQUE})
      << "the exact name stays taken";
}

TEST_F(CaseRuleOnDisk, ManyNamesBetweenTheTwoDoNotHideThem) {
  // Under the old rule the two names hash apart: dozens of others stand
  // between them in any hash order.
  mDatabase->put_IdentsCaseSensitive(true);
  for (int i = 0; i < 40; ++i) Make(String(u"t").addUInt(static_cast<uint32_t>(i)).c_str());
  Make(u"Orders");
  for (int i = 40; i < 80; ++i) Make(String(u"t").addUInt(static_cast<uint32_t>(i)).c_str());
  Make(u"ORDERS");
  EXPECT_EQ(RefusalOf([&] { mDatabase->put_IdentsCaseSensitive(false); }).code,
            uint32_t{ERR_TABLE_NAME_NOT_UNIQUE});
  EXPECT_TRUE(mDatabase->get_IdentsCaseSensitive());
}

// A field that only has a name: fields refuse a second name in any case of
// their own accord, so the pair is put in the record buffer directly, as a
// table loaded from an older file may hold it.
class NamedFieldStub final : public test::Counted<test::FieldStub> {
 public:
  explicit NamedFieldStub(char16_t const* name) : mName(name) {}
  const String& get_Name() const override { return mName; }
  uint32_t get_Type() const override { return kTypeLong; }
  smart_ptr<I_Value> get_Value() const override { return nullptr; }

 private:
  String mName;
};

TEST_F(CaseRuleOnDisk, FieldsFAndfOfOneTableRefuseTheSwitch) {
  mDatabase->put_IdentsCaseSensitive(true);
  smart_ptr<I_Table> table = Make(u"T");
  smart_ptr<I_Field> upper = CreateFieldFromProperties(String(u"F"), kTypeLong, 0, nullptr, table.get());
  Record_Imp* record = RecordOf(table);
  smart_ptr<I_Field> lower(new NamedFieldStub(u"f"));
  record->AddField(lower);
  Refusal const refusal = RefusalOf([&] { mDatabase->put_IdentsCaseSensitive(false); });
  EXPECT_EQ(refusal.code, uint32_t{ERR_FIELD_NAME_NOT_UNIQUE});
  EXPECT_TRUE(mDatabase->get_IdentsCaseSensitive());
  EXPECT_EQ(record->FindField(String(u"F")), upper.get());
  EXPECT_EQ(record->FindField(String(u"f")), lower.get())
      << "both stay found under the rule they were made by";
  record->RemoveField(lower.get());
  mDatabase->put_IdentsCaseSensitive(false);
  EXPECT_FALSE(mDatabase->get_IdentsCaseSensitive()) << "without the pair the switch goes through";
}

TEST_F(CaseRuleOnDisk, FieldNamesAreKeyedAgainWhenTheRuleChanges) {
  smart_ptr<I_Table> table = Make(u"Goods");
  CreateFieldFromProperties(String(u"Price"), kTypeLong, 0, nullptr, table.get());
  Record_Imp* record = RecordOf(table);
  EXPECT_NE(record->FindField(String(u"PRICE")), nullptr);
  mDatabase->put_IdentsCaseSensitive(true);
  EXPECT_EQ(record->FindField(String(u"PRICE")), nullptr);
  EXPECT_NE(record->FindField(String(u"Price")), nullptr);
  mDatabase->put_IdentsCaseSensitive(false);
  EXPECT_NE(record->FindField(String(u"PRICE")), nullptr);
  EXPECT_EQ(mDatabase->FindTable(String(u"GOODS")), table.get());
}

TEST_F(CaseRuleOnDisk, AReadOnlySchemaRefusesBothSettingsBeforeAnythingChanges) {
  mDatabase->put_IsReadOnly(true);
  ASSERT_TRUE(mDatabase->get_Schema()->get_IsReadOnly());
  EXPECT_EQ(RefusalOf([&] { mDatabase->put_IdentsCaseSensitive(true); }).code, uint32_t{ERR_DB_READ_ONLY});
  EXPECT_EQ(RefusalOf([&] { mDatabase->put_KeyDelimiter(u'/'); }).code, uint32_t{ERR_DB_READ_ONLY});
  EXPECT_FALSE(mDatabase->get_IdentsCaseSensitive());
  EXPECT_EQ(mDatabase->get_KeyDelimiter(), u'.');
  mDatabase->put_IsReadOnly(false);
}

TEST_F(CaseRuleOnDisk, SettingTheCurrentValueWritesNothing) {
  constexpr uint32_t kCaseProperty = 46;
  constexpr uint32_t kDelimiterProperty = 57;
  bool found = true;
  mDatabase->put_KeyDelimiter(u'.');
  mDatabase->put_IdentsCaseSensitive(false);
  mDatabase->ReadSchemaInt(kDelimiterProperty, &found);
  EXPECT_FALSE(found) << "the delimiter was not written";
  mDatabase->ReadSchemaInt(kCaseProperty, &found);
  EXPECT_FALSE(found) << "the case rule was not written";
  mDatabase->put_KeyDelimiter(u':');
  mDatabase->put_IdentsCaseSensitive(true);
  EXPECT_EQ(mDatabase->ReadSchemaInt(kDelimiterProperty, &found), int32_t{u':'});
  EXPECT_TRUE(found);
  EXPECT_EQ(mDatabase->ReadSchemaInt(kCaseProperty, &found), 1);
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tqr
