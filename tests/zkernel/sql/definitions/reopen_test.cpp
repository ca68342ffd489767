// A database built through SQL opens again with its tables, fields,
// constraints and indexes, and what DROP INDEX took out stays out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/constraints/constraint_keys.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/logs/i_log_file.h"

namespace tqr::test {
namespace {

using Reopening = DefinitionsTest;

struct ConstraintCase {
  char16_t const* table;
  char16_t const* name;
  EConstraintKind kind;
};

void ExpectConstraints(Reopening& test, std::initializer_list<ConstraintCase> cases) {
  for (ConstraintCase const& c : cases) {
    SCOPED_TRACE(String(c.name).getBufferUtf8());
    I_TableEx* table = test.Table(c.table);
    ASSERT_TRUE(table);
    I_Constraint* constraint = DefinitionsTest::Constraints(*table).get_ConstraintByName(String(c.name));
    ASSERT_TRUE(constraint);
    EXPECT_EQ(constraint->get_Kind(), c.kind);
  }
}

TEST_F(Reopening, TablesConstraintsAndIndexesComeBack) {
  Run("CREATE TABLE t (a LONG, b VARCHAR(10) NOT NULL DEFAULT 'z', c LONG, d LONG, PRIMARY KEY (a), "
      "CONSTRAINT ub UNIQUE (b), INDEX (c), UNIQUE (c, d))");
  Run("CREATE INDEX id ON t (d)");
  Run("CREATE TABLE u (x LONG UNIQUE, y TEXT)");
  Reopen();

  ASSERT_TRUE(Table(u"t"));
  ASSERT_TRUE(Table(u"u"));
  I_TableEx& t = *Table(u"t");
  EXPECT_EQ(t.get_FieldCount(), 4);
  EXPECT_FALSE(Field(t, u"b")->get_Nullable());
  EXPECT_EQ(Field(t, u"b")->get_MaxLength(), 10u);
  EXPECT_EQ(std::string(Field(t, u"b")->get_DefaultValue()->get_String().getBufferUtf8()), "z");
  EXPECT_TRUE(Field(t, u"a")->get_Unique());
  EXPECT_TRUE(Field(t, u"b")->get_Unique());
  EXPECT_TRUE(Field(t, u"c")->get_Indexed());
  EXPECT_TRUE(Field(t, u"d")->get_Indexed());
  EXPECT_FALSE(Field(t, u"d")->get_Unique());
  ExpectConstraints(*this, {{u"t", u"PK_t_a", kConstraint_PrimaryKey},
                            {u"t", u"ub", kConstraint_Unique},
                            {u"t", u"I_t_c", kConstraint_Index},
                            {u"t", u"id", kConstraint_Index},
                            {u"t", u"U_t_c_d", kConstraint_Unique},
                            {u"u", u"U_u_x", kConstraint_Unique}});

  // The reopened indexes answer to their names.
  Run("DROP INDEX id ON t");
  Run("DROP INDEX U_t_c_d ON t");
  Run("DROP INDEX ub ON t");
  Reopen();
  I_TableEx& again = *Table(u"t");
  EXPECT_FALSE(Constraints(again).get_ConstraintByName(String(u"id")));
  EXPECT_FALSE(Constraints(again).get_ConstraintByName(String(u"U_t_c_d")));
  EXPECT_FALSE(Constraints(again).get_ConstraintByName(String(u"ub")));
  EXPECT_FALSE(Field(again, u"d")->get_Indexed());
  EXPECT_FALSE(Field(again, u"b")->get_Unique());
  EXPECT_TRUE(Constraints(again).get_ConstraintByName(String(u"PK_t_a")));
  // The names are free again.
  Run("CREATE UNIQUE INDEX ub ON t (b)");
  Run("CREATE INDEX id ON t (d)");
}

// Whether the referencing column keeps an index, and the table's constraints
// in order: "indexed FK_r_pid", say.
std::string IndexAndConstraintsOf(Reopening& test) {
  I_TableEx* r = test.Table(u"r");
  if (!r) return "no table r";
  std::string shown = DefinitionsTest::Field(*r, u"pid")->get_Indexed() ? "indexed" : "unindexed";
  I_Constrainable& constraints = DefinitionsTest::Constraints(*r);
  for (uint16_t i = 1; i <= constraints.get_ConstraintCount(); ++i)
    shown += std::string(" ") + constraints.get_ConstraintAt(i)->get_Name().getBufferUtf8();
  return shown;
}

// A foreign key serves the index that it made on its column: DROP INDEX
// takes that index for good, the key goes on checking without it, and an
// index that stays after its key goes stands on its own index constraint.
// The session shows what the database opened again shows.
TEST_F(Reopening, AForeignKeysIndexIsAsTheSessionLeftIt) {
  struct Case {
    char const* statements;
    char const* shown;
  } const cases[] = {
      {"", "indexed FK_r_pid"},
      {"DROP INDEX r_pid_idx ON r", "unindexed FK_r_pid"},
      {"ALTER TABLE r DROP CONSTRAINT FK_r_pid", "indexed I_r_pid"},
      {"DROP INDEX r_pid_idx ON r; ALTER TABLE r DROP CONSTRAINT FK_r_pid", "unindexed"},
      {"ALTER TABLE r DROP CONSTRAINT FK_r_pid; DROP INDEX r_pid_idx ON r", "unindexed"},
      {"DROP LINK FK_r_pid", "indexed I_r_pid"},
      {"DROP TABLE k", "indexed I_r_pid"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.statements);
    Run("CREATE TABLE k (id LONG PRIMARY KEY)");
    Run("CREATE TABLE r (pid LONG REFERENCES k (id))");
    Run("INSERT INTO k VALUES (1), (2)");
    Run("INSERT INTO r VALUES (1)");
    if (*c.statements) Run(c.statements);
    EXPECT_EQ(IndexAndConstraintsOf(*this), c.shown);
    Reopen();
    EXPECT_EQ(IndexAndConstraintsOf(*this), c.shown);
    EXPECT_TRUE(dynamic_cast<Database_imp&>(*Base()).Diagnose(nullptr, kVerbose_Low));
    Run("DROP TABLE r");
    if (Table(u"k")) Run("DROP TABLE k");
  }
}

// An index constraint made before the key stays beside it; a statement that
// fails after its DROP INDEX gives the key its index back as it had it.
TEST_F(Reopening, AForeignKeysIndexComesBackAsItWasAfterAFailedStatement) {
  Run("CREATE TABLE k (id LONG PRIMARY KEY)");
  Run("CREATE TABLE r (pid LONG INDEXED)");
  Run("ALTER TABLE r ADD CONSTRAINT fk FOREIGN KEY (pid) REFERENCES k (id)");
  EXPECT_EQ(IndexAndConstraintsOf(*this), "indexed fk I_r_pid");
  Reopen();
  EXPECT_EQ(IndexAndConstraintsOf(*this), "indexed fk I_r_pid");

  Run("DROP TABLE r");
  Run("CREATE TABLE r (pid LONG REFERENCES k (id))");
  Run("INSERT INTO k VALUES (1)");
  Run("INSERT INTO r VALUES (1)");
  EXPECT_THROW(Run("ALTER TABLE r DROP INDEX r_pid_idx, ADD z LONG NOT NULL"), xException);
  EXPECT_EQ(IndexAndConstraintsOf(*this), "indexed FK_r_pid");
  Reopen();
  EXPECT_EQ(IndexAndConstraintsOf(*this), "indexed FK_r_pid");
}

// Without its index the key still refuses what it refused.
TEST_F(Reopening, AForeignKeyWithoutItsIndexStillHolds) {
  Run("CREATE TABLE k (id LONG PRIMARY KEY)");
  Run("CREATE TABLE r (pid LONG REFERENCES k (id))");
  Run("INSERT INTO k VALUES (1), (2)");
  Run("INSERT INTO r VALUES (1)");
  Run("DROP INDEX r_pid_idx ON r");
  Reopen();
  EXPECT_THROW(Run("INSERT INTO r VALUES (3)"), xException);
  EXPECT_THROW(Run("DELETE FROM k WHERE id = 1"), xException);
  Run("DELETE FROM k WHERE id = 2");
  Run("INSERT INTO r VALUES (1)");
  EXPECT_EQ(Table(u"r")->get_RecordCount(), 2u);
  EXPECT_EQ(Table(u"k")->get_RecordCount(), 1u);
}

// The key bears its link's name, which the link stores.
TEST_F(Reopening, AForeignKeyKeepsTheNameOfItsRenamedLink) {
  Run("CREATE TABLE k (id LONG PRIMARY KEY)");
  Run("CREATE TABLE r (pid LONG REFERENCES k (id))");
  Run("ALTER LINK FK_r_pid RENAME AS renamed");
  EXPECT_EQ(IndexAndConstraintsOf(*this), "indexed renamed");
  Reopen();
  EXPECT_EQ(IndexAndConstraintsOf(*this), "indexed renamed");
  Run("ALTER TABLE r DROP CONSTRAINT renamed");
  EXPECT_EQ(IndexAndConstraintsOf(*this), "indexed I_r_pid");
}

// The names of a table's constraints in their order, "PK_t_id U_t_u", say.
std::string ConstraintsOf(Reopening& test, char16_t const* name) {
  I_TableEx* table = test.Table(name);
  if (!table) return "no table";
  I_Constrainable& constraints = DefinitionsTest::Constraints(*table);
  std::string shown;
  for (uint16_t i = 1; i <= constraints.get_ConstraintCount(); ++i)
    shown += (i > 1 ? " " : "") + std::string(constraints.get_ConstraintAt(i)->get_Name().getBufferUtf8());
  return shown;
}

// Each kind's constraints keep the order the statements made them in, the
// compound indexes' among the others', and so the key a row breaks first.
TEST_F(Reopening, ConstraintsComeBackInTheOrderTheyWereMade) {
  // The error message of a statement, "none" when it succeeds.
  auto const errorOf = [this](std::string const& sql) -> std::string {
    try {
      Run(sql);
    } catch (xException const& error) {
      return error.get_ErrorString().getBufferUtf8();
    }
    return "none";
  };
  Run("CREATE TABLE t0 (id LONG PRIMARY KEY, u LONG UNIQUE, v LONG, w LONG)");
  Run("CREATE UNIQUE INDEX ic ON t0 (u, v)");
  Run("ALTER TABLE t0 ADD CONSTRAINT uw UNIQUE (w)");
  Run("CREATE INDEX iv ON t0 (v, w)");
  Run("ALTER TABLE t0 ADD INDEX (v)");
  Run("INSERT INTO t0 VALUES (1, 1, 1, 1)");
  std::string const order = "PK_t0_id U_t0_u ic uw iv I_t0_v";
  std::string const broken = errorOf("INSERT INTO t0 VALUES (2, 1, 1, 2)");
  EXPECT_NE(broken.find("U_t0_u"), std::string::npos) << broken;
  EXPECT_EQ(ConstraintsOf(*this, u"t0"), order);
  Reopen();
  EXPECT_EQ(ConstraintsOf(*this, u"t0"), order);
  EXPECT_EQ(errorOf("INSERT INTO t0 VALUES (2, 1, 1, 2)"), broken);
  EXPECT_TRUE(dynamic_cast<Database_imp&>(*Base()).Diagnose(nullptr, kVerbose_Low));
}

// A compound index's fields are stored as their names joined by commas: a
// name that holds one still gives the index its own fields after the open.
TEST_F(Reopening, ACompoundIndexOverANameWithACommaComesBackOverItsFields) {
  Run("CREATE TABLE w (x LONG, \"x,y\" LONG, y LONG, \"y,\" LONG, UNIQUE (\"x,y\", x), "
      "INDEX (y, \"x,y\"), INDEX (\"y,\", y))");
  Run("INSERT INTO w VALUES (1, 2, 3, 4)");
  Reopen();
  auto& w = dynamic_cast<tqr::Table&>(*Table(u"w"));
  ASSERT_EQ(w.get_CompoundIndexCount(), 3u);
  std::vector<std::vector<std::string>> const expected{{"x,y", "x"}, {"y", "x,y"}, {"y,", "y"}};
  for (uint32_t position = 1; position <= 3; ++position) {
    SCOPED_TRACE(position);
    auto& index = dynamic_cast<Index_Imp&>(*w.get_CompoundIndex(position));
    std::vector<std::string> fields;
    for (uint32_t n = 1; n <= index.get_FieldCount(); ++n)
      fields.emplace_back(index.get_Field(n)->get_Name().getBufferUtf8());
    EXPECT_EQ(fields, expected[position - 1]);
  }
  EXPECT_THROW(Run("INSERT INTO w VALUES (1, 2, 5, 6)"), xException);
  Run("INSERT INTO w VALUES (2, 2, 5, 6)");
}

// An older build let CREATE INDEX and CREATE UNIQUE INDEX make an index
// over an ARRAY or a VARIANT column, which no such column keeps past an
// open: the database opens without those constraints, so that no key stands
// without its index, and with the others in force.
TEST_F(Reopening, AKeyOverANeverIndexedColumnOfAnOlderBuildIsLeftOutAtTheOpen) {
  Run("CREATE TABLE t (id LONG, c LONG[3], v VARIANT, x LONG UNIQUE)");
  Run("INSERT INTO t VALUES (1, ARRAY[1,2,3], 2.5, 1), (2, ARRAY[4,5,6], 'x', 2)");
  auto& t = dynamic_cast<tqr::Table&>(*Table(u"t"));
  auto fieldEx = [&t](char16_t const* name) {
    return static_cast<I_FieldEx*>(Field(t, name)->QueryInterface(I_FieldEx::kInterfaceId));
  };
  // As that build made them: the constraint put straight on the field.
  for (smart_ptr<I_Constraint> made : {smart_ptr<I_Constraint>(new Constraint_Index(
                                           String(u"ic"), kConstraintLevel_Column, fieldEx(u"c"), false)),
                                       smart_ptr<I_Constraint>(new Constraint_Unique(
                                           String(u"iv"), kConstraintLevel_Column, fieldEx(u"v"), false))}) {
    t.AddConstraint(made);
    t.RegisterConstraint(made);
  }
  ASSERT_TRUE(Field(t, u"c")->get_Indexed());
  ASSERT_TRUE(Field(t, u"v")->get_Unique());
  Reopen();

  I_TableEx& again = *Table(u"t");
  for (char16_t const* name : {u"ic", u"iv"}) {
    SCOPED_TRACE(String(name).getBufferUtf8());
    EXPECT_FALSE(Constraints(again).get_ConstraintByName(String(name)));
  }
  for (char16_t const* name : {u"c", u"v"}) {
    SCOPED_TRACE(String(name).getBufferUtf8());
    EXPECT_FALSE(Field(again, name)->get_Indexed());
    EXPECT_FALSE(Field(again, name)->get_Unique());
  }
  EXPECT_TRUE(Field(again, u"x")->get_Unique());
  EXPECT_TRUE(dynamic_cast<Database_imp&>(*Base()).Diagnose(nullptr, kVerbose_Low));
  // The unique VARIANT holds no more, the unique LONG still does.
  Run("INSERT INTO t VALUES (3, ARRAY[1,2,3], 'x', 3)");
  EXPECT_THROW(Run("INSERT INTO t VALUES (4, NULL, NULL, 3)"), xException);
  EXPECT_EQ(again.get_RecordCount(), 3u);

  // The names are free, and what takes one comes back with it.
  Run("CREATE UNIQUE INDEX iv ON t (id)");
  Reopen();
  I_Constraint* iv = Constraints(*Table(u"t")).get_ConstraintByName(String(u"iv"));
  ASSERT_TRUE(iv);
  EXPECT_EQ(iv->get_Kind(), kConstraint_Unique);
  EXPECT_TRUE(Field(*Table(u"t"), u"id")->get_Unique());
  EXPECT_TRUE(dynamic_cast<Database_imp&>(*Base()).Diagnose(nullptr, kVerbose_Low));
}

TEST_F(Reopening, AFailedCreateTableLeavesNothingToReopen) {
  EXPECT_THROW(Run("CREATE TABLE t (a LONG, b LONG, UNIQUE (a), UNIQUE (nosuch))"), xException);
  EXPECT_FALSE(Table(u"t"));
  Reopen();
  EXPECT_FALSE(Table(u"t"));
  // Nor does it keep the names its constraints took.
  Run("CREATE TABLE t2 (a LONG, CONSTRAINT U_t_a UNIQUE (a))");
}

TEST_F(Reopening, ConvertedColumnsKeepTheirPlaces) {
  Run("CREATE TABLE t (id LONG, v VARCHAR(20), l LLONG, d DOUBLE, x TEXT)");
  Run("INSERT INTO t VALUES (1, '12', 5, 1.5, '42')");
  // A conversion stores its field as a new item; after two of them the later
  // item stands before the fields that follow the earlier one.
  Run("ALTER TABLE t MODIFY v LONG");
  Run("ALTER TABLE t MODIFY x DOUBLE");
  Run("ALTER TABLE t MODIFY d LLONG");
  Reopen();
  I_TableEx& t = *Table(u"t");
  char const* const names[] = {"id", "v", "l", "d", "x"};
  ASSERT_EQ(t.get_FieldCount(), 5);
  for (uint16_t position = 1; position <= 5; ++position) {
    SCOPED_TRACE(names[position - 1]);
    EXPECT_EQ(std::string(t.get_Field(position)->get_Name().getBufferUtf8()), names[position - 1]);
  }
  // A row without a column list fills the columns in that order.
  Run("INSERT INTO t VALUES (2, 3, 4, 5, 6.5)");
  ASSERT_TRUE(t.put_RecID(2));
  EXPECT_EQ(Field(t, u"v")->get_Value()->get_Long(), 3);
  EXPECT_EQ(Field(t, u"l")->get_Value()->get_Long(), 4);
  EXPECT_EQ(Field(t, u"d")->get_Value()->get_Long(), 5);
  EXPECT_EQ(Field(t, u"x")->get_Value()->get_Double(), 6.5);
}

TEST_F(Reopening, AFailedModifyLeavesTheStoredColumnAsItWas) {
  Run("CREATE TABLE t (k LONG, v VARCHAR(10), CONSTRAINT cv CHECK (v <> 'zzz'))");
  Run("INSERT INTO t VALUES (1, 'abcd1'), (2, 'abcd2')");
  Run("CREATE INDEX iv ON t (v)");
  uint32_t const type = Field(*Table(u"t"), u"v")->get_Type();
  // Cut to four characters, the two values become equal.
  char const* const refused[] = {"ALTER TABLE t MODIFY v VARCHAR(4) UNIQUE",
                                 "ALTER TABLE t MODIFY v VARCHAR(4) PRIMARY KEY",
                                 "ALTER TABLE t CHANGE v w VARCHAR(4) CHECK (w <> 'abcd')"};
  for (char const* sql : refused) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(Run(sql), xException);
  }
  Reopen();
  I_TableEx& t = *Table(u"t");
  ASSERT_EQ(t.get_FieldCount(), 2);
  EXPECT_FALSE(Field(t, u"w"));
  I_Field* v = Field(t, u"v");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->get_Type(), type);
  EXPECT_EQ(v->get_MaxLength(), 10u);
  EXPECT_TRUE(v->get_Indexed());
  EXPECT_FALSE(v->get_Unique());
  ExpectConstraints(*this, {{u"t", u"cv", kConstraint_Check}, {u"t", u"iv", kConstraint_Index}});
  EXPECT_EQ(Constraints(t).get_ConstraintCount(), 2);
  ASSERT_TRUE(t.put_RecID(2));
  EXPECT_EQ(std::string(v->get_Value()->get_String().getBufferUtf8()), "abcd2");
  EXPECT_THROW(Run("INSERT INTO t VALUES (3, 'zzz')"), xException);
}

TEST_F(Reopening, AColumnConvertedToABlobLikeTypeConvertsAgainAfterTheOpen) {
  // Each step opens the database again, where the column's files are found
  // by name: one the conversion left behind would take the next column's.
  struct Step {
    char const* sql;
    uint32_t type;
  };
  Step const steps[] = {{"ALTER TABLE t MODIFY v TEXT", kTypeText},
                        {"ALTER TABLE t MODIFY v BLOB", kTypeBLOB},
                        {"ALTER TABLE t MODIFY v VARCHAR(20)", kTypeString},
                        {"ALTER TABLE t MODIFY v BLOB", kTypeBLOB},
                        {"ALTER TABLE t MODIFY v TEXT", kTypeText}};
  Run("CREATE TABLE t (k LONG, v VARCHAR(10))");
  Run("INSERT INTO t VALUES (1, 'abc'), (2, NULL), (3, 'de')");
  for (Step const& step : steps) {
    SCOPED_TRACE(step.sql);
    Reopen();
    ASSERT_NO_THROW(Run(step.sql));
    Reopen();
    I_TableEx* t = Table(u"t");
    ASSERT_TRUE(t);
    I_Field* v = Field(*t, u"v");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->get_Type(), step.type);
    ASSERT_EQ(t->get_RecordCount(), 3u);
    ASSERT_TRUE(t->put_RecID(2));
    EXPECT_TRUE(v->get_IsNull());
    if (step.type == kTypeBLOB) continue;
    ASSERT_TRUE(t->put_RecID(3));
    EXPECT_EQ(std::string(v->get_Value()->get_String().getBufferUtf8()), "de");
  }
}

// Without user fields a table keeps no records: the count it had when its
// only column went does not come back with the open, so a column added then
// finds no records to fill, and the next row takes the first id.
TEST_F(Reopening, ATableWhoseOnlyColumnWentOpensWithoutRecords) {
  Run("CREATE TABLE t (c LONG)");
  Run("INSERT INTO t VALUES (1), (2), (3)");
  smart_ptr<zsql::QueryResult> dropped = mConnection->SqlQuery(String("ALTER TABLE t DROP COLUMN c"));
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->get_AsULong(), 0u) << "the records left after the drop";
  Reopen();
  ASSERT_TRUE(Table(u"t"));
  EXPECT_EQ(Table(u"t")->get_FieldCount(), 0);
  EXPECT_EQ(Table(u"t")->get_RecordCount(), 0u);
  Run("ALTER TABLE t ADD COLUMN d LONG");
  Run("INSERT INTO t VALUES (7)");
  Reopen();
  I_TableEx& t = *Table(u"t");
  ASSERT_EQ(t.get_RecordCount(), 1u);
  ASSERT_TRUE(t.put_RecID(1));
  EXPECT_EQ(Field(t, u"d")->get_Value()->get_Long(), 7);
}

// A statement that fails takes back its rows, its triggers' rows included,
// and the schema changes a trigger made meanwhile, or refuses those whose
// loss it could not take back (a column dropped or converted): the stored
// definitions still describe the files, so the table opens again as it was,
// with its rows.
TEST_F(Reopening, ASchemaChangeByATriggerOfAFailedStatementOpensAgain) {
  char const* const changes[] = {
      "ALTER TABLE o DROP COLUMN x",
      "ALTER TABLE o ADD COLUMN y LONG",
      "ALTER TABLE o CHANGE x y VARCHAR(20)",
      "CREATE INDEX o_n ON o (n)",
  };
  for (char const* change : changes) {
    SCOPED_TRACE(change);
    Run("CREATE TABLE t (k LONG)");
    Run("CREATE TABLE o (n LONG, x VARCHAR(10))");
    Run("INSERT INTO t VALUES (1), (2)");
    Run("INSERT INTO o VALUES (100, 'kept')");
    // The second row's firing makes the same change again, which fails.
    Run(std::string(
            "CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO o (n) VALUES (NEW.k); ") +
        change + "; END");
    EXPECT_THROW(Run("UPDATE t SET k = k + 10"), xException);
    Reopen();
    I_TableEx* o = Table(u"o");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->get_RecordCount(), 1u);
    ASSERT_EQ(o->get_FieldCount(), 2u);
    EXPECT_EQ(std::string(o->get_Field(1)->get_Name().getBufferUtf8()), "n");
    EXPECT_EQ(std::string(o->get_Field(2)->get_Name().getBufferUtf8()), "x");
    EXPECT_FALSE(o->FindField(String(u"n"))->get_Indexed());
    ASSERT_TRUE(o->put_RecID(1));
    EXPECT_EQ(Field(*o, u"n")->get_Value()->get_Long(), 100);
    EXPECT_EQ(std::string(Field(*o, u"x")->get_Value()->get_String().getBufferUtf8()), "kept");
    EXPECT_EQ(Table(u"t")->get_RecordCount(), 2u);
    Run("DROP TABLE t");
    Run("DROP TABLE o");
  }
}

// A column keeps its default by the identifier's text: one that the type
// renamed since still names the column's default after the open, and the
// column comes back with its values, also when a failing statement took the
// renaming back.
TEST_F(Reopening, AnEnumColumnKeepsItsDefaultAfterItsIdentifierIsRenamed) {
  Run("CREATE TYPE colour AS ENUM ('red', 'green', 'blue')");
  Run("CREATE TABLE t (k LONG, c colour DEFAULT 'blue')");
  Run("INSERT INTO t VALUES (1, 'red'), (2, 'blue')");
  Run("ALTER TYPE colour CHANGE VALUE 'blue' TO 'navy'");
  Reopen();
  auto expectColumn = [this](char const* defaultText) {
    I_TableEx* t = Table(u"t");
    ASSERT_TRUE(t);
    I_Field* c = Field(*t, u"c");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->get_DefaultValue());
    EXPECT_EQ(std::string(c->get_DefaultValue()->get_String().getBufferUtf8()), defaultText);
    ASSERT_TRUE(t->put_RecID(1));
    EXPECT_EQ(std::string(c->get_Value()->get_String().getBufferUtf8()), "red");
  };
  expectColumn("navy");

  Run("CREATE TABLE u (n LONG)");
  Run("INSERT INTO u VALUES (1), (2)");
  // The second row's firing renames a value the first firing renamed away.
  Run("CREATE TRIGGER tu AFTER UPDATE ON u FOR EACH ROW ALTER TYPE colour CHANGE VALUE 'navy' TO 'teal'");
  EXPECT_THROW(Run("UPDATE u SET n = n + 10"), xException);
  Reopen();
  expectColumn("navy");
}

}  // namespace
}  // namespace tqr::test
