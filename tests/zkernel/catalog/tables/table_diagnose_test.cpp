// The table's diagnose: a sound table passes at every verbosity; damaged
// header counts, field indexes that lack records or hold phantoms, compound
// indexes, stray links and damaged index pages are reported (as far as the
// verbosity shows) and answer false, never an exception or a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/test_link.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace table_diagnose_test {
namespace {

// A table that can be made to list a link that does not join it, as a
// link re-pointed after it registered would leave it.
class LinkedTable final : public Table {
 public:
  LinkedTable() : Table(nullptr, String(u"T"), 7, kTableStorage_Separate) {}
  uint32_t get_LinkCount() const override { return Table::get_LinkCount() + (mStray ? 1 : 0); }
  smart_ptr<I_Link> get_Link(uint32_t position) const override {
    if (mStray && position == Table::get_LinkCount() + 1) return mStray;
    return Table::get_Link(position);
  }
  using Table::get_Link;
  smart_ptr<I_Link> mStray;
};

// Table T with the indexed Long field k (not nullable) and the indexed
// nullable Long field n; records 1..4 with k = 10, 20, 30, 40 and n NULL
// in record 3.
struct Fixture {
  smart_ptr<LinkedTable> table{new LinkedTable()};
  smart_ptr<I_Field> k;
  smart_ptr<I_Field> n;

  Fixture() {
    table->get_TableStorage()->Create();
    k = table->CreateField(String(u"k"), kTypeLong, kFieldFlagIndexed, nullptr);
    n = table->CreateField(String(u"n"), kTypeLong, kFieldFlagIndexed | kFieldFlagNullable, nullptr);
    for (int32_t i = 1; i <= 4; ++i) {
      k->get_Value()->put_Long(i * 10);
      if (i == 3)
        n->put_IsNull(true, kValueAccess_ForAdd);
      else
        n->get_Value()->put_Long(i);
      table->AddRecord();
    }
  }
  ~Fixture() { table->DropCompoundIndexes(); }

  I_Index& IndexOf(I_Field& field) {
    return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx))->get_Storage()->get_Index(true);
  }
  smart_ptr<I_Value> KeyOf(I_Field& field, int32_t value) {
    smart_ptr<I_Value> key = field.get_Value()->Clone(false);
    key->put_Long(value);
    return key;
  }
  TableStorage_Separate& Storage() {
    return dynamic_cast<TableStorage_Separate&>(*table->get_TableStorage());
  }
  // The report at the verbosity; the result in `sound`.
  std::string Report(EVerboseLevel verbosity, bool* sound) {
    String text;
    smart_ptr<I_OStream> out(new String_Stream(text));
    *sound = table->DiagnoseStream(out.get(), verbosity);
    return text.getBufferUtf8();
  }
};

bool Contains(std::string const& text, char const* part) {
  return text.find(part) != std::string::npos;
}

TEST(TableDiagnoseTest, ASoundTablePassesAtEveryVerbosity) {
  Fixture t;
  for (EVerboseLevel verbosity :
       {kVerbose_None, kVerbose_Low, kVerbose_Normal, kVerbose_High, kVerbose_VeryHigh}) {
    SCOPED_TRACE(static_cast<int>(verbosity));
    bool sound = false;
    std::string const text = t.Report(verbosity, &sound);
    EXPECT_TRUE(sound) << text;
    EXPECT_EQ(Contains(text, "Table: T"), verbosity >= kVerbose_Low) << text;
    EXPECT_FALSE(Contains(text, "Problems found!")) << text;
  }
  EXPECT_TRUE(t.table->DiagnoseStream(nullptr, kVerbose_VeryHigh));
  EXPECT_TRUE(t.table->DiagnoseTableHeader());
  EXPECT_TRUE(t.table->DiagnoseLinks());
  EXPECT_TRUE(t.table->DiagnoseIndexes()) << "NULLs are not expected in the index's range";
}

TEST(TableDiagnoseTest, AResultTableIsNotChecked) {
  smart_ptr<Table_Join> join(new Table_Join(nullptr, String(u"J"), -3));
  String text;
  smart_ptr<I_OStream> out(new String_Stream(text));
  EXPECT_TRUE(join->DiagnoseStream(out.get(), kVerbose_VeryHigh));
  EXPECT_TRUE(text.isEmpty());
}

TEST(TableDiagnoseTest, HeaderCountsThatDisagreeWithTheBitMapAreReported) {
  Fixture t;
  t.Storage().put_RecordCount(5);
  bool sound = true;
  std::string const text = t.Report(kVerbose_Low, &sound);
  EXPECT_FALSE(sound);
  EXPECT_TRUE(Contains(text,
                       "Error in TableHeader. Must be RecCount <= physicalRecordCount.\n"
                       " But we have RecCount = 5 and physicalRecordCount = 4\n\n"))
      << text;
  EXPECT_TRUE(Contains(text,
                       "Error. RecCount in TableHeaders must be equal to BitMap.RecCount.\n"
                       "But we have RecCount = 5 and BitMap.RecCount = 4\n\n"))
      << text;
  EXPECT_TRUE(Contains(text, "Problems found!")) << text;
  EXPECT_FALSE(t.table->DiagnoseTableHeader());
  EXPECT_FALSE(t.table->DiagnoseStream(nullptr, kVerbose_VeryHigh));
  t.Storage().put_RecordCount(4);
}

// What the report says of a field index that lacks the key of record 2,
// by verbosity.
struct MissingCase {
  EVerboseLevel mVerbosity;
  bool mCount;
  bool mList;
};

TEST(TableDiagnoseTest, AFieldIndexLackingARecordIsReportedAsTheVerbosityShows) {
  for (MissingCase const& c :
       {MissingCase{kVerbose_Low, false, false}, MissingCase{kVerbose_Normal, true, false},
        MissingCase{kVerbose_High, true, false}, MissingCase{kVerbose_VeryHigh, true, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mVerbosity));
    Fixture t;
    t.IndexOf(*t.k).RemoveKey(*t.KeyOf(*t.k, 20), 2);
    bool sound = true;
    std::string const text = t.Report(c.mVerbosity, &sound);
    EXPECT_FALSE(sound);
    EXPECT_EQ(Contains(text, "Field: k. Index record count (3) differ from field one (4).\n"), c.mCount)
        << text;
    EXPECT_EQ(Contains(text, "Field: k. Index have 1 missing records. Reindex to fix this.\n2 \n"), c.mList)
        << text;
    EXPECT_FALSE(t.table->DiagnoseIndexes());
  }
}

// Every key of n turned NULL: the index still counts the four records, yet
// a search over its keys finds none of the three that hold a number.
TEST(TableDiagnoseTest, AnIndexWhoseKeysAllTurnedNullLacksTheirRecords) {
  Fixture t;
  I_Index& index = t.IndexOf(*t.n);
  smart_ptr<I_Value> null = t.n->get_Value()->Clone(false);
  null->put_IsNull(true);
  for (int32_t i : {1, 2, 4}) {
    index.RemoveKey(*t.KeyOf(*t.n, i), static_cast<uint32_t>(i));
    index.InsertKey(*null, static_cast<uint32_t>(i));
  }
  ASSERT_EQ(index.get_KeyCount(), 4u);
  bool sound = true;
  std::string const text = t.Report(kVerbose_VeryHigh, &sound);
  EXPECT_FALSE(sound) << text;
  EXPECT_TRUE(Contains(text, "Field: n. Index have 3 missing records. Reindex to fix this.\n1 2 4 \n"))
      << text;
  EXPECT_FALSE(t.table->DiagnoseIndexes());
  EXPECT_FALSE(t.table->DiagnoseStream(nullptr, kVerbose_None));
}

TEST(TableDiagnoseTest, AKeyOfADeletedRecordIsAPhantom) {
  Fixture t;
  t.table->DeleteRecord(2);
  t.IndexOf(*t.k).InsertKey(*t.KeyOf(*t.k, 20), 2);
  bool sound = true;
  std::string const text = t.Report(kVerbose_VeryHigh, &sound);
  EXPECT_FALSE(sound);
  EXPECT_TRUE(Contains(text, "Field: k. Index record count (4) differ from field one (3).\n")) << text;
  EXPECT_TRUE(Contains(text, "Field: k. Index have 1 phantom records.\n")) << text;
  EXPECT_FALSE(t.table->DiagnoseStream(nullptr, kVerbose_VeryHigh));
}

TEST(TableDiagnoseTest, ACompoundIndexWithAMissingKeyIsReported) {
  Fixture t;
  std::vector<I_Field*> fields{t.k.get(), t.n.get()};
  smart_ptr<I_Index> index = t.table->CreateCompoundIndex(String(u"kn"), fields, true);
  bool sound = false;
  EXPECT_TRUE(Contains(t.Report(kVerbose_Normal, &sound), "All right! ( CompoundIndex: kn )"));
  EXPECT_TRUE(sound);
  // A key taken out of the file by hand: the index keeps one key fewer.
  smart_ptr<BitSet> first(new BitSet(4));
  first->Append(1);
  t.table->DeleteRecordsFromCompoundIndexes(*first);
  std::string const text = t.Report(kVerbose_Normal, &sound);
  EXPECT_FALSE(sound);
  EXPECT_TRUE(Contains(text, "Compound Index: kn. Index record count (3) differ from table one (4).\n"))
      << text;
  EXPECT_TRUE(Contains(text, "Check the data in k, n to be really unique if reindex does not fix this.\n"))
      << text;
  EXPECT_TRUE(Contains(text, "Problems found! ( CompoundIndex: kn )")) << text;
}

TEST(TableDiagnoseTest, ALinkThatDoesNotJoinTheTableIsReportedFromHigh) {
  Fixture t;
  smart_ptr<Table> a(new Table(nullptr, String(u"A"), 8, kTableStorage_Separate));
  smart_ptr<Table> b(new Table(nullptr, String(u"B"), 9, kTableStorage_Separate));
  t.table->mStray = smart_ptr<I_Link>(new test::TestLink(nullptr, 3, u"stray", a.get(), b.get(), true));
  for (EVerboseLevel verbosity : {kVerbose_Normal, kVerbose_High}) {
    SCOPED_TRACE(static_cast<int>(verbosity));
    bool sound = true;
    std::string const text = t.Report(verbosity, &sound);
    EXPECT_FALSE(sound);
    EXPECT_EQ(Contains(text, "Link stray registered to this table but should not.\n"),
              verbosity >= kVerbose_High)
        << text;
  }
  EXPECT_FALSE(t.table->DiagnoseLinks());
  t.table->mStray = nullptr;
}

TEST(TableDiagnoseTest, ADamagedIndexPageIsReportedWithoutAnException) {
  Fixture t;
  I_Index& index = t.IndexOf(*t.k);
  index.Close();
  // The first data page claims more entries than a page holds.
  smart_ptr<I_File> file = index.get_LogicalFile()->get_FileStorage();
  uint32_t const entries = 4000;
  char bytes[4];
  std::memcpy(bytes, &entries, sizeof bytes);
  ASSERT_EQ(file->Write(bytes, 12288, 4), 4u);
  index.Open();
  for (EVerboseLevel verbosity : {kVerbose_None, kVerbose_VeryHigh}) {
    SCOPED_TRACE(static_cast<int>(verbosity));
    bool sound = true;
    std::string text;
    EXPECT_NO_THROW(text = t.Report(verbosity, &sound));
    EXPECT_FALSE(sound) << text;
    EXPECT_TRUE(Contains(text, "Exception: ")) << "the index search refuses the page: " << text;
    EXPECT_EQ(Contains(text, "Corrupted Header"), verbosity == kVerbose_VeryHigh) << text;
    EXPECT_TRUE(Contains(text, "Problems found!  ( Table: T )")) << text;
  }
  EXPECT_FALSE(t.table->DiagnoseStream(nullptr, kVerbose_VeryHigh));
}

TEST(TableDiagnoseTest, ADamagedVarCharFileIsReported) {
  Fixture t;
  smart_ptr<I_Field> text = t.table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, nullptr);
  for (uint32_t recID = 1; recID <= 4; ++recID) {
    t.table->put_RecID(recID);
    text->put_Value(smart_ptr<I_Value>(nullptr));
    text->get_Value()->put_String("some text");
    t.table->UpdateRecord(recID);
  }
  bool sound = false;
  t.Report(kVerbose_VeryHigh, &sound);
  ASSERT_TRUE(sound);
  auto* storage = dynamic_cast<VarCharStorage*>(
      static_cast<I_FieldEx*>(text->QueryInterface(kIID_FieldEx))->get_Storage().get());
  ASSERT_TRUE(storage && storage->get_VarCharFile());
  storage->get_VarCharFile()->Flush();
  // The first data page (after the header and the inventory) claims more
  // items than a page holds.
  smart_ptr<I_File> file = storage->get_VarCharFile()->get_FileStorage();
  uint16_t const items = 0xFFFF;
  char bytes[2];
  std::memcpy(bytes, &items, sizeof bytes);
  ASSERT_EQ(file->Write(bytes, 8192 + 4094, 2), 2u);
  std::string report;
  EXPECT_NO_THROW(report = t.Report(kVerbose_VeryHigh, &sound));
  EXPECT_FALSE(sound) << report;
  EXPECT_TRUE(Contains(report, "ItemCount =65535 is bigger than max possible value")) << report;
  EXPECT_TRUE(Contains(report, "Problems found!  ( Table: T )")) << report;
}

TEST(TableDiagnoseTest, AFullTextCatalogThatCannotBeReadIsReported) {
  Fixture t;
  FtsEmbeddedStore store(t.table->get_TableStorage(), "");
  store.Write(kFtsCatalogFileName, std::vector<uint8_t>{'Z'});
  bool sound = true;
  std::string const text = t.Report(kVerbose_Normal, &sound);
  EXPECT_FALSE(sound);
  EXPECT_TRUE(Contains(text, "FTS catalog for table T cannot be read: FTS catalog: invalid header.\n"))
      << text;
  EXPECT_TRUE(Contains(text, "Problems found!")) << text;
  EXPECT_FALSE(t.table->DiagnoseIndexes());
  store.Remove(kFtsCatalogFileName);
  EXPECT_TRUE(t.table->DiagnoseIndexes());
}

TEST(TableDiagnoseTest, AnEncryptedTableWithoutItsKeyIsNotChecked) {
  Fixture t;
  t.Storage().put_RecordCount(5);
  static_cast<I_EncryptableEx*>(t.table->QueryInterface(I_EncryptableEx::kInterfaceId))
      ->put_IsEncrypted(true);
  bool sound = false;
  std::string const text = t.Report(kVerbose_Normal, &sound);
  EXPECT_TRUE(sound);
  EXPECT_TRUE(Contains(
      text, "Warning! Impossible to diagnose! No valid key provided for root-encrypted table \"T\".\n"))
      << text;
  static_cast<I_EncryptableEx*>(t.table->QueryInterface(I_EncryptableEx::kInterfaceId))
      ->put_IsEncrypted(false);
  t.Storage().put_RecordCount(4);
}

TEST(TableDiagnoseTest, TheReportGoesToAFileAtTheLocation) {
  Fixture t;
  test::TempFolder folder;
  std::string const path = folder / "report.txt";
  EXPECT_TRUE(t.table->Diagnose(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())), kVerbose_Normal));
  std::vector<unsigned char> const bytes = test::ReadBytes(path);
  // The title "Table: T" in the file's text, whatever its encoding.
  std::string ascii;
  for (unsigned char byte : bytes)
    if (byte != 0) ascii.push_back(static_cast<char>(byte));
  EXPECT_TRUE(Contains(ascii, "Table: T")) << ascii;
}

}  // namespace
}  // namespace table_diagnose_test
}  // namespace tqr
