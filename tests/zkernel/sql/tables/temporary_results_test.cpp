// A query in FROM is copied into a temporary result table: in memory while
// the rows it copies take at most kResultTableInMemoryBytes, in the
// database's temporary volume above that. The temporary volume shows which:
// its embedded files are the disk copies' own, and none is left once the
// cursor that shows a copy has gone.

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace temporary_results_test {
namespace {

// Rows of about 4 KB: 3072 of them take about 12.6 MB.
constexpr int32_t kRows = 3072;
constexpr int32_t kTextLength = 2040;

class TemporaryResults : public DefinitionsTest {
 protected:
  void SetUp() override {
    Run("CREATE TABLE big (id LONG, s VARCHAR(2040))");
    Run("INSERT INTO big (id, s) VALUES (1, REPEAT('abcdefghij', 204)), (2, REPEAT('klmnopqrst', 204)), "
        "(3, REPEAT('uvwxyz0123', 204))");
    for (int i = 0; i < 10; ++i)
      Run("INSERT INTO big (id, s) SELECT id + (SELECT MAX(id) FROM big), s FROM big");
  }
  // The embedded files of the temporary volume; 0 before it is made.
  uint32_t TemporaryFiles() const {
    DbStorage* storage = Kernel().get_Storage();
    auto* volume = storage ? dynamic_cast<VolumeOnFile*>(storage->get_Volume(4)) : nullptr;
    return volume && volume->get_IsOpen() ? volume->Header().mFileCount : 0;
  }
  smart_ptr<zsql::I_Cursor> Select(std::string const& sql) const {
    return mConnection->SqlSelect(String(sql.c_str()));
  }
  // What a copy of the first `rows` records of big would take.
  uint64_t BytesOfFirst(int32_t rows) const {
    return zsql::ResultSourceBytes(Select("SELECT id, s FROM big WHERE id <= " + std::to_string(rows)).get());
  }
  // The ids in the order the cursor gives them; each row's text checked.
  static std::vector<int32_t> CheckedIds(zsql::I_Cursor& cursor) {
    std::vector<int32_t> ids;
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
      int32_t const id = cursor.get_Field(1)->get_Value()->get_Long();
      String const text = cursor.get_Field(2)->get_Value()->get_String();
      char16_t const first = u"uak"[id % 3];
      if (text.length() != kTextLength || text.charAt(0) != first)
        ADD_FAILURE() << "row " << id << " has another text: " << text.length() << " "
                      << String(text).getBufferUtf8()[0];
      ids.push_back(id);
    }
    return ids;
  }
  // The largest row count whose copy stays in memory, and the next one.
  std::pair<int32_t, int32_t> SwitchPoint() const {
    int32_t inMemory = 1;
    int32_t onDisk = kRows;
    while (onDisk - inMemory > 1) {
      int32_t const middle = (inMemory + onDisk) / 2;
      (BytesOfFirst(middle) > zsql::kResultTableInMemoryBytes ? onDisk : inMemory) = middle;
    }
    return {inMemory, onDisk};
  }
  static std::vector<int32_t> Descending(int32_t count) {
    std::vector<int32_t> ids;
    for (int32_t id = count; id >= 1; --id) ids.push_back(id);
    return ids;
  }
};

// The first row count whose copy is above the limit goes to disk, the one
// before it stays in memory; both read back whole and in order.
TEST_F(TemporaryResults, GoToDiskRightAboveTheLimitAndReadBackWhole) {
  ASSERT_GT(BytesOfFirst(kRows), zsql::kResultTableInMemoryBytes);
  auto const [inMemory, onDisk] = SwitchPoint();
  uint32_t const before = TemporaryFiles();
  for (int32_t rows : {inMemory, onDisk, kRows}) {
    SCOPED_TRACE(rows);
    bool const disk = rows != inMemory;
    {
      smart_ptr<zsql::I_Cursor> cursor =
          Select("SELECT id, s FROM (SELECT id, s FROM big WHERE id <= " + std::to_string(rows) +
                 ") AS d ORDER BY id DESC");
      ASSERT_TRUE(cursor);
      if (disk)
        EXPECT_GT(TemporaryFiles(), before);
      else
        EXPECT_EQ(TemporaryFiles(), before);
      EXPECT_EQ(CheckedIds(*cursor), Descending(rows));
    }
    EXPECT_EQ(TemporaryFiles(), before);
  }
}

// A view and a WITH name are copied by the same rule; a statement prepared
// once refills its disk copy at every run and leaves nothing behind.
TEST_F(TemporaryResults, ViewsWithNamesAndRerunsLeaveNoFiles) {
  Run("CREATE VIEW bigview AS SELECT id, s FROM big");
  uint32_t const before = TemporaryFiles();
  for (char const* query :
       {"SELECT id, s FROM bigview ORDER BY id DESC",
        "WITH w (id, s) AS (SELECT id, s FROM big) SELECT id, s FROM w ORDER BY id DESC",
        "SELECT id, s FROM (SELECT id, s FROM big UNION ALL SELECT id, s FROM big WHERE id < 0) "
        "AS u ORDER BY id DESC"}) {
    SCOPED_TRACE(query);
    {
      smart_ptr<zsql::I_Cursor> cursor = Select(query);
      ASSERT_TRUE(cursor);
      EXPECT_GT(TemporaryFiles(), before);
      EXPECT_EQ(CheckedIds(*cursor), Descending(kRows));
    }
    EXPECT_EQ(TemporaryFiles(), before);
  }
  smart_ptr<zsql::I_SqlStatement> statement =
      mSql->Create(String(u"SELECT id, s FROM (SELECT id, s FROM big) AS d ORDER BY id DESC"));
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    smart_ptr<zsql::I_Cursor> cursor =
        statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(CheckedIds(*cursor), Descending(kRows));
  }
  statement = nullptr;
  EXPECT_EQ(TemporaryFiles(), before);
}

// A prepared statement places its copy afresh at every run: a run over rows
// right above the limit moves it to the temporary volume, a run right below
// it back into memory, whichever run came first, and each reads back whole.
TEST_F(TemporaryResults, APreparedStatementPlacesEachRunsCopyAfresh) {
  auto const [inMemory, onDisk] = SwitchPoint();
  uint32_t const before = TemporaryFiles();
  smart_ptr<zsql::I_SqlStatement> statement =
      mSql->Create(String(u"SELECT id, s FROM (SELECT id, s FROM big WHERE id <= ?) AS d ORDER BY id DESC"));
  for (int32_t rows : {inMemory, onDisk, inMemory, 1, onDisk, onDisk, inMemory}) {
    SCOPED_TRACE(rows);
    statement->BindLong(1, rows);
    {
      smart_ptr<zsql::I_Cursor> cursor =
          statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
      ASSERT_TRUE(cursor);
      if (rows == onDisk)
        EXPECT_GT(TemporaryFiles(), before);
      else
        EXPECT_EQ(TemporaryFiles(), before);
      EXPECT_EQ(CheckedIds(*cursor), Descending(rows));
    }
  }
  statement = nullptr;
  EXPECT_EQ(TemporaryFiles(), before);
}

// Copies held while the temporary table counter reaches its end and starts
// again at -1 take IDs no live table holds: a copy made at the counter's
// start keeps its files on the temporary volume, and each copy its rows.
TEST_F(TemporaryResults, CopiesHeldWhileTheTableCounterStartsAgainKeepTheirOwnFiles) {
  auto& native = dynamic_cast<Database_imp&>(Kernel());
  uint32_t const before = TemporaryFiles();
  std::string const query = "SELECT id, s FROM (SELECT id, s FROM big) AS d ORDER BY id DESC";
  native.put_NextID(Database_imp::kTableTmp, -1);
  std::vector<smart_ptr<zsql::I_Cursor>> held = {Select(query)};
  native.put_NextID(Database_imp::kTableTmp, std::numeric_limits<int32_t>::min() + 3);
  for (int copy = 0; copy < 4; ++copy) held.push_back(Select(query));
  ASSERT_LT(native.PeekNextTableID(true), -3) << "the counter has not passed the first copy's IDs";
  ASSERT_GT(native.PeekNextTableID(true), -100) << "the counter has not started again";
  for (size_t copy = 0; copy < held.size(); ++copy) {
    SCOPED_TRACE(copy);
    ASSERT_TRUE(held[copy]);
    EXPECT_EQ(CheckedIds(*held[copy]), Descending(kRows));
  }
  held.clear();
  EXPECT_EQ(TemporaryFiles(), before);
}

}  // namespace
}  // namespace temporary_results_test
}  // namespace tqr::test
