// Files of every format an open converts, made by the tests themselves: a
// database made now is rewritten, file by file, into the layouts the older
// formats kept (each stated where it is written), its header set to the
// older version, and opened. Every case runs in the machine's byte order and
// in the other one, clear, with a data key and with a structure key.
#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "database_on_disk.h"
#include "format_version.h"
#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/old_format_files.h"
#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/catalog/binary_links/binary_link_storage.h"
#include "zkernel/catalog/database/database_upgrade.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/catalog/objects/index_style.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zkernel/catalog/tables/table_schema.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace database_format_versions_test {
namespace {

using test::ErrorOf;
using test::ReadFormatVersion;
using test::WriteFormatVersion;

using Bytes = test::OldBytes;

// ---------------------------------------------------------------------------
// Which steps a version takes.

TEST(FormatSteps, FollowTheConditionsOfEachVersion) {
  // renumber, fixed items, long VarChars, Boolean bytes, BLOB files, link
  // indexes, type row, chains, current
  using Steps = std::tuple<bool, bool, bool, bool, bool, bool, bool, bool, bool>;
  struct Case {
    uint16_t version;
    Steps steps;
  };
  for (Case const& c : {
           Case{512, {false, true, true, true, true, true, true, true, true}},
           Case{513, {false, true, false, false, false, false, true, true, true}},
           Case{560, {false, true, false, true, true, true, true, true, true}},
           Case{576, {false, true, false, false, true, true, true, true, true}},
           Case{591, {false, true, false, false, false, false, true, true, true}},
           Case{592, {false, false, false, false, false, true, true, true, true}},
           Case{600, {false, false, false, false, false, false, true, true, true}},
           Case{624, {true, false, false, false, false, false, false, true, true}},
           Case{767, {false, false, false, false, false, false, false, true, true}},
           Case{768, {false, false, false, false, false, false, false, false, true}},
           Case{799, {false, false, false, false, false, false, false, false, true}},
           Case{800, {false, false, false, false, false, false, false, false, false}},
       }) {
    SCOPED_TRACE(c.version);
    FormatSteps const s = StepsOf(c.version);
    EXPECT_EQ(Steps(s.mRenumberTypes, s.mFixedItems, s.mLongVarChars, s.mBooleanBytes, s.mBlobFiles,
                    s.mLinkIndexes, s.mRenameTypeRow, s.mRelinkChains, s.mMakeCurrent),
              c.steps);
  }
}

// ---------------------------------------------------------------------------
// The database every case starts from.

constexpr char kDataKey[] = "the data key";
constexpr char kStructureKey[] = "the structure key";

smart_ptr<I_Encryptor> Cipher(char const* key, I_Encryptor::EDirection direction) {
  return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, test::Key(key), direction));
}

// The records of the table "kinds", "NULL" standing for NULL texts.
struct Row {
  int32_t n;
  bool flag;
  std::string raw;
  String title;
  String body;
  std::string code;
};

std::vector<Row> const& Rows() {
  static std::vector<Row> const rows{
      {1, false, "abc", test::Letters(1200, u'a'), test::Letters(3000, u'k'), std::string("\0\1\2\3\4\5", 6)},
      {2, true, "", String(u"NULL"), String(u"NULL"), "zzzzzz"},
      {3, false, "0123456789", test::Letters(700, u'c'), String(u"short text"), "abcdef"},
      {4, true, std::string("\x01\x00\x02", 3), test::Letters(1500, u'd'), test::Letters(2000, u'q'),
       "ABCDEF"},
      {5, true, "z", test::Letters(30, u'e'), test::Letters(990, u'w'), "012345"},
  };
  return rows;
}

// The table "fixed": FixedBinary columns of a length of 1, an odd one and
// a wide one, nullable or not, all indexed; nullopt stands for NULL.
struct FixedColumn {
  char16_t const* name;
  uint32_t length;
  uint16_t flags;
  std::vector<std::optional<std::string>> values;  // record k + 1
};

std::vector<FixedColumn> const& FixedColumns() {
  static std::vector<FixedColumn> const columns{
      {u"one",
       1,
       kFieldFlagNullable | kFieldFlagIndexed,
       {"a", std::nullopt, "\xFF", "d", std::string(1, '\0'), "e"}},
      {u"odd",
       7,
       kFieldFlagNullable | kFieldFlagIndexed,
       {"1234567", std::nullopt, "ab", "gone", std::string("\0\1\2", 3), "xyzxyzx"}},
      {u"wide",
       16,
       kFieldFlagIndexed,
       {"0123456789abcdef", "short", std::string(16, '\xEE'), "deleted", std::string("\0\1", 2), "z"}},
  };
  return columns;
}

// The record of "fixed" deleted before the file is written.
constexpr uint32_t kDeletedFixedRecord = 4;

// What the records of "fixed" are added with: their index keys, until the
// column's file is replaced by the values themselves.
std::string Decoy(std::string value) {
  for (char& byte : value) byte = static_cast<char>(byte ^ 0x3C);
  return value;
}

// As a 560 file stored the Boolean column: a byte per record, any byte but 0 true.
Bytes const kBooleanBytes{0, 2, 0, 1, static_cast<char>(0xFF)};

std::vector<std::pair<uint32_t, uint32_t>> const kPairs{{1, 2}, {1, 3}, {2, 1}};
String const kIgnoredWords = test::Letters(600, u'i');
String const kLongValue = test::Letters(3000, u'v');
// A field's reference to a user type (row 95 of its item), as this version
// numbers it; a 624 file numbers it one lower.
constexpr uint32_t kFieldTypeIdRow = 95;
constexpr int32_t kTypeNumber = 11;
// The ColumnName of the catalogue row of Kind -7.
constexpr char16_t kOlderTypeRowName[] = u"TypeOfItem";

Field_Imp& FieldOf(smart_ptr<I_Table> const& table, uint16_t position) {
  return dynamic_cast<Field_Imp&>(*table->get_Field(position));
}

void Put(smart_ptr<I_Value> const& value, std::string const& bytes) {
  value->put_String(bytes.data(), bytes.data() + bytes.size());
}

void Put(smart_ptr<I_Value> const& value, String const& text) {
  if (text == String(u"NULL"))
    value->put_IsNull(true);
  else
    value->put_String(text);
}

std::string BytesOf(I_Value const& value) {
  return std::string(value.begin(), value.get_ByteLength());
}

String TextOf(I_Value const& value) {
  return value.get_IsNull() ? String(u"NULL") : value.get_String();
}

// ---------------------------------------------------------------------------
// Files of a database, as the tests rewrite them.

// Every byte of an embedded file rewritten on the volume, past the page
// cache: deciphered by `from` and enciphered by `to` (each may be none) the
// way the page cache enciphers a page: every whole 8-byte block of the page
// on its own, a page whose length is no multiple of 8 first padded with zero
// bytes to the next one. The file is closed afterwards.
void Reencipher(I_LogicalFile& column, smart_ptr<I_Encryptor> const& from, smart_ptr<I_Encryptor> const& to) {
  smart_ptr<I_File> file = column.get_FileStorage();
  ASSERT_TRUE(dynamic_cast<File_Embedded_OnFile*>(file.get())) << "a file of a volume";
  if (column.get_IsOpen()) column.Close();
  file->Open();
  uint64_t const length = file->get_Length();
  for (uint64_t offset = 0; offset < length; offset += 4096) {
    Bytes page(4096, 0);
    auto const count = static_cast<uint32_t>(std::min<uint64_t>(length - offset, 4096));
    file->Read(page.data(), offset, count);
    if (from) from->Process(page.data(), count);
    uint32_t written = count;
    if (to) {
      written = (count + 7) / 8 * 8;
      to->Process(page.data(), written);
    }
    file->Write(page.data(), offset, written);
  }
  file->Close();
}

// The segment files of the database's columns and stores that hold values.
std::vector<SegmentFile*> SegmentFilesOf(Database& database) {
  std::vector<SegmentFile*> files;
  auto add = [&](Table& table) {
    for (uint16_t position = 1; position <= table.get_FieldCount(); ++position)
      if (auto* field = dynamic_cast<Field_Imp*>(table.get_FieldPtr(position)))
        if (smart_ptr<I_FldStorage> storage = field->get_Storage())
          if (auto* segments = dynamic_cast<SegmentFile*>(storage->get_ValuesFile()))
            files.push_back(segments);
  };
  SysItem& items = dynamic_cast<SysTablesSchema&>(*database.get_Schema()).get_Store().get_SysItem();
  add(dynamic_cast<NativeSysTable&>(items.get_Table()).get_Table());
  add(test::Native(database.get_Table(String(u"kinds"))));
  files.push_back(
      dynamic_cast<KeyValue_OnIndex_imp&>(*database.get_KeyValue(String(u"kv"))).get_SegmentFile());
  return files;
}

// The older VarChar file of version 512 (the layout: OldVarCharImage), here
// with records 1 to 3 on physical page 3 and the others on 2.
Bytes OlderVarCharImage(std::vector<Bytes> const& records, bool bigEndian) {
  return test::OldVarCharImage({std::vector<Bytes>(records.begin(), records.begin() + 3),
                                std::vector<Bytes>(records.begin() + 3, records.end())},
                               {3, 2}, bigEndian);
}

// The older VarBinary column of maximal length m, before 592: item k at
// (k - 1) x (m + 2), a u16 length L and then m bytes, the first L of them
// the value.
Bytes OlderVarBinaryImage(uint32_t maxLength, bool bigEndian) {
  Bytes bytes(Rows().size() * (maxLength + 2), 0);
  for (size_t k = 0; k < Rows().size(); ++k) {
    std::string const& value = Rows()[k].raw;
    size_t const at = k * (maxLength + 2);
    test::Put16(bytes, at, static_cast<uint16_t>(value.size()), bigEndian);
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<ptrdiff_t>(at + 2));
  }
  return bytes;
}

// The FixedBinary column of length n, S = n + 2 bytes an item: item r at
// (r - 1) x S, a u16 length L (file byte order) and n bytes, the first L of
// them the value, L = 0 for NULL. To 576 an item took two bytes more after
// those, at (r - 1) x (S + 2). The unused bytes hold 0xA5 and the two older
// ones 0x5A 0xC3: nothing may read them.
Bytes FixedBinaryImage(FixedColumn const& column, bool older, bool bigEndian) {
  size_t const item = column.length + (older ? 4 : 2);
  Bytes bytes(column.values.size() * item, static_cast<char>(0xA5));
  for (size_t k = 0; k < column.values.size(); ++k) {
    std::string const value = column.values[k].value_or("");
    size_t const at = k * item;
    test::Put16(bytes, at, static_cast<uint16_t>(value.size()), bigEndian);
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<ptrdiff_t>(at + 2));
    if (older) {
      bytes[at + item - 2] = static_cast<char>(0x5A);
      bytes[at + item - 1] = static_cast<char>(0xC3);
    }
  }
  return bytes;
}

struct OlderFile {
  uint16_t version;
  char const* keys;  // "Clear", "DataKey" or "StructureKey"
  bool swapped;

  bool DataKey() const { return std::string_view(keys) == "DataKey"; }
  bool StructureKey() const { return std::string_view(keys) == "StructureKey"; }
};

void PrintTo(OlderFile const& file, std::ostream* out) {
  *out << file.version << " " << file.keys << (file.swapped ? " swapped" : " native");
}

std::string NameOf(::testing::TestParamInfo<OlderFile> const& info) {
  return "V" + std::to_string(info.param.version) + "_" + info.param.keys +
         (info.param.swapped ? "_Swapped" : "_Native");
}

class FormatVersions : public ::testing::TestWithParam<OlderFile> {
 protected:
  void SetUp() override { InstallBinaryLinkConstructor(); }

  OlderFile const& Param() const { return GetParam(); }
  bool BigEndian() const { return (std::endian::native == std::endian::big) != Param().swapped; }
  std::filesystem::path File() const { return mFolder / "open.zdb"; }

  virtual smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(File().c_str())));
    if (Param().swapped) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  // A database object with the keys of the case, or the wrong ones.
  smart_ptr<Database> WithKeys(bool rightKeys = true) {
    smart_ptr<Database> database = OnDisk();
    char const* const wrong = "a wrong key";
    if (Param().StructureKey())
      database->UseStructureEncryptionKey(test::Key(rightKeys ? kStructureKey : wrong));
    if (Param().DataKey()) database->UseEncryptionKey(test::Key(rightKeys ? kDataKey : wrong));
    return database;
  }

  // The header's version field, written past the database.
  virtual void WriteVersion(uint16_t version) { WriteFormatVersion(File(), version, Param().swapped); }
  virtual uint16_t ReadVersion() { return ReadFormatVersion(File(), Param().swapped); }

  void MakeOlderFile();
  // The table "fixed", its records added with the decoys of their values.
  static smart_ptr<I_Table> MakeFixedTable(Database& database);
  // Its column files replaced by the values in the current or the older items.
  void WriteFixedImages(smart_ptr<I_Table> const& fixed, bool older);
  // The records, links, texts and stores of the file, as converted.
  void ExpectContents(Database& database);
  void ExpectFixedBinaries(Database& database);

  // Changes the image of the FixedBinary column at this position of
  // "fixed" before it is written.
  std::function<void(uint16_t position, Bytes& image)> mAlterFixedImage;

  // Every file of the database, byte by byte.
  std::map<std::string, Bytes> Snapshot() const {
    std::map<std::string, Bytes> files;
    for (auto const& entry : std::filesystem::directory_iterator(mFolder / "")) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  void MakeReadOnly(bool readOnly) const {
    using std::filesystem::perms;
    for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
      std::filesystem::permissions(entry.path(),
                                   readOnly ? perms::owner_read | perms::group_read | perms::others_read
                                            : perms::owner_read | perms::owner_write);
  }

  test::TempFolder mFolder;
};

smart_ptr<I_Table> FormatVersions::MakeFixedTable(Database& database) {
  smart_ptr<I_Table> fixed = database.CreateTable(String(u"fixed"), kTblPermanent, kStorage_Default, 0);
  for (FixedColumn const& column : FixedColumns())
    fixed->CreateField(String(column.name), kTypeFixedBinary, column.flags, test::MaxLength(column.length));
  for (size_t k = 0; k < FixedColumns()[0].values.size(); ++k) {
    fixed->SetBlank(kValueAccess_ForAdd);
    for (uint16_t i = 0; i < FixedColumns().size(); ++i) {
      std::optional<std::string> const& value = FixedColumns()[i].values[k];
      smart_ptr<I_Value> added = FieldOf(fixed, i + 1).get_Value(kValueAccess_ForAdd);
      if (value)
        Put(added, Decoy(*value));
      else
        added->put_IsNull(true);
    }
    fixed->AddRecord();
  }
  test::Native(fixed).DeleteRecord(kDeletedFixedRecord);
  return fixed;
}

void FormatVersions::WriteFixedImages(smart_ptr<I_Table> const& fixed, bool older) {
  for (uint16_t i = 0; i < FixedColumns().size(); ++i) {
    Bytes image = FixedBinaryImage(FixedColumns()[i], older, BigEndian());
    if (mAlterFixedImage) mAlterFixedImage(i + 1, image);
    test::OverwriteFile(*FieldOf(fixed, i + 1).get_Storage()->get_DataFile(), image);
  }
}

void FormatVersions::MakeOlderFile() {
  uint16_t const version = Param().version;
  FormatSteps const steps = StepsOf(version);
  smart_ptr<Database> database = OnDisk();
  database->Create();
  if (Param().DataKey()) database->Encrypt(test::Key(kDataKey));
  if (Param().StructureKey()) database->EncryptStructure(test::Key(kStructureKey));

  smart_ptr<I_Table> kinds = database->CreateTable(String(u"kinds"), kTblPermanent, kStorage_Default, 0);
  kinds->CreateField(String(u"n"), kTypeLong, kFieldFlagIndexed, nullptr);
  kinds->CreateField(String(u"flag"), kTypeBoolean, 0, nullptr);
  kinds->CreateField(String(u"raw"), kTypeVarBinary, kFieldFlagIndexed, test::MaxLength(10));
  kinds->CreateField(String(u"title"), kTypeVarChar, kFieldFlagNullable, test::MaxLength(1500));
  kinds->CreateField(String(u"body"), kTypeText, kFieldFlagNullable, nullptr);
  kinds->CreateField(String(u"code"), kTypeFixedBinary, 0, test::MaxLength(6));
  for (Row const& row : Rows()) {
    kinds->SetBlank(kValueAccess_ForAdd);
    FieldOf(kinds, 1).get_Value(kValueAccess_ForAdd)->put_Long(row.n);
    FieldOf(kinds, 2).get_Value(kValueAccess_ForAdd)->put_Boolean(row.flag);
    Put(FieldOf(kinds, 3).get_Value(kValueAccess_ForAdd), row.raw);
    Put(FieldOf(kinds, 4).get_Value(kValueAccess_ForAdd), row.title);
    Put(FieldOf(kinds, 5).get_Value(kValueAccess_ForAdd), row.body);
    Put(FieldOf(kinds, 6).get_Value(kValueAccess_ForAdd), row.code);
    kinds->AddRecord();
  }
  smart_ptr<I_Table> fixed = MakeFixedTable(*database);
  smart_ptr<I_Table> lefts = database->CreateTable(String(u"lefts"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Table> rights = database->CreateTable(String(u"rights"), kTblPermanent, kStorage_Default, 0);
  for (smart_ptr<I_Table> const& table : {lefts, rights}) {
    table->CreateField(String(u"n"), kTypeLong, 0, nullptr);
    for (int32_t n : {1, 2, 3}) test::AddLongs(table, {n});
  }
  smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(lefts.get()), smart_ptr<I_Unknown>(rights.get()), kLinkSide_One, kLinkSide_Many,
      kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
  smart_ptr<I_Link> link = database->CreateLink(
      String(u"owns"), kLink_BinaryLink,
      smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
  auto& owns = dynamic_cast<Binary_Link_Imp&>(*link);
  for (auto const& [l, r] : kPairs) owns.LinkRecords({l, r});
  smart_ptr<I_IndexStyle> style = database->CreateIndexStyle(String(u"words"), false);
  dynamic_cast<IndexStyle&>(*style).Add(smart_ptr<I_Property>(new Prop_IgnoreWords(kIgnoredWords)));
  smart_ptr<I_KeyValue> kv = database->CreateKeyValue(String(u"kv"), 0);
  smart_ptr<I_Value> value(toValue_string(kLongValue));
  dynamic_cast<KeyValue_OnIndex_imp&>(*kv).Insert(String(u"long"), value.get());

  Schema_OnSysTables& store = dynamic_cast<SysTablesSchema&>(*database->get_Schema()).get_Store();
  auto const item = static_cast<uint32_t>(FieldOf(kinds, 1).get_SchemaID());
  store.PutLong(item, kFieldTypeIdRow, steps.mRenumberTypes ? kTypeNumber - 1 : kTypeNumber, false);
  if (steps.mRenameTypeRow) {
    // What the older catalogue called the row is not recorded; any name but
    // "Type" stands for it.
    SysItemDescription& description = store.get_SysItem().get_Description();
    description.get_Table().UpdateValue(description.FindRecID(-7), SysItemDescription::kColumnName,
                                        SysValue(std::u16string(kOlderTypeRowName)));
  }
  if (steps.mRelinkChains)
    for (SegmentFile* file : SegmentFilesOf(*database)) {
      ASSERT_FALSE(test::ChainEnds(*file).empty()) << "each file holds a value over several segments";
      test::WriteOlderChains(*file);
    }
  if (steps.mFixedItems) {
    smart_ptr<I_FldStorage> raw = FieldOf(kinds, 3).get_Storage();
    test::DropFile(raw->get_ValuesFile());
    test::OverwriteFile(*raw->get_DataFile(), OlderVarBinaryImage(10, BigEndian()));
  }
  if (steps.mLongVarChars) {
    auto& storage = dynamic_cast<VarCharStorage&>(*FieldOf(kinds, 4).get_Storage());
    std::vector<Bytes> records;
    for (uint32_t recID = 1; recID <= Rows().size(); ++recID) {
      Bytes bytes(4096);
      bytes.resize(storage.get_VarCharFile()->ReadValue(recID, bytes.data(), 4096));
      records.push_back(bytes);
    }
    test::DropFile(storage.get_ValuesFile());
    test::OverwriteFile(*storage.get_DataFile(), OlderVarCharImage(records, BigEndian()));
  }
  if (steps.mBooleanBytes)
    test::OverwriteFile(*FieldOf(kinds, 2).get_Storage()->get_DataFile(), kBooleanBytes);
  // A 576 file may hold either item: "code" of "kinds" keeps the current
  // ones in every version, "fixed" those of its version.
  WriteFixedImages(fixed, steps.mBlobFiles);
  if (steps.mLinkIndexes) {
    // The right side's pairs in a unique index keyed by the right record,
    // and no column.
    auto* column = dynamic_cast<LinkColumn*>(owns.get_RightStorage());
    ASSERT_TRUE(column);
    column->get_File().put_Length(0, true);
    BinaryLinkFilePlace const place{database->get_Storage(), kStorage_Default, owns.get_ID(), false, false};
    LinkIndex old(MakeBinaryLinkFile(place, kBinaryLinkRightIndex), BinaryLinkIndexName(false, 0),
                  kIndexKind_Unique);
    old.Create();
    for (auto const& [l, r] : kPairs) old.Add(r, l);
    old.Close();
  }
  database->Flush();
  // Last, past the page cache: the files whose cipher the format changed.
  if (steps.mFixedItems && Param().StructureKey()) {
    // To 591 the chains of the schema's long texts were kept clear.
    SysItem& items = store.get_SysItem();
    Table& table = dynamic_cast<NativeSysTable&>(items.get_Table()).get_Table();
    Field_Imp& texts = dynamic_cast<Field_Imp&>(*table.get_FieldByName(String(u"TextValue")));
    Reencipher(*texts.get_Storage()->get_ValuesFile(), Cipher(kStructureKey, I_Encryptor::kDecrypt), nullptr);
  }
  if (steps.mBlobFiles && Param().DataKey()) {
    // To 576 a BLOB-like column of an encrypted database kept its segment
    // numbers enciphered and its chains clear.
    smart_ptr<I_FldStorage> body = FieldOf(kinds, 5).get_Storage();
    Reencipher(*body->get_ValuesFile(), Cipher(kDataKey, I_Encryptor::kDecrypt), nullptr);
    Reencipher(*body->get_DataFile(), nullptr, Cipher(kDataKey, I_Encryptor::kEncrypt));
  }
  kinds = fixed = lefts = rights = nullptr;
  link = nullptr;
  style = nullptr;
  kv = nullptr;
  database->Close();
  WriteVersion(version);
}

void FormatVersions::ExpectContents(Database& database) {
  smart_ptr<I_Table> kinds = database.get_Table(String(u"kinds"));
  ASSERT_TRUE(kinds);
  size_t k = 0;
  for (bool more = kinds->FirstRecord(); more; more = kinds->NextRecord(), ++k) {
    ASSERT_LT(k, Rows().size());
    Row const& row = Rows()[k];
    SCOPED_TRACE("record " + std::to_string(k + 1));
    EXPECT_EQ(kinds->get_Field(1)->get_Value()->get_Long(), row.n);
    EXPECT_EQ(kinds->get_Field(2)->get_Value()->get_Boolean(), row.flag);
    EXPECT_EQ(BytesOf(*kinds->get_Field(3)->get_Value()), row.raw);
    EXPECT_EQ(TextOf(*kinds->get_Field(4)->get_Value()), row.title);
    EXPECT_EQ(TextOf(*kinds->get_Field(5)->get_Value()), row.body);
    EXPECT_EQ(BytesOf(*kinds->get_Field(6)->get_Value()), row.code);
  }
  EXPECT_EQ(k, Rows().size());
  ExpectFixedBinaries(database);
  smart_ptr<I_Value> sought = kinds->get_Field(3)->get_Value()->Clone(false);
  Put(sought, std::string("0123456789"));
  EXPECT_EQ(Table::IDsOf(kinds->get_Field(3)->FindValue(*sought, nullptr, 0)), std::vector<uint32_t>{3})
      << "the index is built over the values as converted";
  smart_ptr<I_Link> link = database.get_Link(String(u"owns"));
  ASSERT_TRUE(link);
  auto& owns = dynamic_cast<Binary_Link_Imp&>(*link);
  for (auto const& [l, r] : kPairs) EXPECT_TRUE(owns.get_IsLinked({l, r})) << l << " to " << r;
  EXPECT_EQ(owns.get_Count(), kPairs.size());
  smart_ptr<I_IndexStyle> style = database.get_IndexStyle(String(u"words"));
  ASSERT_TRUE(style);
  smart_ptr<I_Property> words =
      dynamic_cast<IndexStyle&>(*style).PropertyContainer::get_Property(u"IgnoreWords");
  ASSERT_TRUE(words);
  EXPECT_EQ(words->get_String(), kIgnoredWords);
  smart_ptr<I_KeyValue> kv = database.get_KeyValue(String(u"kv"));
  ASSERT_TRUE(kv);
  smart_ptr<I_Value> stored = dynamic_cast<KeyValue_OnIndex_imp&>(*kv).Get(String(u"long"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->get_String(), kLongValue);
  Schema_OnSysTables& store = dynamic_cast<SysTablesSchema&>(*database.get_Schema()).get_Store();
  EXPECT_EQ(store.GetLong(static_cast<uint32_t>(FieldOf(kinds, 1).get_SchemaID()), kFieldTypeIdRow),
            kTypeNumber);
  SysItemDescription& description = store.get_SysItem().get_Description();
  EXPECT_EQ(description.get_Table().ReadValue(description.FindRecID(-7), SysItemDescription::kColumnName),
            SysValue(std::u16string(u"Type")));
  for (SegmentFile* file : SegmentFilesOf(database))
    for (std::vector<uint32_t> const& ends : test::ChainEnds(*file)) {
      std::vector<uint32_t> expected(ends.size(), 0);
      expected[0] = ends[0];
      EXPECT_NE(ends[0], 0u) << "the first segment keeps the chain's end";
      EXPECT_EQ(ends, expected) << "only the first segment keeps the chain's end";
    }
  String report;
  smart_ptr<I_OStream> stream(new String_Stream(report));
  EXPECT_TRUE(database.Diagnose(stream, kVerbose_Normal)) << report.getBufferUtf8();
}

void FormatVersions::ExpectFixedBinaries(Database& database) {
  smart_ptr<I_Table> fixed = database.get_Table(String(u"fixed"));
  ASSERT_TRUE(fixed);
  std::vector<uint32_t> records;
  for (bool more = fixed->FirstRecord(); more; more = fixed->NextRecord()) {
    uint32_t const record = test::Native(fixed).get_RecID();
    records.push_back(record);
    for (uint16_t i = 0; i < FixedColumns().size(); ++i) {
      SCOPED_TRACE(String(FixedColumns()[i].name).getBufferUtf8() + std::string(" of record ") +
                   std::to_string(record));
      std::optional<std::string> const& expected = FixedColumns()[i].values.at(record - 1);
      I_Value const& value = *fixed->get_Field(i + 1)->get_Value();
      ASSERT_EQ(value.get_IsNull(), !expected);
      if (expected) {
        EXPECT_EQ(BytesOf(value), *expected);
      }
    }
  }
  EXPECT_EQ(records, (std::vector<uint32_t>{1, 2, 3, 5, 6}));
  // The indexes hold the values read back, not those the records were
  // added with.
  for (uint16_t i = 0; i < FixedColumns().size(); ++i) {
    FixedColumn const& column = FixedColumns()[i];
    smart_ptr<I_Field> field = fixed->get_Field(i + 1);
    for (uint32_t record : records) {
      std::optional<std::string> const& expected = column.values[record - 1];
      if (!expected) continue;
      SCOPED_TRACE(String(column.name).getBufferUtf8() + std::string(" of record ") + std::to_string(record));
      smart_ptr<I_Value> sought = field->get_Value()->Clone(false);
      Put(sought, *expected);
      EXPECT_EQ(Table::IDsOf(field->FindValue(*sought, nullptr, 0)), std::vector<uint32_t>{record});
      Put(sought, Decoy(*expected));
      EXPECT_EQ(Table::IDsOf(field->FindValue(*sought, nullptr, 0)), std::vector<uint32_t>{});
    }
    if (column.flags & kFieldFlagNullable) {
      EXPECT_EQ(Table::IDsOf(field->FindNulls(nullptr, 0)), std::vector<uint32_t>{2}) << column.length;
    }
  }
}

TEST_P(FormatVersions, AnOlderFileIsReadAfterItsUpgradeAndConvertedOnce) {
  MakeOlderFile();
  {
    smart_ptr<Database> database = WithKeys();
    ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
    EXPECT_EQ(ReadVersion(), 800) << "marked current by the open";
    ExpectContents(*database);
    database->Close();
  }
  EXPECT_EQ(ReadVersion(), 800);
  std::map<std::string, Bytes> const converted = Snapshot();
  smart_ptr<Database> again = WithKeys();
  ASSERT_EQ(ErrorOf([&] { again->Open(); }), 0u);
  ExpectContents(*again);
  again->Close();
  EXPECT_TRUE(Snapshot() == converted) << "the next open converts nothing";
}

TEST_P(FormatVersions, AReadOnlyOpenOrAWrongKeyLeavesTheOlderFileAsItWas) {
  MakeOlderFile();
  std::map<std::string, Bytes> const older = Snapshot();
  MakeReadOnly(true);
  {
    smart_ptr<Database> database = WithKeys();
    EXPECT_EQ(ErrorOf([&] { database->Open(); }), uint32_t{ERR_DB_VERSION})
        << "it would be read in the wrong layout";
    EXPECT_FALSE(database->get_IsOpen());
  }
  MakeReadOnly(false);
  EXPECT_TRUE(Snapshot() == older);
  if (Param().DataKey() || Param().StructureKey()) {
    smart_ptr<Database> database = WithKeys(false);
    EXPECT_EQ(ErrorOf([&] { database->Open(); }), uint32_t{ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY});
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_EQ(ReadVersion(), Param().version);
  }
  smart_ptr<Database> database = WithKeys();
  ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
  ExpectContents(*database);
  database->Close();
}

std::vector<OlderFile> AllOlderFiles() {
  std::vector<OlderFile> files;
  for (uint16_t version : {512, 560, 576, 591, 592, 600, 624, 767, 768, 799})
    for (char const* keys : {"Clear", "DataKey", "StructureKey"})
      for (bool swapped : {false, true}) files.push_back({version, keys, swapped});
  return files;
}

INSTANTIATE_TEST_SUITE_P(Versions, FormatVersions, ::testing::ValuesIn(AllOlderFiles()), NameOf);

// ---------------------------------------------------------------------------
// FixedBinary columns of a 576 file whose items the open cannot take: the
// file is refused as it is. Items no reader looks at do not matter.

class FixedBinaryLayouts : public FormatVersions {};

TEST_P(FixedBinaryLayouts, AColumnOfNeitherLayoutOrOfBothIsRefusedAndTheFileLeftAsItWas) {
  constexpr uint16_t kOdd = 2;  // "odd", 7 bytes, nullable
  size_t const olderItem = FixedColumns()[kOdd - 1].length + 4;
  struct Case {
    char const* what;
    uint32_t error;
    std::function<void(Bytes&)> alter;
    bool encryptedOnly;
  };
  bool const bigEndian = BigEndian();
  for (Case const& c : std::vector<Case>{
           {"three older items more than the table has records", ERR_INTERNAL_DATA_CORRUPTED,
            [&](Bytes& image) { image.resize(image.size() + 3 * olderItem, 0); }, false},
           {"a live record's older item longer than the column", ERR_INTERNAL_DATA_CORRUPTED,
            [&](Bytes& image) { test::Put16(image, 0, 8, bigEndian); }, false},
           {"a NULL record's older item longer than the column", 0,
            [&](Bytes& image) { test::Put16(image, olderItem, 0xFFFF, bigEndian); }, false},
           // 6 records of 24 bytes: the cipher blocks the column storage gives
           // an item of 9 bytes, and one of 11.
           {"a length both layouts give an encrypted column", ERR_DB_VERSION,
            [&](Bytes& image) { image.resize(6 * 24, 0); }, true},
       }) {
    if (c.encryptedOnly && !Param().DataKey()) continue;
    SCOPED_TRACE(c.what);
    for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
      std::filesystem::remove(entry.path());
    mAlterFixedImage = [&](uint16_t position, Bytes& image) {
      if (position == kOdd) c.alter(image);
    };
    MakeOlderFile();
    std::map<std::string, Bytes> const older = Snapshot();
    smart_ptr<Database> database = WithKeys();
    EXPECT_EQ(ErrorOf([&] { database->Open(); }), c.error);
    if (c.error != 0) {
      EXPECT_FALSE(database->get_IsOpen());
      EXPECT_EQ(ReadVersion(), Param().version);
      EXPECT_TRUE(Snapshot() == older) << "refused before anything changed";
    } else {
      ExpectContents(*database);
      database->Close();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, FixedBinaryLayouts,
                         ::testing::Values(OlderFile{576, "Clear", false}, OlderFile{576, "DataKey", true},
                                           OlderFile{576, "DataKey", false},
                                           OlderFile{512, "StructureKey", true}),
                         NameOf);

// ---------------------------------------------------------------------------
// A crash at any write of an upgrade leaves the old file, which converts
// again, or the converted one: the columns, links and ciphers of the oldest
// format, and the files an encrypted one enciphers anew.

class FormatVersionCrashes : public FormatVersions {
 protected:
  smart_ptr<Database> OnDisk() override {
    return test::MakeCrashDatabase(mDisk, "crash.zdb", kDsc_Dat_Blb_Ind, Param().swapped);
  }
  // The version field of the header, as format_version.h places it, made durable.
  void WriteVersion(uint16_t version) override {
    mDisk.Restart();
    test::CrashDisk::Images images = mDisk.Durable();
    std::vector<uint8_t>& header = images["crash.zdb"].mBytes;
    ASSERT_GT(header.size(), 1024u + 8);
    test::PutVersionInHeader(header, version, BigEndian());
    mDisk.Load(images);
  }
  uint16_t ReadVersion() override { return test::VersionInHeader(mDisk.Bytes("crash.zdb"), BigEndian()); }

  // Every crash of the open that converts the file leaves the older file or
  // the converted one, with the contents `expect` looks for.
  void ExpectEveryCrashConverts(std::function<void(Database&)> const& expect, uint64_t mostCrashes) {
    test::CrashDisk::Images const base = mDisk.Durable();
    test::ExpectEveryCrashConverts(
        mDisk, base, "crash.zdb", BigEndian(), Param().version, [this] { return WithKeys(); },
        [&](Database& reopened) {
          expect(reopened);
          return std::string();
        },
        mostCrashes);
  }

  test::CrashDisk mDisk;
};

TEST_P(FormatVersionCrashes, ACrashWhileAFileConvertsLeavesTheOldFileOrTheNew) {
  MakeOlderFile();
  ASSERT_EQ(ReadVersion(), Param().version);
  ExpectEveryCrashConverts([this](Database& database) { ExpectContents(database); }, 16);
}

// A file of the FixedBinary columns alone, crashed at an even spread of its
// writes, denser than the whole file's.
class FixedBinaryCrashes : public FormatVersionCrashes {};

TEST_P(FixedBinaryCrashes, ACrashWhileFixedBinaryColumnsConvertLeavesTheOldFileOrTheNew) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    if (Param().DataKey()) database->Encrypt(test::Key(kDataKey));
    smart_ptr<I_Table> fixed = MakeFixedTable(*database);
    WriteFixedImages(fixed, true);
    database->Flush();
    fixed = nullptr;
    database->Close();
  }
  WriteVersion(Param().version);
  ExpectEveryCrashConverts([this](Database& database) { ExpectFixedBinaries(database); }, 64);
}

INSTANTIATE_TEST_SUITE_P(Versions, FixedBinaryCrashes,
                         ::testing::Values(OlderFile{576, "Clear", true}, OlderFile{576, "DataKey", false}),
                         NameOf);

INSTANTIATE_TEST_SUITE_P(Versions, FormatVersionCrashes,
                         ::testing::Values(OlderFile{512, "Clear", true}, OlderFile{576, "DataKey", false},
                                           OlderFile{591, "StructureKey", true}),
                         NameOf);

// ---------------------------------------------------------------------------
// Files the open never reads.

class RefusedVersions : public test::DatabaseOnDisk {};

TEST_P(RefusedVersions, ANewerFileOrOneOlderThanAnyHeaderIsRefusedReadOnlyOrNot) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    test::AddLongs(MakeTable(*database, u"kept", {u"n"}), {5});
    database->Close();
  }
  std::filesystem::path const file = mFolder / "open.zdb";
  for (uint16_t const version : {uint16_t{801}, uint16_t{0xFFFF}, uint16_t{511}, uint16_t{1}})
    for (bool const readOnly : {false, true}) {
      SCOPED_TRACE(std::to_string(version) + (readOnly ? " read-only" : ""));
      WriteFormatVersion(file, version, GetParam());
      using std::filesystem::perms;
      for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
        std::filesystem::permissions(entry.path(),
                                     readOnly ? perms::owner_read : perms::owner_read | perms::owner_write);
      smart_ptr<Database> database = OnDisk();
      EXPECT_EQ(ErrorOf([&] { database->Open(); }), uint32_t{ERR_DB_VERSION});
      EXPECT_FALSE(database->get_IsOpen());
      for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
        std::filesystem::permissions(entry.path(), perms::owner_read | perms::owner_write);
      EXPECT_EQ(ReadFormatVersion(file, GetParam()), version) << "left as it was";
    }
  // The current version opens read-only.
  WriteFormatVersion(file, 800, GetParam());
  for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_read);
  smart_ptr<Database> database = OnDisk();
  EXPECT_EQ(ErrorOf([&] { database->Open(); }), 0u);
  smart_ptr<I_Table> kept = database->get_Table(String(u"kept"));
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->FirstRecord());
  EXPECT_EQ(kept->get_Field(1)->get_Value()->get_Long(), 5);
  kept = nullptr;
  database->Close();
  for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
    std::filesystem::permissions(entry.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RefusedVersions, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace database_format_versions_test
}  // namespace tqr
