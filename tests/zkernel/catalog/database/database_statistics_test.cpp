// The query statistics table of a monitored database: how it is made and
// recognised, how one execution is counted in its query's row, and the names
// of the function categories.
#include "zkernel/catalog/database/database_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/murmur_hash.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace database_statistics_test {
namespace {

using test::ErrorOf;

struct Row {
  uint32_t mDigest;
  std::string mText;
  int32_t mCount;
  uint64_t mMin;
  uint64_t mMax;
  uint64_t mSum;
};

class DatabaseStatistics : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "stats.zdb").c_str())));
    mDatabase->Create();
  }
  void TearDown() override { mDatabase->Close(); }

  smart_ptr<I_Table> StatisticsTable() const { return mDatabase->get_Table(String(gSysStatisticTableName)); }

  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    smart_ptr<I_Table> table = StatisticsTable();
    for (bool more = table->FirstRecord(); more; more = table->NextRecord()) {
      String const text = table->get_Field(2)->get_Value()->get_String();
      rows.push_back(Row{
          table->get_Field(1)->get_Value()->get_ULong(), text.getBufferUtf8(),
          table->get_Field(3)->get_Value()->get_Long(), table->get_Field(4)->get_Value()->get_ULLong(),
          table->get_Field(5)->get_Value()->get_ULLong(), table->get_Field(6)->get_Value()->get_ULLong()});
    }
    return rows;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(DatabaseStatistics, TheMadeTableIsRecognisedWithItsSixFields) {
  EXPECT_FALSE(mDatabase->HasStatisticsTable());
  mDatabase->CreateStatisticsTable();
  EXPECT_TRUE(mDatabase->HasStatisticsTable());
  smart_ptr<I_Table> table = StatisticsTable();
  ASSERT_TRUE(table);
  auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  EXPECT_TRUE(kernel->get_IsSystem());
  char16_t const* const names[] = {u"fld_QueryDigest", u"fld_QueryText", u"fld_Count",
                                   u"fld_Min_Time",    u"fld_Max_Time",  u"fld_Sum_Time"};
  uint32_t const types[] = {kTypeULong, kTypeText, kTypeLong, kTypeULLong, kTypeULLong, kTypeULLong};
  ASSERT_EQ(table->get_FieldCount(), 6u);
  for (uint16_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i + 1);
    smart_ptr<I_Field> field = table->get_Field(static_cast<uint16_t>(i + 1));
    EXPECT_EQ(field->get_Name(), String(names[i]));
    EXPECT_EQ(field->get_Type(), types[i]);
  }
  EXPECT_TRUE(table->get_Field(1)->get_Indexed());

  mDatabase->Close();
  mDatabase->Open();
  EXPECT_TRUE(mDatabase->HasStatisticsTable()) << "the table is kept in the schema";
}

TEST_F(DatabaseStatistics, ATableOfThatNameIsRecognisedOnlyInItsExactForm) {
  struct Case {
    char const* mName;
    ETableKind mKind;
    bool mSeventhField;
    char16_t const* mSecondName;
  };
  for (Case const& row : {Case{"a seventh field", kTblSystem, true, u"fld_QueryText"},
                          Case{"not a system table", kTblPermanent, false, u"fld_QueryText"},
                          Case{"a field named in another case", kTblSystem, false, u"FLD_QUERYTEXT"}}) {
    SCOPED_TRACE(row.mName);
    smart_ptr<I_Table> table =
        mDatabase->CreateTable(String(gSysStatisticTableName), row.mKind, kStorage_Default, 1);
    table->CreateField(String(u"fld_QueryDigest"), kTypeULong, 0, nullptr);
    table->CreateField(String(row.mSecondName), kTypeText, 0, nullptr);
    table->CreateField(String(u"fld_Count"), kTypeLong, 0, nullptr);
    for (char16_t const* name : {u"fld_Min_Time", u"fld_Max_Time", u"fld_Sum_Time"})
      table->CreateField(String(name), kTypeULLong, 0, nullptr);
    if (row.mSeventhField) table->CreateField(String(u"extra"), kTypeLong, 0, nullptr);
    EXPECT_FALSE(mDatabase->HasStatisticsTable());
    mDatabase->DropTable(table);
  }
}

TEST_F(DatabaseStatistics, OneQueryInAnyCaseAndSpacingCountsInTheRowOfItsFirstText) {
  mDatabase->CreateStatisticsTable();
  mDatabase->RecordQueryStatistics(String(u"select * from t"), 500);
  mDatabase->RecordQueryStatistics(String(u"  SELECT * FROM T \t"), 200);
  mDatabase->RecordQueryStatistics(String(u"select * from t"), 300);
  mDatabase->RecordQueryStatistics(String(u"select 1"), 7);
  std::vector<Row> const rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].mText, "select * from t") << "stored as first passed";
  EXPECT_EQ(rows[0].mDigest, QueryDigest(String(u"SELECT * FROM T")));
  EXPECT_EQ(rows[0].mCount, 3);
  EXPECT_EQ(rows[0].mMin, 200u);
  EXPECT_EQ(rows[0].mMax, 500u);
  EXPECT_EQ(rows[0].mSum, 1000u);
  EXPECT_EQ(rows[1].mText, "select 1");
  EXPECT_EQ(rows[1].mCount, 1);
  EXPECT_EQ(rows[1].mMin, 7u);
  EXPECT_EQ(rows[1].mMax, 7u);
  EXPECT_EQ(rows[1].mSum, 7u);
}

TEST_F(DatabaseStatistics, TheTextDecidesOnlyBetweenRowsOfOneDigest) {
  mDatabase->CreateStatisticsTable();
  smart_ptr<I_Table> table = StatisticsTable();
  uint32_t const digest = QueryDigest(String(u"Q1"));
  // Two rows share the digest of "Q1", the second with the text of another query.
  for (char16_t const* text : {u"other", u"q1"}) {
    table->SetBlank(kValueAccess_ForAdd);
    table->get_Field(1)->get_Value()->put_ULong(digest);
    table->get_Field(2)->get_Value()->put_String(String(text));
    table->get_Field(3)->get_Value()->put_Long(1);
    for (uint16_t i = 4; i <= 6; ++i) table->get_Field(i)->get_Value()->put_ULLong(10);
    table->AddRecord();
  }
  mDatabase->RecordQueryStatistics(String(u"q1"), 20);
  std::vector<Row> const rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].mCount, 1) << "the row of the other text is left alone";
  EXPECT_EQ(rows[1].mCount, 2);
  EXPECT_EQ(rows[1].mMax, 20u);
  EXPECT_EQ(rows[1].mSum, 30u);
}

TEST_F(DatabaseStatistics, RecordingWithoutTheTableIsRefused) {
  EXPECT_EQ(ErrorOf([&] { mDatabase->RecordQueryStatistics(String(u"select 1"), 1); }),
            static_cast<uint32_t>(ERR_TABLE_NOT_FOUND));
}

TEST(QueryDigest, IsMurmurHashOfTheTextsEightBitBytes) {
  MurMurHash hash;
  hash.Add("SELECT 1", 8);
  EXPECT_EQ(QueryDigest(String(u"SELECT 1")), hash.Calculate());
  hash.Add("", 0);
  EXPECT_EQ(QueryDigest(String()), hash.Calculate());
}

TEST(FunctionCategoryName, NamesEveryCodeOfTheCatalogue) {
  struct Case {
    uint32_t mCode;
    char16_t const* mName;
  };
  for (Case const& row : {Case{0, u""},
                          Case{1, u"Aggregation functions"},
                          Case{2, u"Bitwise functions"},
                          Case{3, u"DateTime functions"},
                          Case{4, u"FlowControl functions"},
                          Case{5, u"Link functions"},
                          Case{6, u"List functions"},
                          Case{7, u"Numeric functions"},
                          Case{8, u"Operators"},
                          Case{9, u"Predicates"},
                          Case{10, u"Service functions"},
                          Case{11, u"String functions"},
                          Case{12, u"Trigonometry functions"},
                          Case{13, u""},
                          Case{14, u"JSON functions"},
                          Case{15, u"Array functions"},
                          Case{16, u"Window functions"},
                          Case{17, u"Extension aggregation functions"},
                          Case{18, u""},
                          Case{0xFFFFFFFF, u""}}) {
    SCOPED_TRACE(row.mCode);
    EXPECT_EQ(FunctionCategoryName(row.mCode), String(row.mName));
  }
}

}  // namespace
}  // namespace database_statistics_test
}  // namespace tqr
