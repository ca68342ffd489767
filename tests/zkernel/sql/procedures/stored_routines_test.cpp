// What SQL texts cannot show of the procedure language: the affected counts
// a block and a CALL sum up, stored routines that come back with their
// database when it is opened again (and so does what they use), and the
// server's switch over the procedures of extensions.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "support/client_handler_stub.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database_attachments.h"
#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/objects/stored_procedure.h"
#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/properties/global_switches.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/startup/extension_api.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::test {
namespace stored_routines_test {
namespace {

class StoredRoutinesTest : public ::testing::Test {
 protected:
  StoredRoutinesTest() {
    mSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "routines.zdb").c_str())));
    Kernel().Create();
    Run(u"CREATE TABLE t (a LONG)");
    Run(u"INSERT INTO t (a) VALUES (1), (2), (3)");
  }
  ~StoredRoutinesTest() override {
    StGlobalEngineLock lock;
    if (Kernel().get_IsOpen()) Kernel().Close();
    mSql = nullptr;
  }
  I_DatabaseEx& Kernel() const {
    return *static_cast<zsql::I_SqlDatabaseEx*>(mSql.get())->get_DatabaseObject();
  }
  uint32_t Run(char16_t const* text) const { return mSql->SqlExecute(String(text)); }
  // The first column of the one row the text selects.
  int64_t Value(char16_t const* text) const {
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String(text));
    EXPECT_TRUE(cursor && cursor->FirstRecord()) << "no row";
    if (!cursor || !cursor->FirstRecord()) return -1;
    return cursor->get_Field(1)->get_Value()->get_LLong();
  }
  // The same as text.
  String Text(char16_t const* text) const {
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String(text));
    EXPECT_TRUE(cursor && cursor->FirstRecord()) << "no row";
    if (!cursor || !cursor->FirstRecord()) return String();
    return cursor->get_Field(1)->get_Value()->get_String();
  }
  // Defines changer(x), which makes `changes` for t's first record and
  // writes a 0 into k (which holds one) for its second, and runs it over t
  // in one statement that fails.
  void FailAfterChanges(std::u16string const& changes) const {
    Run(u"CREATE TABLE k (z LONG UNIQUE)");
    Run(u"INSERT INTO k (z) VALUES (0)");
    std::u16string const changer = u"CREATE FUNCTION changer(x LONG) RETURNS LONG BEGIN IF x = 1 THEN " +
                                   changes + u" END IF RETURN x - 2; END";
    Run(changer.c_str());
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO k (z) SELECT changer(a) FROM t"); }),
              static_cast<uint32_t>(ERR_CONSTRAINT_UNIQUE_VIOLATION));
  }
  // `check(round)` as the database is, then opened afresh.
  template <class Check>
  void CheckBeforeAndAfterReopening(Check check) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "before reopening" : "after reopening");
      check(round);
      OpenAfresh();
    }
  }
  void Reopen() const {
    {
      StGlobalEngineLock lock;
      Kernel().Close();
    }
    Kernel().Open();
  }
  // Opens the database through a new database object, as a new process
  // does: nothing the closed object remembered carries over.
  void OpenAfresh() {
    {
      StGlobalEngineLock lock;
      Kernel().Close();
    }
    mSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "routines.zdb").c_str())));
    Kernel().Open();
  }

  TempFolder mFolder;
  smart_ptr<zsql::I_SqlDatabase> mSql;
};

TEST_F(StoredRoutinesTest, BlocksAndCallsSumTheCountsOfTheirStatements) {
  struct Case {
    char16_t const* text;
    uint32_t count;
  } const cases[] = {
      {u"BEGIN UPDATE t SET a = a WHERE a = 1; UPDATE t SET a = a WHERE a > 1; END", 3},
      // A query counts nothing, also when it is the last statement.
      {u"BEGIN UPDATE t SET a = a WHERE a > 1; SELECT a FROM t; END", 2},
      {u"BEGIN END", 0},
      {u"BEGIN DECLARE i LONG DEFAULT 0; WHILE i < 2 DO SET i = i + 1; UPDATE t SET a = a; END WHILE END", 6},
      // What a statement counted before a jump left it counts too.
      {u"BEGIN LOOP IF 1 = 1 THEN UPDATE t SET a = a; LEAVE END IF END LOOP END", 3},
      {u"BEGIN DECLARE i LONG DEFAULT 0; WHILE i < 2 DO SET i = i + 1; "
       u"IF i = 1 THEN UPDATE t SET a = a WHERE a < 3; ITERATE END IF END WHILE END",
       2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(Run(c.text), c.count);
  }
  Run(u"CREATE PROCEDURE touch(n LONG) BEGIN UPDATE t SET a = a WHERE a <= n; UPDATE t SET a = a; END");
  EXPECT_EQ(Run(u"CALL touch(2)"), 5u);
}

// A schema change made before a jump left its statement is reported, as
// one made by a statement that ended normally.
TEST_F(StoredRoutinesTest, ABlockReportsTheSchemaChangeOfAStatementLeftByAJump) {
  char16_t const* const texts[] = {
      u"BEGIN LOOP IF 1 = 1 THEN CREATE TABLE made_left (a LONG); LEAVE END IF END LOOP END",
      u"BEGIN DECLARE i LONG DEFAULT 0; WHILE i < 1 DO SET i = i + 1; "
      u"IF 1 = 1 THEN CREATE TABLE made_iterated (a LONG); ITERATE END IF END WHILE END",
  };
  for (char16_t const* text : texts) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    smart_ptr<zsql::QueryResult> const result = mSql->SqlQuery(String(text));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->get_Flags() & zsql::kSchemaWasModified);
  }
}

TEST_F(StoredRoutinesTest, StoredRoutinesComeBackWithTheirDatabase) {
  Run(u"CREATE PROCEDURE biggest() BEGIN SELECT MAX(a) FROM t; END");
  Run(u"CREATE FUNCTION twice(x LONG) RETURNS LONG BEGIN RETURN x * 2; END");
  Run(u"CREATE FUNCTION fact(n LONG) RETURNS LONG BEGIN IF n <= 1 THEN RETURN 1; END IF RETURN n * fact(n - "
      u"1); END");
  // A body that returns its own call as it is, with no operator around it.
  Run(u"CREATE FUNCTION upto(n LONG) RETURNS LONG BEGIN IF n >= 10 THEN RETURN n; END IF RETURN upto(n + 1); "
      u"END");
  EXPECT_EQ(Value(u"SELECT twice(4)"), 8);
  Reopen();
  EXPECT_EQ(Value(u"CALL biggest()"), 3);
  // The functions are callable again, also over records and recursively.
  EXPECT_EQ(Value(u"SELECT twice(21)"), 42);
  EXPECT_EQ(Value(u"SELECT twice(a) + 1 FROM t WHERE a = 3"), 7);
  EXPECT_EQ(Value(u"SELECT fact(5)"), 120);
  EXPECT_EQ(Value(u"SELECT upto(7)"), 10);
  Run(u"DROP FUNCTION twice");
  Reopen();
  EXPECT_EQ(ErrorOf([&] { Value(u"SELECT twice(1)"); }), ERR_METHOD_NOT_FOUND);
}

// The user that a refused DROP names; empty when nothing refuses it.
std::string UserNamedBy(zsql::I_SqlDatabase& sql, char16_t const* text,
                        ErrorCode refusal = ERR_TABLE_IN_USE) {
  try {
    sql.SqlExecute(String(text));
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(refusal)) << error.what();
    return error.get_Param(2).getBufferUtf8();
  }
  return std::string();
}

// What a routine uses is not stored: the opened database prepares its
// routines again, so that what they read stays while they are there.
TEST_F(StoredRoutinesTest, WhatARoutineReadsStaysUsedAfterReopening) {
  Run(u"CREATE TABLE u (b LONG)");
  Run(u"CREATE TABLE w (c LONG)");
  Run(u"INSERT INTO u (b) VALUES (7)");
  Run(u"CREATE PROCEDURE reader() BEGIN DECLARE n LONG; SET n = (SELECT MAX(b) FROM u); SELECT n; END");
  Run(u"CREATE FUNCTION counted() RETURNS LONG BEGIN RETURN (SELECT COUNT(*) FROM w); END");
  struct Case {
    char16_t const* drop;
    char const* user;
  } const cases[] = {
      {u"DROP TABLE u", "stored procedure 'reader'"},
      {u"DROP TABLE w", "stored procedure 'counted'"},
  };
  for (int round = 0; round < 2; ++round) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(String(c.drop).getBufferUtf8()) + (round == 0 ? " before" : " after") +
                   " reopening");
      EXPECT_EQ(UserNamedBy(*mSql, c.drop), c.user);
    }
    Reopen();
  }
  EXPECT_EQ(Value(u"CALL reader()"), 7);
  EXPECT_EQ(Value(u"SELECT counted()"), 0);
  Run(u"DROP PROCEDURE reader");
  Run(u"DROP FUNCTION counted");
  EXPECT_EQ(ErrorOf([&] { Run(u"DROP TABLE u"); }), 0u);
  EXPECT_EQ(ErrorOf([&] { Run(u"DROP TABLE w"); }), 0u);
}

// A body that does not prepare when the database opens (its table went
// while lazy compilation let it) does not stop the open; its first call
// fails with what fails, and once the table is there it runs and uses it.
TEST_F(StoredRoutinesTest, ARoutineThatDoesNotPrepareAtTheOpenFailsAtItsCall) {
  {
    struct StLazy {
      bool was = std::exchange(zsql::gLazySQLCompilation, true);
      ~StLazy() { zsql::gLazySQLCompilation = was; }
    } lazy;
    Run(u"CREATE PROCEDURE later() BEGIN SELECT COUNT(*) FROM missing; END");
  }
  Reopen();
  EXPECT_EQ(ErrorOf([&] { Run(u"CALL later()"); }), static_cast<uint32_t>(ERR_TABLE_NOT_FOUND));
  Run(u"CREATE TABLE missing (a LONG)");
  EXPECT_EQ(Value(u"CALL later()"), 0);
  EXPECT_EQ(UserNamedBy(*mSql, u"DROP TABLE missing"), "stored procedure 'later'");
}

std::string CallerNamedBy(zsql::I_SqlDatabase& sql, char16_t const* text) {
  return UserNamedBy(sql, text, ERR_UDF_IN_USE);
}

// A field's formula and default compile at their first use, not when the
// database opens: after reopening, the function that they and a check call
// still refuses to go while they are there.
TEST_F(StoredRoutinesTest, WhatChecksAndFieldsCallStaysAfterReopening) {
  Run(u"CREATE FUNCTION f(x LONG) RETURNS LONG BEGIN RETURN x * 2; END");
  Run(u"CREATE TABLE c (a LONG, CONSTRAINT ck CHECK (f(a) < 10))");
  Run(u"CREATE TABLE m (a LONG, b LONG METHOD('f(a)'))");
  Run(u"CREATE TABLE d (a LONG, e LONG DEFAULT METHOD('f(3)'))");
  struct Case {
    char const* user;
    char16_t const* drop;
  } const cases[] = {
      {"constraint 'ck' of table 'c'", u"ALTER TABLE c DROP CONSTRAINT ck"},
      {"field 'm.b'", u"ALTER TABLE m DROP b"},
      {"field 'd.e'", u"DROP TABLE d"},
  };
  for (bool afresh : {false, true}) {
    SCOPED_TRACE(afresh ? "opened afresh" : "reopened");
    if (afresh)
      OpenAfresh();
    else
      Reopen();
    EXPECT_EQ(CallerNamedBy(*mSql, u"DROP FUNCTION f"), cases[0].user);
  }
  for (Case const& c : cases) {
    SCOPED_TRACE(c.user);
    EXPECT_EQ(CallerNamedBy(*mSql, u"DROP FUNCTION f"), c.user);
    Run(c.drop);
    Reopen();
  }
  EXPECT_EQ(CallerNamedBy(*mSql, u"DROP FUNCTION f"), "");
}

// A check that calls a function through another one keeps it from being
// dropped also once the database is opened afresh, whose routines are read
// anew: without it the other function would not prepare and the check would
// let every row in.
TEST_F(StoredRoutinesTest, WhatAChecksRoutinesCallStaysAfterReopening) {
  Run(u"CREATE FUNCTION f(x LONG) RETURNS LONG BEGIN RETURN x * 2; END");
  Run(u"CREATE FUNCTION g(x LONG) RETURNS LONG BEGIN RETURN f(x); END");
  Run(u"CREATE TABLE c (a LONG, CONSTRAINT ck CHECK (g(a) < 10))");
  CheckBeforeAndAfterReopening([&](int round) {
    EXPECT_EQ(CallerNamedBy(*mSql, u"DROP FUNCTION f"), "constraint 'ck' of table 'c' through routine 'g'");
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO c (a) VALUES (7)"); }),
              static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM c"), 0) << round;
  });
}

// The procedure a check reaches through a function stays, and the routines
// it reaches keep taking its calls, also in the database opened afresh:
// there the refused changes left a check that still loads and holds.
TEST_F(StoredRoutinesTest, WhatAChecksRoutinesTakeStaysAfterReopening) {
  Run(u"CREATE PROCEDURE p(x LONG) BEGIN SET @p = x * 2; END");
  Run(u"CREATE FUNCTION g(x LONG) RETURNS LONG BEGIN CALL p(x); RETURN @p; END");
  Run(u"CREATE TABLE c (a LONG, CONSTRAINT ck CHECK (g(a) < 10))");
  struct Case {
    char16_t const* text;
    char const* user;
  } const refused[] = {
      {u"DROP PROCEDURE p", "constraint 'ck' of table 'c' through routine 'g'"},
      {u"CREATE OR REPLACE PROCEDURE p(x LONG, y LONG) BEGIN SET @p = x; END",
       "constraint 'ck' of table 'c' through routine 'g'"},
      {u"CREATE OR REPLACE PROCEDURE p(x DATE) BEGIN SET @p = 0; END",
       "constraint 'ck' of table 'c' through routine 'g'"},
      {u"CREATE OR REPLACE FUNCTION g(x LONG, y LONG) RETURNS LONG BEGIN RETURN 0; END",
       "constraint 'ck' of table 'c'"},
  };
  CheckBeforeAndAfterReopening([&](int round) {
    for (Case const& c : refused) {
      SCOPED_TRACE(String(c.text).getBufferUtf8());
      EXPECT_EQ(CallerNamedBy(*mSql, c.text), c.user);
    }
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO c (a) VALUES (5)"); }),
              static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION));
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO c (a) VALUES (4)"); }), 0u);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM c"), round + 1);
  });
  // Another body with the same parameters goes ahead, and the check reads
  // it after reopening too.
  Run(u"CREATE OR REPLACE PROCEDURE p(y LONG) BEGIN SET @p = y * 3; END");
  CheckBeforeAndAfterReopening([&](int) {
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO c (a) VALUES (4)"); }),
              static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION));
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO c (a) VALUES (3)"); }), 0u);
  });
}

// As a build that let DROP FUNCTION pass under a check left the database.
void DropFunctionUnderItsUsers(I_DatabaseEx& database, char16_t const* name) {
  zsql::UnregisterFunction(database, String(name));
  database.DropStoredProcedure(database.get_Procedure(String(name)).get());
}

// A check whose function is gone does not load, so its name is free for
// another check. Once the function is back, the two stored checks of one
// name stay two: dropping the one that loads drops it for good, and the
// old one comes back in its place.
TEST_F(StoredRoutinesTest, ACheckOfADroppedFunctionDoesNotTakeOverTheCheckOfItsName) {
  Run(u"CREATE FUNCTION f(x LONG) RETURNS LONG BEGIN RETURN x; END");
  Run(u"CREATE TABLE c (a LONG, CONSTRAINT ck CHECK (f(a) < 10))");
  DropFunctionUnderItsUsers(Kernel(), u"f");
  OpenAfresh();
  Run(u"ALTER TABLE c ADD CONSTRAINT ck CHECK (a > 0)");
  Run(u"CREATE FUNCTION f(x LONG) RETURNS LONG BEGIN RETURN x; END");
  OpenAfresh();
  EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO c (a) VALUES (-5)"); }),
            static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION));
  Run(u"ALTER TABLE c DROP CONSTRAINT ck");
  OpenAfresh();
  EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO c (a) VALUES (-5)"); }), 0u) << "the dropped check came back";
  EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO c (a) VALUES (50)"); }),
            static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION))
      << "the check of the function is lost";
}

// A view or a trigger may lose the routine it calls, as a routine may: its
// use then fails, also once the database is opened again, and the trigger's
// statement writes nothing, whether the body or its condition calls it.
TEST_F(StoredRoutinesTest, AViewOrTriggerWhoseRoutineIsGoneFailsAtItsUse) {
  Run(u"CREATE FUNCTION f(x LONG) RETURNS LONG BEGIN RETURN x * 2; END");
  Run(u"CREATE PROCEDURE p(x LONG) BEGIN SET @p = x; END");
  Run(u"CREATE VIEW v AS SELECT f(a) AS fa FROM t");
  Run(u"CREATE TABLE body (a LONG)");
  Run(u"CREATE TABLE cond (a LONG)");
  Run(u"CREATE TABLE proc (a LONG)");
  Run(u"CREATE TRIGGER by_body AFTER INSERT ON body FOR EACH ROW INSERT INTO t VALUES (f(NEW.a))");
  Run(u"CREATE TRIGGER by_cond BEFORE INSERT ON cond FOR EACH ROW WHEN (f(NEW.a) > 0) SET @c = 1");
  Run(u"CREATE TRIGGER by_proc AFTER INSERT ON proc FOR EACH ROW CALL p(NEW.a)");
  Run(u"DROP FUNCTION f");
  Run(u"DROP PROCEDURE p");
  CheckBeforeAndAfterReopening([&](int round) {
    // Opened again, the name is no function at all; before, the call that
    // was prepared finds no routine. The view compiles again once the
    // function it calls goes, so that for it the name is no function either.
    auto const missingFunction = static_cast<uint32_t>(round == 0 ? ERR_SP_NOT_FOUND : ERR_METHOD_NOT_FOUND);
    EXPECT_EQ(ErrorOf([&] { Value(u"SELECT COUNT(fa) FROM v"); }),
              static_cast<uint32_t>(ERR_METHOD_NOT_FOUND));
    struct Case {
      char16_t const* insert;
      uint32_t error;
    } const cases[] = {{u"INSERT INTO body VALUES (1)", missingFunction},
                       {u"INSERT INTO cond VALUES (1)", missingFunction},
                       {u"INSERT INTO proc VALUES (1)", static_cast<uint32_t>(ERR_SP_NOT_FOUND)}};
    for (Case const& c : cases) {
      SCOPED_TRACE(String(c.insert).getBufferUtf8());
      EXPECT_EQ(ErrorOf([&] { Run(c.insert); }), c.error);
    }
    EXPECT_EQ(Value(u"SELECT (SELECT COUNT(*) FROM body) + (SELECT COUNT(*) FROM cond) + "
                    u"(SELECT COUNT(*) FROM proc) + (SELECT COUNT(*) FROM t)"),
              3);
  });
}

// What a failing statement's function dropped, replaced or made is back as
// it was, in the stored schema too: the database opened afresh has the
// routines (with their properties), tables, views, types and aggregates of
// before the statement.
TEST_F(StoredRoutinesTest, WhatAFailedStatementsFunctionDefinedIsStoredAsBefore) {
  Run(u"CREATE FUNCTION g() RETURNS LONG BEGIN RETURN 7; END");
  Run(u"CREATE PROCEDURE p() BEGIN SELECT 5; END");
  Run(u"SET PROPERTY Note OF PROCEDURE g TO 'function'");
  Run(u"SET PROPERTY Note OF PROCEDURE p TO 'procedure'");
  Run(u"CREATE SEQUENCE s START 10");
  Run(u"CREATE TABLE fired (n LONG)");
  Run(u"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW INSERT INTO fired VALUES (NEW.a)");
  FailAfterChanges(
      u"DROP PROCEDURE p; "
      u"EXECUTE IMMEDIATE 'CREATE OR REPLACE FUNCTION g() RETURNS LONG BEGIN RETURN 8; END'; "
      u"EXECUTE IMMEDIATE 'CREATE FUNCTION h() RETURNS LONG BEGIN RETURN 3; END'; "
      u"CREATE TABLE made (a LONG); DROP SEQUENCE s; DROP TRIGGER tr;");
  CheckBeforeAndAfterReopening([&](int round) {
    EXPECT_EQ(Value(u"SELECT g()"), 7);
    EXPECT_EQ(Value(u"CALL p()"), 5);
    EXPECT_EQ(Text(u"GET PROPERTY Note OF PROCEDURE g"), String(u"function"));
    EXPECT_EQ(Text(u"GET PROPERTY Note OF PROCEDURE p"), String(u"procedure"));
    EXPECT_EQ(ErrorOf([&] { Value(u"SELECT h()"); }), static_cast<uint32_t>(ERR_METHOD_NOT_FOUND));
    EXPECT_EQ(ErrorOf([&] { Run(u"SELECT COUNT(*) FROM made"); }),
              static_cast<uint32_t>(ERR_TABLE_NOT_FOUND));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM k"), 1);
    EXPECT_EQ(Value(u"SELECT NEXTVAL('s')"), 10 + round);
    Run(u"INSERT INTO t (a) VALUES (10)");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM fired"), 1 + round);
  });
}

TEST_F(StoredRoutinesTest,
       WhatAFailedStatementsFunctionChangedOfViewsTypesAggregatesAndTablesIsStoredAsBefore) {
  Run(u"CREATE TABLE named (n LONG)");
  Run(u"CREATE VIEW dropped AS SELECT a FROM t");
  Run(u"SET PROPERTY Note OF TABLE dropped TO 'kept'");
  Run(u"CREATE VIEW replaced AS SELECT a FROM t WHERE a = 1");
  Run(u"SET PROPERTY Note OF TABLE t TO 'before'");
  Run(u"CREATE TYPE colour AS ENUM ('red', 'green'), 'de': ('rot', 'gruen')");
  Run(u"CREATE FUNCTION addx(st LONG, v LONG) RETURNS LONG BEGIN RETURN st + v; END");
  Run(u"CREATE AGGREGATE total (SFUNC = addx, STYPE = 'INT', RTYPE = 'INT', INITCOND = '0', "
      u"ArgsDescription = 'x', FuncDescription = 'sum', ExpectedArgCountMin = 1, ExpectedArgCountMax = 1)");
  FailAfterChanges(
      u"DROP VIEW dropped; "
      u"EXECUTE IMMEDIATE 'CREATE OR REPLACE VIEW replaced AS SELECT a + 100 AS a FROM t'; "
      u"EXECUTE IMMEDIATE 'DROP TYPE colour'; DROP AGGREGATE total; "
      u"SET PROPERTY Note OF TABLE t TO 'after'; "
      u"EXECUTE IMMEDIATE 'CREATE TYPE made AS ENUM (''x'')'; "
      u"EXECUTE IMMEDIATE 'ALTER TABLE named RENAME AS renamed'; "
      u"EXECUTE IMMEDIATE 'CREATE VIEW made_view AS SELECT a FROM t';");
  CheckBeforeAndAfterReopening([&](int) {
    EXPECT_EQ(Value(u"SELECT SUM(a) FROM dropped"), 6);
    EXPECT_EQ(Value(u"SELECT SUM(a) FROM replaced"), 1);
    EXPECT_EQ(Text(u"GET PROPERTY Note OF TABLE dropped"), String(u"kept"));
    EXPECT_EQ(Text(u"GET PROPERTY Note OF TABLE t"), String(u"before"));
    EXPECT_EQ(Value(u"SELECT total(a) FROM t"), 6);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM named"), 0);
    Run(u"CREATE TABLE typed (c colour)");
    EXPECT_NE(ErrorOf([&] { Run(u"CREATE TABLE mistyped (d made)"); }), 0u);
    EXPECT_EQ(ErrorOf([&] { Run(u"SELECT COUNT(*) FROM made_view"); }),
              static_cast<uint32_t>(ERR_TABLE_NOT_FOUND));
    Run(u"DROP TABLE typed");
  });
}

// Another table, a type and the database's settings that the function
// altered, and a trigger and a sequence it dropped, are stored as before
// too: opened afresh, the table has the columns (nullable as they were),
// defaults, names, keys and indexes (under their names) of before the
// statement and shares the database's collation, the type its name and
// values, the database its settings, the trigger and the sequence their
// properties.
TEST_F(StoredRoutinesTest, WhatAFailedStatementsFunctionAlteredOfTablesTypesAndSettingsIsStoredAsBefore) {
  Run(u"CREATE TYPE tint AS ENUM ('red', 'green')");
  Run(u"CREATE TABLE other (k LONG PRIMARY KEY, b LONG, c LONG DEFAULT 5, d LONG, e LONG)");
  Run(u"ALTER TABLE other ADD CONSTRAINT other_ck CHECK (b < 100)");
  Run(u"CREATE UNIQUE INDEX other_d ON other (d)");
  Run(u"CREATE INDEX other_b ON other (b)");
  Run(u"INSERT INTO other (k, b, d, e) VALUES (1, 1, 1, 1)");
  Run(u"CREATE TRIGGER noted AFTER INSERT ON other FOR EACH ROW SET @noted = 1");
  Run(u"SET PROPERTY Note OF TRIGGER noted TO 'kept'");
  Run(u"CREATE SEQUENCE counted");
  Run(u"SET PROPERTY Note OF SEQUENCE counted TO 'kept'");
  FailAfterChanges(
      u"EXECUTE IMMEDIATE 'ALTER TABLE other ADD COLUMN f LONG DEFAULT 9'; "
      u"EXECUTE IMMEDIATE 'CREATE INDEX other_e ON other (e)'; "
      u"EXECUTE IMMEDIATE 'ALTER TABLE other ALTER c SET DEFAULT 6'; "
      u"EXECUTE IMMEDIATE 'ALTER TABLE other ALTER b RENAME AS bb'; "
      u"EXECUTE IMMEDIATE 'ALTER TABLE other DROP CONSTRAINT other_ck'; "
      u"EXECUTE IMMEDIATE 'DROP INDEX other_d ON other'; "
      u"EXECUTE IMMEDIATE 'DROP INDEX other_b ON other'; "
      u"EXECUTE IMMEDIATE 'ALTER TABLE other DROP PRIMARY KEY'; "
      u"EXECUTE IMMEDIATE 'ALTER TABLE other ADD CONSTRAINT other_e_key PRIMARY KEY (e)'; "
      u"EXECUTE IMMEDIATE 'ALTER TYPE tint ADD VALUES (''blue'')'; "
      u"EXECUTE IMMEDIATE 'ALTER TYPE tint CHANGE VALUE ''red'' TO ''crimson'''; "
      u"EXECUTE IMMEDIATE 'ALTER TYPE tint RENAME TO hue'; "
      u"SET PROPERTY DateSeparator, CenturyBound OF DATABASE TO '-', 50; "
      u"SET PROPERTY Strength, LocaleName OF TABLE other TO kPrimary, 'de'; "
      u"EXECUTE IMMEDIATE 'DROP TRIGGER noted'; EXECUTE IMMEDIATE 'DROP SEQUENCE counted';");
  CheckBeforeAndAfterReopening([&](int round) {
    EXPECT_EQ(Value(u"GET PROPERTY FieldCount OF TABLE other"), 5);
    EXPECT_EQ(Value(u"GET PROPERTY Nullable OF FIELD other.e"), 1);
    EXPECT_EQ(Value(u"GET PROPERTY IndexCount OF TABLE other"), 3);
    for (std::string const field : {"b", "d"}) {
      String const query(
          ("SELECT fld_name FROM (SHOW INDEXES FROM other) AS x WHERE fld_field_name = '" + field + "'")
              .c_str());
      EXPECT_EQ(std::string(Text(query.c_str()).getBufferUtf8()), "other_" + field);
    }
    Run(round == 0 ? u"INSERT INTO other (k, b, d) VALUES (2, 2, 2)"
                   : u"INSERT INTO other (k, b, d) VALUES (3, 3, 3)");
    EXPECT_EQ(Value(u"SELECT SUM(c) FROM other"), 10 + 5 * round);
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO other (k, b, d) VALUES (7, 100, 7)"); }),
              static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION));
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO other (k, b, d) VALUES (8, 8, 1)"); }),
              static_cast<uint32_t>(ERR_CONSTRAINT_UNIQUE_VIOLATION));
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO other (k, b, d) VALUES (1, 9, 9)"); }),
              static_cast<uint32_t>(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION));
    Run(u"CREATE TABLE tinted (c tint)");
    EXPECT_EQ(ErrorOf([&] { Run(u"INSERT INTO tinted (c) VALUES ('blue')"); }),
              static_cast<uint32_t>(ERR_ENUM_VALUE_INVALID));
    Run(u"INSERT INTO tinted (c) VALUES ('red')");
    EXPECT_EQ(Text(u"SELECT c FROM tinted"), String(u"red"));
    Run(u"DROP TABLE tinted");
    EXPECT_EQ(Text(u"GET PROPERTY DateSeparator OF DATABASE"), String(u"/"));
    EXPECT_EQ(Value(u"GET PROPERTY CenturyBound OF DATABASE"), 20);
    EXPECT_EQ(Text(u"GET PROPERTY Note OF TRIGGER noted"), String(u"kept"));
    EXPECT_EQ(Text(u"GET PROPERTY Note OF SEQUENCE counted"), String(u"kept"));
    // The table shares the database's collation again, not a copy of it.
    Run(round == 0 ? u"SET PROPERTY Strength, LocaleName OF DATABASE TO kSecondary, 'fr'"
                   : u"SET PROPERTY Strength, LocaleName OF DATABASE TO kQuaternary, 'it'");
    EXPECT_EQ(Text(u"GET PROPERTY Strength OF TABLE other"),
              String(round == 0 ? u"kSecondary" : u"kQuaternary"));
    EXPECT_EQ(Text(u"GET PROPERTY LocaleName OF TABLE other"), String(round == 0 ? u"fr" : u"it"));
  });
}

// An ObjectPtr column that the function pointed again at its own target is
// stored with the delete rule and the link name it had before.
TEST_F(StoredRoutinesTest, APointerColumnAFailedStatementsFunctionPointedAgainIsStoredAsBefore) {
  Run(u"CREATE TABLE held (n LONG)");
  Run(u"INSERT INTO held (n) VALUES (1), (2), (3)");
  Run(u"CREATE TABLE holding (r OBJECTPTR)");
  Run(u"ALTER TABLE holding ADD CONSTRAINT held_link FOREIGN KEY (r) REFERENCES held ON DELETE SET NULL");
  Run(u"INSERT INTO holding (r) VALUES (1), (2)");
  FailAfterChanges(
      u"EXECUTE IMMEDIATE 'ALTER TABLE holding ADD CONSTRAINT held_cascade FOREIGN KEY (r) REFERENCES held "
      u"ON DELETE CASCADE';");
  CheckBeforeAndAfterReopening([&](int round) {
    EXPECT_EQ(Text(u"GET PROPERTY OnDelete OF LINK held_link"), String(u"SetNull"));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM (SHOW LINKS) AS s WHERE fld_name = 'held_cascade'"), 0);
    Run(round == 0 ? u"DELETE FROM held WHERE n = 1" : u"DELETE FROM held WHERE n = 2");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM holding"), 2);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM holding WHERE r IS NULL"), round + 1);
  });
}

// A kept body of a function goes with its database: a reopened database
// prepares its functions again.
TEST_F(StoredRoutinesTest, KeptFunctionBodiesDoNotOutliveTheDatabaseBeingOpen) {
  struct StReusableTrees {
    bool was = std::exchange(gUDF_ReusableTree_Allowed, true);
    ~StReusableTrees() { gUDF_ReusableTree_Allowed = was; }
  } reusable;
  Run(u"CREATE FUNCTION total() RETURNS LONG BEGIN RETURN (SELECT SUM(a) FROM t); END");
  EXPECT_EQ(Value(u"SELECT total()"), 6);
  EXPECT_EQ(Value(u"SELECT total() + total()"), 12);
  Reopen();
  Run(u"INSERT INTO t (a) VALUES (4)");
  EXPECT_EQ(Value(u"SELECT total()"), 10);
  EXPECT_EQ(Value(u"SELECT total()"), 10);
}

// The body of the extension procedure below: counts its calls.
int gNativeCalls = 0;

zarquine_cursor_t* CountCall(zarquine_context_t*, zarquine_value_t**) {
  ++gNativeCalls;
  return nullptr;
}

class PythonSwitch final : public ClientHandlerStub {
 public:
  bool IsPythonEnabled() override { return false; }
};

TEST_F(StoredRoutinesTest, AServerThatRefusesPythonRefusesExtensionProceduresBeforeTheyRun) {
  Kernel().AddProcedure(smart_ptr<I_StoredProcedure>(new StoredProcedure_Extension(
      &Kernel(), String(u"native_count"), 0, 1, 1,
      reinterpret_cast<StoredProcedure_Extension::Entry>(&CountCall), nullptr)));
  gNativeCalls = 0;
  {
    PythonSwitch server;
    Serving serving(&server);
    try {
      Run(u"CALL native_count()");
      ADD_FAILURE() << "the extension procedure ran";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "Extension SP/UDF");
    }
  }
  EXPECT_EQ(gNativeCalls, 0);
  Run(u"CALL native_count(1)");
  EXPECT_EQ(gNativeCalls, 1);
}

TEST_F(StoredRoutinesTest, AnExtensionProcedureOfTheDatabaseStaysOutOfItsDump) {
  Run(u"CREATE PROCEDURE kept() BEGIN SELECT 1; END");
  Kernel().AddProcedure(smart_ptr<I_StoredProcedure>(new StoredProcedure_Extension(
      &Kernel(), String(u"native_only"), 0, 0, 1,
      reinterpret_cast<StoredProcedure_Extension::Entry>(&CountCall), nullptr)));
  std::string const dump = mFolder / "routines.sql";
  Kernel().Dump(smart_ptr<I_Location>(CreateDiskLocation(dump.c_str())), 1, kDumpStructureOnly, false, false,
                "UTF-8");
  std::ifstream in(dump);
  std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("CREATE PROCEDURE kept()"), std::string::npos) << text;
  EXPECT_EQ(text.find("native_only"), std::string::npos) << text;
}

}  // namespace
}  // namespace stored_routines_test
}  // namespace tqr::test
