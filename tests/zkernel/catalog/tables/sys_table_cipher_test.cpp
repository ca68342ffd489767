// The schema's own tables under the structure key, with and without a data
// key. Databases holding every kind of content check sound, reopen with
// their keys and refuse wrong ones, in either byte order. The structure key
// covers the files that a field's key covers; the record bitmaps, null maps,
// segment numbers and first-record lists stay clear. A database whose every
// schema file was enciphered (as they were written before) opens, checks
// sound, completes its catalogue and takes the clear layout at its next key
// change; a damaged record bitmap is reported in either layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/error_of.h"
#include "support/folder_snapshot.h"
#include "support/kernel_environment.h"
#include "support/storage_checks.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/catalog/binary_links/binary_link_storage.h"
#include "zkernel/catalog/binary_links/install_binary_links.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table_schema.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zkernel/storage/volumes/file_record.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace {

using test::ErrorOf;
namespace fs = std::filesystem;

constexpr char kStructureKey[] = "the structure key";
constexpr char kDataKey[] = "the data key";
constexpr uint32_t kWrongKey = ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY;

smart_ptr<EncryptionKey> Key(std::string_view text) {
  return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(text.data()),
                                                       static_cast<uint32_t>(text.size())));
}

smart_ptr<I_Encryptor> Cipher(char const* key, I_Encryptor::EDirection direction) {
  return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, Key(key), direction));
}

using Files = test::FolderFiles;

// ---- the content: a table of every kind of column with holes, a second
// table, a link between them and key-value stores of the database and of a
// table.

constexpr int32_t kGoods = 25;
// Deleted after the records were added: a hole and the last record.
constexpr int32_t kHole = 7;

String Letters(size_t count, char16_t first) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(first + i % 26);
  return String(text.data(), static_cast<int>(text.size()));
}

// "NULL" stands for NULL.
String TitleOf(int32_t n) {
  return n % 5 == 0 ? String(u"NULL") : Letters(static_cast<size_t>(n) * 9, u'a');
}
String BodyOf(int32_t n) {
  return n % 4 == 0 ? String(u"NULL") : Letters(static_cast<size_t>(n) * 170, u'k');
}
std::string ImageOf(int32_t n) {
  if (n % 3 == 0) return "NULL";
  std::string bytes(static_cast<size_t>(n) * 97, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + static_cast<size_t>(n));
  return bytes;
}

std::vector<std::pair<uint32_t, uint32_t>> const kPairs{{1, 2}, {1, 3}, {2, 4}};
String const kLongValue = Letters(3000, u'v');

smart_ptr<I_PropertyContainer> MaxLength(uint32_t length) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
  return properties;
}

Field_Imp& FieldOf(smart_ptr<I_Table> const& table, uint16_t position) {
  return dynamic_cast<Field_Imp&>(*table->get_Field(position));
}

void PutText(Field_Imp& field, String const& text) {
  I_Value& value = *field.get_ValueForUpdate(kValueAccess_ForAdd);
  if (text == String(u"NULL"))
    value.put_IsNull(true);
  else
    value.put_String(text);
}

String TextOf(Field_Imp& field) {
  return field.get_Value()->get_IsNull() ? String(u"NULL") : field.get_Value()->get_String();
}

std::string ImageIn(Field_Imp& field) {
  if (field.get_Value()->get_IsNull()) return "NULL";
  auto& blob = dynamic_cast<I_FldBlob&>(field);
  std::string data(blob.get_DataSize(), '\0');
  data.resize(blob.ReadData(data.data(), static_cast<uint32_t>(data.size())));
  return data;
}

KeyValue_OnIndex_imp& StoreOf(smart_ptr<I_KeyValue> const& store) {
  return dynamic_cast<KeyValue_OnIndex_imp&>(*store);
}

// The key of a table's store: a record and a text.
smart_ptr<I_Value> NoteKey(smart_ptr<I_KeyValue> const& store) {
  smart_ptr<I_Value> key =
      static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kInterfaceId))->MakeNewKeyHolder();
  auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_ValueCompound));
  parts->get_SubValue(1)->put_ULong(3);
  parts->get_SubValue(2)->put_String(String(u"note"));
  return key;
}

void Fill(Database& database) {
  smart_ptr<I_Table> goods = database.CreateTable(String(u"goods"), kTblPermanent, kStorage_Default, 0);
  goods->CreateField(String(u"n"), kTypeLong, kFieldFlagIndexed, nullptr);
  goods->CreateField(String(u"title"), kTypeVarChar, kFieldFlagNullable | kFieldFlagIndexed, MaxLength(300));
  goods->CreateField(String(u"body"), kTypeText, kFieldFlagNullable, nullptr);
  goods->CreateField(String(u"image"), kTypeBLOB, kFieldFlagNullable, nullptr);
  for (int32_t n = 1; n <= kGoods; ++n) {
    goods->SetBlank(kValueAccess_ForAdd);
    FieldOf(goods, 1).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(n);
    PutText(FieldOf(goods, 2), TitleOf(n));
    PutText(FieldOf(goods, 3), BodyOf(n));
    std::string const image = ImageOf(n);
    if (image == "NULL")
      FieldOf(goods, 4).get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
    else
      dynamic_cast<I_FldBlob&>(FieldOf(goods, 4))
          .WriteData(image.data(), static_cast<uint32_t>(image.size()));
    goods->AddRecord();
  }
  for (uint32_t record : {uint32_t{kHole}, uint32_t{kGoods}})
    dynamic_cast<Table&>(*goods).DeleteRecord(record);
  smart_ptr<I_Table> owners = database.CreateTable(String(u"owners"), kTblPermanent, kStorage_Default, 0);
  owners->CreateField(String(u"n"), kTypeLong, 0, nullptr);
  for (int32_t n : {1, 2, 3}) {
    owners->SetBlank(kValueAccess_ForAdd);
    FieldOf(owners, 1).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(n);
    owners->AddRecord();
  }
  smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(owners.get()), smart_ptr<I_Unknown>(goods.get()), kLinkSide_One, kLinkSide_Many,
      kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
  smart_ptr<I_Link> link = database.CreateLink(
      String(u"owns"), kLink_BinaryLink,
      smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
  for (auto const& [owner, good] : kPairs) dynamic_cast<Binary_Link_Imp&>(*link).LinkRecords({owner, good});
  smart_ptr<I_Value> value(toValue_string(kLongValue));
  StoreOf(database.CreateKeyValue(String(u"kv"), 0)).Insert(String(u"long"), value.get());
  smart_ptr<I_KeyValue> notes = dynamic_cast<Table&>(*goods).CreateKeyValue(String(u"notes"));
  StoreOf(notes).Insert(NoteKey(notes).get(), value.get());
}

void ExpectContent(Database& database) {
  smart_ptr<I_Table> goods = database.get_Table(String(u"goods"));
  ASSERT_TRUE(goods);
  std::vector<int32_t> seen;
  for (bool more = goods->FirstRecord(); more; more = goods->NextRecord()) {
    int32_t const n = FieldOf(goods, 1).get_Value()->get_Long();
    SCOPED_TRACE("record " + std::to_string(n));
    seen.push_back(n);
    EXPECT_EQ(TextOf(FieldOf(goods, 2)), TitleOf(n));
    EXPECT_EQ(TextOf(FieldOf(goods, 3)), BodyOf(n));
    EXPECT_EQ(ImageIn(FieldOf(goods, 4)), ImageOf(n));
  }
  std::vector<int32_t> expected;
  for (int32_t n = 1; n < kGoods; ++n)
    if (n != kHole) expected.push_back(n);
  EXPECT_EQ(seen, expected);
  smart_ptr<I_Value> sought = FieldOf(goods, 2).get_Value()->Clone(false);
  sought->put_String(TitleOf(12));
  EXPECT_EQ(Table::IDsOf(goods->get_Field(2)->FindValue(*sought, nullptr, 0)), std::vector<uint32_t>{12})
      << "the title's index";
  smart_ptr<I_Link> link = database.get_Link(String(u"owns"));
  ASSERT_TRUE(link);
  auto& owns = dynamic_cast<Binary_Link_Imp&>(*link);
  for (auto const& [owner, good] : kPairs)
    EXPECT_TRUE(owns.get_IsLinked({owner, good})) << owner << "-" << good;
  EXPECT_EQ(owns.get_Count(), kPairs.size());
  smart_ptr<I_KeyValue> kv = database.get_KeyValue(String(u"kv"));
  ASSERT_TRUE(kv);
  smart_ptr<I_Value> stored = StoreOf(kv).Get(String(u"long"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->get_String(), kLongValue);
  smart_ptr<I_KeyValue> notes = dynamic_cast<Table&>(*goods).get_KeyValue(String(u"notes"));
  ASSERT_TRUE(notes);
  stored = StoreOf(notes).Get(NoteKey(notes).get());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->get_String(), kLongValue);
}

// The whole database's check, reported and not.
void ExpectSound(Database& database) {
  String text;
  smart_ptr<I_OStream> stream(new String_Stream(text));
  EXPECT_TRUE(database.Diagnose(stream, kVerbose_Normal)) << text.getBufferUtf8();
  EXPECT_TRUE(database.Diagnose(nullptr, kVerbose_Low));
}

// ---- the files of the schema's tables

struct SchemaFile {
  int32_t mTable;
  uint16_t mKind;
  uint16_t mFieldId;

  uint64_t Name() const { return MakeInternalName(static_cast<uint32_t>(mTable), mKind, mFieldId); }
  bool operator<(SchemaFile const& other) const { return Name() < other.Name(); }
};

std::string Describe(SchemaFile const& file) {
  return "table " + std::to_string(file.mTable) + " kind " + std::to_string(file.mKind) + " field " +
         std::to_string(file.mFieldId);
}

Table& SchemaTable(Database& database, int32_t id) {
  SysItem& items = dynamic_cast<SysTablesSchema&>(*database.get_Schema()).get_Store().get_SysItem();
  I_SysTable& table = id == kSysItemTableId ? items.get_Table() : items.get_Description().get_Table();
  return dynamic_cast<NativeSysTable&>(table).get_Table();
}

// The files of the schema's tables as the open database keeps them, and
// whether each reads and writes its pages through a cipher.
std::map<SchemaFile, bool> SchemaFilesOf(Database& database) {
  std::map<SchemaFile, bool> files;
  for (VolumeOnFile* volume : database.get_Storage()->LastingVolumes()) {
    if (!volume) continue;
    for (smart_ptr<File_Embedded_OnFile> const& file : volume->OpenFiles()) {
      uint64_t const name = file->get_InternalName();
      auto const table = static_cast<int32_t>(static_cast<uint32_t>(name));
      auto const kind = static_cast<uint16_t>(name >> 32);
      // A link's files and a key-value store's are named by their own ids.
      if ((table != kSysItemTableId && table != kSysItemDescriptionTableId) || kind == kBinaryLinkFileClass ||
          kind == kKeyValueFileClass_Database || kind == kKeyValueFileClass_Link || !file->get_IsOpen())
        continue;
      files[{table, kind, static_cast<uint16_t>(name >> 48)}] =
          file->get_Encryptor(I_Encryptor::kEncrypt) != nullptr;
    }
  }
  return files;
}

// The files of a closed database, read and rewritten on its volumes past
// any cache.
class StoredFiles {
 public:
  explicit StoredFiles(fs::path const& path, DbStorage::FileFactory factory = {})
      : mStorage(path.string(), kDscDatBlbInd, DbStorage::kOnDisk, std::move(factory)) {
    mStorage.Open();
  }
  ~StoredFiles() { mStorage.Close(); }
  StoredFiles(StoredFiles const&) = delete;
  StoredFiles& operator=(StoredFiles const&) = delete;

  bool get_Swapped() { return mStorage.get_Volume(0)->get_NeedByteSwap(); }

  std::vector<uint8_t> Read(SchemaFile const& which) {
    smart_ptr<I_File> file = Open(which);
    std::vector<uint8_t> bytes(static_cast<size_t>(file->get_Length()));
    bytes.resize(file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
    file->Close();
    return bytes;
  }
  // As the page cache enciphers a file: every page on its own, the last one
  // padded with zero bytes to a whole block.
  void Encipher(SchemaFile const& which, smart_ptr<I_Encryptor> const& encryptor,
                smart_ptr<I_Encryptor> const& decryptor) {
    smart_ptr<I_File> file = Open(which);
    dynamic_cast<File_Embedded_OnFile&>(*file).Reencipher(nullptr, encryptor, decryptor);
    file->Close();
  }
  void Resize(SchemaFile const& which, uint64_t length) {
    smart_ptr<I_File> file = Open(which);
    file->put_Length(length, true);
    file->Close();
  }

 private:
  smart_ptr<I_File> Open(SchemaFile const& which) {
    smart_ptr<I_File> file = mStorage.get_Volume(0)->CreateEmbeddedFile(which.Name());
    EXPECT_TRUE(file->get_Exists()) << Describe(which);
    file->Open();
    return file;
  }

  DbStorage mStorage;
};

// Every record of "sysItem" as its columns read: the RecID, then each
// value, "-" for NULL, a text by its length.
std::vector<std::string> ItemRecords(Database& database) {
  I_SysTable& items =
      dynamic_cast<SysTablesSchema&>(*database.get_Schema()).get_Store().get_SysItem().get_Table();
  std::vector<std::string> records;
  for (uint32_t record : items.SelectAllRecords()) {
    std::string line = std::to_string(record) + ":";
    for (uint32_t column = 0; column < SysItem::Columns().size(); ++column) {
      SysValue const value = items.ReadValue(record, column);
      if (auto const* number = std::get_if<int64_t>(&value))
        line += " " + std::to_string(*number);
      else if (auto const* text = std::get_if<std::u16string>(&value))
        line += " text of " + std::to_string(text->size());
      else
        line += " -";
    }
    records.push_back(line);
  }
  return records;
}

SchemaFile BitmapOf(int32_t table) {
  return {table, kFileColumn, 0};
}

// The header of a record bitmap as stored, when it reads in clear as a
// header this system writes.
bool ClearHeader(std::vector<uint8_t> const& bytes, bool swapped, TableHeader* header = nullptr) {
  if (bytes.size() < TableHeader::kSize) return false;
  TableHeader const read = TableHeader::Decode(bytes.data(), swapped);
  if (header) *header = read;
  return read.mReserved == 0 && read.mRecordCount <= read.mPhysicalRecCount &&
         bytes.size() == TableHeader::kSize + (uint64_t{read.mPhysicalRecCount} + 7) / 8;
}

// ---------------------------------------------------------------------------

enum class EKeys { kStructure, kData, kBoth };

struct CipherCase {
  EKeys mKeys;
  bool mSwapped;
  // The keys given before the database is made, or the database encrypted
  // once its content is written.
  bool mKeysFirst;

  bool Structure() const { return mKeys != EKeys::kData; }
  bool Data() const { return mKeys != EKeys::kStructure; }
};

std::string NameOf(::testing::TestParamInfo<CipherCase> const& info) {
  CipherCase const& c = info.param;
  std::string const keys = c.mKeys == EKeys::kStructure ? "Structure"
                           : c.mKeys == EKeys::kData    ? "Data"
                                                        : "Both";
  return keys + (c.mSwapped ? "_Swapped" : "_Native") + (c.mKeysFirst ? "_KeysFirst" : "_EncryptedLater");
}

class EncipheredDatabase : public ::testing::TestWithParam<CipherCase> {
 protected:
  void SetUp() override { InstallBinaryLinkConstructor(); }

  fs::path Path() const { return fs::path(mFolder / "ciphered.zdb"); }

  smart_ptr<Database> Fresh() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(Path().c_str())));
    if (GetParam().mSwapped) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  // Made, filled and encrypted as the case says; left open.
  smart_ptr<Database> Make() const {
    CipherCase const& c = GetParam();
    smart_ptr<Database> database = Fresh();
    if (c.mKeysFirst) {
      if (c.Structure()) database->UseStructureEncryptionKey(Key(kStructureKey));
      if (c.Data()) database->UseEncryptionKey(Key(kDataKey));
    }
    database->Create();
    Fill(*database);
    if (!c.mKeysFirst) {
      if (c.Data()) database->Encrypt(Key(kDataKey));
      if (c.Structure()) database->EncryptStructure(Key(kStructureKey));
    }
    EXPECT_EQ(database->get_IsStructureEncrypted(), c.Structure());
    EXPECT_EQ(database->get_IsEncrypted(), c.Data());
    return database;
  }

  // Opened with the keys given (none for a null text); the error's code.
  uint32_t OpenWith(char const* structureKey, char const* dataKey,
                    smart_ptr<Database>* opened = nullptr) const {
    smart_ptr<Database> database = Fresh();
    if (structureKey) database->UseStructureEncryptionKey(Key(structureKey));
    if (dataKey) database->UseEncryptionKey(Key(dataKey));
    uint32_t const error = ErrorOf([&] { database->Open(); });
    if (error == 0 && opened) *opened = database;
    if (error == 0 && !opened) database->Close();
    return error;
  }
  char const* StructureKey() const { return GetParam().Structure() ? kStructureKey : nullptr; }
  char const* DataKey() const { return GetParam().Data() ? kDataKey : nullptr; }

  test::TempFolder mFolder;
};

TEST_P(EncipheredDatabase, EveryKindOfContentChecksSoundAndReopensOnlyWithItsKeys) {
  {
    smart_ptr<Database> database = Make();
    ExpectContent(*database);
    ExpectSound(*database);
    database->Close();
  }
  Files const closed = test::SnapshotOf(fs::path(mFolder.path()));
  struct Refused {
    char const* mName;
    char const* mStructureKey;
    char const* mDataKey;
  };
  std::vector<Refused> refusals;
  if (GetParam().Structure()) {
    refusals.push_back({"no structure key", nullptr, DataKey()});
    refusals.push_back({"a wrong structure key", "the structure keY", DataKey()});
  }
  if (GetParam().Data()) {
    refusals.push_back({"no data key", StructureKey(), nullptr});
    refusals.push_back({"a wrong data key", StructureKey(), "the data keY"});
  }
  for (Refused const& refused : refusals) {
    SCOPED_TRACE(refused.mName);
    EXPECT_EQ(OpenWith(refused.mStructureKey, refused.mDataKey), kWrongKey);
    EXPECT_TRUE(test::SnapshotOf(fs::path(mFolder.path())) == closed) << "a refused open changes no file";
  }
  smart_ptr<Database> database;
  ASSERT_EQ(OpenWith(StructureKey(), DataKey(), &database), 0u);
  ExpectContent(*database);
  ExpectSound(*database);
  database->Close();
}

std::vector<CipherCase> AllCipherCases() {
  std::vector<CipherCase> cases;
  for (EKeys keys : {EKeys::kStructure, EKeys::kData, EKeys::kBoth})
    for (bool swapped : {false, true})
      for (bool first : {true, false}) cases.push_back({keys, swapped, first});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Keys, EncipheredDatabase, ::testing::ValuesIn(AllCipherCases()), NameOf);

// ---------------------------------------------------------------------------
// Which files of the schema's tables the structure key covers.

class SchemaFiles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { InstallBinaryLinkConstructor(); }

  // Each case of a test makes a database of its own name.
  fs::path Path() const { return fs::path(mFolder / mName); }
  void NextCase() { mName = "schema" + std::to_string(++mCases) + ".zdb"; }

  smart_ptr<Database> Fresh() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(Path().c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }
  smart_ptr<Database> OpenWith(char const* key) const {
    smart_ptr<Database> database = Fresh();
    if (key) database->UseStructureEncryptionKey(Key(key));
    database->Open();
    return database;
  }

  // What a field's key covers in the files of a schema table: the column
  // files but the segment numbers of a BLOB-like column, the indexes and the
  // segment files.
  static std::map<SchemaFile, bool> ExpectedLayout(Database& database) {
    std::map<SchemaFile, bool> layout;
    for (int32_t id : {kSysItemDescriptionTableId, kSysItemTableId}) {
      Table& table = SchemaTable(database, id);
      layout[BitmapOf(id)] = false;
      for (uint16_t position = 1; position <= table.get_FieldCount(); ++position) {
        auto& field = dynamic_cast<Field_Imp&>(*table.get_FieldPtr(position));
        uint16_t const fieldId = field.get_ID();
        bool const blobLike = field.get_Type() == kTypeText;
        layout[{id, kFileColumn, fieldId}] = !blobLike;
        if (field.get_Indexed()) layout[{id, kFileIndex, fieldId}] = true;
        // A BLOB-like column's NULL is its segment number 0.
        if (field.get_Nullable() && !blobLike) layout[{id, kFileNullMap, fieldId}] = false;
        if (field.get_Type() == kTypeVarChar) layout[{id, kFileVarCharCompanion, fieldId}] = false;
        if (blobLike) layout[{id, kFileSegments, fieldId}] = true;
      }
    }
    return layout;
  }

  // Every file of the schema's tables that is clear is enciphered on the
  // disk, as the build before this one kept them; the database is closed.
  static void EncipherEveryFile(smart_ptr<Database> database, fs::path const& path,
                                DbStorage::FileFactory factory = {}) {
    std::vector<SchemaFile> clear;
    for (auto const& [file, ciphered] : SchemaFilesOf(*database))
      if (!ciphered) clear.push_back(file);
    database->Close();
    StoredFiles stored(path, std::move(factory));
    for (SchemaFile const& file : clear)
      stored.Encipher(file, Cipher(kStructureKey, I_Encryptor::kEncrypt),
                      Cipher(kStructureKey, I_Encryptor::kDecrypt));
    for (int32_t id : {kSysItemDescriptionTableId, kSysItemTableId}) {
      std::vector<uint8_t> const bitmap = stored.Read(BitmapOf(id));
      EXPECT_FALSE(ClearHeader(bitmap, stored.get_Swapped())) << "table " << id << " kept enciphered";
      EXPECT_EQ(bitmap.size() % 8, 0u) << "in whole cipher blocks";
    }
  }

  test::TempFolder mFolder;
  std::string mName = "schema.zdb";
  int mCases = 0;
};

TEST_P(SchemaFiles, TheStructureKeyCoversTheFilesAFieldsKeyCovers) {
  {
    smart_ptr<Database> database = Fresh();
    database->Create();
    Fill(*database);
    database->EncryptStructure(Key(kStructureKey));
    std::map<SchemaFile, bool> const expected = ExpectedLayout(*database);
    std::map<SchemaFile, bool> const found = SchemaFilesOf(*database);
    for (auto const& [file, ciphered] : expected) {
      SCOPED_TRACE(Describe(file));
      ASSERT_TRUE(found.count(file)) << "the table keeps the file";
      EXPECT_EQ(found.at(file), ciphered);
    }
    database->Close();
  }
  StoredFiles stored(Path());
  for (int32_t id : {kSysItemDescriptionTableId, kSysItemTableId}) {
    SCOPED_TRACE(id);
    TableHeader header;
    EXPECT_TRUE(ClearHeader(stored.Read(BitmapOf(id)), stored.get_Swapped(), &header))
        << "the record bitmap is clear and as long as its records";
    EXPECT_GT(header.mRecordCount, 0u);
  }
}

TEST_P(SchemaFiles, ADatabaseThatKeptEveryFileEncipheredOpensAndTakesTheClearLayoutAtItsNextKeyChange) {
  struct Case {
    char const* mName;
    char const* mNewKey;  // none: the structure is decrypted
  };
  for (Case const& c : {Case{"a new key", "another structure key"}, Case{"decrypted", nullptr}}) {
    SCOPED_TRACE(c.mName);
    NextCase();
    {
      smart_ptr<Database> database = Fresh();
      database->UseStructureEncryptionKey(Key(kStructureKey));
      database->Create();
      Fill(*database);
      EncipherEveryFile(database, Path());
    }
    {
      smart_ptr<Database> database = OpenWith(kStructureKey);
      for (auto const& [file, ciphered] : SchemaFilesOf(*database))
        EXPECT_TRUE(ciphered) << Describe(file) << ": read in the layout it is kept in";
      ExpectContent(*database);
      ExpectSound(*database);
      if (c.mNewKey)
        database->ChangeStructureEncryptionKey(Key(kStructureKey), Key(c.mNewKey));
      else
        database->DecryptStructure(Key(kStructureKey));
      ExpectContent(*database);
      ExpectSound(*database);
      if (c.mNewKey) {
        std::map<SchemaFile, bool> const expected = ExpectedLayout(*database);
        std::map<SchemaFile, bool> const found = SchemaFilesOf(*database);
        for (auto const& [file, ciphered] : expected) {
          SCOPED_TRACE(Describe(file));
          ASSERT_TRUE(found.count(file));
          EXPECT_EQ(found.at(file), ciphered);
        }
      }
      database->Close();
    }
    {
      StoredFiles stored(Path());
      for (int32_t id : {kSysItemDescriptionTableId, kSysItemTableId})
        EXPECT_TRUE(ClearHeader(stored.Read(BitmapOf(id)), stored.get_Swapped()))
            << "table " << id << ": clear, its cipher padding gone";
    }
    smart_ptr<Database> database = OpenWith(c.mNewKey);
    ExpectContent(*database);
    ExpectSound(*database);
    database->Close();
    EXPECT_EQ(ErrorOf([&] { OpenWith(kStructureKey)->Close(); }),
              c.mNewKey ? kWrongKey : uint32_t{ERR_ENCRYPTION_NOT_ENCRYPTED})
        << "the old key is gone";
  }
}

// Links and key-value stores name their files by ids of their own, which
// may be those of the schema's tables: a change of the structure key leaves
// their files as they are.
TEST_P(SchemaFiles, TheLinksAndKeyValueStoresOfTheSchemaTablesIdsKeepTheirFiles) {
  auto expectReadable = [](Database& database) {
    ExpectContent(database);
    smart_ptr<I_KeyValue> second = database.get_KeyValue(String(u"kv2"));
    ASSERT_TRUE(second);
    smart_ptr<I_Value> stored = StoreOf(second).Get(String(u"second"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get_String(), kLongValue);
    smart_ptr<I_Link> link = database.get_Link(String(u"holds"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(dynamic_cast<Binary_Link_Imp&>(*link).get_IsLinked({3, 5}));
  };
  {
    smart_ptr<Database> database = Fresh();
    database->Create();
    Fill(*database);
    smart_ptr<I_Value> value(toValue_string(kLongValue));
    StoreOf(database->CreateKeyValue(String(u"kv2"), 0)).Insert(String(u"second"), value.get());
    smart_ptr<I_Table> owners = database->get_Table(String(u"owners"));
    smart_ptr<I_Table> goods = database->get_Table(String(u"goods"));
    smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(owners.get()), smart_ptr<I_Unknown>(goods.get()), kLinkSide_Many, kLinkSide_Many,
        kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
    smart_ptr<I_Link> link = database->CreateLink(
        String(u"holds"), kLink_BinaryLink,
        smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
    dynamic_cast<Binary_Link_Imp&>(*link).LinkRecords({3, 5});
    database->EncryptStructure(Key(kStructureKey));
    database->Close();
  }
  struct Step {
    char const* mName;
    char const* mOpenKey;
    char const* mNewKey;  // none: decrypted
  };
  for (Step const& step :
       {Step{"encrypted", kStructureKey, "another structure key"},
        Step{"re-keyed", "another structure key", nullptr}, Step{"decrypted", nullptr, nullptr}}) {
    SCOPED_TRACE(step.mName);
    smart_ptr<Database> database = OpenWith(step.mOpenKey);
    expectReadable(*database);
    ExpectSound(*database);
    if (step.mOpenKey && step.mNewKey)
      database->ChangeStructureEncryptionKey(Key(step.mOpenKey), Key(step.mNewKey));
    else if (step.mOpenKey)
      database->DecryptStructure(Key(step.mOpenKey));
    database->Close();
  }
}

// Dropping the last tables cuts the columns of "sysItem" to the records left;
// a column of items shorter than a cipher block is cut at whole blocks, so
// that the last record left reads back after the database is opened again.
TEST_P(SchemaFiles, TheRecordsLeftAfterTheLastItemsGoReadBackInEitherLayout) {
  constexpr int kTables = 5;
  auto nameOf = [](int table) { return String((u"t" + std::u16string(1, char16_t(u'a' + table))).c_str()); };
  for (bool everyFile : {false, true}) {
    SCOPED_TRACE(everyFile ? "every file enciphered" : "clear bitmaps");
    NextCase();
    {
      smart_ptr<Database> database = Fresh();
      database->UseStructureEncryptionKey(Key(kStructureKey));
      database->Create();
      for (int table = 0; table < kTables; ++table) {
        smart_ptr<I_Table> made = database->CreateTable(nameOf(table), kTblPermanent, kStorage_Default, 0);
        if (table % 2 != 0) made->CreateField(String(u"v"), kTypeVarChar, kFieldFlagNullable, MaxLength(20));
      }
      if (everyFile)
        EncipherEveryFile(database, Path());
      else
        database->Close();
    }
    for (int table = kTables - 1; table >= 0; --table) {
      SCOPED_TRACE("dropping table " + std::to_string(table));
      std::vector<std::string> left;
      {
        smart_ptr<Database> database = OpenWith(kStructureKey);
        database->DropTable(database->get_Table(nameOf(table)));
        left = ItemRecords(*database);
        database->Close();
      }
      smart_ptr<Database> database = OpenWith(kStructureKey);
      EXPECT_EQ(ItemRecords(*database), left);
      for (int kept = 0; kept < table; ++kept) EXPECT_TRUE(database->get_Table(nameOf(kept))) << kept;
      ExpectSound(*database);
      database->Close();
    }
  }
}

// A catalogue row that the description table lacks is added at open; a
// description table that fails its check gets none.
TEST_P(SchemaFiles, AnEncipheredCatalogueIsCompletedAtOpenInEitherLayout) {
  constexpr int32_t kLastRow = -2212;
  for (bool everyFile : {false, true}) {
    SCOPED_TRACE(everyFile ? "every file enciphered" : "clear bitmaps");
    NextCase();
    {
      smart_ptr<Database> database = Fresh();
      database->UseStructureEncryptionKey(Key(kStructureKey));
      database->Create();
      SysItemDescription& description =
          dynamic_cast<SysTablesSchema&>(*database->get_Schema()).get_Store().get_SysItem().get_Description();
      uint32_t const row = description.FindRecID(kLastRow);
      ASSERT_NE(row, 0u);
      description.get_Table().DeleteRecord(row);
      ASSERT_EQ(description.FindRecID(kLastRow), 0u);
      if (everyFile)
        EncipherEveryFile(database, Path());
      else
        database->Close();
    }
    smart_ptr<Database> database = OpenWith(kStructureKey);
    SysItemDescription& description =
        dynamic_cast<SysTablesSchema&>(*database->get_Schema()).get_Store().get_SysItem().get_Description();
    EXPECT_NE(description.FindRecID(kLastRow), 0u) << "the missing row is added";
    ExpectSound(*database);
    database->Close();
  }
}

// Record bitmaps whose length disagrees with their header, clear and
// enciphered, fail the check: longer than the last cipher block, or short of
// the last bits (which leaves an enciphered bitmap a partial block whose
// bytes past the bits read as no padding).
TEST_P(SchemaFiles, ADamagedRecordBitmapIsReportedInEitherLayout) {
  struct Damage {
    char const* mName;
    int32_t mTable;
    int64_t mChange;
  };
  for (bool everyFile : {false, true})
    for (Damage const& damage :
         {Damage{"a byte too long", kSysItemTableId, 1}, Damage{"a block too long", kSysItemTableId, 8},
          Damage{"a byte short", kSysItemDescriptionTableId, -1}}) {
      SCOPED_TRACE(std::string(everyFile ? "every file enciphered, " : "clear bitmaps, ") + damage.mName);
      NextCase();
      {
        smart_ptr<Database> database = Fresh();
        database->UseStructureEncryptionKey(Key(kStructureKey));
        database->Create();
        Fill(*database);
        if (everyFile)
          EncipherEveryFile(database, Path());
        else
          database->Close();
      }
      {
        StoredFiles stored(Path());
        auto const length = static_cast<int64_t>(stored.Read(BitmapOf(damage.mTable)).size());
        stored.Resize(BitmapOf(damage.mTable), static_cast<uint64_t>(length + damage.mChange));
      }
      smart_ptr<Database> database = OpenWith(kStructureKey);
      String text;
      smart_ptr<I_OStream> stream(new String_Stream(text));
      EXPECT_FALSE(database->Diagnose(stream, kVerbose_Normal));
      std::string const report = text.getBufferUtf8();
      EXPECT_NE(report.find("Error. BitMap should have bytes corresponding to TableHeader.physicalRecCount."),
                std::string::npos)
          << report;
      EXPECT_FALSE(database->Diagnose(nullptr, kVerbose_Low));
      database->Close();
    }
}

// The first change of the key of a database that kept every file
// enciphered rewrites its schema into the clear layout: a crash at any write
// leaves it opening with the old key in the old layout, or with the new key
// in the new one, its content whole either way.
TEST_P(SchemaFiles, ACrashWhileTheOldLayoutTakesANewKeyLeavesTheOldKeyOrTheNew) {
  constexpr char kNewKey[] = "the new structure key";
  test::CrashDisk disk;
  DbStorage::FileFactory const factory = [&disk](std::string const& path) {
    return smart_ptr<I_File>(new test::CrashFile(disk, path));
  };
  auto make = [&](char const* key) {
    smart_ptr<Database> database = test::MakeCrashDatabase(disk, "crash.zdb", kDsc_Dat_Blb_Ind, GetParam());
    if (key) database->UseStructureEncryptionKey(Key(key));
    return database;
  };
  {
    smart_ptr<Database> database = make(kStructureKey);
    database->Create();
    Fill(*database);
    EncipherEveryFile(database, fs::path("crash.zdb"), factory);
  }
  disk.Restart();
  test::CrashDisk::Images const base = disk.Durable();
  test::ExpectEveryCrashLeavesOldOrNewState(
      disk, base,
      [&] {
        smart_ptr<Database> database = make(kStructureKey);
        database->Open();
        database->ChangeStructureEncryptionKey(Key(kStructureKey), Key(kNewKey));
        database->Close();
      },
      [&](uint64_t) -> std::string {
        for (char const* key : {kStructureKey, kNewKey}) {
          smart_ptr<Database> database = make(key);
          if (!test::OpenAfterCrash(*database).empty()) continue;
          ExpectContent(*database);
          ExpectSound(*database);
          database->Close();
          return key == kStructureKey ? "before" : "after";
        }
        return "opens with neither key";
      },
      24);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SchemaFiles, ::testing::Bool(), test::OrderName);

}  // namespace
}  // namespace tqr
