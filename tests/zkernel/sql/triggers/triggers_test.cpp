// What the trigger tests in SQL cannot reach: definitions that come back
// after the database is opened again, and what their bodies use with them, the text that follows a renamed
// table, the walker's aliases after a failed walk, and the edges of a firing (a jump leaving the body, the
// nesting count, the caller's current record after a body that changed the table).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "support/temp_folder.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/properties/global_switches.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zkernel/sql/triggers/trigger_run.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr::test {
namespace triggers_test {
namespace {

uint32_t RunSql(zsql::I_SqlDatabaseEx& sql, char16_t const* text) {
  return ErrorOf([&] { sql.SqlExecute(String(text), smart_ptr<zsql::BindValues>()); });
}

// The first of the texts that fails, with its error code; empty when all run.
std::string FirstFailing(zsql::I_SqlDatabaseEx& sql, std::initializer_list<char16_t const*> texts) {
  for (char16_t const* text : texts)
    if (uint32_t const code = RunSql(sql, text); code != 0)
      return std::string(String(text).getBufferUtf8()) + " failed with " + std::to_string(code);
  return "";
}

uint32_t RecordsOf(I_Database& database, char16_t const* table) {
  smart_ptr<I_Table> found = database.get_Table(String(table));
  auto* kernel = found ? static_cast<I_TableEx*>(found->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  return kernel ? kernel->get_RecordCount() : 0xFFFFFFFF;
}

// A CREATE TRIGGER text of exactly `length` characters, padded by a comment.
std::u16string LongTriggerText(char16_t const* name, char16_t const* position, size_t length) {
  std::u16string text = std::u16string(u"CREATE TRIGGER ") + name + u" " + position +
                        u" ON t FOR EACH ROW INSERT INTO hist VALUES (0) --";
  text.append(length - text.size(), u'x');
  return text;
}

// A database on disk, opened (made the first time) for one scope.
class DiskSql {
 public:
  DiskSql(std::string const& path, bool create) : mSql(zsql::CreateSqlDatabase(kStorage_Disk, false)) {
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    if (create)
      Kernel().Create();
    else
      Kernel().Open();
  }
  ~DiskSql() {
    StGlobalEngineLock lock;
    if (Kernel().get_IsOpen()) Kernel().Close();
  }
  zsql::I_SqlDatabaseEx& Sql() const { return *static_cast<zsql::I_SqlDatabaseEx*>(mSql.get()); }
  I_DatabaseEx& Kernel() const { return *Sql().get_DatabaseObject(); }

 private:
  smart_ptr<zsql::I_SqlDatabase> mSql;
};

TEST(StoredTriggers, FireAfterReopeningAndKeepTheirEnabledState) {
  TempFolder folder;
  std::string const path = folder.path() + "/fire.zdb";
  {
    DiskSql db(path, true);
    ASSERT_EQ(FirstFailing(
                  db.Sql(),
                  {u"CREATE TABLE t (x LONG)", u"CREATE TABLE hist (v LONG)", u"CREATE TABLE quiet (v LONG)",
                   u"CREATE TRIGGER keep AFTER INSERT ON t FOR EACH ROW INSERT INTO hist VALUES (NEW.x)",
                   u"CREATE TRIGGER off AFTER INSERT ON quiet FOR EACH ROW INSERT INTO hist VALUES (0)",
                   u"ALTER TRIGGER off DISABLE"}),
              "");
    // Texts around the length where the store keeps them another way.
    for (std::u16string const& text :
         {LongTriggerText(u"l503", u"AFTER DELETE", 503), LongTriggerText(u"l504", u"BEFORE DELETE", 504),
          LongTriggerText(u"l5000", u"BEFORE UPDATE", 5000)})
      ASSERT_EQ(RunSql(db.Sql(), text.c_str()), 0u);
  }
  DiskSql db(path, false);
  struct Long {
    char16_t const* name;
    char16_t const* position;
    size_t length;
  } const longs[] = {
      {u"l503", u"AFTER DELETE", 503}, {u"l504", u"BEFORE DELETE", 504}, {u"l5000", u"BEFORE UPDATE", 5000}};
  for (Long const& l : longs) {
    SCOPED_TRACE(l.length);
    smart_ptr<I_Trigger> loaded = db.Kernel().get_Trigger(String(l.name));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(dynamic_cast<zsql::Trigger&>(*loaded).get_Text() ==
                String(LongTriggerText(l.name, l.position, l.length).c_str()));
  }
  ASSERT_EQ(RunSql(db.Sql(), u"INSERT INTO t VALUES (5)"), 0u);
  ASSERT_EQ(RunSql(db.Sql(), u"INSERT INTO quiet VALUES (5)"), 0u);
  EXPECT_EQ(RecordsOf(db.Kernel(), u"hist"), 1u);
  // Still one trigger per name after the load.
  EXPECT_EQ(
      RunSql(db.Sql(), u"CREATE TRIGGER keep AFTER DELETE ON t FOR EACH ROW INSERT INTO hist VALUES (1)"),
      static_cast<uint32_t>(ERR_TRIGGER_NAME_NOT_UNIQUE));
}

// The user that a refused DROP names; empty when nothing refuses it.
std::string UserNamedBy(zsql::I_SqlDatabaseEx& sql, char16_t const* text) {
  try {
    sql.SqlExecute(String(text), smart_ptr<zsql::BindValues>());
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_TABLE_IN_USE)) << error.what();
    return error.get_Param(2).getBufferUtf8();
  }
  return std::string();
}

// What a trigger uses is not stored: the opened database compiles its
// triggers again, the disabled ones too, so that the tables their bodies
// read stay while they are there, as before the database closed.
TEST(StoredTriggers, WhatTheBodyReadsStaysUsedAfterReopening) {
  TempFolder folder;
  std::string const path = folder.path() + "/uses.zdb";
  {
    DiskSql db(path, true);
    ASSERT_EQ(
        FirstFailing(
            db.Sql(),
            {u"CREATE TABLE t (x LONG, y LONG)", u"CREATE TABLE hist (v LONG)",
             u"CREATE TABLE limits (m LONG)", u"CREATE TABLE quiet (v LONG)",
             u"INSERT INTO limits VALUES (9)",
             u"CREATE TRIGGER keep AFTER INSERT ON t FOR EACH ROW INSERT INTO hist VALUES (NEW.x)",
             u"CREATE TRIGGER cap BEFORE INSERT ON t FOR EACH ROW SET NEW.y = (SELECT MAX(m) FROM limits)",
             u"CREATE TRIGGER off AFTER UPDATE ON t FOR EACH ROW INSERT INTO quiet VALUES (0)",
             u"ALTER TRIGGER off DISABLE"}),
        "");
  }
  struct Case {
    char16_t const* drop;
    char const* user;
  } const cases[] = {
      {u"DROP TABLE hist", "trigger 'keep'"},
      {u"DROP TABLE limits", "trigger 'cap'"},
      {u"DROP TABLE quiet", "trigger 'off'"},
  };
  for (int open = 1; open <= 2; ++open) {
    DiskSql db(path, false);
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(String(c.drop).getBufferUtf8()) + " in open " + std::to_string(open));
      EXPECT_EQ(UserNamedBy(db.Sql(), c.drop), c.user);
    }
    ASSERT_EQ(RunSql(db.Sql(), u"INSERT INTO t (x) VALUES (5)"), 0u);
    EXPECT_EQ(RecordsOf(db.Kernel(), u"hist"), static_cast<uint32_t>(open));
  }
  DiskSql db(path, false);
  ASSERT_EQ(RunSql(db.Sql(), u"DROP TRIGGER keep"), 0u);
  EXPECT_EQ(RunSql(db.Sql(), u"DROP TABLE hist"), 0u);
}

// A view's INSTEAD OF trigger compiles at the open too, against the view's
// columns known from its query prepared without running it: a table its
// body writes is held before any change through the view fires it, as it
// was before the database closed. A view whose query runs while it is
// prepared (a query in FROM) is compiled at its trigger's first firing,
// which then works and holds the table too.
TEST(StoredTriggers, AViewsTriggerHoldsWhatItsBodyWritesFromTheOpen) {
  TempFolder folder;
  std::string const path = folder.path() + "/views.zdb";
  {
    DiskSql db(path, true);
    ASSERT_EQ(
        FirstFailing(
            db.Sql(),
            {u"CREATE TABLE base (k LONG, s VARCHAR(10))", u"INSERT INTO base VALUES (1, 'one')",
             u"CREATE TABLE log1 (v LONG)", u"CREATE TABLE log2 (v VARCHAR(20))",
             u"CREATE TABLE log3 (v LONG)", u"CREATE TABLE log4 (v LONG)",
             u"CREATE VIEW v1 AS SELECT k, s FROM base",
             u"CREATE VIEW v2 (a, b) AS SELECT k * 2, s FROM base WHERE k > 0",
             u"CREATE VIEW v3 AS SELECT * FROM base",
             u"CREATE VIEW v4 AS SELECT d.k FROM (SELECT k FROM base) d", u"CREATE TABLE log5 (v LONG)",
             u"CREATE TABLE names (k LONG, n VARCHAR(10))", u"INSERT INTO names VALUES (1, 'eins')",
             u"CREATE VIEW v5 AS SELECT b.k, m.n FROM base b JOIN names m ON b.k = m.k",
             u"CREATE TRIGGER del5 INSTEAD OF DELETE ON v5 FOR EACH ROW INSERT INTO log5 VALUES (OLD.k)",
             u"CREATE TRIGGER ins1 INSTEAD OF INSERT ON v1 FOR EACH ROW INSERT INTO log1 VALUES (NEW.k)",
             u"CREATE TRIGGER upd2 INSTEAD OF UPDATE ON v2 FOR EACH ROW INSERT INTO log2 VALUES (NEW.b || "
             u"CAST(OLD.a AS VARCHAR(5)))",
             u"CREATE TRIGGER del3 INSTEAD OF DELETE ON v3 FOR EACH ROW INSERT INTO log3 VALUES (OLD.k)",
             u"CREATE TRIGGER ins4 INSTEAD OF INSERT ON v4 FOR EACH ROW INSERT INTO log4 VALUES (NEW.k)"}),
        "");
  }
  struct Case {
    char16_t const* drop;
    char const* user;
  } const cases[] = {
      {u"DROP TABLE log1", "trigger 'ins1'"},
      {u"DROP TABLE log2", "trigger 'upd2'"},
      {u"DROP TABLE log3", "trigger 'del3'"},
      {u"DROP TABLE log5", "trigger 'del5'"},
  };
  DiskSql db(path, false);
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.drop).getBufferUtf8());
    EXPECT_EQ(UserNamedBy(db.Sql(), c.drop), c.user);
  }
  // The bodies compiled at the open still compile and run against the
  // view's rows.
  for (char16_t const* text : {u"INSERT INTO v1 (k, s) VALUES (7, 'seven')",
                               u"UPDATE v2 SET b = 'uno' WHERE a = 2", u"DELETE FROM v3 WHERE k = 1",
                               u"INSERT INTO v4 (k) VALUES (9)", u"DELETE FROM v5 WHERE n = 'eins'"}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    ASSERT_EQ(RunSql(db.Sql(), text), 0u);
  }
  for (char16_t const* table : {u"log1", u"log2", u"log3", u"log4", u"log5"}) {
    SCOPED_TRACE(String(table).getBufferUtf8());
    EXPECT_EQ(RecordsOf(db.Kernel(), table), 1u);
  }
  EXPECT_EQ(UserNamedBy(db.Sql(), u"DROP TABLE log4"), "trigger 'ins4'");
  EXPECT_EQ(RecordsOf(db.Kernel(), u"base"), 1u);
}

// A body that does not compile when the database opens (lazy compilation
// let its table be missing) does not stop the open: its firing fails with
// what fails then, and once the table is there it fires.
TEST(StoredTriggers, ABodyThatDoesNotCompileAtTheOpenFailsItsFiring) {
  TempFolder folder;
  std::string const path = folder.path() + "/later.zdb";
  {
    DiskSql db(path, true);
    ASSERT_EQ(RunSql(db.Sql(), u"CREATE TABLE t (x LONG)"), 0u);
    struct StLazy {
      bool was = std::exchange(zsql::gLazySQLCompilation, true);
      ~StLazy() { zsql::gLazySQLCompilation = was; }
    } lazy;
    ASSERT_EQ(RunSql(db.Sql(),
                     u"CREATE TRIGGER late AFTER INSERT ON t FOR EACH ROW INSERT INTO missing VALUES (1)"),
              0u);
  }
  DiskSql db(path, false);
  EXPECT_EQ(RunSql(db.Sql(), u"INSERT INTO t VALUES (1)"), static_cast<uint32_t>(ERR_TABLE_NOT_FOUND));
  ASSERT_EQ(RunSql(db.Sql(), u"CREATE TABLE missing (v LONG)"), 0u);
  ASSERT_EQ(RunSql(db.Sql(), u"INSERT INTO t VALUES (2)"), 0u);
  EXPECT_EQ(RecordsOf(db.Kernel(), u"missing"), 1u);
  EXPECT_EQ(UserNamedBy(db.Sql(), u"DROP TABLE missing"), "trigger 'late'");
}

// The same database object closed and opened again lists, alters and drops
// the triggers it loads, and only those fire: none that the closing let go
// keeps firing from its table.
TEST(StoredTriggers, TheSameObjectOpenedAgainFiresTheTriggersItLists) {
  TempFolder folder;
  DiskSql db(folder.path() + "/again.zdb", true);
  ASSERT_EQ(
      FirstFailing(db.Sql(),
                   {u"CREATE TABLE t (x LONG)", u"CREATE TABLE u (x LONG)", u"CREATE TABLE hist (v LONG)",
                    u"CREATE TRIGGER kept AFTER INSERT ON t FOR EACH ROW INSERT INTO hist VALUES (1)",
                    u"CREATE TRIGGER gone BEFORE INSERT ON u FOR EACH ROW INSERT INTO hist VALUES (2)"}),
      "");
  auto reopen = [&db] {
    {
      StGlobalEngineLock lock;
      db.Kernel().Close();
    }
    db.Kernel().Open();
  };
  reopen();
  EXPECT_EQ(db.Kernel().get_TriggerCount(), 2u);
  EXPECT_EQ(FirstFailing(db.Sql(), {u"DROP TRIGGER gone", u"ALTER TRIGGER kept DISABLE",
                                    u"INSERT INTO t VALUES (1)", u"INSERT INTO u VALUES (1)"}),
            "");
  EXPECT_EQ(RecordsOf(db.Kernel(), u"hist"), 0u);
  reopen();
  EXPECT_EQ(FirstFailing(db.Sql(), {u"ALTER TRIGGER kept ENABLE", u"INSERT INTO t VALUES (2)",
                                    u"INSERT INTO u VALUES (2)"}),
            "");
  EXPECT_EQ(RecordsOf(db.Kernel(), u"hist"), 1u);
  EXPECT_EQ(RunSql(db.Sql(), u"DROP TRIGGER gone"), static_cast<uint32_t>(ERR_TRIGGER_NOT_FOUND));
}

// The database's own triggers that it loads as it opens go with DROP
// TRIGGER: they fire no more, and their events take other triggers.
TEST(StoredTriggers, LoadedDatabaseTriggersGoWithTheirDrop) {
  TempFolder folder;
  std::string const path = folder.path() + "/events.zdb";
  {
    DiskSql db(path, true);
    ASSERT_EQ(FirstFailing(db.Sql(),
                           {u"CREATE TABLE ups (v LONG)", u"CREATE TABLE downs (v LONG)",
                            u"CREATE TABLE later (v LONG)",
                            u"CREATE TRIGGER up AFTER STARTUP ON DATABASE INSERT INTO ups VALUES (1)",
                            u"CREATE TRIGGER down BEFORE SHUTDOWN ON DATABASE INSERT INTO downs VALUES (1)"}),
              "");
  }
  {
    DiskSql db(path, false);
    ASSERT_EQ(RecordsOf(db.Kernel(), u"ups"), 1u);
    ASSERT_EQ(RecordsOf(db.Kernel(), u"downs"), 1u);
    EXPECT_EQ(FirstFailing(db.Sql(),
                           {u"DROP TRIGGER up", u"DROP TRIGGER down",
                            u"CREATE TRIGGER up2 AFTER STARTUP ON DATABASE INSERT INTO later VALUES (1)"}),
              "");
  }
  DiskSql db(path, false);
  EXPECT_EQ(RecordsOf(db.Kernel(), u"ups"), 1u);
  EXPECT_EQ(RecordsOf(db.Kernel(), u"downs"), 1u);
  EXPECT_EQ(RecordsOf(db.Kernel(), u"later"), 1u);
  EXPECT_EQ(db.Kernel().get_TriggerCount(), 1u);
}

TEST(StoredTriggers, ComeBackFromADumpAfterTheRecords) {
  TempFolder folder;
  std::string const dump = folder.path() + "/all.sql";
  {
    DiskSql db(folder.path() + "/source.zdb", true);
    ASSERT_EQ(
        FirstFailing(db.Sql(),
                     {u"CREATE TABLE t (x LONG)", u"CREATE TABLE hist (v LONG)",
                      u"CREATE TRIGGER keep AFTER INSERT ON t FOR EACH ROW INSERT INTO hist VALUES (NEW.x)",
                      u"INSERT INTO t VALUES (5)"}),
        "");
    db.Kernel().Dump(smart_ptr<I_Location>(CreateDiskLocation(dump.c_str())), 1, kDumpStructureAndRecords,
                     false, false, "UTF-8");
  }
  smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
  I_DatabaseEx& copy = *static_cast<zsql::I_SqlDatabaseEx*>(sql.get())->get_DatabaseObject();
  std::string const target = folder.path() + "/copy.zdb";
  copy.put_Location(smart_ptr<I_Location>(CreateDiskLocation(target.c_str())));
  smart_ptr<DumpResult> const result =
      copy.LoadDump(1, smart_ptr<I_Location>(CreateDiskLocation(dump.c_str())),
                    smart_ptr<I_Location>(CreateDiskLocation(target.c_str())), true, "UTF-8");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_FailedCount(), 0u);
  // The records came in before the trigger: it did not fire for them.
  EXPECT_EQ(RecordsOf(copy, u"hist"), 1u);
  ASSERT_EQ(RunSql(*static_cast<zsql::I_SqlDatabaseEx*>(sql.get()), u"INSERT INTO t VALUES (6)"), 0u);
  EXPECT_EQ(RecordsOf(copy, u"hist"), 2u);
  StGlobalEngineLock lock;
  if (copy.get_IsOpen()) copy.Close();
}

TEST(DatabaseTriggers, FireWhenTheDatabaseOpensAndCloses) {
  TempFolder folder;
  std::string const path = folder.path() + "/open.zdb";
  {
    DiskSql db(path, true);
    ASSERT_EQ(
        FirstFailing(db.Sql(), {u"CREATE TABLE hist (v LONG)",
                                u"CREATE TRIGGER up AFTER STARTUP ON DATABASE INSERT INTO hist VALUES (1)",
                                u"CREATE TRIGGER seen AFTER LOGON ON DATABASE INSERT INTO hist VALUES (2)"}),
        "");
    ASSERT_EQ(
        RunSql(db.Sql(), u"CREATE TRIGGER down BEFORE SHUTDOWN ON DATABASE INSERT INTO hist VALUES (3)"), 0u);
  }
  // The shutdown of the first close, then the start-up and log-on.
  DiskSql db(path, false);
  EXPECT_EQ(RecordsOf(db.Kernel(), u"hist"), 3u);
}

// A database trigger whose body fails leaves nothing of what the body
// changed: the opening or closing it fires for fails with the body's error,
// as a statement fails with its trigger's.
TEST(DatabaseTriggers, ABodyThatFailsTakesBackWhatItChanged) {
  TempFolder folder;
  std::string const path = folder.path() + "/failing.zdb";
  smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
  auto& session = *static_cast<zsql::I_SqlDatabaseEx*>(sql.get());
  I_DatabaseEx& kernel = *session.get_DatabaseObject();
  kernel.put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  kernel.Create();
  ASSERT_EQ(FirstFailing(session, {u"CREATE TABLE hist (v LONG)",
                                   u"CREATE TRIGGER down BEFORE SHUTDOWN ON DATABASE BEGIN INSERT INTO hist "
                                   u"VALUES (1); RAISE 50001, 'down'; END",
                                   u"CREATE TRIGGER up AFTER STARTUP ON DATABASE BEGIN INSERT INTO hist "
                                   u"VALUES (2); RAISE 50002, 'up'; END"}),
            "");
  StGlobalEngineLock lock;
  EXPECT_EQ(ErrorOf([&] { kernel.Close(); }), 0x50001u);
  ASSERT_TRUE(kernel.get_IsOpen());
  EXPECT_EQ(RecordsOf(kernel, u"hist"), 0u);
  ASSERT_EQ(RunSql(session, u"DROP TRIGGER down"), 0u);
  kernel.Close();
  EXPECT_EQ(ErrorOf([&] { kernel.Open(); }), 0x50002u);
  ASSERT_TRUE(kernel.get_IsOpen());
  EXPECT_EQ(RecordsOf(kernel, u"hist"), 0u);
  ASSERT_EQ(RunSql(session, u"DROP TRIGGER up"), 0u);
  kernel.Close();
  kernel.Open();
  EXPECT_EQ(RecordsOf(kernel, u"hist"), 0u);
  kernel.Close();
}

class LinkTriggers : public SqlSessionTest {};

TEST_F(LinkTriggers, FireAroundLinkingAndUnlinking) {
  smart_ptr<I_Table> left = MakeTable(u"l", {1, 2});
  smart_ptr<I_Table> right = MakeTable(u"r", {1, 2});
  MakeTable(u"hist", {});
  smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(left.get()), smart_ptr<I_Unknown>(right.get()), kLinkSide_Many, kLinkSide_Many,
      kOnDelete_SetNull, kStorage_Default, kLinkStorage_Permanent);
  smart_ptr<I_Link> link = Kernel().CreateLink(
      String(u"lr"), kLink_BinaryLink,
      smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
  ASSERT_TRUE(link);
  ASSERT_EQ(RunSql(*Sql(), u"CREATE TRIGGER bl BEFORE LINK ON lr INSERT INTO hist VALUES (1)"), 0u);
  ASSERT_EQ(RunSql(*Sql(), u"CREATE TRIGGER au AFTER UNLINK ON lr INSERT INTO hist VALUES (2)"), 0u);
  ASSERT_EQ(ErrorOf([&] { LinkExOf(link.get())->LinkRecords(LinkPair{1, 2}); }), 0u);
  EXPECT_EQ(RecordsOf(Kernel(), u"hist"), 1u);
  ASSERT_EQ(ErrorOf([&] { LinkExOf(link.get())->UnlinkRecords(LinkPair{1, 2}); }), 0u);
  EXPECT_EQ(RecordsOf(Kernel(), u"hist"), 2u);
}

// A trigger whose body changes its own table loads other records into the
// table's record buffer; a caller of the table interface finds its own
// current record after the change, as it does on a table without the
// trigger: the same record, values and change marks, and what it adds or
// changes next is what it gave.
class OwnTableFiring : public SqlSessionTest {
 protected:
  // A query's rows as texts, none when it gives no cursor.
  std::vector<std::string> RowsOf(char16_t const* query) {
    smart_ptr<zsql::I_Cursor> cursor = Sql()->SqlSelect(String(query));
    return cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
  }
  // The current record as a caller reads it: its id, then each field's
  // value, changed mark and change kind.
  static std::string CurrentOf(I_Table& table) {
    auto& kernel = *static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
    std::string state = "record " + std::to_string(kernel.get_RecID());
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
      smart_ptr<I_Field> field = table.get_Field(i);
      auto* face = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
      auto text = [](smart_ptr<I_Value> const& value) {
        return std::string(value->get_IsNull() ? "NULL" : value->get_String().getBufferUtf8());
      };
      state += " | " + text(field->get_Value()) + (field->get_IsDirty() ? " dirty " : " clean ") +
               std::to_string(face->get_ChangeKind());
    }
    return state;
  }
};

TEST_F(OwnTableFiring, TheCallerKeepsItsCurrentRecord) {
  struct Case {
    char const* name;
    char16_t const* trigger;
  } const cases[] = {
      {"after insert",
       u"AFTER INSERT ON fired FOR EACH ROW WHEN (NEW.n < 100) INSERT INTO fired VALUES (NEW.n + 100, 0)"},
      {"after update",
       u"AFTER UPDATE ON fired FOR EACH ROW WHEN (NEW.n < 100) INSERT INTO fired VALUES (NEW.n + 100, 0)"},
      {"after delete",
       u"AFTER DELETE ON fired FOR EACH ROW WHEN (OLD.n < 100) INSERT INTO fired VALUES (OLD.n + 100, 0)"},
      {"before delete",
       u"BEFORE DELETE ON fired FOR EACH ROW WHEN (OLD.n < 100) UPDATE fired SET m = 9 WHERE n = 3"},
      {"before insert statement",
       u"BEFORE INSERT ON fired FOR EACH STATEMENT UPDATE fired SET m = 9 WHERE n = 3"},
      {"after insert statement",
       u"AFTER INSERT ON fired FOR EACH STATEMENT UPDATE fired SET m = 9 WHERE n = 3"},
      {"before update statement",
       u"BEFORE UPDATE ON fired FOR EACH STATEMENT INSERT INTO fired VALUES (100, 0)"},
      {"after update statement",
       u"AFTER UPDATE ON fired FOR EACH STATEMENT INSERT INTO fired VALUES (100, 0)"},
      {"before delete statement",
       u"BEFORE DELETE ON fired FOR EACH STATEMENT INSERT INTO fired VALUES (100, 0)"},
      {"after delete statement",
       u"AFTER DELETE ON fired FOR EACH STATEMENT INSERT INTO fired VALUES (100, 0)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Table> plain = MakeTable(u"plain", {1, 2, 3});
    smart_ptr<I_Table> fired = MakeTable(u"fired", {1, 2, 3});
    for (char16_t const* text :
         {u"ALTER TABLE plain ADD COLUMN m LONG", u"ALTER TABLE fired ADD COLUMN m LONG"})
      ASSERT_EQ(RunSql(*Sql(), text), 0u);
    ASSERT_EQ(RunSql(*Sql(), (std::u16string(u"CREATE TRIGGER own ") + c.trigger).c_str()), 0u);
    StGlobalEngineLock lock;
    for (I_Table* table : {plain.get(), fired.get()}) {
      table->SetBlank(kValueAccess_ForAdd);
      table->get_Field(1)->get_Value()->put_Long(4);
      table->get_Field(2)->get_Value()->put_Long(40);
      ASSERT_EQ(table->AddRecord(), 4u);
    }
    EXPECT_EQ(CurrentOf(*fired), CurrentOf(*plain)) << "after AddRecord";
    for (I_Table* table : {plain.get(), fired.get()}) {
      auto& kernel = *static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
      ASSERT_TRUE(kernel.put_RecID(2));
      smart_ptr<I_Value> value(table->get_Field(2)->get_Value()->Clone(true));
      value->put_Long(20);
      table->get_Field(2)->put_Value(value);
      kernel.UpdateRecord();
    }
    EXPECT_EQ(CurrentOf(*fired), CurrentOf(*plain)) << "after UpdateRecord";
    for (I_Table* table : {plain.get(), fired.get()}) {
      auto& kernel = *static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
      ASSERT_TRUE(kernel.put_RecID(1));
      kernel.DeleteRecord();
    }
    EXPECT_EQ(CurrentOf(*fired), CurrentOf(*plain)) << "after DeleteRecord";
    // The next change through the interface reaches the caller's record.
    for (I_Table* table : {plain.get(), fired.get()}) {
      auto& kernel = *static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
      smart_ptr<I_Value> value(table->get_Field(2)->get_Value()->Clone(true));
      value->put_Long(77);
      table->get_Field(2)->put_Value(value);
      kernel.UpdateRecord();
    }
    EXPECT_EQ(CurrentOf(*fired), CurrentOf(*plain)) << "after the second UpdateRecord";
    // What the caller wrote, as it wrote it.
    EXPECT_EQ(RowsOf(u"SELECT n, m FROM fired WHERE n < 100 AND n <> 3 ORDER BY n"),
              RowsOf(u"SELECT n, m FROM plain WHERE n < 100 AND n <> 3 ORDER BY n"));
    ASSERT_EQ(RunSql(*Sql(), u"DROP TABLE plain"), 0u);
    ASSERT_EQ(RunSql(*Sql(), u"DROP TABLE fired"), 0u);
  }
}

// A text or BLOB column's value is more than its value object: the text
// beside its chain's reference, and a BLOB's new bytes, which a load of
// another record frees as an abandoned change. The caller's values still
// reach its record, whole and in chains of their own, also when it adds
// them again after a body that failed.
TEST_F(OwnTableFiring, TheCallerKeepsItsTextAndBlobValues) {
  struct Case {
    char const* name;
    char16_t const* trigger;
    bool fails;
  } const cases[] = {
      {"after insert", u"AFTER INSERT ON fired FOR EACH ROW UPDATE fired SET t = 'x', b = x'01' WHERE n = 3",
       false},
      {"before insert statement",
       u"BEFORE INSERT ON fired FOR EACH STATEMENT UPDATE fired SET t = 'x', b = x'01' WHERE n = 3", false},
      {"failing before insert statement",
       u"BEFORE INSERT ON fired FOR EACH STATEMENT BEGIN UPDATE fired SET t = 'x', b = x'01' WHERE n = 3; "
       u"INSERT INTO strict VALUES (NULL); END",
       true},
  };
  ASSERT_EQ(RunSql(*Sql(), u"CREATE TABLE strict (v LONG NOT NULL)"), 0u);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Table> plain = MakeTable(u"plain", {1, 2, 3});
    smart_ptr<I_Table> fired = MakeTable(u"fired", {1, 2, 3});
    ASSERT_EQ(
        FirstFailing(*Sql(), {u"ALTER TABLE plain ADD COLUMN t TEXT", u"ALTER TABLE plain ADD COLUMN b BLOB",
                              u"ALTER TABLE fired ADD COLUMN t TEXT", u"ALTER TABLE fired ADD COLUMN b BLOB",
                              u"UPDATE plain SET t = 'text', b = x'0a0b0c'",
                              u"UPDATE fired SET t = 'text', b = x'0a0b0c'"}),
        "");
    ASSERT_EQ(RunSql(*Sql(), (std::u16string(u"CREATE TRIGGER own ") + c.trigger).c_str()), 0u);
    {
      StGlobalEngineLock lock;
      for (I_Table* table : {plain.get(), fired.get()}) {
        table->SetBlank(kValueAccess_ForAdd);
        table->get_Field(1)->get_Value()->put_Long(4);
        smart_ptr<I_Value> text(table->get_Field(2)->get_Value()->Clone(true));
        text->put_String(String(u"four"));
        table->get_Field(2)->put_Value(text);
        std::string const bytes = "the bytes of four";
        dynamic_cast<I_FldBlob&>(*table->get_Field(3))
            .WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (table == fired.get() && c.fails) {
          EXPECT_NE(ErrorOf([&] { table->AddRecord(); }), 0u);
          ASSERT_EQ(RunSql(*Sql(), u"DROP TRIGGER own"), 0u);
        }
        ASSERT_EQ(table->AddRecord(), 4u);
      }
      EXPECT_EQ(String(fired->get_Field(2)->get_Value()->get_String()).getBufferUtf8(), std::string("four"));
    }
    // New chains take the segments of any chain freed before.
    ASSERT_EQ(FirstFailing(*Sql(), {u"UPDATE plain SET b = x'0d0e0f' WHERE n < 3",
                                    u"UPDATE fired SET b = x'0d0e0f' WHERE n < 3"}),
              "");
    EXPECT_EQ(RowsOf(u"SELECT n, t, RAWTOHEX(b) FROM fired WHERE n <> 3 ORDER BY n"),
              RowsOf(u"SELECT n, t, RAWTOHEX(b) FROM plain WHERE n <> 3 ORDER BY n"));
    ASSERT_EQ(RunSql(*Sql(), u"DROP TABLE plain"), 0u);
    ASSERT_EQ(RunSql(*Sql(), u"DROP TABLE fired"), 0u);
  }
}

// After an AFTER firing the caller's record is a stored one: when the body
// changed it, the caller finds it as it is stored now, not the values from
// before the body, whose BLOB chain the body's change freed (the next BLOB
// written takes its segments).
TEST_F(OwnTableFiring, AfterAnAfterTriggerTheCurrentRecordIsAsStored) {
  enum Change { kAdd, kUpdate, kDelete };
  struct Case {
    char const* name;
    char16_t const* trigger;
    Change change;
    // The record current after the change, which the body changed.
    uint32_t current;
  } const cases[] = {
      {"after insert",
       u"AFTER INSERT ON fired FOR EACH ROW UPDATE fired SET m = 9, b = x'0102' WHERE n = NEW.n", kAdd, 4},
      {"after insert statement",
       u"AFTER INSERT ON fired FOR EACH STATEMENT UPDATE fired SET m = 9, b = x'0102' WHERE n = 4", kAdd, 4},
      {"after update",
       u"AFTER UPDATE ON fired FOR EACH ROW WHEN (NEW.m = 40) UPDATE fired SET m = 9, b = x'0102' WHERE n = "
       u"NEW.n",
       kUpdate, 2},
      {"after delete",
       u"AFTER DELETE ON fired FOR EACH ROW UPDATE fired SET m = 9, b = x'0102' WHERE n = OLD.n + 1", kDelete,
       2},
      {"after delete statement",
       u"AFTER DELETE ON fired FOR EACH STATEMENT UPDATE fired SET m = 9, b = x'0102' WHERE n = 2", kDelete,
       2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Table> fired = MakeTable(u"fired", {1, 2, 3});
    ASSERT_EQ(
        FirstFailing(*Sql(), {u"ALTER TABLE fired ADD COLUMN m LONG", u"ALTER TABLE fired ADD COLUMN b BLOB",
                              u"UPDATE fired SET m = n * 10, b = x'0a0b0c'",
                              (std::u16string(u"CREATE TRIGGER own ") + c.trigger).c_str()}),
        "");
    auto& kernel = *static_cast<I_TableEx*>(fired->QueryInterface(I_TableEx::kInterfaceId));
    auto& blob = dynamic_cast<I_FldBlob&>(*fired->get_Field(3));
    auto bytes = [&blob] {
      std::string data(blob.get_DataSize(), '\0');
      data.resize(blob.ReadData(data.data(), static_cast<uint32_t>(data.size())));
      return data;
    };
    {
      StGlobalEngineLock lock;
      if (c.change == kAdd) {
        fired->SetBlank(kValueAccess_ForAdd);
        fired->get_Field(1)->get_Value()->put_Long(4);
      } else {
        ASSERT_TRUE(kernel.put_RecID(c.change == kUpdate ? 2 : 1));
      }
      if (c.change != kDelete) {
        smart_ptr<I_Value> value(fired->get_Field(2)->get_Value()->Clone(true));
        value->put_Long(40);
        fired->get_Field(2)->put_Value(value);
        blob.WriteData("abc", 3);
      }
      if (c.change == kAdd)
        ASSERT_EQ(fired->AddRecord(), 4u);
      else if (c.change == kUpdate)
        kernel.UpdateRecord();
      else
        kernel.DeleteRecord();
      ASSERT_EQ(kernel.get_RecID(), c.current);
      EXPECT_EQ(fired->get_Field(2)->get_Value()->get_Long(), 9);
      EXPECT_EQ(bytes(), std::string("\x01\x02"));
      // Read again from storage, the record is the same.
      std::string const after = CurrentOf(*fired);
      ASSERT_TRUE(kernel.put_RecID(c.current));
      EXPECT_EQ(CurrentOf(*fired), after);
      // The next change through the interface reaches that record.
      smart_ptr<I_Value> value(fired->get_Field(2)->get_Value()->Clone(true));
      value->put_Long(77);
      fired->get_Field(2)->put_Value(value);
      kernel.UpdateRecord();
    }
    EXPECT_EQ(RowsOf(u"SELECT RecID, m, RAWTOHEX(b) FROM fired WHERE m = 77"),
              std::vector<std::string>{std::to_string(c.current) + "|77|0102"});
    ASSERT_EQ(RunSql(*Sql(), u"DROP TABLE fired"), 0u);
  }
}

// A statement trigger before an update whose body changes the caller's
// stored record (through another table's trigger): the fields the caller
// changed come back as it left them, the others as the body stored them,
// not the values from before the body, whose BLOB chain its change freed.
TEST_F(OwnTableFiring, BeforeAnUpdateTheFieldsTheCallerLeftAreAsStored) {
  smart_ptr<I_Table> fired = MakeTable(u"fired", {1, 2, 3});
  ASSERT_EQ(
      FirstFailing(*Sql(), {u"ALTER TABLE fired ADD COLUMN m LONG", u"ALTER TABLE fired ADD COLUMN b BLOB",
                            u"UPDATE fired SET m = n * 10, b = x'0a0b0c'", u"CREATE TABLE o (v LONG)",
                            u"CREATE TRIGGER go AFTER INSERT ON o FOR EACH ROW WHEN (NEW.v = 1) UPDATE "
                            u"fired SET m = 9, b = x'0102' WHERE n = 2",
                            u"CREATE TRIGGER own BEFORE UPDATE ON fired FOR EACH STATEMENT INSERT INTO o "
                            u"SELECT COUNT(*) + 1 FROM o"}),
      "");
  auto& kernel = *static_cast<I_TableEx*>(fired->QueryInterface(I_TableEx::kInterfaceId));
  auto& blob = dynamic_cast<I_FldBlob&>(*fired->get_Field(3));
  {
    StGlobalEngineLock lock;
    ASSERT_TRUE(kernel.put_RecID(2));
    smart_ptr<I_Value> value(fired->get_Field(2)->get_Value()->Clone(true));
    value->put_Long(40);
    fired->get_Field(2)->put_Value(value);
    kernel.UpdateRecord();
    ASSERT_EQ(kernel.get_RecID(), 2u);
    EXPECT_EQ(fired->get_Field(2)->get_Value()->get_Long(), 40);
    std::string bytes(blob.get_DataSize(), '\0');
    bytes.resize(blob.ReadData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(bytes, std::string("\x01\x02"));
  }
  // The next BLOB written takes the segments of any chain freed before.
  ASSERT_EQ(RunSql(*Sql(), u"UPDATE fired SET b = x'0d0e0f' WHERE n = 1"), 0u);
  EXPECT_EQ(RowsOf(u"SELECT n, m, RAWTOHEX(b) FROM fired ORDER BY n"),
            (std::vector<std::string>{"1|10|0D0E0F", "2|40|0102", "3|30|0A0B0C"}));
}

class StoredText : public SqlSessionTest {};

TEST_F(StoredText, EachStatementOfABatchKeepsItsOwnTextAndFiringsAreCounted) {
  MakeTable(u"b", {});
  MakeTable(u"hist", {});
  ASSERT_EQ(
      RunSql(
          *Sql(),
          u"INSERT INTO b VALUES (0);\n  CREATE TRIGGER bt AFTER INSERT ON b FOR EACH ROW WHEN (NEW.n > 1) "
          u"INSERT INTO hist VALUES (NEW.n)  ;\nINSERT INTO b VALUES (1); INSERT INTO b VALUES (2)"),
      0u);
  smart_ptr<I_Trigger> trigger = Kernel().get_Trigger(String(u"bt"));
  ASSERT_TRUE(trigger);
  auto& stored = dynamic_cast<zsql::Trigger&>(*trigger);
  EXPECT_EQ(
      std::string(stored.get_Text().getBufferUtf8()),
      "CREATE TRIGGER bt AFTER INSERT ON b FOR EACH ROW WHEN (NEW.n > 1) INSERT INTO hist VALUES (NEW.n)  ;");
  EXPECT_EQ(RecordsOf(Kernel(), u"hist"), 1u);
  // The statement as written, its end included; the firing that WHEN
  // skipped ran no body.
  EXPECT_EQ(stored.get_Statistics().Get(0), 1);
}

class RenamedOwner : public SqlSessionTest {};

TEST_F(RenamedOwner, TheTextFollowsTheNewNameAndTheTriggerStillFires) {
  struct Case {
    char16_t const* create;
    char16_t const* newName;
    char16_t const* text;
  } const cases[] = {
      {u"CREATE TRIGGER a AFTER INSERT ON t FOR EACH ROW INSERT INTO hist VALUES (NEW.n)", u"t2",
       u"CREATE TRIGGER a AFTER INSERT ON \"t2\" FOR EACH ROW INSERT INTO hist VALUES (NEW.n)"},
      // Characters of more than one byte before and after the name: the
      // positions the lexer gives are those of the text's UTF-8 form.
      {u"CREATE TRIGGER \"äöü\" AFTER INSERT ON t\n  FOR EACH ROW INSERT INTO hist VALUES (NEW.n + 0) -- ÿ",
       u"таблица",
       u"CREATE TRIGGER \"äöü\" AFTER INSERT ON \"таблица\" FOR EACH ROW INSERT INTO hist VALUES (NEW.n + 0) "
       u"-- "
       u"ÿ"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(String(c.create).getBufferUtf8()));
    smart_ptr<I_Table> table = MakeTable(u"t", {});
    MakeTable(u"hist", {});
    ASSERT_EQ(RunSql(*Sql(), c.create), 0u);
    static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId))->put_Name(String(c.newName));
    smart_ptr<I_Trigger> trigger = Kernel().get_Trigger(Kernel().get_Trigger(1u)->get_Name());
    auto& stored = dynamic_cast<zsql::Trigger&>(*trigger);
    EXPECT_EQ(std::string(stored.get_Text().getBufferUtf8()), std::string(String(c.text).getBufferUtf8()));
    table->SetBlank(kValueAccess_ForAdd);
    table->get_Field(1)->get_Value()->put_Long(3);
    ASSERT_EQ(ErrorOf([&] { table->AddRecord(); }), 0u);
    EXPECT_EQ(RecordsOf(Kernel(), u"hist"), 1u);
    Kernel().DropTrigger(trigger);
    Kernel().DropTable(table);
    Kernel().DropTable(Kernel().get_Table(String(u"hist")));
  }
}

TEST_F(RenamedOwner, AViewTriggerFollowsTheView) {
  MakeTable(u"t", {});
  MakeTable(u"hist", {});
  ASSERT_EQ(RunSql(*Sql(), u"CREATE VIEW v AS SELECT n FROM t"), 0u);
  ASSERT_EQ(
      RunSql(*Sql(), u"CREATE TRIGGER vi INSTEAD OF INSERT ON v FOR EACH ROW INSERT INTO hist VALUES (1)"),
      0u);
  Kernel().get_View(String(u"v"))->put_Name(String(u"w"));
  auto& stored = dynamic_cast<zsql::Trigger&>(*Kernel().get_Trigger(String(u"vi")));
  EXPECT_EQ(std::string(stored.get_Text().getBufferUtf8()),
            "CREATE TRIGGER vi INSTEAD OF INSERT ON \"w\" FOR EACH ROW INSERT INTO hist VALUES (1)");
  EXPECT_EQ(ErrorOf([&] { stored.Compile(); }), 0u);
}

TEST_F(RenamedOwner, ATextWithoutOnIsAnInternalError) {
  smart_ptr<I_Table> table = MakeTable(u"t", {});
  smart_ptr<I_Trigger> trigger =
      Kernel().CreateTrigger(String(u"x"), table, true, String(u"CREATE TRIGGER x"), true,
                             kTriggeredTime_After, kTriggerEvent_Insert);
  auto& stored = dynamic_cast<zsql::Trigger&>(*trigger);
  EXPECT_EQ(ErrorOf([&] { stored.FixTriggerText(String(u"u")); }), static_cast<uint32_t>(ERR_INTERNAL_ERROR));
}

class WalkerAliases : public SqlSessionTest {};

TEST_F(WalkerAliases, AFailedWalkLeavesNoAliasToTheNextStatement) {
  MakeTable(u"p", {});
  zsql::SqlParser parser;
  // The walk fails in the body, after the REFERENCING clause set p as NEW.
  EXPECT_NE(ErrorOf([&] {
              parser.ParseSingleCommand(
                  Sql(),
                  String(u"CREATE TRIGGER bad AFTER INSERT ON p REFERENCING NEW AS p FOR EACH ROW PRINT 1"));
            }),
            0u);
  smart_ptr<zsql::I_SqlNode> node = parser.ParseSingleCommand(
      Sql(), String(u"CREATE TRIGGER good AFTER INSERT ON p FOR EACH ROW INSERT INTO p SELECT p.n FROM p"));
  ASSERT_TRUE(node);
  String printed;
  smart_ptr<String_Stream> stream(new String_Stream(printed));
  zsql::PrintParsedNode(*stream, node.get());
  std::string const text = printed.getBufferUtf8();
  EXPECT_EQ(text.find("TriggerReferencing"), std::string::npos) << text;
}

// A body that ends with what the test throws.
template <class Thrown>
class ThrowingBody final : public zsql::SqlNode {
 public:
  explicit ThrowingBody(Thrown thrown) : mThrown(std::move(thrown)) {}
  smart_ptr<I_Node> Clone() const override { return new ThrowingBody(mThrown); }
  void Execute(zsql::SqlEnvironment&, Node_Explain*) override { throw mThrown; }

 private:
  Thrown mThrown;
};

struct StandInJump {};

TEST(TriggerBodyEdge, AJumpStopsAtTheBodyAndErrorsPassUnchanged) {
  zsql::SqlEnvironment environment(nullptr, String(), nullptr, nullptr);
  smart_ptr<zsql::SqlNode> jump(new ThrowingBody<StandInJump>(StandInJump{}));
  try {
    zsql::RunTriggerBody(*jump, environment);
    ADD_FAILURE() << "the jump left the body";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_COMMAND_NOT_ALLOWED));
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "LEAVE or ITERATE");
  }
  smart_ptr<zsql::SqlNode> failing(
      new ThrowingBody<xTriggerError>(xTriggerError(ERR_TRIGGER_NOT_FOUND, u"x")));
  EXPECT_EQ(ErrorOf([&] { zsql::RunTriggerBody(*failing, environment); }),
            static_cast<uint32_t>(ERR_TRIGGER_NOT_FOUND));
}

TEST(TriggerBodyEdge, NestingIsCountedAndRefusedPastTheLimit) {
  uint32_t const before = zsql::StTriggerNesting::get_Depth();
  {
    std::vector<std::unique_ptr<zsql::StTriggerNesting>> levels;
    for (uint32_t i = before; i < zsql::kMaxTriggerNesting; ++i)
      levels.push_back(std::make_unique<zsql::StTriggerNesting>(String(u"t")));
    EXPECT_EQ(zsql::StTriggerNesting::get_Depth(), zsql::kMaxTriggerNesting);
    EXPECT_EQ(ErrorOf([] { zsql::StTriggerNesting deeper(String(u"t")); }),
              static_cast<uint32_t>(ERR_COMMAND_NOT_ALLOWED));
    EXPECT_EQ(zsql::StTriggerNesting::get_Depth(), zsql::kMaxTriggerNesting);
  }
  EXPECT_EQ(zsql::StTriggerNesting::get_Depth(), before);
}

}  // namespace
}  // namespace triggers_test
}  // namespace tqr::test
