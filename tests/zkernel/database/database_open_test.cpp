// Opening a database on disk: the schema objects beside tables (links of
// every kind, constraints and compound indexes) come back with the tables
// they belong to and still do their work; an open that fails leaves the
// database closed; reindex and diagnose of the whole database.
#include "zkernel/database/database_open.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/binary_links/install_binary_links.h"
#include "zkernel/columns/i_fld_storage.h"
#include "zkernel/constraints/i_constraint.h"
#include "zkernel/database/database.h"
#include "zkernel/fields/field_imp.h"
#include "zkernel/links/i_link2.h"
#include "zkernel/records/segment_file.h"
#include "zkernel/schema/sys_tables_schema.h"
#include "zkernel/tables/i_link_ex.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::ErrorOf;

Table& Native(smart_ptr<I_Table> const& table) {
  auto* native = dynamic_cast<Table*>(table.get());
  if (!native) throw xTableError(ERR_TABLE_ERROR, "not a native table");
  return *native;
}

// Adds a record of Long values, one per field in order.
void AddLongs(smart_ptr<I_Table> const& table, std::vector<int32_t> const& values) {
  table->SetBlank(kValueAccess_ForAdd);
  for (size_t i = 0; i < values.size(); ++i)
    dynamic_cast<Field_Imp&>(*table->get_Field(static_cast<uint16_t>(i + 1)))
        .get_Value(kValueAccess_ForAdd)
        ->put_Long(values[i]);
  table->AddRecord();
}

// Every case in the machine's byte order and in the other one.
class DatabaseOpen : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { InstallBinaryLinkConstructor(); }

  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "open.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  static smart_ptr<I_Table> MakeTable(Database& database, char16_t const* name,
                                      std::vector<char16_t const*> const& fields) {
    smart_ptr<I_Table> table = database.CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    for (char16_t const* field : fields)
      table->CreateField(String(field), kTypeLong, kFieldFlagNullable, nullptr);
    return table;
  }

  test::TempFolder mFolder;
};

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
  reopened->Close();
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

// The version field of the database header: byte 6 of the 80-byte header at
// byte 1024 of the description file, in the volume's byte order.
void WriteFormatVersion(std::filesystem::path const& file, uint16_t version, bool swapped) {
  bool const bigEndian = (std::endian::native == std::endian::big) != swapped;
  char const bytes[2] = {static_cast<char>(bigEndian ? version >> 8 : version & 0xFF),
                         static_cast<char>(bigEndian ? version & 0xFF : version >> 8)};
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(1024 + 6);
  out.write(bytes, 2);
}

uint16_t ReadFormatVersion(std::filesystem::path const& file, bool swapped) {
  bool const bigEndian = (std::endian::native == std::endian::big) != swapped;
  unsigned char bytes[2] = {};
  std::ifstream in(file, std::ios::binary);
  in.seekg(1024 + 6);
  in.read(reinterpret_cast<char*>(bytes), 2);
  return static_cast<uint16_t>(bigEndian ? bytes[0] << 8 | bytes[1] : bytes[1] << 8 | bytes[0]);
}

void MakeReadOnly(std::filesystem::path const& folder, bool readOnly) {
  using std::filesystem::perms;
  for (auto const& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::permissions(entry.path(),
                                 readOnly ? perms::owner_read | perms::group_read | perms::others_read
                                          : perms::owner_read | perms::owner_write);
}

TEST_P(DatabaseOpen, TheFormatVersionIsCheckedAtEveryOpenAndAnOlderFileConvertedOnce) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> table = MakeTable(*database, u"kept", {u"n"});
    table->get_Field(1)->put_Indexed(true);
    AddLongs(table, {5});
    database->Close();
  }
  std::filesystem::path const file = mFolder / "open.zdb";
  ASSERT_EQ(ReadFormatVersion(file, GetParam()), 800) << "the layout the test writes over";
  struct Case {
    char const* name;
    uint16_t version;
    bool readOnly;
    uint32_t code;
  };
  for (Case const& c : {Case{"newer file", 801, false, ERR_DB_VERSION},
                        Case{"newer file, read-only", 801, true, ERR_DB_VERSION},
                        Case{"older file, read-only", 790, true, ERR_DB_VERSION},
                        Case{"file older than the converted ones", 623, false, ERR_DB_VERSION},
                        Case{"older file", 790, false, 0}}) {
    SCOPED_TRACE(c.name);
    WriteFormatVersion(file, c.version, GetParam());
    MakeReadOnly(mFolder / "", c.readOnly);
    smart_ptr<Database> database = OnDisk();
    EXPECT_EQ(ErrorOf([&] { database->Open(); }), c.code);
    EXPECT_EQ(database->get_IsOpen(), c.code == 0) << "a refused open leaves the database closed";
    if (c.code == 0) {
      smart_ptr<I_Table> table = database->get_Table(String(u"kept"));
      ASSERT_TRUE(table);
      EXPECT_TRUE(table->FirstRecord());
      EXPECT_EQ(table->get_Field(1)->get_Value()->get_Long(), 5);
      database->Close();
    }
    MakeReadOnly(mFolder / "", false);
    EXPECT_EQ(ReadFormatVersion(file, GetParam()), c.code == 0 ? 800 : c.version)
        << "converted once, or left as it was";
  }
}

// The segment file of a Text field, which keeps a value as a chain.
SegmentFile& SegmentsOf(smart_ptr<I_Field> const& field) {
  smart_ptr<I_FldStorage> storage = dynamic_cast<Field_Imp&>(*field).get_Storage();
  for (I_LogicalFile* file : {storage->get_DataFile(), storage->get_ValuesFile(), storage->get_ExtraFile()})
    if (auto* segments = dynamic_cast<SegmentFile*>(file)) return *segments;
  throw xFieldError(ERR_FIELD_ERROR, "no segment file");
}

// The chain end as each segment of every value's chain keeps it, first
// segment first.
std::vector<std::vector<uint32_t>> ChainEnds(SegmentFile& file) {
  std::vector<std::vector<uint32_t>> chains;
  for (uint32_t n = 1; n <= file.get_SegmentCount(); ++n) {
    SegmentFile::Segment segment = file.ReadSegmentHeader(n);
    if (segment.mPrevSegment != 0 || segment.mFirstSegment != n || segment.mNextSegment == 0) continue;
    std::vector<uint32_t> ends{segment.mLastSegment};
    for (uint32_t next = segment.mNextSegment; next != 0; next = segment.mNextSegment) {
      segment = file.ReadSegmentHeader(next);
      ends.push_back(segment.mLastSegment);
    }
    chains.push_back(ends);
  }
  return chains;
}

TEST_P(DatabaseOpen, AFileOfTheOldestConvertedFormatIsReadAfterItsUpgrade) {
  std::u16string long_text;
  for (int i = 0; i < 3000; ++i) long_text += static_cast<char16_t>(u'a' + i % 26);
  String const body(long_text.data(), static_cast<int>(long_text.size()));
  constexpr uint32_t kFieldTypeIdRow = 95;  // a field's reference to a user type
  int32_t movedItem = 0, keptItem = 0;
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> docs = database->CreateTable(String(u"docs"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> text = docs->CreateField(String(u"body"), kTypeText, kFieldFlagNullable, nullptr);
    smart_ptr<I_Field> number = docs->CreateField(String(u"n"), kTypeLong, kFieldFlagIndexed, nullptr);
    docs->SetBlank(kValueAccess_ForAdd);
    dynamic_cast<Field_Imp&>(*text).get_Value(kValueAccess_ForAdd)->put_String(body);
    dynamic_cast<Field_Imp&>(*number).get_Value(kValueAccess_ForAdd)->put_Long(4);
    docs->AddRecord();
    // The file as version 624 wrote it: type references numbered one lower,
    // and each chain's end kept by the segments after its first.
    Schema_OnSysTables& store = dynamic_cast<SysTablesSchema&>(*database->get_Schema()).get_Store();
    movedItem = dynamic_cast<Field_Imp&>(*text).get_SchemaID();
    keptItem = dynamic_cast<Field_Imp&>(*number).get_SchemaID();
    store.PutLong(static_cast<uint32_t>(movedItem), kFieldTypeIdRow, 10, false);
    store.PutLong(static_cast<uint32_t>(keptItem), kFieldTypeIdRow, 8, false);
    SegmentFile& segments = SegmentsOf(text);
    std::vector<std::vector<uint32_t>> const current = ChainEnds(segments);
    ASSERT_EQ(current.size(), 1u) << "one value over several segments";
    ASSERT_GT(current[0].size(), 2u);
    for (uint32_t n = 1; n <= segments.get_SegmentCount(); ++n) {
      SegmentFile::Segment segment = segments.ReadSegmentHeader(n);
      if (segment.mFirstSegment != n || segment.mPrevSegment != 0 || segment.mNextSegment == 0) continue;
      uint32_t const last = segment.mLastSegment;
      segment.mLastSegment = 0;
      segments.WriteSegmentHeader(segment);
      for (uint32_t next = segment.mNextSegment; next != 0; next = segment.mNextSegment) {
        segment = segments.ReadSegmentHeader(next);
        segment.mLastSegment = last;
        segments.WriteSegmentHeader(segment);
      }
    }
    database->Close();
  }
  std::filesystem::path const file = mFolder / "open.zdb";
  WriteFormatVersion(file, 624, GetParam());

  smart_ptr<Database> database = OnDisk();
  database->Open();
  EXPECT_EQ(ReadFormatVersion(file, GetParam()), 800);
  Schema_OnSysTables& store = dynamic_cast<SysTablesSchema&>(*database->get_Schema()).get_Store();
  EXPECT_EQ(store.GetLong(static_cast<uint32_t>(movedItem), kFieldTypeIdRow), 11)
      << "numbers above 8 move up";
  EXPECT_EQ(store.GetLong(static_cast<uint32_t>(keptItem), kFieldTypeIdRow), 8) << "numbers up to 8 stay";
  smart_ptr<I_Table> docs = database->get_Table(String(u"docs"));
  ASSERT_TRUE(docs);
  ASSERT_TRUE(docs->FirstRecord());
  EXPECT_EQ(docs->get_Field(1)->get_Value()->get_String(), body);
  std::vector<std::vector<uint32_t>> const ends = ChainEnds(SegmentsOf(docs->get_Field(1)));
  ASSERT_EQ(ends.size(), 1u);
  std::vector<uint32_t> expected(ends[0].size(), 0);
  expected[0] = ends[0][0];
  EXPECT_NE(expected[0], 0u);
  EXPECT_EQ(ends[0], expected) << "only the first segment keeps the chain's end";
  database->Close();

  // Converted once: the next open reads it as it stands.
  smart_ptr<Database> again = OnDisk();
  again->Open();
  EXPECT_EQ(dynamic_cast<SysTablesSchema&>(*again->get_Schema())
                .get_Store()
                .GetLong(static_cast<uint32_t>(movedItem), kFieldTypeIdRow),
            11);
  again->Close();
}

TEST_P(DatabaseOpen, AConversionThatFailsLeavesTheFileClosedAndNeverRenumbersTwice) {
  constexpr uint32_t kFieldTypeIdRow = 95;
  int32_t item = 0;
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> docs = database->CreateTable(String(u"docs"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> text = docs->CreateField(String(u"body"), kTypeText, kFieldFlagNullable, nullptr);
    std::u16string long_text(3000, u'x');
    docs->SetBlank(kValueAccess_ForAdd);
    dynamic_cast<Field_Imp&>(*text)
        .get_Value(kValueAccess_ForAdd)
        ->put_String(String(long_text.data(), static_cast<int>(long_text.size())));
    docs->AddRecord();
    item = dynamic_cast<Field_Imp&>(*text).get_SchemaID();
    dynamic_cast<SysTablesSchema&>(*database->get_Schema())
        .get_Store()
        .PutLong(static_cast<uint32_t>(item), kFieldTypeIdRow, 20, false);
    // Damage: the chain's second segment leads back to the first.
    SegmentFile& segments = SegmentsOf(text);
    uint32_t second = 0;
    for (uint32_t n = 1; n <= segments.get_SegmentCount() && second == 0; ++n)
      if (SegmentFile::Segment first = segments.ReadSegmentHeader(n);
          first.mFirstSegment == n && first.mPrevSegment == 0)
        second = first.mNextSegment;
    ASSERT_NE(second, 0u);
    SegmentFile::Segment looped = segments.ReadSegmentHeader(second);
    looped.mNextSegment = looped.mFirstSegment;
    segments.WriteSegmentHeader(looped);
    database->Close();
  }
  std::filesystem::path const file = mFolder / "open.zdb";
  WriteFormatVersion(file, 624, GetParam());
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    smart_ptr<Database> database = OnDisk();
    EXPECT_EQ(ErrorOf([&] { database->Open(); }), ERR_INTERNAL_DATA_CORRUPTED);
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_EQ(ReadFormatVersion(file, GetParam()), 625) << "renumbered, the rest still to do";
  }
  // The stored number moved once, however often the conversion ran.
  WriteFormatVersion(file, 800, GetParam());
  smart_ptr<Database> database = OnDisk();
  database->Open();
  EXPECT_EQ(dynamic_cast<SysTablesSchema&>(*database->get_Schema())
                .get_Store()
                .GetLong(static_cast<uint32_t>(item), kFieldTypeIdRow),
            21);
  database->Close();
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

TEST_P(DatabaseOpen, StoredObjectsMissingAmongTheDeclaredOnesAreReported) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    MakeTable(*database, u"declared", {u"n"});
    MakeTable(*database, u"undeclared", {u"n"});
    database->Close();
  }
  for (bool declares : {false, true}) {
    SCOPED_TRACE(declares ? "with declarations" : "without declarations");
    smart_ptr<Database> database = OnDisk();
    if (declares) MakeTable(*database, u"declared", {u"n"});
    std::vector<std::string> warnings;
    {
      test::WarningsCollector collector;
      database->Open();
      warnings = collector.Entries();
    }
    int missed = 0;
    for (std::string const& line : warnings)
      if (line.find("Static model") != std::string::npos &&
          line.find("undeclared was missed in static-way definitions.") != std::string::npos)
        ++missed;
    EXPECT_EQ(missed, declares ? 1 : 0);
    EXPECT_EQ(database->get_TableCount(), 2u);
    database->Close();
  }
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

TEST_P(DatabaseOpen, TablesDeclaredInCodeGetTheirFilesAtCreationAndTheirItemsAtOpen) {
  {
    smart_ptr<Database> database = OnDisk();
    smart_ptr<I_Table> first = MakeTable(*database, u"first", {u"n"});
    smart_ptr<I_Table> second = MakeTable(*database, u"second", {u"n"});
    database->Create();
    EXPECT_EQ(Native(first).get_ID(), 3) << "clear of the IDs of the schema's own tables";
    EXPECT_EQ(Native(second).get_ID(), 4);
    AddLongs(first, {7});
    AddLongs(second, {8});
    database->Close();
  }
  // Declared again, in the other order: each takes its stored item, ID and files.
  smart_ptr<Database> database = OnDisk();
  smart_ptr<I_Table> second = MakeTable(*database, u"second", {u"n"});
  smart_ptr<I_Table> first = MakeTable(*database, u"first", {u"n"});
  database->Open();
  EXPECT_EQ(database->get_TableCount(), 2u);
  for (auto const& [table, value] : {std::pair{first, 7}, std::pair{second, 8}}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(table->get_Field(1)->get_Value()->get_Long(), value);
  }
  EXPECT_EQ(Native(first).get_ID(), 3);
  database->Close();
}

// Two tables and a one-to-many binary link between them, declared in code.
smart_ptr<I_Link> DeclareLink(Database& database, char16_t const* name) {
  smart_ptr<I_Table> left = database.get_Table(String(u"lefts"));
  smart_ptr<I_Table> right = database.get_Table(String(u"rights"));
  smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(left.get()), smart_ptr<I_Unknown>(right.get()), kLinkSide_One, kLinkSide_Many,
      kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
  return database.CreateLink(String(name), kLink_BinaryLink,
                             smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())),
                             false, 0);
}

TEST_P(DatabaseOpen, ALinkDeclaredInCodeMustBeInTheStoredSchema) {
  {
    smart_ptr<Database> database = OnDisk();
    MakeTable(*database, u"lefts", {u"n"});
    MakeTable(*database, u"rights", {u"n"});
    smart_ptr<I_Link> link = DeclareLink(*database, u"owns");
    database->Create();
    AddLongs(database->get_Table(String(u"lefts")), {1});
    AddLongs(database->get_Table(String(u"rights")), {1});
    dynamic_cast<I_LinkEx&>(*link).LinkRecords({1, 1});
    database->Close();
  }
  for (char16_t const* name : {u"owns", u"other"}) {
    SCOPED_TRACE(String(name).getBufferUtf8());
    smart_ptr<Database> database = OnDisk();
    MakeTable(*database, u"lefts", {u"n"});
    MakeTable(*database, u"rights", {u"n"});
    smart_ptr<I_Link> link = DeclareLink(*database, name);
    bool const stored = String(name) == String(u"owns");
    EXPECT_EQ(ErrorOf([&] { database->Open(); }), stored ? 0u : uint32_t{ERR_LINK_NOT_FOUND});
    EXPECT_EQ(database->get_IsOpen(), stored);
    if (stored) {
      EXPECT_TRUE(dynamic_cast<I_LinkEx&>(*link).get_IsLinked({1, 1}))
          << "the declared link has the stored pairs";
      database->Close();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseOpen, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

}  // namespace
}  // namespace tqr
