// The two system tables of a real database on disk, byte for byte in the
// fixed-size columns, as a new database writes them and as they stand after
// closing and opening again, in the machine's byte order and in the other
// one; and the data key of an encrypted database, which serves only the
// connections that gave it, also for the tables below the database.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database_on_disk.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/storage/volumes/encryptor.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ErrorOf;

// A 32-bit number as a column file holds it: in the volume's byte order.
Bytes Word(uint32_t value, bool swapped) {
  Bytes bytes(4);
  for (int i = 0; i < 4; ++i) bytes[swapped ? 3 - i : i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

// The column of a table at a position, which must bear the name.
smart_ptr<I_Field> Column(smart_ptr<I_Table> const& table, uint16_t position, char16_t const* name) {
  smart_ptr<I_Field> field = table->get_Field(position);
  if (!field || field->get_Name() != String(name)) throw xFieldError(ERR_FIELD_ERROR, "no such column");
  return field;
}

// The stored bytes of a fixed-size column of a table, as its file holds them.
Bytes ColumnBytes(smart_ptr<I_Table> const& table, uint16_t position, char16_t const* name) {
  smart_ptr<I_Field> field = Column(table, position, name);
  I_LogicalFile* file = dynamic_cast<Field_Imp&>(*field).get_Storage()->get_DataFile();
  if (!file) return {};
  Bytes bytes(static_cast<size_t>(file->get_Length()));
  bytes.resize(file->Read(reinterpret_cast<char*>(bytes.data()), 0, static_cast<uint32_t>(bytes.size())));
  return bytes;
}

// The catalogue's own column of the description table, row by row.
struct CatalogueBytes {
  Bytes kinds;
  Bytes types;
  Bytes parents;
};

CatalogueBytes ExpectedCatalogue(bool swapped) {
  CatalogueBytes expected;
  for (CatalogueRow const& row : SchemaCatalogue()) {
    Bytes const kind = Word(static_cast<uint32_t>(row.id), swapped);
    expected.kinds.insert(expected.kinds.end(), kind.begin(), kind.end());
    expected.types.push_back(static_cast<uint8_t>(row.columnType));
    Bytes const parent = Word(row.parent, swapped);
    expected.parents.insert(expected.parents.end(), parent.begin(), parent.end());
  }
  return expected;
}

class SystemTablesBytes : public test::DatabaseOnDisk {
 protected:
  bool Swapped() const { return GetParam(); }

  void ExpectCatalogue(Database& database, char const* when) {
    SCOPED_TRACE(when);
    smart_ptr<I_Table> description = database.get_Table(String(u"sysItemDescription"));
    ASSERT_TRUE(description);
    EXPECT_EQ(test::Native(description).get_RecordCount(), 201u);
    EXPECT_EQ(test::Native(description).get_PhysicalRecordCount(), 201u) << "no row was added or deleted";
    CatalogueBytes const expected = ExpectedCatalogue(Swapped());
    EXPECT_EQ(ColumnBytes(description, 1, u"Kind"), expected.kinds);
    EXPECT_EQ(ColumnBytes(description, 3, u"ColumnType"), expected.types);
    EXPECT_EQ(ColumnBytes(description, 4, u"ParentPtr"), expected.parents);
    // The names lie in pages of the text column; they are read back through it.
    Table& table = test::Native(description);
    smart_ptr<I_Field> const names = Column(description, 2, u"ColumnName");
    std::span<CatalogueRow const> const catalogue = SchemaCatalogue();
    for (uint32_t r = 0; r < catalogue.size(); ++r) {
      ASSERT_TRUE(table.put_RecID(r + 1)) << "record " << r + 1;
      EXPECT_EQ(std::string(names->get_Value()->get_String().getBufferUtf8()), catalogue[r].name)
          << "record " << r + 1;
    }
    EXPECT_EQ(std::string(dynamic_cast<I_Localizable&>(table).get_StorageEncoding().getBufferUtf8()),
              Swapped() ? "UTF-16BE" : "UTF-16");
  }
};

TEST_P(SystemTablesBytes, TheCatalogueAndTheObjectRecordsKeepTheirBytesThroughReopening) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  ExpectCatalogue(*database, "new database");
  smart_ptr<I_Table> people = MakeTable(*database, u"people", {u"age"});
  test::AddLongs(people, {41});
  uint32_t const tableItem = static_cast<uint32_t>(test::Native(people).get_SchemaID());
  people = nullptr;
  database->Close();

  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  ExpectCatalogue(*reopened, "reopened");

  // "sysItem": the database's object record is record 1, of the kind
  // "Database" (description record 1) and without parent; the table's object
  // record names the kind "Table" (record 2) below record 1, and its field's
  // the kind "Field" (record 4) below the table's record.
  smart_ptr<I_Table> items = reopened->get_Table(String(u"sysItem"));
  ASSERT_TRUE(items);
  Bytes const descriptions = ColumnBytes(items, 1, u"ItemDescrPtr");
  Bytes const parents = ColumnBytes(items, 4, u"ParentPtr");
  ASSERT_GE(descriptions.size(), 4u * tableItem);
  ASSERT_EQ(parents.size(), descriptions.size());
  auto at = [](Bytes const& column, uint32_t recId) {
    return Bytes(column.begin() + 4 * (recId - 1), column.begin() + 4 * recId);
  };
  EXPECT_EQ(at(descriptions, 1), Word(1, Swapped()));
  EXPECT_EQ(at(parents, 1), Word(0, Swapped()));
  EXPECT_EQ(at(descriptions, tableItem), Word(2, Swapped()));
  EXPECT_EQ(at(parents, tableItem), Word(1, Swapped()));
  smart_ptr<I_Table> back = reopened->get_Table(String(u"people"));
  ASSERT_TRUE(back);
  uint32_t const fieldItem =
      static_cast<uint32_t>(dynamic_cast<Field_Imp&>(*back->get_Field(1)).get_SchemaID());
  ASSERT_GT(fieldItem, tableItem);
  EXPECT_EQ(at(descriptions, fieldItem), Word(4, Swapped()));
  EXPECT_EQ(at(parents, fieldItem), Word(tableItem, Swapped()));
  // Every other record is an attribute record: its description is an
  // attribute row (record 23 or later) and its owner an object record.
  for (uint32_t recId = 1; recId <= descriptions.size() / 4; ++recId) {
    if (recId == 1 || recId == tableItem || recId == fieldItem) continue;
    SCOPED_TRACE(testing::Message() << "sysItem record " << recId);
    Bytes const description = at(descriptions, recId);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{description[Swapped() ? 3 - i : i]} << (8 * i);
    EXPECT_GE(value, 23u);
    EXPECT_LE(value, 201u);
  }
  test::AddLongs(back, {42});
  EXPECT_EQ(test::Native(back).get_RecordCount(), 2u);
  reopened->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SystemTablesBytes, ::testing::Bool(), test::ByteOrderName);

// ---- the data key and the connections

smart_ptr<EncryptionKey> Key(char const* text) {
  return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(
      reinterpret_cast<uint8_t const*>(text), static_cast<uint32_t>(std::char_traits<char>::length(text))));
}

// The calling thread acts for one connection while this lives.
class AsConnection {
 public:
  explicit AsConnection(uint32_t id) { GetClientContext()->ConnectionId = id; }
  ~AsConnection() { ClearCurrentClientContext(); }
  AsConnection(AsConnection const&) = delete;
  AsConnection& operator=(AsConnection const&) = delete;
};

class EncryptedDatabaseConnections : public test::DatabaseOnDisk {
 protected:
  void SetUp() override {
    test::DatabaseOnDisk::SetUp();
    mPause = SetWrongKeyPause([] {});
  }
  void TearDown() override {
    SetWrongKeyPause(mPause);
    ClearCurrentClientContext();
  }

  // What a connection meets when it adds a record to "people" and reads the first one.
  static std::pair<uint32_t, uint32_t> Use(Database& database) {
    smart_ptr<I_Table> people = database.get_Table(String(u"people"));
    uint32_t const adding = ErrorOf([&] { test::AddLongs(people, {7}); });
    uint32_t const reading = ErrorOf([&] { test::Native(people).put_RecID(1); });
    return {adding, reading};
  }

  WrongKeyPause mPause = nullptr;
};

TEST_P(EncryptedDatabaseConnections, ATableOfTheDatabaseServesOnlyConnectionsThatGaveTheKey) {
  constexpr uint32_t kWrongKey = ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY;
  using Met = std::pair<uint32_t, uint32_t>;
  smart_ptr<Database> database = OnDisk();
  {
    AsConnection five(5);
    database->Create();
    database->Encrypt(Key("secret"));
    smart_ptr<I_Table> people = MakeTable(*database, u"people", {u"n"});
    EXPECT_EQ(Use(*database), Met(0, 0)) << "the connection that encrypted the database";
  }
  {
    AsConnection seven(7);
    EXPECT_EQ(Use(*database), Met(kWrongKey, kWrongKey)) << "a connection that gave no key";
    EXPECT_EQ(ErrorOf([&] { database->UseEncryptionKey(Key("wrong")); }), kWrongKey);
    EXPECT_EQ(Use(*database), Met(kWrongKey, kWrongKey)) << "a connection that gave a wrong key";
    database->UseEncryptionKey(Key("secret"));
    EXPECT_EQ(Use(*database), Met(0, 0)) << "once it gave the key";
  }
  {
    AsConnection five(5);
    database->Close();
    database->UseEncryptionKey(Key("secret"));
    database->Open();
    EXPECT_EQ(Use(*database), Met(0, 0)) << "the connection that opened with the key";
  }
  {
    AsConnection nine(9);
    EXPECT_EQ(Use(*database), Met(kWrongKey, kWrongKey)) << "after reopening, a connection without the key";
  }
  AsConnection five(5);
  EXPECT_EQ(test::Native(database->get_Table(String(u"people"))).get_RecordCount(), 3u)
      << "only the connections with the key added records";
  database->Close();
}

TEST_P(EncryptedDatabaseConnections, KeysAreRefusedWhereNoRootTakesThemAndNothingChanges) {
  constexpr uint32_t kIsEncryptedRow = 39;
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> people = MakeTable(*database, u"people", {u"n"});
  test::AddLongs(people, {1});
  auto& table = *static_cast<I_Encryptable*>(people->QueryInterface(I_Encryptable::kInterfaceId));
  EXPECT_EQ(ErrorOf([&] { database->UseEncryptionKey(Key("secret")); }),
            uint32_t{ERR_ENCRYPTION_NOT_ROOT_OBJECT})
      << "a plain database";
  EXPECT_EQ(ErrorOf([&] { table.UseEncryptionKey(Key("secret")); }), uint32_t{ERR_ENCRYPTION_NOT_ROOT_OBJECT})
      << "a plain table";
  EXPECT_FALSE(database->get_IsEncrypted());
  EXPECT_EQ(Use(*database), (std::pair<uint32_t, uint32_t>(0, 0))) << "the refused keys changed nothing";

  table.Encrypt(Key("own"));
  EXPECT_FALSE(database->CanBeEncrypted());
  EXPECT_EQ(ErrorOf([&] { database->Encrypt(Key("secret")); }),
            uint32_t{ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED})
      << "a database above a table with a key of its own";
  EXPECT_FALSE(database->get_IsEncrypted());
  bool found = false;
  EXPECT_EQ(database->ReadSchemaInt(kIsEncryptedRow, &found), 0);
  EXPECT_EQ(Use(*database), (std::pair<uint32_t, uint32_t>(0, 0))) << "the table keeps its own key";
  EXPECT_EQ(test::Native(people).get_RecordCount(), 3u);
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, EncryptedDatabaseConnections, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
