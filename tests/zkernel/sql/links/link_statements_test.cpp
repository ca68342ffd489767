// What SQL files cannot see of the type and link statements: the affected
// counts of LINK and UNLINK RECORDS, the rules, links and pairs found after
// the database is opened again, which statements report a schema change,
// and that a clone of each parsed statement runs as the statement does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/query_result.h"

namespace tqr::zsql {
namespace link_statements_test {
namespace {

// Two tables a (3 records) and b (7), the many-to-many link l between them
// and the one-to-many link ac from a to c (1 record).
constexpr char const* kSchema =
    "CREATE TABLE a (x LONG); CREATE TABLE b (y LONG); CREATE TABLE c (z LONG);"
    "INSERT INTO a VALUES (1), (2), (3); INSERT INTO b VALUES (1), (2), (3), (4), (5), (6), (7);"
    "INSERT INTO c VALUES (1);"
    "CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO MANY;"
    "CREATE BINARY LINK ac ON TABLES (a, c) AS ONE TO MANY";

class LinkStatements : public ::testing::Test {
 protected:
  LinkStatements() : mConnection(GetLocalConnection()) {
    mSql = CreateSqlDatabase(kStorage_Disk, false);
    mSql->get_BaseDatabase()->put_Location(
        smart_ptr<I_Location>(CreateDiskLocation((mFolder / "links.zdb").c_str())));
    dynamic_cast<I_DatabaseEx&>(*mSql->get_BaseDatabase()).Create();
    mConnection->put_ActiveDatabase(mSql);
    Run(kSchema);
  }
  ~LinkStatements() override {
    mConnection->put_ActiveDatabase(nullptr);
    mSql->get_BaseDatabase()->Close();
  }

  void Reopen() {
    mConnection->put_ActiveDatabase(nullptr);
    mSql->get_BaseDatabase()->Close();
    mSql = CreateSqlDatabase(kStorage_Disk, false);
    mSql->get_BaseDatabase()->put_Location(
        smart_ptr<I_Location>(CreateDiskLocation((mFolder / "links.zdb").c_str())));
    dynamic_cast<I_DatabaseEx&>(*mSql->get_BaseDatabase()).Open();
    mConnection->put_ActiveDatabase(mSql);
  }
  I_LinkEx& LinkNamed(char16_t const* name) const {
    smart_ptr<I_Link> link = mSql->get_BaseDatabase()->get_Link(String(name));
    if (!link || !LinkExOf(link.get())) throw xLinkError(ERR_LINK_NOT_FOUND, name);
    return *LinkExOf(link.get());
  }

  uint32_t Run(std::string const& sql) const { return mConnection->SqlExecute(String(sql.c_str())); }
  bool ChangesSchema(std::string const& sql) const {
    return (mConnection->SqlQuery(String(sql.c_str()))->get_Flags() & kSchemaWasModified) != 0;
  }
  uint32_t Rows(std::string const& sql) const {
    return mConnection->SqlSelect(String(sql.c_str()))->get_RecordCount();
  }
  // Runs a clone of each statement's parsed tree, never the tree itself,
  // and answers the affected counts added up.
  uint32_t RunCloned(std::string const& sql) const {
    auto* database = static_cast<I_SqlDatabaseEx*>(mSql->QueryInterface(I_SqlDatabaseEx::kInterfaceId));
    SqlEnvironmentList environments;
    SqlParser parser;
    parser.ParseCommand(database, String(sql.c_str()), nullptr, nullptr, environments, false);
    uint32_t count = 0;
    for (auto const& environment : environments) {
      smart_ptr<SqlTreeCloneProducer> producer = SqlTreeCloneProducer::MakeProducer(true, environment->mNode);
      environment->mNode = producer->CloneTree();
      StGlobalEngineLock lock;
      environment->Prepare();
      environment->Execute();
      count += environment->mAffectedCount;
    }
    return count;
  }

  // Prepares the one statement of the text once and runs it `runs` times;
  // answers how many runs failed.
  int FailedRuns(std::string const& sql, int runs) const {
    auto* database = static_cast<I_SqlDatabaseEx*>(mSql->QueryInterface(I_SqlDatabaseEx::kInterfaceId));
    SqlEnvironmentList environments;
    SqlParser parser;
    parser.ParseCommand(database, String(sql.c_str()), nullptr, nullptr, environments, false);
    StGlobalEngineLock lock;
    environments.at(0)->Prepare();
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
      try {
        environments.at(0)->Execute();
      } catch (xException const&) {
        ++failed;
      }
    }
    return failed;
  }

  test::TempFolder mFolder;
  smart_ptr<I_SqlConnection> mConnection;
  smart_ptr<I_SqlDatabase> mSql;
};

struct CountCase {
  char const* sql;
  uint32_t count;
  uint32_t pairsOfL;
};

// Each case runs on the pairs the cases before it left.
constexpr CountCase kCountCases[] = {
    {"LINK RECORDS (1, 2) OF a WITH EACH RECORDS (5, 6) OF b", 4, 4},
    {"LINK RECORDS (3, 3) OF a WITH RECORDS (1, 2) OF b", 2, 6},
    {"LINK RECORDS (5, 7) OF b WITH RECORDS (1, 1) OF a IF NOT EXISTS", 1, 7},
    {"LINK RECORDS (SELECT RecID FROM a) OF a WITH EACH RECORDS (3) OF b", 3, 10},
    {"UNLINK RECORDS (1, 2) OF a FROM RECORDS (5, 4) OF b IF EXISTS", 1, 9},
    {"UNLINK RECORDS (1) OF a FROM RECORDS OF b", 3, 6},
    {"UNLINK RECORDS (2, 3) OF a FROM EACH RECORDS (1, 3, 6) OF b IF EXISTS", 4, 2},
    {"LINK RECORDS (1) OF a WITH RECORDS (1) OF c", 1, 2},
    // Every link of a: the two pairs of l and the one of ac.
    {"UNLINK RECORDS (1, 2, 3) OF a FROM RECORDS", 3, 0},
};

TEST_F(LinkStatements, LinkAndUnlinkCountThePairsTheyMakeOrUndo) {
  for (CountCase const& c : kCountCases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Run(c.sql), c.count);
    EXPECT_EQ(Rows("LINK l"), c.pairsOfL);
  }
}

TEST_F(LinkStatements, AClonedStatementRunsAsTheStatementDoes) {
  for (CountCase const& c : kCountCases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(RunCloned(c.sql), c.count);
    EXPECT_EQ(Rows("LINK l"), c.pairsOfL);
  }
}

// A text run with binds is kept in the database's plan pool, and its next
// run works on a clone of the kept tree.
TEST_F(LinkStatements, APooledLinkStatementRunsAgainFromItsClone) {
  auto binds = [](int32_t left, int32_t right) {
    smart_ptr<BindValues> values(new BindValues());
    for (int32_t id : {left, right}) {
      smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
      value->put_Long(id);
      values->AddItem(value);
    }
    return values;
  };
  String const text(u"LINK RECORDS (?) OF a WITH EACH RECORDS (LAST, ?) OF b IF NOT EXISTS");
  Statistics* statistics = dynamic_cast<I_DatabaseEx&>(*mSql->get_BaseDatabase()).get_Statistics();
  int64_t const pooled = statistics->Get(Db_Statistics::kPoolUsage);
  EXPECT_EQ(mConnection->SqlExecute(text, binds(1, 2)), 2u);
  EXPECT_EQ(mConnection->SqlExecute(text, binds(1, 3)), 1u);
  EXPECT_EQ(mConnection->SqlExecute(text, binds(2, 3)), 2u);
  EXPECT_EQ(Rows("LINK l"), 5u);
  EXPECT_EQ(statistics->Get(Db_Statistics::kPoolUsage), pooled + 2);
}

// A statement prepared once may run again: each run starts from what the
// database holds then.
TEST_F(LinkStatements, APreparedDefinitionRunsAgainOnTheDatabaseAsItIsThen) {
  struct Rerun {
    char const* sql;
    int failed;
  } const reruns[] = {
      {"CREATE OR REPLACE TYPE e AS ENUM ('x')", 0},
      {"CREATE TYPE IF NOT EXISTS e AS ENUM ('x')", 0},
      {"CREATE TYPE g AS ENUM ('x')", 1},
      {"CREATE OR REPLACE BINARY LINK m ON TABLES (a, b) AS ONE TO MANY", 0},
      {"CREATE BINARY LINK IF NOT EXISTS m ON TABLES (a, b) AS ONE TO MANY", 0},
      {"DROP LINK m", 1},
      {"DROP LINK IF EXISTS l", 0},
      {"DROP TYPE e", 1},
  };
  for (Rerun const& r : reruns) {
    SCOPED_TRACE(r.sql);
    EXPECT_EQ(FailedRuns(r.sql, 2), r.failed);
  }
}

// A field of the type uses it: the type can be neither replaced nor dropped,
// and a refused replacement leaves the type as it was and nothing else.
TEST_F(LinkStatements, ATypeInUseIsNeitherReplacedNorDropped) {
  Run("CREATE TYPE colour AS ENUM ('red', 'green')");
  smart_ptr<I_Database> base = mSql->get_BaseDatabase();
  auto& kernel = dynamic_cast<I_DatabaseEx&>(*base);
  smart_ptr<I_PropertyContainer> options(new PropertyContainer());
  options->Add(
      smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(kernel.get_Type(String(u"colour"))))));
  base->get_Table(String(u"a"))->CreateField(String(u"c"), kTypeEnum8, 0, options);
  EXPECT_EQ(test::ErrorOf([&] { Run("CREATE OR REPLACE TYPE colour AS ENUM ('x')"); }),
            uint32_t{ERR_TYPE_IN_USE});
  EXPECT_EQ(test::ErrorOf([&] { Run("DROP TYPE colour"); }), uint32_t{ERR_TYPE_IN_USE});
  EXPECT_EQ(Run("ALTER TYPE colour CHANGE VALUE 'red' TO 'crimson'"), 0u);
  EXPECT_EQ(kernel.get_TypeCount(), kernel.get_BuiltInTypeCount() + 1);
}

// An ObjectPtr field of c, pointing at records of a, its link named toA.
constexpr char const* kPointerToA = "ALTER TABLE c ADD ptr OBJECTPTR CONSTRAINT toA REFERENCES a";

TEST_F(LinkStatements, ConvertRdbLinkFillsAPointerFromKeys) {
  Run("INSERT INTO c VALUES (3), (0), (2), (9)");
  Run(kPointerToA);
  Run("CONVERT RDBLINK c.z = a.x INTO ptr");
  // Child 1 (z = 1) to parent 1, child 2 (3) to 3, child 4 (2) to 2; 0 and 9
  // name no parent.
  EXPECT_EQ(Rows("LINK toA"), 3u);
  EXPECT_EQ(Rows("SELECT RecID FROM c WHERE ptr IS NULL"), 2u);
}

TEST_F(LinkStatements, CopyLinksFillsAPointerFromABinaryLink) {
  Run("INSERT INTO c VALUES (2), (3)");
  Run("LINK RECORDS (1, 3) OF a WITH RECORDS (2, 3) OF c USING ac");
  Run(kPointerToA);
  Run("COPY LINKS FROM ac TO toA");
  EXPECT_EQ(Rows("LINK toA"), 2u);
  EXPECT_EQ(Rows("SELECT RecID FROM c WHERE ptr = 3"), 1u);
  EXPECT_EQ(test::ErrorOf([&] { Run("COPY LINKS FROM ac TO toA"); }),
            uint32_t{ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY});
}

struct RulesCase {
  char const* sql;
  EOnDeletion onDelete;
  EOnUpdate onUpdate;
};

// Each case starts from the rules the cases before it left; a clause left
// out keeps its rule.
constexpr RulesCase kRulesCases[] = {
    {"ALTER LINK ac ALTER ON DELETE CASCADE", kOnDelete_Cascade, kOnUpdate_SetNull},
    {"ALTER LINK ac ALTER ON UPDATE SET DEFAULT", kOnDelete_Cascade, kOnUpdate_Default},
    {"ALTER LINK ac ALTER ON DELETE NO CASCADE ON UPDATE NO ACTION", kOnDelete_SetNull, kOnUpdate_Restrict},
    {"ALTER LINK ac ALTER ON UPDATE CASCADE ON DELETE SET DEFAULT", kOnDelete_Default, kOnUpdate_Cascade},
};

TEST_F(LinkStatements, AlteredRulesStayThroughReopeningAndClonesSetThemToo) {
  for (bool cloned : {false, true}) {
    Run("ALTER LINK ac ALTER ON DELETE RESTRICT ON UPDATE SET NULL");
    for (RulesCase const& c : kRulesCases) {
      SCOPED_TRACE(std::string(c.sql) + (cloned ? " (cloned)" : ""));
      cloned ? RunCloned(c.sql) : Run(c.sql);
      EXPECT_EQ(LinkNamed(u"ac").get_OnDelete(), c.onDelete);
      EXPECT_EQ(LinkNamed(u"ac").get_OnUpdate(), c.onUpdate);
      Reopen();
      EXPECT_EQ(LinkNamed(u"ac").get_OnDelete(), c.onDelete);
      EXPECT_EQ(LinkNamed(u"ac").get_OnUpdate(), c.onUpdate);
    }
  }
}

std::vector<std::string> SortedPairs(std::vector<std::string> pairs) {
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// The pairs of a link, as "left right", in the order the link gives them.
std::vector<std::string> PairsOf(I_SqlConnection& connection, std::string const& link) {
  smart_ptr<I_Cursor> cursor = connection.SqlSelect(String(("LINK " + link).c_str()));
  std::vector<std::string> pairs;
  for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
    pairs.push_back(std::string(cursor->get_Field(1)->get_Value()->get_String().getBufferUtf8()) + " " +
                    cursor->get_Field(2)->get_Value()->get_String().getBufferUtf8());
  return pairs;
}

// A link that keeps the order of its pairs is one of the database's links
// after it is opened again, with its pairs in the order they were linked,
// for each cardinality it can have.
TEST_F(LinkStatements, AnOrderedLinkStaysWithItsPairsInTheirOrderThroughReopening) {
  struct Case {
    char const* powers;
    char const* link;
    std::vector<std::string> pairs;
  } const cases[] = {
      {"ONE TO MANY",
       "LINK RECORDS (2, 2, 2, 1) OF a WITH RECORDS (3, 1, 2, 4) OF b USING ord",
       {"2 3", "2 1", "2 2", "1 4"}},
      {"MANY TO MANY",
       "LINK RECORDS (2, 2, 1, 1) OF a WITH RECORDS (3, 1, 3, 5) OF b USING ord",
       {"2 3", "2 1", "1 3", "1 5"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.powers);
    Run(std::string("CREATE BINARY LINK WITH ORDER ord ON TABLES (a, b) AS ") + c.powers);
    Run(c.link);
    std::vector<std::string> const pairs = PairsOf(*mConnection, "ord");
    EXPECT_EQ(SortedPairs(pairs), SortedPairs(c.pairs));
    Reopen();
    ASSERT_NE(mSql->get_BaseDatabase()->get_Link(String(u"ord")), nullptr);
    EXPECT_EQ(PairsOf(*mConnection, "ord"), pairs);
    EXPECT_EQ(Rows("SELECT a.x FROM a JOIN b ON ord"), c.pairs.size());
    // A link made after the opening takes an id of its own.
    Run("CREATE BINARY LINK later ON TABLES (a, b) AS MANY TO MANY");
    Run("LINK RECORDS (3) OF a WITH RECORDS (7) OF b USING later");
    EXPECT_EQ(PairsOf(*mConnection, "ord"), pairs);
    EXPECT_EQ(PairsOf(*mConnection, "later"), (std::vector<std::string>{"3 7"}));
    Run("DROP LINK later");
    Run("DROP LINK ord");
    Reopen();
    EXPECT_EQ(mSql->get_BaseDatabase()->get_Link(String(u"ord")), nullptr);
  }
}

struct SchemaCase {
  char const* sql;
  bool changes;
};

constexpr SchemaCase kSchemaCases[] = {
    {"CREATE TYPE e AS ENUM ('x', 'y'), 'de': ('ix', 'ypsilon')", true},
    {"CREATE TYPE IF NOT EXISTS e AS ENUM ('z')", false},
    {"CREATE OR REPLACE TYPE e AS ENUM ('x', 'y', 'z')", true},
    {"ALTER TYPE e ADD VALUES ('w')", true},
    {"ALTER TYPE e CHANGE VALUE 'w' TO 'v'", true},
    {"ALTER TYPE e RENAME TO f", true},
    {"DROP TYPE f", true},
    {"DROP TYPE IF EXISTS f", false},
    {"CREATE BINARY LINK m ON TABLES (a, b) AS ONE TO MANY", true},
    {"CREATE BINARY LINK IF NOT EXISTS m ON TABLES (a, b) AS MANY TO MANY", false},
    {"CREATE OR REPLACE BINARY LINK m ON TABLES (a, b) AS ONE TO MANY", true},
    {"LINK RECORDS (1) OF a WITH RECORDS (1) OF b USING m", false},
    {"CREATE BINARY LINK n ON TABLES (a, b) AS MANY TO MANY", true},
    {"COPY LINKS FROM m TO n", false},
    {"ALTER LINK m ALTER ON DELETE CASCADE", true},
    {"ALTER LINK m RENAME o", true},
    {"DROP LINK o", true},
    {"DROP LINK IF EXISTS o", false},
    {"ALTER TABLE c ADD ptr OBJECTPTR CONSTRAINT toA REFERENCES a", true},
    {"CONVERT RDBLINK c.z = a.x INTO ptr", true},
};

TEST_F(LinkStatements, OnlyStatementsThatChangeTheSchemaSayTheyDid) {
  for (SchemaCase const& c : kSchemaCases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ChangesSchema(c.sql), c.changes);
  }
}

TEST_F(LinkStatements, ClonedDefinitionsRunAsTheDefinitionsDo) {
  for (SchemaCase const& c : kSchemaCases) {
    SCOPED_TRACE(c.sql);
    RunCloned(c.sql);
  }
  // What the definitions left: n holds the pair copied from m, and the
  // type and the links that were dropped are gone.
  EXPECT_EQ(Rows("LINK n"), 1u);
  EXPECT_EQ(Rows("LINK toA"), 1u);
  EXPECT_EQ(Run("CREATE TYPE f AS ENUM ('x'); CREATE BINARY LINK o ON TABLES (a, b) AS ONE TO ONE"), 0u);
}

// The pairs of binary links stay through reopening: under a new name, after
// records went and others took their ids (which are linked to nothing), and
// a link dropped with one of its tables stays gone while the others stay.
TEST_F(LinkStatements, PairsStayThroughReopeningAsRenamesDeletionsAndDropsLeftThem) {
  Run("LINK RECORDS (1, 2) OF a WITH EACH RECORDS (5, 6) OF b");
  Run("LINK RECORDS (1, 1) OF a WITH RECORDS (1, 1) OF c IF NOT EXISTS");
  Reopen();
  EXPECT_EQ(Rows("LINK l"), 4u);
  EXPECT_EQ(Rows("LINK ac"), 1u);
  Run("ALTER LINK l RENAME AS l2");
  Reopen();
  EXPECT_EQ(Rows("LINK l2"), 4u);
  EXPECT_EQ(Rows("SELECT a.x FROM a JOIN b ON l2"), 4u);
  EXPECT_THROW(Rows("LINK l"), xException);
  Run("ALTER LINK l2 ALTER ON DELETE SET NULL");
  Run("ALTER LINK ac ALTER ON DELETE SET NULL");
  Run("DELETE FROM a WHERE x = 1");
  Run("INSERT INTO a VALUES (9)");
  EXPECT_EQ(Rows("LINK l2"), 2u);
  EXPECT_EQ(Rows("LINK ac"), 0u);
  Reopen();
  EXPECT_EQ(Rows("LINK l2"), 2u);
  EXPECT_EQ(Rows("SELECT a.x FROM a JOIN b ON l2 WHERE a.x = 9"), 0u);
  Run("LINK RECORDS (SELECT RecID FROM a WHERE x = 9) OF a WITH RECORDS (1) OF c");
  Run("DROP TABLE c");
  Reopen();
  EXPECT_EQ(mSql->get_BaseDatabase()->get_Link(String(u"ac")), nullptr);
  Run("CREATE TABLE c (z LONG)");
  Run("INSERT INTO c VALUES (1)");
  Run("CREATE BINARY LINK ac ON TABLES (a, c) AS ONE TO ONE");
  EXPECT_EQ(Rows("LINK ac"), 0u);
  Run("LINK RECORDS (1) OF c WITH RECORDS (2) OF a");
  Run("DROP TABLE b");
  Reopen();
  EXPECT_EQ(mSql->get_BaseDatabase()->get_Link(String(u"l2")), nullptr);
  EXPECT_EQ(Rows("LINK ac"), 1u);
  EXPECT_EQ(Rows("SHOW LINKS"), 1u);
}

}  // namespace
}  // namespace link_statements_test
}  // namespace tqr::zsql
