// The table object: its system fields, its faces, its fixed answers, the
// last-added record id of each connection and the preconditions of a change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

// Sets the calling thread's connection for its scope.
class StConnection {
 public:
  explicit StConnection(uint32_t id) : mSaved(GetClientContext()->ConnectionId) {
    GetClientContext()->ConnectionId = id;
  }
  ~StConnection() { GetClientContext()->ConnectionId = mSaved; }
  StConnection(StConnection const&) = delete;
  StConnection& operator=(StConnection const&) = delete;

 private:
  uint32_t mSaved;
};

smart_ptr<Table> MakeOpenTable(char16_t const* name, int32_t id) {
  smart_ptr<Table> table(new Table(nullptr, String(name), id, kTableStorage_Separate));
  table->get_TableStorage()->Create();
  return table;
}

TEST(TableObjectTest, FullTableShowsRecIDThenOIDBeforeTheUserFields) {
  smart_ptr<Table> table(new Table(nullptr, String(u"t"), 4, kTableStorage_Separate));
  EXPECT_EQ(table->get_SystemFieldCount(), 2u);
  EXPECT_EQ(table->get_FieldCount(), 0u);
  Record_Imp* record = table->get_Record();
  ASSERT_EQ(record->get_FieldCount(), 2u);
  EXPECT_EQ(record->get_Field(1)->get_Name(), String(u"RecID"));
  EXPECT_EQ(record->get_Field(1)->get_Type(), kTypeRecID);
  EXPECT_EQ(record->get_Field(2)->get_Name(), String(u"OID"));
  EXPECT_EQ(record->get_Field(2)->get_Type(), kTypeOID);
  // User positions count behind the system fields.
  smart_ptr<I_Field> user = table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
  EXPECT_EQ(table->get_FieldCount(), 1u);
  EXPECT_EQ(table->get_Field(1).get(), user.get());
  EXPECT_EQ(record->get_FieldPosition(user.get()), 3u);
}

TEST(TableObjectTest, ResultTableHasNoSystemFields) {
  smart_ptr<Table> table(new Table(nullptr, String(u"r"), -4, kTableStorage_Separate, kTblResultTable));
  EXPECT_EQ(table->get_SystemFieldCount(), 0u);
  EXPECT_EQ(table->get_Record()->get_FieldCount(), 0u);
  EXPECT_TRUE(table->get_IsTemporary());
}

TEST(TableObjectTest, KindDecidesTemporaryAndSystem) {
  struct Case {
    std::string mName;
    ETableKind mKind;
    bool mTemporary;
    bool mSystem;
  };
  for (Case const& c :
       {Case{"permanent", kTblPermanent, false, false}, Case{"temporary", kTblTemporary, true, false},
        Case{"system", kTblSystem, false, true}, Case{"result", kTblResultTable, true, false}}) {
    SCOPED_TRACE(c.mName);
    smart_ptr<Table> table(new Table(nullptr, String(u"k"), 5, kTableStorage_Separate, c.mKind));
    EXPECT_EQ(table->get_IsTemporary(), c.mTemporary);
    EXPECT_EQ(table->get_IsSystem(), c.mSystem);
  }
}

TEST(TableObjectTest, FixedAnswersIgnoreWhatIsPut) {
  smart_ptr<Table> table(new Table(nullptr, String(u"t"), 4, kTableStorage_Separate));
  table->put_MaxRecordCount(10);
  table->put_RecordBufferSize(4096);
  EXPECT_EQ(table->get_MaxRecordCount(), 0xFFFFFFFFu);
  EXPECT_EQ(table->get_RecordBufferSize(), 0u);
  EXPECT_TRUE(table->get_IsNative());
  EXPECT_FALSE(table->get_IsIndirect());
}

TEST(TableObjectTest, FacesAnswerThroughOneCount) {
  smart_ptr<Table> table(new Table(nullptr, String(u"t"), 4, kTableStorage_Separate));
  auto* ex = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  auto* plain = static_cast<I_Table*>(table->QueryInterface(I_Table::kInterfaceId));
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(static_cast<I_Table*>(ex), plain);
  for (uint32_t id : {353u, 502u, 554u, 608u, 751u, 1004u, 2001u, 2051u}) {
    SCOPED_TRACE(id);
    EXPECT_NE(table->QueryInterface(id), nullptr);
  }
  EXPECT_EQ(table->QueryInterface(999), nullptr);
  uint32_t const before = table->get_RefsCount();
  smart_ptr<I_Consumer> consumer(static_cast<I_Consumer*>(table->QueryInterface(I_Consumer::kInterfaceId)));
  EXPECT_EQ(table->get_RefsCount(), before + 1);
  EXPECT_EQ(consumer->get_ConsumerName(), String(u"table 't'"));
  auto* goods = static_cast<I_Goods*>(table->QueryInterface(I_Goods::kInterfaceId));
  EXPECT_EQ(goods->get_Description(), String(u"table 't'"));
}

TEST(TableObjectTest, LocaleAndEncryptionParentIsTheDatabaseWithoutKeepingItAlive) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  uint32_t const before = database->get_RefsCount();
  smart_ptr<Table> table(new Table(database.get(), String(u"t"), 4, kTableStorage_Separate));
  EXPECT_EQ(database->get_RefsCount(), before) << "the table keeps its database alive";
  auto* locale = static_cast<I_Localizable*>(table->QueryInterface(kIID_Localizable));
  smart_ptr<I_Localizable> parent = locale->get_Parent();
  EXPECT_EQ(parent.get(), database->QueryInterface(kIID_Localizable));
  parent = nullptr;
  auto* encryption = static_cast<I_EncryptableEx*>(table->QueryInterface(I_EncryptableEx::kInterfaceId));
  EXPECT_EQ(encryption->get_EncryptionParent(), database->QueryInterface(I_EncryptableEx::kInterfaceId))
      << "the database's key reaches its tables";
  table->OnDatabaseDestroy();
  EXPECT_EQ(locale->get_Parent().get(), nullptr);
  EXPECT_EQ(encryption->get_EncryptionParent(), nullptr);
}

TEST(TableObjectTest, EachConnectionKeepsItsOwnLastAddedRecord) {
  smart_ptr<Table> table = MakeOpenTable(u"t", 4);
  table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
  {
    StConnection first(71);
    table->AddRecord();
  }
  {
    StConnection second(72);
    table->AddRecord();
    table->AddRecord();
  }
  {
    StConnection first(71);
    EXPECT_EQ(table->get_LastAddedRecID(), 1u);
  }
  {
    StConnection second(72);
    EXPECT_EQ(table->get_LastAddedRecID(), 3u);
  }
  table->ForgetClientLastAdded(71);
  StConnection first(71);
  EXPECT_EQ(table->get_LastAddedRecID(), 0u) << "a forgotten connection starts afresh";
}

TEST(TableObjectTest, CheckRecordExistsOfZeroNamesTheRecordAndTable) {
  smart_ptr<Table> table = MakeOpenTable(u"named", 4);
  try {
    table->CheckRecordExists(0);
    FAIL() << "record 0 exists";
  } catch (xTableError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_RECORD_NOT_FOUND);
    EXPECT_EQ(error.get_Param(1), String(u"0"));
    EXPECT_EQ(error.get_Param(2), String(u"named"));
  }
}

TEST(TableObjectTest, ChangesNeedAnOpenStorage) {
  smart_ptr<Table> table = MakeOpenTable(u"c", 4);
  table->CreateField(String(u"v"), kTypeLong, 0, nullptr);
  table->AddRecord();
  table->get_TableStorage()->Close();
  for (auto const& change : std::vector<std::pair<std::string, std::function<void()>>>{
           {"add", [&] { table->AddRecord(); }},
           {"update", [&] { table->UpdateRecord(1); }},
           {"delete", [&] { table->DeleteRecord(1); }},
           {"delete all", [&] { table->DeleteAllRecords(nullptr); }}}) {
    SCOPED_TRACE(change.first);
    try {
      change.second();
      FAIL() << "a closed table changed";
    } catch (xOSFileError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_OPEN);
    }
  }
}

// A table an application still holds when its database is closed and gone
// reaches nothing of the database: it answers as a table without records
// and refuses every change as one whose storage is not open.
TEST(TableObjectTest, ATableHeldPastItsDatabaseRefusesChangesAndReadsNothing) {
  test::TempFolder folder;
  smart_ptr<I_Table> table;
  {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "gone.zdb").c_str())));
    database->Create();
    table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> field = table->CreateField(String(u"v"), kTypeLong, kFieldFlagIndexed, nullptr);
    field->get_Value()->put_Long(5);
    table->AddRecord();
    database->Close();
  }
  Table& gone = dynamic_cast<Table&>(*table);
  EXPECT_EQ(gone.get_DatabasePtr(), nullptr);
  EXPECT_EQ(gone.get_RecordCount(), 0u);
  EXPECT_FALSE(gone.FirstRecord());
  EXPECT_FALSE(gone.put_RecID(1));
  for (auto const& change : std::vector<std::pair<std::string, std::function<void()>>>{
           {"add", [&] { gone.AddRecord(); }},
           {"update", [&] { gone.UpdateRecord(1); }},
           {"delete", [&] { gone.DeleteRecord(1); }},
           {"delete all", [&] { gone.DeleteAllRecords(nullptr); }}}) {
    SCOPED_TRACE(change.first);
    try {
      change.second();
      FAIL() << "a table of a closed database changed";
    } catch (xOSFileError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_OPEN);
    }
  }
}

TEST(TableObjectTest, ForEachFieldGoesOnAfterAFieldFails) {
  smart_ptr<Table> table = MakeOpenTable(u"t", 4);
  table->CreateField(String(u"a"), kTypeLong, 0, nullptr);
  table->CreateField(String(u"b"), kTypeLong, 0, nullptr);
  std::vector<std::string> seen;
  table->ForEachField([&](I_Field* field) {
    seen.emplace_back(field->get_Name().getBufferUtf8());
    throw xFieldError(ERR_FIELD_ERROR, "refused");
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace tqr
