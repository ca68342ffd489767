// Opening a database on disk: the schema objects beside tables (links of
// every kind, constraints and compound indexes) come back with the tables
// they belong to and still do their work; an open that fails leaves the
// database closed; reindex and diagnose of the whole database.
#include "zkernel/catalog/database/database_open.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "database_on_disk.h"
#include "support/client_handler_stub.h"
#include "support/fake_schema.h"
#include "support/stub_trigger.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/storage/volumes/encryptor.h"

namespace tqr {
namespace {

using test::AddLongs;
using test::ErrorOf;
using test::Native;

class DatabaseOpen : public test::DatabaseOnDisk {};

TEST_P(DatabaseOpen, AForeignKeyStillRefusesAfterReopening) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> parent = MakeTable(*database, u"parent", {u"id"});
    smart_ptr<I_Table> child = MakeTable(*database, u"child", {u"ref"});
    smart_ptr<PropertyContainer> unique(new PropertyContainer());
    unique->Add(smart_ptr<I_Property>(new Prop_Unique(smart_ptr<I_Unknown>(parent->get_Field(1).get()))));
    Native(parent).CreateTableConstraint(String(u"pk"), kConstraint_Unique, false,
                                         smart_ptr<const I_PropertyContainer>(unique.get()));
    AddLongs(parent, {1});
    smart_ptr<I_PropertyContainer> key = Create_ForeignKey_Properties(
        smart_ptr<I_Unknown>(parent->get_Field(1).get()), smart_ptr<I_Unknown>(child->get_Field(1).get()),
        kOnDelete_Restrict, kOnUpdate_Restrict, false);
    Native(child).CreateTableConstraint(String(u"fk"), kConstraint_ForeignKey, false,
                                        smart_ptr<const I_PropertyContainer>(key.get()));
    AddLongs(child, {1});
    EXPECT_NE(ErrorOf([&] { AddLongs(child, {2}); }), 0u);
    database->Close();
  }
  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  smart_ptr<I_Table> child = reopened->get_Table(String(u"child"));
  smart_ptr<I_Table> parent = reopened->get_Table(String(u"parent"));
  ASSERT_TRUE(child && parent);
  EXPECT_NE(Native(parent).get_ConstraintByName(String(u"pk")), nullptr);
  EXPECT_NE(Native(child).get_ConstraintByName(String(u"fk")), nullptr);
  EXPECT_NE(ErrorOf([&] { AddLongs(child, {2}); }), 0u);
  EXPECT_NE(ErrorOf([&] { AddLongs(parent, {1}); }), 0u);
  // Dropped, both take their items with them.
  Native(child).DropConstraint(String(u"fk"));
  Native(parent).DropConstraint(String(u"pk"));
  reopened->Close();
  smart_ptr<Database> third = OnDisk();
  third->Open();
  EXPECT_EQ(Native(third->get_Table(String(u"parent"))).get_ConstraintByName(String(u"pk")), nullptr);
  EXPECT_EQ(Native(third->get_Table(String(u"child"))).get_ConstraintByName(String(u"fk")), nullptr);
  EXPECT_EQ(ErrorOf([&] { AddLongs(third->get_Table(String(u"child")), {2}); }), 0u);
  third->Close();
}

TEST_P(DatabaseOpen, ACompoundUniqueIndexStillRefusesADuplicateAfterReopening) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> pairs = MakeTable(*database, u"pairs", {u"a", u"b"});
    Native(pairs).CreateCompoundIndex(String(u"ab"), {pairs->get_Field(1).get(), pairs->get_Field(2).get()},
                                      true);
    AddLongs(pairs, {1, 2});
    database->Close();
  }
  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  smart_ptr<I_Table> pairs = reopened->get_Table(String(u"pairs"));
  ASSERT_TRUE(pairs);
  ASSERT_EQ(Native(pairs).get_CompoundIndexCount(), 1u);
  EXPECT_EQ(Native(pairs).get_CompoundIndex(1)->get_KeyCount(), 1u)
      << "its keys were written before the close";
  EXPECT_NE(ErrorOf([&] { AddLongs(pairs, {1, 2}); }), 0u) << "the stored index still refuses a duplicate";
  EXPECT_EQ(ErrorOf([&] { AddLongs(pairs, {1, 3}); }), 0u);
  // Dropped, its item goes: the next open finds no index.
  Native(pairs).DropCompoundIndex(Native(pairs).get_CompoundIndex(1).get());
  reopened->Close();
  smart_ptr<Database> third = OnDisk();
  third->Open();
  EXPECT_EQ(Native(third->get_Table(String(u"pairs"))).get_CompoundIndexCount(), 0u);
  third->Close();
}

TEST_P(DatabaseOpen, ABinaryLinkStillLinksAfterReopening) {
  int32_t storedId = 0;
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> left = MakeTable(*database, u"lefts", {u"n"});
    smart_ptr<I_Table> right = MakeTable(*database, u"rights", {u"n"});
    for (int32_t n : {1, 2}) {
      AddLongs(left, {n});
      AddLongs(right, {n});
    }
    smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(left.get()), smart_ptr<I_Unknown>(right.get()), kLinkSide_One, kLinkSide_Many,
        kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
    smart_ptr<I_Link> link = database->CreateLink(
        String(u"owns"), kLink_BinaryLink,
        smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
    ASSERT_TRUE(link);
    dynamic_cast<I_LinkEx&>(*link).LinkRecords({1, 2});
    storedId = dynamic_cast<I_LinkEx&>(*link).get_ID();
    database->Close();
  }
  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  smart_ptr<I_Link> link = reopened->get_Link(String(u"owns"));
  ASSERT_TRUE(link);
  auto& pairs = dynamic_cast<I_LinkEx&>(*link);
  EXPECT_EQ(pairs.get_ID(), storedId) << "the link keeps its ID, which names its files";
  EXPECT_TRUE(pairs.get_IsLinked({1, 2}));
  EXPECT_FALSE(pairs.get_IsLinked({2, 2}));
  pairs.LinkRecords({2, 1});
  EXPECT_TRUE(pairs.get_IsLinked({2, 1}));
  EXPECT_GT(reopened->GetNextLinkID(false), storedId) << "link IDs go on above the stored ones";
  reopened->DropLink(link);
  reopened->Close();
  smart_ptr<Database> third = OnDisk();
  third->Open();
  EXPECT_FALSE(third->get_Link(String(u"owns"))) << "a dropped link's item goes with it";
  third->Close();
}

TEST_P(DatabaseOpen, AnOpenThatFailsOnADamagedItemLeavesTheDatabaseClosed) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> table = MakeTable(*database, u"declared", {u"n"});
    // Damage written behind the table's back: its item names another table.
    Schema_OnSysTables& store = dynamic_cast<SysTablesSchema&>(*database->get_Schema()).get_Store();
    String const other(u"other");
    store.PutString(Native(table).get_SchemaID(), 58, &other, false);
    database->Close();
  }
  smart_ptr<Database> database = OnDisk();
  MakeTable(*database, u"declared", {u"n"});
  EXPECT_EQ(ErrorOf([&] { database->Open(); }), ERR_TABLE_NOT_FOUND)
      << "a table declared in code that the stored schema lacks";
  EXPECT_FALSE(database->get_IsOpen());
  // The files are free again: another object opens them, with the stored
  // table under its stored name.
  smart_ptr<Database> other = OnDisk();
  other->Open();
  EXPECT_TRUE(other->get_Table(String(u"other")));
  other->Close();
}

// Every file of the table `from` in the volume files of the folder is named
// as one of the table `to`, in the file table's records.
void RenameTableFiles(std::filesystem::path const& folder, uint32_t from, uint32_t to, bool bigEndian) {
  auto number = [bigEndian](std::vector<char> const& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
      value = value << 8 | static_cast<uint8_t>(bytes[at + (bigEndian ? i : width - 1 - i)]);
    return value;
  };
  size_t renamed = 0;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (bytes.size() < 4096) continue;
    uint64_t const table = 4096 + (number(bytes, 16, 4) - 1) * number(bytes, 4, 4);
    std::fstream out(entry.path(), std::ios::binary | std::ios::in | std::ios::out);
    for (uint64_t i = 1; i < number(bytes, 12, 4) && table + 24 * (i + 1) <= bytes.size(); ++i) {
      size_t const name = table + 24 * i + 16;
      if (number(bytes, name, 4) != from) continue;
      out.seekp(static_cast<std::streamoff>(name));
      for (size_t byte = 0; byte < 4; ++byte)
        out.put(static_cast<char>(to >> (8 * (bigEndian ? 3 - byte : byte))));
      ++renamed;
    }
  }
  EXPECT_NE(renamed, 0u) << "no file of table " << from;
}

TEST_P(DatabaseOpen, AStoredTableIdAtTheLimitLeavesNoIdToShare) {
  // A table's stored ID rewritten to the largest there is, its files named
  // by it: a new table must not be given it too, nor the one past it.
  int32_t old = 0;
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> table = MakeTable(*database, u"kept", {u"n"});
    AddLongs(table, {7});
    Schema_OnSysTables& store = dynamic_cast<SysTablesSchema&>(*database->get_Schema()).get_Store();
    String const id(u"2147483647");
    store.PutString(Native(table).get_SchemaID(), 59, &id, false);
    old = Native(table).get_ID();
    database->Close();
  }
  RenameTableFiles(mFolder.path(), static_cast<uint32_t>(old), 2147483647u,
                   GetParam() == (std::endian::native == std::endian::little));
  smart_ptr<Database> database = OnDisk();
  database->Open();
  smart_ptr<I_Table> kept = database->get_Table(String(u"kept"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(Native(kept).get_ID(), 2147483647);
  AddLongs(kept, {8});
  EXPECT_EQ(ErrorOf([&] { MakeTable(*database, u"added", {u"m"}); }), ERR_INTERNAL_INVALID_PARAMETER)
      << "no table ID is left";
  EXPECT_FALSE(database->get_Table(String(u"added")));
  AddLongs(kept, {9});
  EXPECT_EQ(Native(kept).get_RecordCount(), 3u);
  database->Close();
}

// The file-table record of a file of a table, found in the volume files of the
// folder by its internal name (table id, kind 3, `field`); the name's last
// byte is flipped there, so that the volume names another file. Returns the
// field part the name has then.
uint16_t FlipColumnFileName(std::filesystem::path const& folder, int32_t tableId, uint16_t field,
                            bool bigEndian) {
  auto number = [bigEndian](std::vector<char> const& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      auto const byte = static_cast<uint8_t>(bytes[at + (bigEndian ? i : width - 1 - i)]);
      value = value << 8 | byte;
    }
    return value;
  };
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (bytes.size() < 4096) continue;
    uint64_t const segmentSize = number(bytes, 4, 4);
    uint64_t const fileCount = number(bytes, 12, 4);
    uint64_t const table = 4096 + (number(bytes, 16, 4) - 1) * segmentSize;
    for (uint64_t i = 0; i < fileCount && table + 24 * (i + 1) <= bytes.size(); ++i) {
      size_t const name = table + 24 * i + 16;
      if (number(bytes, name, 4) != static_cast<uint32_t>(tableId) || number(bytes, name + 4, 2) != 3 ||
          number(bytes, name + 6, 2) != field)
        continue;
      std::fstream out(entry.path(), std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(static_cast<std::streamoff>(name + 7));
      out.put(static_cast<char>(bytes[name + 7] ^ 0x40));
      return static_cast<uint16_t>(field ^ (bigEndian ? 0x0040 : 0x4000));
    }
  }
  ADD_FAILURE() << "no file " << field << " of table " << tableId;
  return field;
}

TEST_P(DatabaseOpen, ATableWhoseRecordFileIsLostIsNotMadeAnewOverItsColumns) {
  int32_t id = 0;
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> table = MakeTable(*database, u"kept", {u"n"});
    for (int32_t n : {1, 2, 3}) AddLongs(table, {n});
    id = Native(table).get_ID();
    database->Close();
  }
  bool const bigEndian = GetParam() == (std::endian::native == std::endian::little);
  // Field 0: the record bitmap.
  uint16_t const damaged = FlipColumnFileName(mFolder.path(), id, 0, bigEndian);
  {
    // Made anew, the table would show no rows and its new files would stand
    // beside the old columns under their names.
    smart_ptr<Database> database = OnDisk();
    uint32_t const error = ErrorOf([&] { database->Open(); });
    smart_ptr<I_Table> kept = error ? nullptr : database->get_Table(String(u"kept"));
    EXPECT_FALSE(kept && Native(kept).get_RecordCount() == 0) << "the damaged table opened empty";
    if (database->get_IsOpen()) database->Close();
  }
  // The byte mended, the rows are all there.
  FlipColumnFileName(mFolder.path(), id, damaged, bigEndian);
  smart_ptr<Database> database = OnDisk();
  database->Open();
  smart_ptr<I_Table> kept = database->get_Table(String(u"kept"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(Native(kept).get_RecordCount(), 3u);
  database->Close();
}

TEST_P(DatabaseOpen, ReindexAndDiagnoseCoverTheWholeDatabase) {
  smart_ptr<Database> database = OnDisk();
  EXPECT_EQ(ErrorOf([&] { database->Diagnose(nullptr, kVerbose_Low); }), ERR_OS_FILE_NOT_OPEN);
  {
    test::WarningsCollector collector;
    database->Reindex();
    std::vector<std::string> const warnings = collector.Entries();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Can not reindex closed database"), std::string::npos);
  }
  database->Create();
  smart_ptr<I_Table> table = MakeTable(*database, u"t", {u"n"});
  table->get_Field(1)->put_Indexed(true);
  for (int32_t n : {3, 1, 2}) AddLongs(table, {n});
  database->Reindex();
  smart_ptr<I_Field> field = table->get_Field(1);
  smart_ptr<I_Value> wanted = field->get_Value()->Clone(false);
  wanted->put_Long(2);
  EXPECT_EQ(Table::IDsOf(dynamic_cast<Field_Imp&>(*field).FindValue(*wanted, nullptr, 0)),
            (std::vector<uint32_t>{3}));
  EXPECT_TRUE(database->Diagnose(nullptr, kVerbose_Low));

  // Every table is visited with a stream; without one the first failure ends it.
  std::vector<std::string> visited;
  static std::vector<std::string>* sVisited = nullptr;
  sVisited = &visited;
  DatabaseDiagnosers previous = SetDatabaseDiagnosers({[](I_Table& t, I_OStream*, EVerboseLevel) {
                                                         sVisited->push_back(t.get_Name().getBufferUtf8());
                                                         return false;
                                                       },
                                                       nullptr});
  EXPECT_FALSE(database->Diagnose(nullptr, kVerbose_Low));
  EXPECT_EQ(visited.size(), 1u);
  SetDatabaseDiagnosers(previous);

  std::filesystem::path const report = mFolder / "report.txt";
  EXPECT_TRUE(
      database->DiagnoseToFile(smart_ptr<I_Location>(CreateDiskLocation(report.c_str())), kVerbose_Normal));
  EXPECT_GT(std::filesystem::file_size(report), 2u) << "the report went to the file";
  database->Close();
}

class EventTrigger final : public test::StubTrigger {
 public:
  EventTrigger(char16_t const* name, TriggeredTime time, uint16_t events)
      : StubTrigger(name, time, events, kTriggeringObject_Database) {}
};

std::vector<std::string> gFired;

TEST_P(DatabaseOpen, AnOpenFiresTheStartUpThenTheLogOnTrigger) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  database->Close();
  database->RegisterDatabaseTrigger(
      smart_ptr<I_Trigger>(new EventTrigger(u"logon", kTriggeredTime_After, kTriggerEvent_DB_Logon)));
  database->RegisterDatabaseTrigger(
      smart_ptr<I_Trigger>(new EventTrigger(u"startup", kTriggeredTime_After, kTriggerEvent_DB_StartUp)));
  database->RegisterDatabaseTrigger(
      smart_ptr<I_Trigger>(new EventTrigger(u"shutdown", kTriggeredTime_Before, kTriggerEvent_DB_Shutdown)));
  gFired.clear();
  DatabaseTriggerFirer const previous = SetDatabaseTriggerFirer([](I_Trigger& trigger, I_Database& opened) {
    EXPECT_TRUE(opened.get_IsOpen()) << "fired once the database is open";
    gFired.push_back(trigger.get_Name().getBufferUtf8());
  });
  database->Open();
  SetDatabaseTriggerFirer(previous);
  EXPECT_EQ(gFired, (std::vector<std::string>{"startup", "logon"}));
  database->Close();
}

// A database in memory has no journal and no schema in system tables: an
// open of it keeps what memory holds and still fires the start-up trigger.
TEST(DatabaseOpenInMemory, ReadsNoSystemTablesAndFiresTheStartUpTrigger) {
  test::TempFolder folder;
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "memory.zdb").c_str())));
  database->Create();
  smart_ptr<I_Table> table = database->CreateTable(String(u"kept"), kTblPermanent, kStorage_Default, 0);
  table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  AddLongs(table, {5});
  // No header or system tables to check a structure key against.
  std::string_view const secret = "structure secret";
  database->UseStructureEncryptionKey(smart_ptr<EncryptionKey>(MakeNewEncryptionKey(
      reinterpret_cast<uint8_t const*>(secret.data()), static_cast<uint32_t>(secret.size()))));
  database->RegisterDatabaseTrigger(
      smart_ptr<I_Trigger>(new EventTrigger(u"startup", kTriggeredTime_After, kTriggerEvent_DB_StartUp)));
  gFired.clear();
  DatabaseTriggerFirer const previous = SetDatabaseTriggerFirer(
      [](I_Trigger& trigger, I_Database&) { gFired.push_back(trigger.get_Name().getBufferUtf8()); });
  EXPECT_EQ(ErrorOf([&] { database->Open(); }), 0u);
  SetDatabaseTriggerFirer(previous);
  EXPECT_TRUE(database->get_IsOpen());
  EXPECT_EQ(gFired, (std::vector<std::string>{"startup"}));
  EXPECT_EQ(database->get_TableCount(), 1u) << "the tables in memory, none read twice";
  EXPECT_EQ(Native(table).get_RecordCount(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(folder / "")) << "nothing on disk, no journal among it";
  if (database->get_IsOpen()) database->Close();
}

// A server connection that keeps the statuses it is given.
class StatusedConnection final : public test::ClientHandlerStub {
 public:
  void put_Status(String const& status) override { mStatuses.push_back(status.getBufferUtf8()); }

  std::vector<std::string> mStatuses;
};

// A reindex run for a server connection shows in its status until it ends;
// a caller inside the process has no status to show.
TEST_P(DatabaseOpen, AReindexShowsInTheConnectionsStatus) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  AddLongs(MakeTable(*database, u"t", {u"n"}), {1});
  StatusedConnection connection;
  GetClientContext()->ClientHandler = &connection;
  database->Reindex();
  ClearCurrentClientContext();
  EXPECT_EQ(connection.mStatuses, (std::vector<std::string>{"Reindex database", "Available"}));
  database->Reindex();
  EXPECT_EQ(connection.mStatuses.size(), 2u) << "no connection, no status";
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseOpen, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
