// The SQL dump as a file and as a load: the text a table's dump holds, the
// encodings' first bytes, a database that goes through a dump and a load
// and comes back with its rows (also with a data file beside the dump, and
// loaded in place into a fresh database object), and how the loader reads a
// text of statements (a missing last ";", a statement longer than its
// window, a failing statement, a statement that does not parse).

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/maintenance/dump/sql_dump_engines.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {
namespace {

// Each piece is found in the text after the one before it.
void ExpectPiecesInOrder(std::string const& text, std::span<std::string const> pieces) {
  size_t from = 0;
  for (std::string const& piece : pieces) {
    size_t const at = text.find(piece, from);
    EXPECT_NE(at, std::string::npos) << "missing in order: " << piece << "\n---\n" << text;
    if (at != std::string::npos) from = at + piece.size();
  }
}

std::string Bytes(std::string const& path) {
  std::vector<unsigned char> const bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(std::string const& path, std::string const& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// An SQL database on disk, made through SQL.
class SqlDumpTest : public ::testing::Test {
 protected:
  ~SqlDumpTest() override {
    for (auto& sql : mDatabases) Close(sql);
  }

  smart_ptr<zsql::I_SqlDatabase> Make(std::string const& name, bool create = true) {
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    I_DatabaseEx& kernel = Kernel(sql);
    kernel.put_Location(Location(name));
    if (create) kernel.Create();
    mDatabases.push_back(sql);
    return sql;
  }
  static void Close(smart_ptr<zsql::I_SqlDatabase> const& sql) {
    StGlobalEngineLock lock;
    if (sql && Kernel(sql).get_IsOpen()) Kernel(sql).Close();
  }
  static I_DatabaseEx& Kernel(smart_ptr<zsql::I_SqlDatabase> const& sql) {
    return *static_cast<zsql::I_SqlDatabaseEx*>(sql.get())->get_DatabaseObject();
  }
  smart_ptr<I_Location> Location(std::string const& name) const {
    return smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str()));
  }
  std::string Path(std::string const& name) const { return mFolder / name; }

  // Every row of the query, its values as texts joined by "|", NULL as "NULL".
  static std::vector<std::string> Rows(smart_ptr<zsql::I_SqlDatabase> const& sql, char16_t const* query) {
    std::vector<std::string> rows;
    smart_ptr<zsql::I_Cursor> cursor =
        sql->SqlSelect(String(query), zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::string row;
      for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i) {
        if (i > 1) row += "|";
        smart_ptr<I_Field> const field = cursor->get_Field(i);
        row += field->get_IsNull() ? std::string("NULL")
                                   : std::string(field->get_Value()->get_String().getBufferUtf8());
      }
      rows.push_back(row);
    }
    return rows;
  }

  void People(smart_ptr<zsql::I_SqlDatabase> const& sql) {
    sql->SqlExecute(String(u"CREATE TABLE people (id LONG NOT NULL UNIQUE, name VARCHAR(20), score DOUBLE)"));
    sql->SqlExecute(
        String(u"INSERT INTO people VALUES (1, 'Ada', 2.5), (2, NULL, NULL), (3, 'O''Hara', -1)"));
  }

  TempFolder mFolder;
  std::vector<smart_ptr<zsql::I_SqlDatabase>> mDatabases;
};

TEST_F(SqlDumpTest, ATableDumpWritesItsDefinitionRowsAndIndexesAsStatements) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  People(sql);
  smart_ptr<I_Table> const table = Kernel(sql).get_Table(String(u"people"));
  Kernel(sql).DumpTable(table, Location("people.sql"), kDumpSql, kDumpStructureAndRecords, false, kOS_Default,
                        "UTF-8");
  std::string const text = Bytes(Path("people.sql"));
  std::string const expected[] = {
      "\xEF\xBB\xBF-- Zarquine 18 SQL dump "
      "--\r\n----------------------------------------------------\r\n;\r\n\r\n",
      "\r\n-- Dump for 'people' table\r\n----------------------------------------------------\r\n;\r\n\r\n"
      "CREATE TABLE \"people\" (\r\n",
      "\t\"id\" LONG  NOT NULL,\r\n",
      "\t\"name\" VARCHAR (20) ,\r\n",
      "); \r\n\r\n\r\n",
      "-- Constraints and Indexes --\r\n",
      "SET PROPERTY DateTimeFormat OF DATABASE TO \t'",
      "\r\nINSERT INTO \"people\" (\"id\", \"name\", \"score\") VALUES (LONG'1', 'Ada', ",
      "\r\nINSERT INTO \"people\" (\"id\", \"name\", \"score\") VALUES (LONG'2', NULL, NULL); ",
      "VALUES (LONG'3', 'O\\'Hara', ",
      "SET PROPERTY KeyDelimiter OF DATABASE TO @__KeyDelimiter;\r\n",
  };
  ExpectPiecesInOrder(text, expected);
  EXPECT_NE(text.find("ADD CONSTRAINT"), std::string::npos) << text;
}

// A table dump sets its database's separators and key delimiter around the
// rows as text literals: an apostrophe or a backslash among them ended the
// literal, and the load with it, before any row.
TEST_F(SqlDumpTest, ATableDumpOfSeparatorsThatNeedEscapingLoadsItsRows) {
  struct Settings {
    char16_t const* date;
    char16_t const* time;
    char16_t const* key;
  } const cases[] = {{u"''", u"\\\\", u"''"}, {u"\\\\", u"''", u"\\\\"}};
  int round = 0;
  for (Settings const& settings : cases) {
    std::string const name = "t" + std::to_string(++round);
    SCOPED_TRACE(name);
    smart_ptr<zsql::I_SqlDatabase> sql = Make(name + ".zdb");
    sql->SqlExecute(String(u"CREATE TABLE t (id LONG, d DATE, tm TIME)"));
    sql->SqlExecute(String(u"INSERT INTO t VALUES (1, '2024-01-02', '10:20:30'), (2, NULL, '23:59:59')"));
    for (auto const& [property, value] :
         {std::pair{u"DateSeparator", settings.date}, std::pair{u"TimeSeparator", settings.time},
          std::pair{u"KeyDelimiter", settings.key}}) {
      String statement(u"SET PROPERTY ");
      statement += String(property);
      statement += String(u" OF DATABASE TO '");
      statement += String(value);
      statement += String(u"'");
      sql->SqlExecute(statement);
    }
    char16_t const* const query =
        u"SELECT id, YEAR(d), MONTH(d), DAYOFMONTH(d), HOUR(tm), MINUTE(tm), SECOND(tm) FROM t ORDER BY id";
    std::vector<std::string> const rows = Rows(sql, query);
    ASSERT_EQ(rows.size(), 2u);
    Kernel(sql).DumpTable(Kernel(sql).get_Table(String(u"t")), Location(name + ".sql"), kDumpSql,
                          kDumpStructureAndRecords, false, kOS_Default, "UTF-8");
    smart_ptr<zsql::I_SqlDatabase> copy = Make(name + "copy.zdb");
    smart_ptr<DumpResult> const result =
        Kernel(copy).LoadDump(5, Location(name + ".sql"), Location(name + "copy.zdb"), true, "UTF-8");
    ASSERT_TRUE(result);
    EXPECT_EQ(Rows(copy, query), rows) << Bytes(Path(name + ".sql"));
  }
}

// A table dump's load keeps the target's date format, separators and key
// delimiter, which it saves in variables before the source's and sets back
// after the rows: the saving statements failed, and the source's settings
// stayed in the target.
TEST_F(SqlDumpTest, ATableDumpsLoadGivesTheTargetItsOwnSettingsBack) {
  std::u16string const names = u"DateTimeFormat, DateSeparator, TimeSeparator, KeyDelimiter OF DATABASE";
  // The values as the text of a list of literals: 'kDMY', '-', ...
  auto setAll = [&](smart_ptr<zsql::I_SqlDatabase> const& sql, std::u16string const& values) {
    sql->SqlExecute(String((u"SET PROPERTY " + names + u" TO " + values).c_str()));
  };
  std::u16string const get = u"GET PROPERTY " + names;
  char16_t const* const settings = get.c_str();
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  setAll(sql, u"'kDMY', '-', '.', ';'");
  sql->SqlExecute(String(u"CREATE TABLE t (id LONG, d DATE)"));
  sql->SqlExecute(String(u"INSERT INTO t VALUES (1, '02-01-2024')"));
  Kernel(sql).DumpTable(Kernel(sql).get_Table(String(u"t")), Location("t.sql"), kDumpSql,
                        kDumpStructureAndRecords, false, kOS_Default, "UTF-8");
  smart_ptr<zsql::I_SqlDatabase> copy = Make("copy.zdb");
  setAll(copy, u"'kMDY', '.', '-', '#'");
  std::vector<std::string> const own = Rows(copy, settings);
  ASSERT_EQ(own, (std::vector<std::string>{"kMDY|.|-|#"}));
  smart_ptr<DumpResult> const result =
      Kernel(copy).LoadDump(5, Location("t.sql"), Location("copy.zdb"), true, "UTF-8");
  ASSERT_TRUE(result);
  std::string const text = Bytes(Path("t.sql"));
  EXPECT_EQ(result->get_FailedCount(), 0u) << text;
  EXPECT_EQ(Rows(copy, settings), own) << text;
  EXPECT_EQ(Rows(copy, u"SELECT id, YEAR(d), MONTH(d), DAYOFMONTH(d) FROM t"),
            (std::vector<std::string>{"1|2024|1|2"}))
      << text;
}

// A table's records-only dump loads into a table whose foreign key to
// itself checks each row as it comes: a row naming a later one goes in with
// NULL, or with its own key where the column takes no NULL, and an UPDATE
// after the rows, found by the primary key, gives it its value; the rows in
// order go in as they are.
TEST_F(SqlDumpTest, ATablesRowsNamingLaterRowsOfItsOwnGetThemAfterTheRows) {
  String const schema(
      u"CREATE TABLE e (id LONG PRIMARY KEY, boss LONG REFERENCES e(id), head LONG NOT NULL REFERENCES "
      u"e(id))");
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  sql->SqlExecute(schema);
  sql->SqlExecute(String(u"INSERT INTO e VALUES (1, NULL, 1), (2, NULL, 1), (3, NULL, 3)"));
  sql->SqlExecute(String(u"UPDATE e SET boss = 3, head = 2 WHERE id = 1"));
  sql->SqlExecute(String(u"UPDATE e SET boss = 1 WHERE id = 2"));
  std::vector<std::string> const before = Rows(sql, u"SELECT id, boss, head FROM e ORDER BY id");
  ASSERT_EQ(before, (std::vector<std::string>{"1|3|2", "2|1|1", "3|NULL|3"}));
  Kernel(sql).DumpTable(Kernel(sql).get_Table(String(u"e")), Location("e.sql"), kDumpSql, kDumpRecordsOnly,
                        false, kOS_Default, "UTF-8");
  std::string const text = Bytes(Path("e.sql"));
  std::string const expected[] = {
      "\r\nINSERT INTO \"e\" (\"id\", \"boss\", \"head\") VALUES (LONG'1', NULL, LONG'1'); ",
      "\r\nINSERT INTO \"e\" (\"id\", \"boss\", \"head\") VALUES (LONG'2', LONG'1', LONG'1'); ",
      "\r\nINSERT INTO \"e\" (\"id\", \"boss\", \"head\") VALUES (LONG'3', NULL, LONG'3'); ",
      "\r\n-- Dump for 'e' table references\r\n",
      "\r\nUPDATE \"e\" SET \"boss\" = LONG'3', \"head\" = LONG'2' WHERE \"id\" = LONG'1'; ",
      "SET PROPERTY KeyDelimiter OF DATABASE TO @__KeyDelimiter;\r\n",
  };
  ExpectPiecesInOrder(text, expected);
  EXPECT_EQ(text.find("UPDATE", text.find("UPDATE") + 1), std::string::npos) << "one row waits:\n" << text;
  smart_ptr<zsql::I_SqlDatabase> copy = Make("copy.zdb");
  copy->SqlExecute(schema);
  smart_ptr<DumpResult> const result =
      Kernel(copy).LoadDump(5, Location("e.sql"), Location("copy.zdb"), true, "UTF-8");
  ASSERT_TRUE(result);
  for (uint32_t i = 1; result->get_Warnings() && i <= result->get_Warnings()->get_Count(); ++i) {
    std::string const warning = result->get_Warnings()->get_ItemAt(i).getBufferUtf8();
    EXPECT_EQ(warning.find("Foreign key"), std::string::npos) << warning;
  }
  EXPECT_EQ(Rows(copy, u"SELECT id, boss, head FROM e ORDER BY id"), before);
}

TEST_F(SqlDumpTest, TheEncodingDecidesTheFirstBytes) {
  struct Case {
    char const* encoding;
    std::string start;
  };
  Case const cases[] = {
      {"", std::string("\xFF\xFE-\0-\0", 6)},           {"UTF-16", std::string("\xFF\xFE-\0", 4)},
      {"utf-16le", std::string("-\0-\0", 4)},           {"UTF-8", "\xEF\xBB\xBF-- Zarquine"},
      {"ISO-8859-1", "-- Zarquine 18 SQL dump --\r\n"},
  };
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  People(sql);
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string("encoding '") + c.encoding + "'");
    Kernel(sql).Dump(Location("out.sql"), 1, kDumpStructureOnly, false, false, c.encoding);
    EXPECT_EQ(Bytes(Path("out.sql")).substr(0, c.start.size()), c.start);
  }
}

TEST_F(SqlDumpTest, ADatabaseComesBackFromItsDumpInEveryEncoding) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  People(sql);
  sql->SqlExecute(String(u"CREATE TABLE empty_one (x LONG)"));
  sql->SqlExecute(String(u"CREATE INDEX by_name ON people (name)"));
  std::vector<std::string> const before = Rows(sql, u"SELECT id, name, score FROM people ORDER BY id");
  ASSERT_EQ(before.size(), 3u);
  for (char const* encoding : {"UTF-8", "", "utf-16le"}) {
    SCOPED_TRACE(std::string("encoding '") + encoding + "'");
    Kernel(sql).Dump(Location("all.sql"), 1, kDumpStructureAndRecords, false, false, encoding);
    std::string const target = std::string("copy") + std::to_string(mDatabases.size()) + ".zdb";
    smart_ptr<zsql::I_SqlDatabase> copy = Make(target, false);
    smart_ptr<DumpResult> const result =
        Kernel(copy).LoadDump(1, Location("all.sql"), Location(target), true, encoding);
    ASSERT_TRUE(result);
    EXPECT_GT(result->get_SuccessfulCount(), 4u);
    EXPECT_EQ(result->get_FailedCount(), 0u);
    EXPECT_EQ(Rows(copy, u"SELECT id, name, score FROM people ORDER BY id"), before);
    EXPECT_TRUE(Rows(copy, u"SELECT x FROM empty_one").empty());
    // The unique column came back unique.
    EXPECT_NE(ErrorOf([&] { copy->SqlExecute(String(u"INSERT INTO people (id) VALUES (1)")); }), 0u);
    Close(copy);
  }
}

// A statement longer than the loader's slices of the file, and characters
// of two, three and four bytes (a pair of units in UTF-16) that the slices'
// ends cut, load back whole; so does a text whose writing out the writer
// would cut inside a pair.
TEST_F(SqlDumpTest, ALongTextComesBackWholeInEveryEncoding) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  sql->SqlExecute(String(u"CREATE TABLE notes (k LONG, body TEXT)"));
  std::u16string body;
  for (int i = 0; i < 150000; ++i) body += u"\u00e9\u4e2d\U0001F600a''";
  sql->SqlExecute(String((u"INSERT INTO notes VALUES (1, '" + body + u"'), (2, 'z')").c_str()));
  // The writer's sixteenth piece of 64 Ki units, which fills its buffer,
  // would end inside the pair.
  std::u16string const paired = std::u16string(16 * 65536 - 1, u'a') + u"\U0001F600" + u"a\\b";
  sql->SqlExecute(String((u"INSERT INTO notes VALUES (3, '" + paired + u"')").c_str()));
  std::vector<std::string> const before = Rows(sql, u"SELECT k, body FROM notes ORDER BY k");
  ASSERT_EQ(before.size(), 3u);
  ASSERT_GT(before[0].size(), 1500000u);
  for (char const* encoding : {"UTF-8", "utf-16le"}) {
    SCOPED_TRACE(encoding);
    Kernel(sql).Dump(Location("notes.sql"), 1, kDumpStructureAndRecords, false, false, encoding);
    std::string const target = std::string("notes") + std::to_string(mDatabases.size()) + ".zdb";
    smart_ptr<zsql::I_SqlDatabase> copy = Make(target, false);
    smart_ptr<DumpResult> const result =
        Kernel(copy).LoadDump(1, Location("notes.sql"), Location(target), true, encoding);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_FailedCount(), 0u);
    EXPECT_TRUE(Rows(copy, u"SELECT k, body FROM notes ORDER BY k") == before);
    Close(copy);
  }
}

// A real's text form keeps six decimals and 39 characters; the dump must
// keep every number as it is.
TEST_F(SqlDumpTest, RealsComeBackAsTheSameNumbers) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  sql->SqlExecute(String(u"CREATE TABLE reals (id LONG, d DOUBLE, f FLOAT, s DOUBLE (10,2))"));
  sql->SqlExecute(
      String(u"INSERT INTO reals VALUES (1, 1e-10, 1e-30, 3.14159), (2, 1e300, 0.1, -2.5), (3, -1e300, 3e38, "
             u"0.005), "
             u"(4, 123456789.123456789, -1.5, 1e20), (5, 5e-324, 16777217, -0.0), (6, 0.1, 2.5, "
             u"1.7976931348623157e308)"));
  auto const numbers = [](smart_ptr<zsql::I_SqlDatabase> const& database) {
    std::vector<std::vector<double>> rows;
    smart_ptr<zsql::I_Cursor> cursor =
        database->SqlSelect(String(u"SELECT d, f, s FROM reals ORDER BY id"), zsql::kCursor_Server,
                            zsql::kLock_NoLocks, zsql::kDirection_Random);
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::vector<double>& row = rows.emplace_back();
      for (uint16_t i = 1; i <= 3; ++i) row.push_back(cursor->get_Field(i)->get_Value()->get_Double());
    }
    return rows;
  };
  std::vector<std::vector<double>> const before = numbers(sql);
  ASSERT_EQ(before.size(), 6u);
  Kernel(sql).Dump(Location("reals.sql"), 1, kDumpStructureAndRecords, false, false, "UTF-8");
  smart_ptr<zsql::I_SqlDatabase> copy = Make("reals_copy.zdb", false);
  smart_ptr<DumpResult> const result =
      Kernel(copy).LoadDump(1, Location("reals.sql"), Location("reals_copy.zdb"), true, "UTF-8");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_FailedCount(), 0u);
  std::vector<std::vector<double>> const after = numbers(copy);
  ASSERT_EQ(after.size(), before.size());
  for (size_t r = 0; r < before.size(); ++r)
    for (size_t c = 0; c < 3; ++c) {
      SCOPED_TRACE("row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1));
      EXPECT_EQ(after[r][c], before[r][c]);
    }
  Close(copy);
}

TEST_F(SqlDumpTest, ATableWithoutFieldsGetsAPlaceholderColumnDroppedAtOnce) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  Kernel(sql).CreateTable(String(u"bare"), kTblPermanent, kStorage_Default, 0);
  Kernel(sql).Dump(Location("bare.sql"), 1, kDumpStructureAndRecords, false, false, "UTF-8");
  std::string const text = Bytes(Path("bare.sql"));
  EXPECT_NE(text.find("CREATE TABLE \"bare\" (\r\n \"dumb\" boolean NOT NULL); "), std::string::npos) << text;
  EXPECT_NE(text.find("ALTER TABLE \"bare\" DROP \"dumb\"; "), std::string::npos) << text;
  EXPECT_EQ(text.find("INSERT INTO \"bare\""), std::string::npos) << text;
}

TEST_F(SqlDumpTest, BinaryValuesAreHexWithALineFeedAfterTheLastByteAndNullsAreNull) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  sql->SqlExecute(String(u"CREATE TABLE bin (k LONG, b VARBINARY(8))"));
  sql->SqlExecute(String(u"INSERT INTO bin VALUES (1, x'010203')"));
  sql->SqlExecute(String(u"INSERT INTO bin VALUES (2, NULL)"));
  Kernel(sql).Dump(Location("bin.sql"), 1, kDumpRecordsOnly, false, false, "UTF-8");
  std::string const text = Bytes(Path("bin.sql"));
  EXPECT_NE(text.find("(LONG'1', VARBINARY'01 02 03\n'); "), std::string::npos) << text;
  EXPECT_NE(text.find("(LONG'2', NULL); "), std::string::npos) << text;
  // Records only: no table is created.
  EXPECT_EQ(text.find("CREATE TABLE"), std::string::npos) << text;
}

// A BLOB's text is written a piece at a time: the pieces join into the
// lines of the whole, and a character after it that the encoding cannot
// write still names its own column and record.
TEST_F(SqlDumpTest, ALongBlobIsWrittenWholeAndAValueAfterItIsNamedWhenItCannotBe) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  sql->SqlExecute(String(u"CREATE TABLE blobs (k LONG, b BLOB, v VARCHAR(8))"));
  // Seven of the writer's pieces of 64 KiB, the last of one byte: the
  // buffer is written out after the sixth, and the value after the BLOB
  // stands near the emptied buffer's start, before where the row's first
  // columns began.
  constexpr uint32_t kBytes = 6 * 65536 + 1;
  char const* const digits = "0123456789ABCDEF";
  std::string literal, lines;
  for (uint32_t i = 0; i < kBytes; ++i) {
    unsigned const byte = (i * 7 + i / 256) % 256;
    std::string const pair{digits[byte >> 4], digits[byte & 15]};
    literal += pair;
    lines += pair;
    lines += i % 16 == 15 || i + 1 == kBytes ? '\n' : ' ';
  }
  for (char const* row : {"1, x'%', 'abc'", "2, x'%', '\xE4\xB8\xAD'"}) {
    std::string values = row;
    values.replace(values.find('%'), 1, literal);
    sql->SqlExecute(String(("INSERT INTO blobs VALUES (" + values + ")").c_str(), -1, "UTF-8"));
  }
  Kernel(sql).Dump(Location("blobs.sql"), 1, kDumpRecordsOnly, false, false, "UTF-8");
  std::string const text = Bytes(Path("blobs.sql"));
  for (std::string const& row :
       {"(LONG'1', x'" + lines + "', 'abc'); ", "(LONG'2', x'" + lines + "', '\xE4\xB8\xAD'); "})
    EXPECT_NE(text.find(row), std::string::npos) << row.substr(0, 40);
  std::string message;
  try {
    Kernel(sql).Dump(Location("latin.sql"), 1, kDumpRecordsOnly, false, false, "ISO-8859-1");
  } catch (xException const& error) {
    message = error.get_ErrorString().getBufferUtf8();
  }
  EXPECT_NE(message.find("\"blobs.v\""), std::string::npos) << message;
  EXPECT_NE(message.find("record 2"), std::string::npos) << message;
}

TEST_F(SqlDumpTest, TheLoaderRunsWhatItCanAndTellsHowFarItGot) {
  // One statement of 1,200 rows: over 6,000 bytes, more than the first window.
  std::string longInsert = "INSERT INTO t VALUES ('r')";
  for (int i = 1; i < 1200; ++i) longInsert += ", ('r')";
  std::vector<std::string> const manyRows(1200, "r");
  // The first window ends right after "('a')": that front of the statement
  // parses too, and must not run without the rest.
  std::string const head = "CREATE TABLE t (v VARCHAR(10));\n-- ";
  std::string const front = "\nINSERT INTO t VALUES ('a')";
  std::string const cutText = head + std::string(4096 - head.size() - front.size(), 'p') + front + ", ('b');";
  // The first window ends inside a line comment, whose rest must not be
  // read as a statement.
  std::string const table = "CREATE TABLE t (v VARCHAR(10));\n-- ";
  std::string const cutComment = table + std::string(4090 - table.size(), 'p') +
                                 " the comment goes on past the window --\n;\nINSERT INTO t VALUES ('z');\n";
  struct Case {
    char const* name;
    std::string text;
    std::vector<std::string> rows;
    uint32_t executed;
    uint32_t failed = 0;
  };
  Case const cases[] = {
      {"a last statement without its semicolon",
       "CREATE TABLE t (v VARCHAR(6000));\nINSERT INTO t VALUES ('a');\nINSERT INTO t VALUES ('b')",
       {"a", "b"},
       3},
      {"a statement longer than the first window", "CREATE TABLE t (v VARCHAR(6000));\n" + longInsert + ";\n",
       manyRows, 2},
      {"a statement whose front ends the first window", cutText, {"a", "b"}, 2},
      {"a line comment that the first window cuts", cutComment, {"z"}, 2},
      {"a failing statement is skipped and counted as failed",
       "CREATE TABLE t (v VARCHAR(6000));\nINSERT INTO nosuch VALUES (1);\nINSERT INTO t VALUES ('d');",
       {"d"},
       2,
       1},
      {"a statement that does not parse ends the load as a failure",
       "CREATE TABLE t (v VARCHAR(6000));\nINSERT INTO t VALUES ('e');\nINSERT INTO t VALUES (((;\n"
       "INSERT INTO t VALUES ('f');",
       {"e"},
       2,
       1},
      {"comments and blanks only after the statements",
       "-- a dump\nCREATE TABLE t (v VARCHAR(6000));\n\n-- the end\n\n",
       {},
       1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const name = std::string("load") + std::to_string(mDatabases.size());
    WriteText(Path(name + ".sql"), c.text);
    smart_ptr<zsql::I_SqlDatabase> sql = Make(name + ".zdb", false);
    smart_ptr<DumpResult> const result =
        Kernel(sql).LoadDump(1, Location(name + ".sql"), Location(name + ".zdb"), true, "UTF-8");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_SuccessfulCount(), c.executed);
    EXPECT_EQ(result->get_FailedCount(), c.failed);
    EXPECT_EQ(Rows(sql, u"SELECT v FROM t"), c.rows);
    Close(sql);
  }
}

TEST_F(SqlDumpTest, AFileThatCannotBeReadFailsALoadWithoutAResultAndIsCountedInOne) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("target.zdb");
  // Bytes that are no UTF-8: the file cannot be read, nothing of it runs.
  WriteText(Path("bad.sql"), "CREATE TABLE t (v LONG);\n\xC3\x28;");
  EXPECT_EQ(ErrorOf([&] { Kernel(sql).LoadDump(Location("bad.sql"), Location("target.zdb"), 1, "UTF-8"); }),
            static_cast<uint32_t>(ERR_INVALID_CHARACTER_SET));
  smart_ptr<DumpResult> const result = Kernel(sql).LoadDump(1, Location("bad.sql"), nullptr, true, "UTF-8");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_FailedCount(), 1u);
  EXPECT_EQ(result->get_SuccessfulCount(), 0u);
  EXPECT_EQ(Kernel(sql).get_Table(String(u"t")), nullptr);
}

TEST_F(SqlDumpTest, ALoadOfAnXmlDumpWithAResultIsRefused) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  WriteText(Path("x.xml"), "<x/>");
  try {
    Kernel(sql).LoadDump(1, Location("x.xml"), nullptr, false, "UTF-8");
    ADD_FAILURE() << "the load was not refused";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), 0xA000u);
    EXPECT_EQ(std::string(String(error.get_Param(1)).getBufferUtf8()), "LoadDump for XML dump.");
  }
}

TEST_F(SqlDumpTest, ADumpWithADataFileComesBackWithItsLongValues) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  People(sql);
  sql->SqlExecute(String(u"CREATE TABLE notes (id LONG, body TEXT, bin BLOB)"));
  sql->SqlExecute(String(
      u"INSERT INTO notes VALUES (1, 'a text longer than the inline maximum', x'00112233445566778899'), "
      u"(2, 'short', NULL), (3, NULL, x'01')"));
  std::vector<std::string> const people = Rows(sql, u"SELECT id, name, score FROM people ORDER BY id");
  std::vector<std::string> const notes = Rows(sql, u"SELECT id, body, bin FROM notes ORDER BY id");
  Kernel(sql).DumpWithDataFile(Location("all.sql"), Location("all.dat"), 1, kDumpStructureAndRecords, 8, true,
                               "UTF-8");
  EXPECT_FALSE(Bytes(Path("all.dat")).empty()) << "the long values went to the data file";
  smart_ptr<zsql::I_SqlDatabase> copy = Make("copy.zdb", false);
  smart_ptr<DumpResult> const loaded =
      copy->LoadDumpEx(1, Location("all.sql"), Location("all.dat"), Location("copy.zdb"), "UTF-8");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->get_FailedCount(), 0u);
  EXPECT_EQ(Rows(copy, u"SELECT id, name, score FROM people ORDER BY id"), people);
  EXPECT_EQ(Rows(copy, u"SELECT id, body, bin FROM notes ORDER BY id"), notes);
}

TEST_F(SqlDumpTest, ALoadInPlaceMakesTheDatabaseAndRunsTheDump) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  People(sql);
  std::vector<std::string> const before = Rows(sql, u"SELECT id, name, score FROM people ORDER BY id");
  Kernel(sql).DumpWithDataFile(Location("all.sql"), nullptr, 1, kDumpStructureAndRecords, -1, false, "UTF-8");
  // A fresh object with no files: placed, then loaded where it is.
  smart_ptr<I_Database> fresh = zsql::CreateDetachedSqlDatabase(kStorage_Default, false);
  ASSERT_TRUE(fresh);
  auto* kernel = static_cast<I_DatabaseEx*>(fresh->QueryInterface(I_DatabaseEx::kInterfaceId));
  auto* face =
      static_cast<zsql::I_SqlDatabaseEx*>(fresh->QueryInterface(zsql::I_SqlDatabaseEx::kInterfaceId));
  ASSERT_NE(kernel, nullptr);
  ASSERT_NE(face, nullptr);
  smart_ptr<zsql::I_SqlDatabase> copy(static_cast<zsql::I_SqlDatabase*>(face));
  mDatabases.push_back(copy);
  EXPECT_FALSE(kernel->get_Location());
  EXPECT_FALSE(kernel->get_Exists());
  EXPECT_TRUE(kernel->get_Schema()) << "the schema is there before the storage";
  kernel->put_Location(Location("copy.zdb"));
  kernel->LoadDumpInPlace(nullptr, Location("all.sql"), 1, "UTF-8");
  EXPECT_TRUE(kernel->get_Exists());
  EXPECT_EQ(Rows(copy, u"SELECT id, name, score FROM people ORDER BY id"), before);
  // Into the same database again, closed: it is opened, and the dump's
  // statements that meet what is there already (the table, the unique ids)
  // are skipped.
  Close(copy);
  EXPECT_EQ(ErrorOf([&] { kernel->LoadDumpInPlace(nullptr, Location("all.sql"), 1, "UTF-8"); }), 0u);
  EXPECT_TRUE(kernel->get_IsOpen());
  EXPECT_EQ(Rows(copy, u"SELECT id, name, score FROM people ORDER BY id"), before);
  // A load without a result tells of a file it could not read.
  WriteText(Path("bad.sql"), "CREATE TABLE t (v LONG);\n\xC3\x28;");
  EXPECT_EQ(ErrorOf([&] { kernel->LoadDumpInPlace(nullptr, Location("bad.sql"), 1, "UTF-8"); }),
            static_cast<uint32_t>(ERR_INVALID_CHARACTER_SET));
}

// The schema a fresh object has before its files is the one its files get
// or come with: made, or opened over an existing database, it works as any
// other, and comes back from its files.
TEST_F(SqlDumpTest, AFreshObjectMadeOrOpenedWithItsSchemaWorksAsAnyOther) {
  smart_ptr<zsql::I_SqlDatabase> source = Make("source.zdb");
  People(source);
  std::vector<std::string> const people = Rows(source, u"SELECT id, name, score FROM people ORDER BY id");
  Close(source);
  auto fresh = [this](char const* name) {
    smart_ptr<I_Database> made = zsql::CreateDetachedSqlDatabase(kStorage_Default, false);
    auto* face =
        static_cast<zsql::I_SqlDatabaseEx*>(made->QueryInterface(zsql::I_SqlDatabaseEx::kInterfaceId));
    smart_ptr<zsql::I_SqlDatabase> sql(static_cast<zsql::I_SqlDatabase*>(face));
    mDatabases.push_back(sql);
    EXPECT_TRUE(Kernel(sql).get_Schema());
    // Installed once: a second call leaves it as it is.
    smart_ptr<I_Schema> const schema = Kernel(sql).get_Schema();
    Kernel(sql).InstallSchemaBeforeStorage();
    EXPECT_EQ(Kernel(sql).get_Schema().get(), schema.get());
    Kernel(sql).put_Location(Location(name));
    return sql;
  };
  smart_ptr<zsql::I_SqlDatabase> opened = fresh("source.zdb");
  Kernel(opened).Open();
  EXPECT_EQ(Rows(opened, u"SELECT id, name, score FROM people ORDER BY id"), people);
  opened->SqlExecute(String(u"INSERT INTO people (id, name, score) VALUES (99, 'new', 1.5)"));
  Close(opened);

  smart_ptr<zsql::I_SqlDatabase> made = fresh("made.zdb");
  Kernel(made).Create();
  // The system tables once, as a database made the ordinary way has them.
  smart_ptr<zsql::I_SqlDatabase> plain = Make("plain.zdb");
  EXPECT_EQ(Kernel(made).get_TableCount(), Kernel(plain).get_TableCount());
  EXPECT_EQ(Kernel(made).get_SpecialTablesPtr()->get_Count(),
            Kernel(plain).get_SpecialTablesPtr()->get_Count());
  made->SqlExecute(String(u"CREATE TABLE t (v LONG)"));
  made->SqlExecute(String(u"INSERT INTO t (v) VALUES (1), (2)"));
  Close(made);
  Kernel(made).Open();
  EXPECT_EQ(Rows(made, u"SELECT v FROM t ORDER BY v"), (std::vector<std::string>{"1", "2"}));
  Kernel(opened).Open();
  EXPECT_EQ(Rows(opened, u"SELECT COUNT(*) FROM people WHERE id = 99"), (std::vector<std::string>{"1"}));
}

TEST_F(SqlDumpTest, OtherKindsOfTheTwoOperationsGoToTheDatabasesOwn) {
  smart_ptr<zsql::I_SqlDatabase> sql = Make("source.zdb");
  People(sql);
  uint32_t const plain = ErrorOf(
      [&] { Kernel(sql).Dump(Location("x.xml"), 2, kDumpStructureAndRecords, false, false, "UTF-8"); });
  EXPECT_EQ(ErrorOf([&] {
              Kernel(sql).DumpWithDataFile(Location("x.xml"), Location("x.dat"), 2, kDumpStructureAndRecords,
                                           -1, false, "UTF-8");
            }),
            plain);
  WriteText(Path("x.xml"), "<x/>");
  uint32_t const load = ErrorOf([&] { Kernel(sql).LoadDump(Location("x.xml"), nullptr, 2, "UTF-8"); });
  EXPECT_EQ(ErrorOf([&] { Kernel(sql).LoadDumpInPlace(nullptr, Location("x.xml"), 2, "UTF-8"); }), load);
}

}  // namespace
}  // namespace tqr::test
