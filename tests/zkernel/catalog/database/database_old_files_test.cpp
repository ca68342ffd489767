// Files of the formats before 593, which keep some columns in layouts of
// their own: the tests write those columns byte by byte, in the volume's
// byte order, over a database made now, and open it as the older format.
#include <algorithm>
#include <string>
#include <string_view>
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
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/databases/encryption_key.h"

namespace tqr {
namespace database_old_files_test {
namespace {

using test::ErrorOf;
using test::ReadFormatVersion;
using test::WriteFormatVersion;

using Bytes = test::OldBytes;

class OldFiles : public test::DatabaseOnDisk {
 protected:
  std::filesystem::path File() { return mFolder / "open.zdb"; }
  bool BigEndian() const { return (std::endian::native == std::endian::big) != GetParam(); }
  smart_ptr<Database> Reopen() {
    smart_ptr<Database> database = OnDisk();
    database->Open();
    return database;
  }
};

VarCharStorage& VarCharStorageOf(smart_ptr<I_Field> const& field) {
  return dynamic_cast<VarCharStorage&>(*dynamic_cast<Field_Imp&>(*field).get_Storage());
}

// ---------------------------------------------------------------------------
// VarChar columns longer than 1022 characters, version 512.

// The texts of the records, "NULL" for a NULL one.
std::vector<String> Texts(smart_ptr<I_Table> const& table, uint16_t field) {
  std::vector<String> texts;
  for (bool more = table->FirstRecord(); more; more = table->NextRecord()) {
    smart_ptr<I_Value> value = table->get_Field(field)->get_Value();
    texts.push_back(value->get_IsNull() ? String(u"NULL") : value->get_String());
  }
  return texts;
}

// The texts written, their lengths in characters, 0 for NULL too.
std::vector<String> const& Titles() {
  static std::vector<String> const titles = [] {
    std::vector<String> made;
    for (size_t length : {1200u, 0u, 700u, 1500u, 30u, 0u, 1000u, 5u})
      made.push_back(test::Letters(length, static_cast<char16_t>(u'a' + made.size())));
    made[5] = String(u"NULL");
    return made;
  }();
  return titles;
}

// A table "docs" of a VarChar "title" of 1500 characters and a Long "n",
// its records as `Titles` lists them, its column rewritten in the older
// layout over two pages kept in the other order; the file then says 512.
void MakeOldVarCharColumn(smart_ptr<Database> const& database, bool bigEndian,
                          std::vector<uint32_t> const& physical = {3, 2}, int32_t storedMaxLength = 0) {
  database->Create();
  smart_ptr<I_Table> docs = database->CreateTable(String(u"docs"), kTblPermanent, kStorage_Default, 0);
  docs->CreateField(String(u"title"), kTypeVarChar, kFieldFlagNullable, test::MaxLength(1500));
  docs->CreateField(String(u"n"), kTypeLong, kFieldFlagIndexed, nullptr);
  int32_t n = 0;
  for (String const& title : Titles()) {
    docs->SetBlank(kValueAccess_ForAdd);
    smart_ptr<I_Value> value = dynamic_cast<Field_Imp&>(*docs->get_Field(1)).get_Value(kValueAccess_ForAdd);
    if (title == String(u"NULL"))
      value->put_IsNull(true);
    else
      value->put_String(title);
    dynamic_cast<Field_Imp&>(*docs->get_Field(2)).get_Value(kValueAccess_ForAdd)->put_Long(++n);
    docs->AddRecord();
  }
  VarCharStorage& storage = VarCharStorageOf(docs->get_Field(1));
  std::vector<Bytes> records;
  for (uint32_t recID = 1; recID <= Titles().size(); ++recID) {
    Bytes bytes(4096);
    bytes.resize(storage.get_VarCharFile()->ReadValue(recID, bytes.data(), 4096));
    records.push_back(bytes);
  }
  std::vector<std::vector<Bytes>> const pages{{records.begin(), records.begin() + 4},
                                              {records.begin() + 4, records.end()}};
  test::DropFile(storage.get_ValuesFile());
  test::OverwriteFile(*storage.get_DataFile(), test::OldVarCharImage(pages, physical, bigEndian));
  if (storedMaxLength != 0) {
    constexpr uint32_t kMaxLengthRow = 81;
    dynamic_cast<SysTablesSchema&>(*database->get_Schema())
        .get_Store()
        .PutLong(static_cast<uint32_t>(dynamic_cast<Field_Imp&>(*docs->get_Field(1)).get_SchemaID()),
                 kMaxLengthRow, storedMaxLength, false);
  }
  database->Close();
}

void MakeVersion512(smart_ptr<Database> const& database, bool bigEndian, std::filesystem::path const& file,
                    std::vector<uint32_t> const& physical = {3, 2}, int32_t storedMaxLength = 0) {
  MakeOldVarCharColumn(database, bigEndian, physical, storedMaxLength);
  WriteFormatVersion(file, 512, (std::endian::native == std::endian::big) != bigEndian);
}

TEST_P(OldFiles, AVarCharColumnOfVersion512IsReadAfterItsUpgrade) {
  MakeVersion512(OnDisk(), BigEndian(), File());
  {
    smart_ptr<Database> database = OnDisk();
    ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
    EXPECT_EQ(ReadFormatVersion(File(), GetParam()), 800);
    smart_ptr<I_Table> docs = database->get_Table(String(u"docs"));
    ASSERT_TRUE(docs);
    EXPECT_EQ(Texts(docs, 1), Titles());
    EXPECT_TRUE(database->Diagnose(nullptr, kVerbose_Low));
    database->Close();
  }
  smart_ptr<Database> again = Reopen();
  smart_ptr<I_Table> docs = again->get_Table(String(u"docs"));
  ASSERT_TRUE(docs);
  EXPECT_EQ(Texts(docs, 1), Titles()) << "kept by the next open";
  again->Close();
}

TEST_P(OldFiles, AVersion512FileIsRefusedBeforeAnythingChangesWhenAColumnCannotBeConverted) {
  struct Case {
    char const* name;
    std::vector<uint32_t> physical;  // of the two logical pages
    int32_t storedMaxLength;         // 0: as made
    bool readOnly;
    uint32_t code;
  };
  for (Case const& c :
       {Case{"a page beyond the file", {3, 2, 9}, 0, false, ERR_INTERNAL_VARCHAR_CORRUPTED},
        Case{"a page in the inventory's place", {1, 2}, 0, false, ERR_INTERNAL_VARCHAR_CORRUPTED},
        Case{"longer than any page holds", {3, 2}, 3000, false, ERR_FIELD_MAX_LENGTH_TOO_BIG},
        Case{"opened read-only", {3, 2}, 0, true, ERR_DB_VERSION}}) {
    SCOPED_TRACE(c.name);
    for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
      std::filesystem::remove_all(entry.path());
    MakeVersion512(OnDisk(), BigEndian(), File(), c.physical, c.storedMaxLength);
    if (c.readOnly)
      for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_read);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      smart_ptr<Database> database = OnDisk();
      EXPECT_EQ(ErrorOf([&] { database->Open(); }), c.code);
      EXPECT_FALSE(database->get_IsOpen());
      EXPECT_EQ(ReadFormatVersion(File(), GetParam()), 512) << "left as it was, to be refused again";
    }
    for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
      std::filesystem::permissions(entry.path(),
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

// ---------------------------------------------------------------------------
// Boolean columns of a byte per record (560) and VarBinary columns of fixed
// items (before 592).

// The older VarBinary column of maximal length m: item k at (k - 1) x (m + 2),
// a u16 length L and then m bytes, the first L of them the value.
Bytes OldVarBinaryImage(std::vector<std::string> const& values, uint32_t maxLength, bool bigEndian) {
  Bytes bytes(values.size() * (maxLength + 2), 0);
  for (size_t k = 0; k < values.size(); ++k) {
    size_t const at = k * (maxLength + 2);
    test::Put16(bytes, at, static_cast<uint16_t>(values[k].size()), bigEndian);
    std::copy(values[k].begin(), values[k].end(), bytes.begin() + static_cast<ptrdiff_t>(at + 2));
  }
  return bytes;
}

std::string BytesOf(I_Value const& value) {
  return std::string(value.begin(), value.get_ByteLength());
}

TEST_P(OldFiles, BooleanAndVarBinaryColumnsOfTheOlderFormatsAreReadAfterTheirUpgrade) {
  std::vector<std::string> const binaries{"abc", "", "0123456789", std::string("\x01\x00\x02", 3), "z"};
  // Stored as one byte per record up to 560, any byte not 0 true.
  Bytes const booleanBytes{0, 2, 0, 1, static_cast<char>(0xFF)};
  std::vector<bool> const booleans{false, true, false, true, true};
  for (uint16_t const version : {uint16_t{560}, uint16_t{576}}) {
    SCOPED_TRACE(version);
    for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
      std::filesystem::remove_all(entry.path());
    {
      smart_ptr<Database> database = OnDisk();
      database->Create();
      smart_ptr<I_Table> table = database->CreateTable(String(u"kinds"), kTblPermanent, kStorage_Default, 0);
      table->CreateField(String(u"flag"), kTypeBoolean, 0, nullptr);
      table->CreateField(String(u"raw"), kTypeVarBinary, kFieldFlagIndexed, test::MaxLength(10));
      for (size_t k = 0; k < binaries.size(); ++k) {
        table->SetBlank(kValueAccess_ForAdd);
        dynamic_cast<Field_Imp&>(*table->get_Field(1))
            .get_Value(kValueAccess_ForAdd)
            ->put_Boolean(booleans[k]);
        table->AddRecord();
      }
      smart_ptr<I_FldStorage> raw = dynamic_cast<Field_Imp&>(*table->get_Field(2)).get_Storage();
      test::DropFile(raw->get_ValuesFile());
      test::OverwriteFile(*raw->get_DataFile(), OldVarBinaryImage(binaries, 10, BigEndian()));
      // A 576 file keeps its bits as they are.
      if (version <= kBooleanBytesFormat)
        test::OverwriteFile(*dynamic_cast<Field_Imp&>(*table->get_Field(1)).get_Storage()->get_DataFile(),
                            booleanBytes);
      database->Close();
      WriteFormatVersion(File(), version, GetParam());
    }
    for (int open = 1; open <= 2; ++open) {
      SCOPED_TRACE(open == 1 ? "the open that converts" : "the next open");
      smart_ptr<Database> database = OnDisk();
      ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
      EXPECT_EQ(ReadFormatVersion(File(), GetParam()), 800);
      smart_ptr<I_Table> table = database->get_Table(String(u"kinds"));
      ASSERT_TRUE(table);
      std::vector<bool> readBooleans;
      std::vector<std::string> readBinaries;
      for (bool more = table->FirstRecord(); more; more = table->NextRecord()) {
        readBooleans.push_back(table->get_Field(1)->get_Value()->get_Boolean());
        readBinaries.push_back(BytesOf(*table->get_Field(2)->get_Value()));
      }
      EXPECT_EQ(readBooleans, booleans);
      EXPECT_EQ(readBinaries, binaries);
      smart_ptr<I_Value> sought = table->get_Field(2)->get_Value()->Clone(false);
      sought->put_String("0123456789");
      EXPECT_EQ(Table::IDsOf(table->get_Field(2)->FindValue(*sought, nullptr, 0)), std::vector<uint32_t>{3})
          << "the index is built over the converted values";
      EXPECT_TRUE(database->Diagnose(nullptr, kVerbose_Low));
      database->Close();
    }
  }
}

// To 576 a FixedBinary item of a field of length n took n + 4 bytes: the
// u16 length, the n bytes and two more, which the upgrade drops.
TEST_P(OldFiles, AFixedBinaryColumnOfLongerItemsDropsTheirLastTwoBytes) {
  std::vector<std::string> const values{"abcdef", "xy", std::string("\0\1\2", 3)};
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> table = database->CreateTable(String(u"fixed"), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"code"), kTypeFixedBinary, 0, test::MaxLength(6));
    for (size_t k = 0; k < values.size(); ++k) {
      table->SetBlank(kValueAccess_ForAdd);
      table->AddRecord();
    }
    smart_ptr<I_FldStorage> storage = dynamic_cast<Field_Imp&>(*table->get_Field(1)).get_Storage();
    ASSERT_EQ(storage->get_DataFile()->get_Length(), 8u * values.size());
    Bytes image(10 * values.size(), '\x7F');
    for (size_t k = 0; k < values.size(); ++k) {
      test::Put16(image, 10 * k, static_cast<uint16_t>(values[k].size()), BigEndian());
      std::copy(values[k].begin(), values[k].end(), image.begin() + static_cast<ptrdiff_t>(10 * k + 2));
    }
    test::OverwriteFile(*storage->get_DataFile(), image);
    database->Close();
  }
  WriteFormatVersion(File(), 576, GetParam());
  smart_ptr<Database> database = OnDisk();
  ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
  EXPECT_EQ(ReadFormatVersion(File(), GetParam()), 800);
  smart_ptr<I_Table> table = database->get_Table(String(u"fixed"));
  ASSERT_TRUE(table);
  std::vector<std::string> read;
  for (bool more = table->FirstRecord(); more; more = table->NextRecord())
    read.push_back(BytesOf(*table->get_Field(1)->get_Value()));
  EXPECT_EQ(read, values);
  EXPECT_EQ(dynamic_cast<Field_Imp&>(*table->get_Field(1)).get_Storage()->get_DataFile()->get_Length(),
            8u * values.size());
  EXPECT_TRUE(database->Diagnose(nullptr, kVerbose_Low));
  table = nullptr;
  database->Close();
}

// A crash at any write of the conversion leaves a file that opens: the old
// one, which converts again, or the converted one.
TEST_P(OldFiles, ACrashWhileAVarCharColumnConvertsLeavesTheOldFileOrTheNew) {
  test::CrashDisk disk;
  auto const database = [&] {
    return test::MakeCrashDatabase(disk, "crash.zdb", kDsc_Dat_Blb_Ind, GetParam());
  };
  MakeOldVarCharColumn(database(), BigEndian());
  disk.Restart();
  // The version field of the header, as format_version.h writes it.
  std::vector<uint8_t>& header = disk.Bytes("crash.zdb");
  ASSERT_GT(header.size(), 1024u + 8);
  test::PutVersionInHeader(header, 512, BigEndian());
  test::CrashDisk::Images const base = [&] {
    test::CrashDisk::Images images = disk.Durable();
    images["crash.zdb"].mBytes = header;
    return images;
  }();
  disk.Load(base);
  ASSERT_EQ(test::VersionInHeader(disk.Bytes("crash.zdb"), BigEndian()), 512);
  test::ExpectEveryCrashConverts(
      disk, base, "crash.zdb", BigEndian(), 512, database,
      [&](Database& reopened) -> std::string {
        smart_ptr<I_Table> docs = reopened.get_Table(String(u"docs"));
        bool const sound = docs && Texts(docs, 1) == Titles() && reopened.Diagnose(nullptr, kVerbose_Low);
        return sound ? "" : "the records differ";
      },
      24);
}

// The rollback journal of "crash.zdb".
constexpr char kJournal[] = "crash.zdb_journal";

// A version 512 file of a VarChar column to convert, on a CrashDisk; the
// disk then holds it as `base`.
class FailingUpgrade {
 public:
  FailingUpgrade(bool swapped, bool bigEndian) : mSwapped(swapped) {
    MakeOldVarCharColumn(Fresh(), bigEndian);
    mDisk.Restart();
    mBase = mDisk.Durable();
    std::vector<uint8_t>& header = mBase["crash.zdb"].mBytes;
    header[1030] = static_cast<uint8_t>(bigEndian ? 512 >> 8 : 512 & 0xFF);
    header[1031] = static_cast<uint8_t>(bigEndian ? 512 & 0xFF : 512 >> 8);
    mBigEndian = bigEndian;
    mDisk.Load(mBase);
  }

  // A database object over the disk's files, not yet open.
  smart_ptr<Database> Fresh() {
    return test::MakeCrashDatabase(mDisk, "crash.zdb", kDsc_Dat_Blb_Ind, mSwapped);
  }
  test::CrashDisk& Disk() { return mDisk; }
  test::CrashDisk::Images const& Base() const { return mBase; }

  uint16_t Version() {
    std::vector<uint8_t> const& bytes = mDisk.Bytes("crash.zdb");
    return static_cast<uint16_t>(mBigEndian ? bytes[1030] << 8 | bytes[1031]
                                            : bytes[1031] << 8 | bytes[1030]);
  }

  // The first file whose presence or bytes differ from `base`, or "".
  std::string Difference() const { return test::FirstDifference(mBase, mDisk.LiveImages()); }

  // Opens the file with no failure planned: it must open with its records
  // and check, and say 800 once closed.
  void ExpectConverts(smart_ptr<Database> const& database) {
    mDisk.PlanFailureAt(0);
    ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
    smart_ptr<I_Table> docs = database->get_Table(String(u"docs"));
    ASSERT_TRUE(docs);
    EXPECT_EQ(Texts(docs, 1), Titles());
    EXPECT_TRUE(database->Diagnose(nullptr, kVerbose_Low));
    docs = nullptr;
    database->Close();
    EXPECT_EQ(Version(), 800);
  }

 private:
  bool mSwapped;
  bool mBigEndian = false;
  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
};

// A write that fails anywhere in the upgrade stops the open and takes back
// what the open wrote: the files are as before it, byte for byte (or, once
// the columns are converted and flushed, a file of 593 that goes on from
// there), no journal is left, and the same open then converts the file.
TEST_P(OldFiles, AWriteThatFailsDuringAnUpgradeLeavesTheOldFileToConvertAgain) {
  FailingUpgrade upgrade(GetParam(), BigEndian());
  test::CrashDisk& disk = upgrade.Disk();
  disk.PlanFailureAt(0);
  {
    smart_ptr<Database> converting = upgrade.Fresh();
    converting->Open();
    converting->Close();
  }
  uint64_t const writes = disk.get_Attempts();
  ASSERT_GT(writes, 10u);
  uint32_t restored = 0;
  uint32_t failedOpens = 0;
  // A sample of the writes, the first and the last among them.
  for (uint64_t k = 1; k <= writes; k = k == writes ? writes + 1 : std::min(writes, k + writes / 12)) {
    SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(writes));
    disk.Load(upgrade.Base());
    disk.PlanFailureAt(k);
    smart_ptr<Database> converting = upgrade.Fresh();
    if (ErrorOf([&] { converting->Open(); }) == 0) {
      // The failure fell on the close, or was one the open may pass over.
      ErrorOf([&] { converting->Close(); });
      converting = upgrade.Fresh();
    } else {
      ++failedOpens;
      EXPECT_FALSE(converting->get_IsOpen());
      std::string const difference = upgrade.Difference();
      if (difference.empty())
        ++restored;
      else
        EXPECT_EQ(upgrade.Version(), kOldestConvertedFormat) << difference;
      EXPECT_FALSE(disk.Exists(kJournal)) << "the rollback journal is left";
    }
    upgrade.ExpectConverts(converting);
  }
  EXPECT_GT(failedOpens, 0u) << "some failure must have stopped an open";
  EXPECT_GT(restored, 0u) << "some failed open must have left the file as it was";
}

// When taking the failed open back fails too, the journal stays on the disk
// and the next open plays it back and converts the file.
TEST_P(OldFiles, ARollbackThatFailsLeavesTheJournalForTheNextOpen) {
  FailingUpgrade upgrade(GetParam(), BigEndian());
  test::CrashDisk& disk = upgrade.Disk();
  disk.PlanFailureAt(0);
  {
    smart_ptr<Database> converting = upgrade.Fresh();
    converting->Open();
  }
  uint64_t const openWrites = disk.get_Attempts();
  ASSERT_GT(openWrites, 10u);
  uint32_t journalsLeft = 0;
  for (uint64_t later = 1; later <= 40; later += 3) {
    SCOPED_TRACE("second failure " + std::to_string(later) + " writes after the first");
    disk.Load(upgrade.Base());
    disk.PlanFailuresAt(openWrites / 2, later);
    smart_ptr<Database> converting = upgrade.Fresh();
    ASSERT_NE(ErrorOf([&] { converting->Open(); }), 0u);
    EXPECT_FALSE(converting->get_IsOpen());
    if (disk.Exists(kJournal)) ++journalsLeft;
    upgrade.ExpectConverts(upgrade.Fresh());
  }
  EXPECT_GT(journalsLeft, 0u) << "some second failure must have stopped the rollback";
}

// ---------------------------------------------------------------------------
// Encryption: a key-bound BLOB column in a database without a key cannot have
// been written by those formats, and chains under a key given only after the
// open cannot be rewritten by it. (Encrypted databases of every older format:
// database_format_versions_test.cpp.)

TEST_P(OldFiles, OlderFilesWithColumnsUnderKeysOfTheirOwnAreRefused) {
  enum class Encrypted { kDatabase, kTable };
  struct Case {
    char const* name;
    Encrypted what;
    uint16_t version;
    uint32_t code;
  };
  for (Case const& c : {Case{"encrypted database of 592", Encrypted::kDatabase, 592, 0},
                        Case{"encrypted table of 576", Encrypted::kTable, 576, ERR_ENCRYPTION_ERROR},
                        // Its chains cannot be rewritten without the table's key,
                        // which is given only after the open.
                        Case{"encrypted table of 592", Encrypted::kTable, 592, ERR_ENCRYPTION_ERROR},
                        Case{"encrypted table of 700", Encrypted::kTable, 700, ERR_ENCRYPTION_ERROR},
                        Case{"encrypted table of 800", Encrypted::kTable, 800, 0}}) {
    SCOPED_TRACE(c.name);
    for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
      std::filesystem::remove_all(entry.path());
    {
      smart_ptr<Database> database = OnDisk();
      database->Create();
      if (c.what == Encrypted::kDatabase) database->Encrypt(test::Key("secret"));
      smart_ptr<I_Table> notes = database->CreateTable(String(u"notes"), kTblPermanent, kStorage_Default, 0);
      notes->CreateField(String(u"body"), kTypeText, kFieldFlagNullable, nullptr);
      if (c.what == Encrypted::kTable)
        static_cast<I_Encryptable*>(notes->QueryInterface(I_Encryptable::kInterfaceId))
            ->Encrypt(test::Key("secret"));
      notes = nullptr;
      database->Close();
    }
    WriteFormatVersion(File(), c.version, GetParam());
    smart_ptr<Database> database = OnDisk();
    if (c.what == Encrypted::kDatabase) database->UseEncryptionKey(test::Key("secret"));
    EXPECT_EQ(ErrorOf([&] { database->Open(); }), c.code);
    EXPECT_EQ(database->get_IsOpen(), c.code == 0);
    EXPECT_EQ(ReadFormatVersion(File(), GetParam()), c.code == 0 ? 800 : c.version);
    if (database->get_IsOpen()) database->Close();
  }
}

// ---------------------------------------------------------------------------
// Binary links of version 592, which kept an index where a column is kept now.

TEST_P(OldFiles, ABinaryLinkOfVersion592MovesItsOlderIndexIntoItsColumn) {
  std::vector<std::pair<uint32_t, uint32_t>> const pairs{{1, 2}, {1, 3}, {2, 1}};
  int32_t linkId = 0;
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> left = MakeTable(*database, u"lefts", {u"n"});
    smart_ptr<I_Table> right = MakeTable(*database, u"rights", {u"n"});
    for (int32_t n : {1, 2, 3}) {
      test::AddLongs(left, {n});
      test::AddLongs(right, {n});
    }
    smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(left.get()), smart_ptr<I_Unknown>(right.get()), kLinkSide_One, kLinkSide_Many,
        kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
    smart_ptr<I_Link> link = database->CreateLink(
        String(u"owns"), kLink_BinaryLink,
        smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
    ASSERT_TRUE(link);
    auto& binary = dynamic_cast<Binary_Link_Imp&>(*link);
    linkId = binary.get_ID();
    for (auto const& [l, r] : pairs) binary.LinkRecords({l, r});
    // The older layout: the right side's pairs in a unique index, keyed by
    // the right record, and no column.
    auto* column = dynamic_cast<LinkColumn*>(binary.get_RightStorage());
    ASSERT_TRUE(column);
    column->get_File().put_Length(0, true);
    BinaryLinkFilePlace const place{database->get_Storage(), kStorage_Default, linkId, false, false};
    LinkIndex old(MakeBinaryLinkFile(place, kBinaryLinkRightIndex), BinaryLinkIndexName(false, 0),
                  kIndexKind_Unique);
    old.Create();
    for (auto const& [l, r] : pairs) old.Add(r, l);
    old.Close();
    database->Close();
  }
  WriteFormatVersion(File(), 592, GetParam());
  for (int open = 1; open <= 2; ++open) {
    SCOPED_TRACE(open == 1 ? "the open that converts" : "the next open");
    smart_ptr<Database> database = OnDisk();
    ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
    EXPECT_EQ(ReadFormatVersion(File(), GetParam()), 800);
    smart_ptr<I_Link> link = database->get_Link(String(u"owns"));
    ASSERT_TRUE(link);
    auto& binary = dynamic_cast<Binary_Link_Imp&>(*link);
    for (auto const& [l, r] : pairs) EXPECT_TRUE(binary.get_IsLinked({l, r})) << l << " to " << r;
    EXPECT_EQ(binary.get_Count(), pairs.size());
    auto* column = dynamic_cast<LinkColumn*>(binary.get_RightStorage());
    ASSERT_TRUE(column);
    for (auto const& [l, r] : pairs)
      EXPECT_EQ(column->get_File().Read_ulong(uint64_t{r - 1} * 4), l) << "the column's item of " << r;
    BinaryLinkFilePlace const place{database->get_Storage(), kStorage_Default, linkId, false, false};
    EXPECT_FALSE(MakeBinaryLinkFile(place, kBinaryLinkRightIndex)->get_Exists()) << "the older index goes";
    link = nullptr;
    database->Close();
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, OldFiles, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace database_old_files_test
}  // namespace tqr
