// The format version checked at every open, and an older file converted
// once: files the tests make in the older layouts themselves.
#include "zkernel/catalog/database/database_upgrade.h"

#include <vector>

#include "database_on_disk.h"
#include "format_version.h"
#include "support/old_format_files.h"

namespace tqr {
namespace {

using test::AddLongs;
using test::ChainEnds;
using test::ErrorOf;
using test::Native;
using test::ReadFormatVersion;
using test::WriteFormatVersion;
using test::WriteOlderChains;

class DatabaseUpgrade : public test::DatabaseOnDisk {};

TEST(FormatVersion, IsReadConvertedOrRefused) {
  struct Case {
    uint16_t version;
    bool readOnly;
    uint32_t code;
  };
  for (Case const& c : {Case{800, false, 0},
                        Case{800, true, 0},
                        Case{801, false, ERR_DB_VERSION},
                        Case{799, false, 0},
                        Case{799, true, ERR_DB_VERSION},
                        Case{624, false, 0},
                        Case{623, false, 0},
                        Case{593, false, 0},
                        Case{593, true, ERR_DB_VERSION},
                        Case{592, false, 0},
                        Case{592, true, ERR_DB_VERSION},
                        Case{591, false, 0},
                        Case{576, false, 0},
                        Case{560, false, 0},
                        Case{512, false, 0},
                        Case{512, true, ERR_DB_VERSION},
                        Case{513, false, 0},
                        Case{511, false, ERR_DB_VERSION},
                        Case{0, false, ERR_DB_VERSION},
                        Case{0xFFFF, false, ERR_DB_VERSION}}) {
    SCOPED_TRACE(std::to_string(c.version) + (c.readOnly ? " read-only" : ""));
    EXPECT_EQ(ErrorOf([&] { CheckFormatVersion(c.version, c.readOnly); }), c.code);
  }
  EXPECT_EQ(CheckFormatVersion(800, true), EFormatStep::kRead);
  EXPECT_EQ(CheckFormatVersion(624, false), EFormatStep::kConvert);
}

void MakeReadOnly(std::filesystem::path const& folder, bool readOnly) {
  using std::filesystem::perms;
  for (auto const& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::permissions(entry.path(),
                                 readOnly ? perms::owner_read | perms::group_read | perms::others_read
                                          : perms::owner_read | perms::owner_write);
}

TEST_P(DatabaseUpgrade, TheFormatVersionIsCheckedAtEveryOpenAndAnOlderFileConvertedOnce) {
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
  for (Case const& c :
       {Case{"newer file", 801, false, ERR_DB_VERSION},
        Case{"newer file, read-only", 801, true, ERR_DB_VERSION},
        Case{"older file, read-only", 790, true, ERR_DB_VERSION},
        Case{"file older than any header", 511, false, ERR_DB_VERSION},
        Case{"file between the exact older formats", 591, false, 0}, Case{"older file", 790, false, 0}}) {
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

TEST_P(DatabaseUpgrade, AFileOfTheOldestConvertedFormatIsReadAfterItsUpgrade) {
  String const body = test::Letters(3000, u'a');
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
    WriteOlderChains(segments);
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

TEST_P(DatabaseUpgrade, AConversionThatFailsLeavesTheFileClosedAndNeverRenumbersTwice) {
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

// The ColumnName of the catalogue row of Kind -7 in "sysItemDescription".
std::u16string TypeRowName(Database& database) {
  SysItemDescription& description =
      dynamic_cast<SysTablesSchema&>(*database.get_Schema()).get_Store().get_SysItem().get_Description();
  SysValue const name =
      description.get_Table().ReadValue(description.FindRecID(-7), SysItemDescription::kColumnName);
  auto const* text = std::get_if<std::u16string>(&name);
  return text ? *text : u"(not a text)";
}

TEST_P(DatabaseUpgrade, AFileOlderThan624NamesItsTypeRowAfterItsUpgrade) {
  for (uint16_t const version : {uint16_t{593}, uint16_t{600}, uint16_t{623}}) {
    SCOPED_TRACE(version);
    for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
      std::filesystem::remove_all(entry.path());
    {
      smart_ptr<Database> database = OnDisk();
      database->Create();
      smart_ptr<I_Table> table = MakeTable(*database, u"kept", {u"n"});
      table->get_Field(1)->put_Indexed(true);
      AddLongs(table, {5});
      AddLongs(table, {6});
      // The row as the older format named it.
      SysItemDescription& description =
          dynamic_cast<SysTablesSchema&>(*database->get_Schema()).get_Store().get_SysItem().get_Description();
      description.get_Table().UpdateValue(description.FindRecID(-7), SysItemDescription::kColumnName,
                                          SysValue(std::u16string(u"TypeOld")));
      ASSERT_EQ(TypeRowName(*database), u"TypeOld");
      database->Close();
    }
    std::filesystem::path const file = mFolder / "open.zdb";
    WriteFormatVersion(file, version, GetParam());
    smart_ptr<Database> database = OnDisk();
    ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
    EXPECT_EQ(TypeRowName(*database), u"Type");
    smart_ptr<I_Table> table = database->get_Table(String(u"kept"));
    ASSERT_TRUE(table);
    EXPECT_EQ(Native(table).get_RecordCount(), 2u);
    smart_ptr<I_Value> six = table->get_Field(1)->get_Value()->Clone(false);
    six->put_Long(6);
    EXPECT_EQ(Table::IDsOf(table->get_Field(1)->FindValue(*six, nullptr, 0)), std::vector<uint32_t>{2})
        << "the index is made anew and finds its record";
    table = nullptr;
    database->Close();
    EXPECT_EQ(ReadFormatVersion(file, GetParam()), 800);
    smart_ptr<Database> again = OnDisk();
    again->Open();
    EXPECT_EQ(TypeRowName(*again), u"Type") << "kept by the next open";
    again->Close();
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseUpgrade, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
