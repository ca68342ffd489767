// The join algorithms against each other: every join case over random data
// gives the same rows by nested loops, by index merge and by the algorithm
// the sizes choose, and the rows of a plain equality join and its LEFT form
// are the ones a loop over the data finds. The merge does run where a link
// allows it (its EXPLAIN step says so).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/linked_tables.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/joins/pair_joiner.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/values/sql/query_result.h"

namespace tqr::test {
namespace {

using Rows = std::vector<std::string>;

// Forces one algorithm for the scope.
class StJoinAlgorithm {
 public:
  explicit StJoinAlgorithm(EJoinAlgorithm algorithm) : mSaved(gJoinAlgorithm.exchange(algorithm)) {}
  ~StJoinAlgorithm() { gJoinAlgorithm = mSaved; }

 private:
  EJoinAlgorithm mSaved;
};

class JoinAlgorithms : public SqlSessionTest {
 protected:
  void SetUp() override {
    mSql->SqlExecute(String(u"CREATE TABLE a (id LONG UNIQUE INDEXED, v LONG)"));
    mSql->SqlExecute(String(u"CREATE TABLE b (aid LONG INDEXED, w LONG)"));
    mSql->SqlExecute(String(u"CREATE TABLE c (k LONG INDEXED, z LONG)"));
    smart_ptr<I_Table> a(Kernel().FindTable(String(u"a")));
    auto* b = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(u"b")));
    // b.p points at a record of a: the link "toA".
    smart_ptr<I_PropertyContainer> target(new PropertyContainer());
    target->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(a.get()))));
    target->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"toA"))));
    b->CreateField(String(u"p"), kTypeObjectPtr, kFieldFlagNullable | kFieldFlagIndexed, target);
    auto fieldEx = [&](char16_t const* table, char16_t const* name) {
      auto* t = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(table)));
      return dynamic_cast<I_FieldEx*>(t->get_FieldByName(String(name)).get());
    };
    CreateKeyLink(Kernel(), fieldEx(u"a", u"id"), fieldEx(u"b", u"aid"));

    std::mt19937 random(20261229);
    auto value = [&](int top) { return std::to_string(std::uniform_int_distribution<int>(0, top)(random)); };
    auto orNull = [&](int top) { return random() % 6 == 0 ? std::string("NULL") : value(top); };
    for (int id = 1; id <= 30; ++id) {
      mA.push_back({id, 0});
      Insert("INSERT INTO a VALUES (" + std::to_string(id) + ", " + orNull(4) + ")");
    }
    for (int i = 1; i <= 45; ++i) {
      std::string aid = orNull(36);
      // The key link admits only ids of a (values of c.k name no record of
      // a either, and are joined without a link).
      if (aid != "NULL" && (std::stoi(aid) < 1 || std::stoi(aid) > 30)) aid = "NULL";
      mB.push_back({aid == "NULL" ? 0 : std::stoi(aid), i});
      // Pointers name a record of a, or none.
      Insert("INSERT INTO b (aid, w, p) VALUES (" + aid + ", " + std::to_string(i) + ", " +
             (random() % 4 == 0 ? std::string("NULL") : std::to_string(1 + random() % 30)) + ")");
    }
    for (int i = 1; i <= 12; ++i)
      Insert("INSERT INTO c VALUES (" + orNull(50) + ", " + std::to_string(i) + ")");
    // Binary links between a and c: "acm" many to many (an index on both
    // sides), "ac1" one to many (a column on c's side, an index on a's).
    Insert("CREATE BINARY LINK acm ON TABLES (a, c) AS MANY TO MANY");
    Insert("CREATE BINARY LINK ac1 ON TABLES (a, c) AS ONE TO MANY");
    std::set<std::pair<int, int>> pairs;
    while (pairs.size() < 25) pairs.emplace(1 + random() % 30, 1 + random() % 12);
    for (auto const& [aRecord, cRecord] : pairs)
      Insert("LINK RECORDS (" + std::to_string(aRecord) + ") OF a WITH RECORDS (" + std::to_string(cRecord) +
             ") OF c USING acm");
    for (int cRecord = 1; cRecord <= 12; ++cRecord)
      if (random() % 4 != 0)
        Insert("LINK RECORDS (" + std::to_string(1 + random() % 30) + ") OF a WITH RECORDS (" +
               std::to_string(cRecord) + ") OF c USING ac1");
  }

  void Insert(std::string const& text) const { mSql->SqlExecute(String(text.c_str())); }

  // The rows as texts, sorted; `explain` receives the statement's EXPLAIN.
  Rows Run(std::string const& query, std::string* explain = nullptr) const {
    smart_ptr<zsql::QueryResult> result =
        mSql->SqlQueryEx(String(query.c_str()), zsql::kQueryOption_Tunes, zsql::kCursor_Server,
                         zsql::kLock_NoLocks, zsql::kDirection_Random, nullptr);
    if (explain) {
      explain->clear();
      for (uint32_t i = 1; result->get_Tunes() && i <= result->get_Tunes()->get_Count(); ++i)
        *explain += result->get_Tunes()->get_ItemAt(i).getBufferUtf8();
    }
    Rows rows;
    smart_ptr<zsql::I_Cursor> cursor = result->get_AsCursor();
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::string row;
      for (uint16_t f = 1; f <= cursor->get_FieldCount(); ++f) {
        smart_ptr<I_Value> v = cursor->get_Field(f)->get_Value();
        row += v->get_IsNull() ? std::string("NULL") : std::string(v->get_String().getBufferUtf8());
        row += "|";
      }
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  struct RowA {
    int id, unused;
  };
  struct RowB {
    int aid, w;  // aid 0: NULL
  };
  std::vector<RowA> mA;
  std::vector<RowB> mB;
};

TEST_F(JoinAlgorithms, EveryAlgorithmGivesTheSameRows) {
  char const* const queries[] = {
      "SELECT a.id, b.w FROM a JOIN b ON a.id = b.aid",
      "SELECT a.id, b.w FROM a LEFT JOIN b ON a.id = b.aid",
      "SELECT a.id, b.w FROM a RIGHT JOIN b ON a.id = b.aid",
      "SELECT a.id, b.w FROM a FULL JOIN b ON b.aid = a.id",
      "SELECT a.id, b.w FROM b LEFT JOIN a ON a.id = b.aid",
      "SELECT a.id, b.w FROM a JOIN b ON a.id = b.aid AND a.v = 2",
      "SELECT a.id, b.w FROM a LEFT JOIN b ON a.id = b.aid AND b.w > 20",
      "SELECT a.id, b.w FROM a LEFT JOIN b ON a.id = b.aid AND a.v > 1",
      "SELECT a.id, b.w FROM a JOIN b ON fk",
      "SELECT a.id, b.w FROM a LEFT JOIN b ON fk",
      "SELECT a.id, b.w FROM a JOIN b ON toA",
      "SELECT a.id, b.w FROM a LEFT JOIN b ON toA",
      "SELECT a.id, b.w FROM b LEFT JOIN a ON toA",
      "SELECT a.id, b.w FROM a FULL JOIN b ON toA",
      "SELECT a.id, b.w FROM a, b WHERE a.id = b.aid AND a.v > 1",
      "SELECT a.id, b.w FROM a, b WHERE a.id *= b.aid",
      "SELECT a.id, b.w FROM a, b WHERE b.aid *=* a.id",
      "SELECT x.w, y.w FROM b x JOIN b y ON x.aid = y.aid",
      "SELECT x.w, y.w FROM b x, b y WHERE x.aid = y.aid AND x.w < y.w",
      "SELECT a.id, b.w FROM a CROSS JOIN b WHERE a.v = 1 AND b.w < 10",
      "SELECT a.id, b.w, c.z FROM a JOIN b ON a.id = b.aid JOIN c ON c.k = b.w",
      "SELECT a.id, b.w, c.z FROM a LEFT JOIN b ON a.id = b.aid LEFT JOIN c ON c.k = b.w",
      "SELECT a.id, b.w, c.z FROM a JOIN b ON a.id = b.aid RIGHT JOIN c ON c.k = b.w",
      "SELECT a.id, b.w, c.z FROM c JOIN b ON c.k = b.w JOIN a ON toA",
      "SELECT a.id, b.w, c.z FROM a, b, c WHERE a.id = b.aid AND b.w = c.k AND a.v < 3",
      "SELECT a.id, b.w, c.z FROM a LEFT JOIN b ON a.id = b.aid JOIN c ON c.k = b.w",
      "SELECT a.id, b.w, c.z FROM a JOIN b ON a.id = b.aid FULL JOIN c ON c.k = b.w",
      "SELECT a.id, b.w, c.z FROM a, b, c WHERE b.w = c.k AND a.id *= b.aid",
      // Equalities that an index of one field answers, the indexed side
      // first or second, the other side driving the loop.
      "SELECT b.w, c.z FROM b JOIN c ON b.w = c.k",
      "SELECT b.w, c.z FROM c LEFT JOIN b ON b.w = c.k",
      "SELECT b.w, c.z FROM b LEFT JOIN c ON c.k = b.w",
      "SELECT b.w, c.z FROM b RIGHT JOIN c ON c.k = b.w",
      "SELECT b.w, c.z FROM c FULL JOIN b ON b.w = c.k",
      "SELECT x.id, c.z FROM c JOIN a x ON x.id = c.z AND c.z > 2",
      "SELECT b.w, c.z FROM b LEFT JOIN c ON c.k = b.w AND b.w > 20",
      "SELECT b.w, c.z FROM c LEFT JOIN b ON b.w = c.k AND c.z < 6",
      "SELECT b.w, c.z FROM b, c WHERE c.k *= b.w",
      "SELECT b.w, c.z FROM b, c WHERE b.w = c.k AND c.z > 3",
      // A later step whose new side has no index on the key.
      "SELECT c.z, a.id, b.w FROM c LEFT JOIN a ON a.v = c.z LEFT JOIN b ON b.w = c.k",
      "SELECT c.z, a.id, b.w FROM c JOIN a ON a.v = c.z JOIN b ON b.w = c.k",
      // Binary links, walked from either side: a's rows are fewer than c's
      // below a.id < 8.
      "SELECT a.id, c.z FROM a JOIN c ON acm",
      "SELECT a.id, c.z FROM a LEFT JOIN c ON acm",
      "SELECT a.id, c.z FROM a RIGHT JOIN c ON acm WHERE a.id < 8 OR a.id IS NULL",
      "SELECT a.id, c.z FROM a FULL JOIN c ON acm",
      "SELECT a.id, c.z FROM a JOIN c ON ac1 WHERE a.id < 8",
      "SELECT a.id, c.z FROM c LEFT JOIN a ON ac1",
      "SELECT a.id, c.z FROM a LEFT JOIN c ON ac1 WHERE c.z > 3 OR c.z IS NULL",
      "SELECT a.id, c.z FROM a RIGHT JOIN c ON ac1",
      "SELECT a.id, b.w, c.z FROM b JOIN a ON toA LEFT JOIN c ON acm",
      // Joins in parentheses on both sides.
      "SELECT a.id, b.w, c.z FROM (a JOIN b ON toA) LEFT JOIN (c JOIN a x ON acm) ON c.k = b.w",
      ("SELECT a.id, b.w, c.z, x.id FROM (b RIGHT JOIN a ON a.id = b.aid) FULL JOIN (c LEFT JOIN a x ON ac1) "
       "ON c.k = b.w"),
  };
  for (char const* query : queries) {
    SCOPED_TRACE(query);
    Rows nested, merged, chosen;
    {
      StJoinAlgorithm forced(EJoinAlgorithm::kNestedLoops);
      nested = Run(query);
    }
    {
      StJoinAlgorithm forced(EJoinAlgorithm::kIndexMerge);
      merged = Run(query);
    }
    chosen = Run(query);
    EXPECT_FALSE(nested.empty());
    EXPECT_EQ(merged, nested);
    EXPECT_EQ(chosen, nested);
  }
}

TEST_F(JoinAlgorithms, AnEqualityJoinFindsWhatALoopOverTheDataFinds) {
  Rows inner, left;
  for (RowA const& a : mA) {
    bool matched = false;
    for (RowB const& b : mB)
      if (b.aid == a.id) {
        inner.push_back(std::to_string(a.id) + "|" + std::to_string(b.w) + "|");
        matched = true;
      }
    left.push_back(std::to_string(a.id) + "|NULL|");
    if (matched) left.pop_back();
  }
  for (std::string const& row : inner) left.push_back(row);
  std::sort(inner.begin(), inner.end());
  std::sort(left.begin(), left.end());
  for (EJoinAlgorithm algorithm : {EJoinAlgorithm::kNestedLoops, EJoinAlgorithm::kIndexMerge}) {
    SCOPED_TRACE(static_cast<int>(algorithm));
    StJoinAlgorithm forced(algorithm);
    EXPECT_EQ(Run("SELECT a.id, b.w FROM a JOIN b ON a.id = b.aid"), inner);
    EXPECT_EQ(Run("SELECT a.id, b.w FROM a LEFT JOIN b ON a.id = b.aid"), left);
    EXPECT_EQ(Run("SELECT a.id, b.w FROM a, b WHERE a.id = b.aid"), inner);
  }
}

TEST_F(JoinAlgorithms, AForcedMergeRunsOverTheLinksKeyWalks) {
  struct Case {
    char const* query;
    char const* step;
    bool temporaryLink;
  };
  Case const cases[] = {
      {"SELECT a.id FROM a JOIN b ON a.id = b.aid", "(Sort Merge)", false},
      {"SELECT a.id FROM a LEFT JOIN b ON toA", "(Sort Merge)", false},
      {"SELECT a.id FROM a JOIN c ON acm", "(Sort Merge)", false},
      {"SELECT a.id FROM c LEFT JOIN a ON ac1", "(Sort Merge)", false},
      // A self-join, and a join of two numbers without an index, search a
      // table of the other side's values: no temporary link is made.
      {"SELECT x.w FROM b x JOIN b y ON x.aid = y.aid", "(Index Nested Loops)", false},
      {"SELECT a.id FROM a JOIN c ON a.v = c.z", "(Index Nested Loops)", false},
      // A temporary link runs as nested loops.
      {"SELECT a.id FROM a JOIN c ON a.v = c.z AND a.id = c.k", "(Nested Loops)", true},
      // The index of c.k answers: no temporary link is made.
      {"SELECT b.w FROM b JOIN c ON b.w = c.k", "(Index Nested Loops)", false},
      {"SELECT b.w FROM c LEFT JOIN b ON c.k = b.w", "(Index Nested Loops)", false},
  };
  // A key walk that holds no key (every value NULL) NULL-extends the
  // preserved side all the same.
  mSql->SqlExecute(String(u"CREATE TABLE e (aid LONG INDEXED)"));
  mSql->SqlExecute(String(u"INSERT INTO e VALUES (NULL), (NULL)"));
  auto* a = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(u"a")));
  auto* e = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(u"e")));
  smart_ptr<I_PropertyContainer> onValues = Create_Link_On_Value_Properties(
      smart_ptr<I_Unknown>(a->get_FieldByName(String(u"id")).get()),
      smart_ptr<I_Unknown>(e->get_FieldByName(String(u"aid")).get()), kOnDelete_SetNull, kOnUpdate_Restrict);
  Kernel().CreateLink(String(u"toE"), kLink_RdbLink,
                      smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(onValues.get())), false,
                      1);
  StJoinAlgorithm forced(EJoinAlgorithm::kIndexMerge);
  std::string merged;
  EXPECT_EQ(Run("SELECT a.id, e.aid FROM a LEFT JOIN e ON a.id = e.aid", &merged).size(), mA.size());
  EXPECT_NE(merged.find("(Sort Merge)"), std::string::npos) << merged;
  EXPECT_EQ(Run("SELECT a.id, e.aid FROM a RIGHT JOIN e ON a.id = e.aid").size(), 2u);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.query);
    std::string explain;
    Run(c.query, &explain);
    EXPECT_NE(explain.find(c.step), std::string::npos) << explain;
    EXPECT_NE(explain.find("JOIN algorithm"), std::string::npos) << explain;
    EXPECT_EQ(explain.find("_LNK_") != std::string::npos, c.temporaryLink) << explain;
  }
}

// A JOIN on a link by name, or on the only link between the two tables.
TEST_F(JoinAlgorithms, AJoinOnALinkFindsItsTablesAndRefusesWhatItCannotJoin) {
  Rows const byValues = Run("SELECT a.id, b.w FROM a JOIN b ON a.id = b.aid");
  EXPECT_EQ(Run("SELECT a.id, b.w FROM a JOIN b ON fk"), byValues);
  EXPECT_EQ(Run("SELECT a.id, b.w FROM b JOIN a ON fk"), byValues) << "the link's tables in the other order";
  EXPECT_EQ(Run("SELECT a.id, b.w FROM c JOIN a ON a.v = c.z JOIN b ON fk WHERE c.z = c.z").size(),
            Run("SELECT a.id, b.w, c.z FROM c JOIN a ON a.v = c.z JOIN b ON a.id = b.aid").size())
      << "the left side is found among the tables before";
  struct Case {
    char const* query;
    uint32_t code;
  };
  Case const refused[] = {
      {"SELECT * FROM a JOIN b ON nosuch", ERR_LINK_NOT_FOUND},
      {"SELECT * FROM a JOIN c ON fk", ERR_LINK_WRONG_TABLE},
      {"SELECT * FROM c JOIN b ON fk", ERR_LINK_TABLES_NOT_LINKED},
      // Two links join a and b: which one is meant is not said.
      {"SELECT * FROM a JOIN b", ERR_LINK_LINKS_AMBIGUITY},
      {"SELECT * FROM b JOIN c", ERR_LINK_TABLES_NOT_LINKED},
      {"SELECT * FROM a JOIN c", ERR_LINK_LINKS_AMBIGUITY},
      {"SELECT * FROM a, b", ERR_LINK_LINKS_AMBIGUITY},
      {"SELECT * FROM a JOIN b ON fk TO ParentDirection", ERR_SQL_SEMANTIC_ERROR},
      {"SELECT * FROM a CROSS JOIN b ON a.id = b.aid", ERR_COMMAND_NOT_ALLOWED},
      {"SELECT * FROM a JOIN b ON a.id = b.aid JOIN c ON a.id = b.w", ERR_SQL_SEMANTIC_ERROR},
  };
  for (Case const& c : refused) {
    SCOPED_TRACE(c.query);
    try {
      Run(c.query);
      ADD_FAILURE() << "no error";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code) << error.get_ErrorString().getBufferUtf8();
    }
  }
}

// Tables a, b, c with an index on c.k: the WHERE on c is resolved through
// the index before the join, and the rows are those of the join.
TEST_F(JoinAlgorithms, AConditionOnOneTableOfAChainUsesItsIndex) {
  mSql->SqlExecute(String(u"CREATE TABLE a2 (id LONG, k LONG)"));
  mSql->SqlExecute(String(u"CREATE TABLE b2 (aid LONG, k LONG)"));
  mSql->SqlExecute(String(u"CREATE TABLE c2 (k LONG, z VARCHAR(4))"));
  mSql->SqlExecute(String(u"CREATE INDEX ck ON c2 (k)"));
  mSql->SqlExecute(String(u"INSERT INTO a2 VALUES (1, 0), (2, 0), (3, 0)"));
  mSql->SqlExecute(String(u"INSERT INTO b2 VALUES (1, 5), (2, 5), (2, 6), (3, 7), (9, 5)"));
  mSql->SqlExecute(String(u"INSERT INTO c2 VALUES (5, 'x'), (6, 'y'), (5, 'z'), (8, 'w')"));
  std::string explain;
  Rows const rows = Run(
      "SELECT a2.id, c2.z FROM a2 JOIN b2 ON a2.id = b2.aid JOIN c2 ON c2.k = b2.k WHERE c2.k = 5", &explain);
  EXPECT_EQ(rows, (Rows{"1|x|", "1|z|", "2|x|", "2|z|"}));
  EXPECT_NE(explain.find("USES INDEX = TRUE"), std::string::npos) << explain;
  EXPECT_NE(explain.find("Build JoinTable"), std::string::npos) << explain;
  // The same rows without the index.
  mSql->SqlExecute(String(u"DROP INDEX ck ON c2"));
  EXPECT_EQ(Run("SELECT a2.id, c2.z FROM a2 JOIN b2 ON a2.id = b2.aid JOIN c2 ON c2.k = b2.k WHERE c2.k = 5",
                &explain),
            rows);
  EXPECT_EQ(explain.find("USES INDEX = TRUE"), std::string::npos) << explain;
}

// A prepared join whose key's index goes between two runs joins the same
// rows without it.
TEST_F(JoinAlgorithms, AJoinKeyWhoseIndexGoesJoinsWithoutIt) {
  mSql->SqlExecute(String(u"CREATE TABLE d (k LONG, z LONG)"));
  mSql->SqlExecute(String(u"CREATE INDEX d_k ON d (k)"));
  mSql->SqlExecute(String(u"INSERT INTO d VALUES (1, 1), (2, 2), (2, 3), (40, 4), (NULL, 5)"));
  smart_ptr<zsql::I_SqlStatement> statement =
      mSql->Create(String(u"SELECT b.w, d.z FROM b LEFT JOIN d ON d.k = b.aid"));
  auto rows = [&] {
    Rows found;
    smart_ptr<zsql::I_Cursor> cursor =
        statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      smart_ptr<I_Value> z = cursor->get_Field(2)->get_Value();
      found.push_back(std::string(cursor->get_Field(1)->get_Value()->get_String().getBufferUtf8()) + "|" +
                      (z->get_IsNull() ? std::string("NULL") : std::string(z->get_String().getBufferUtf8())));
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  Rows expected;
  for (RowB const& b : mB) {
    std::string const w = std::to_string(b.w) + "|";
    if (b.aid == 1) expected.push_back(w + "1");
    if (b.aid == 2) {
      expected.push_back(w + "2");
      expected.push_back(w + "3");
    }
    if (b.aid != 1 && b.aid != 2) expected.push_back(w + "NULL");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows(), expected);
  mSql->SqlExecute(String(u"DROP INDEX d_k ON d"));
  EXPECT_EQ(rows(), expected) << "without the index";
}

// A query joined as an operand runs again at every run of a statement, and
// its rows outlive the statement in the cursor that shows them.
TEST_F(JoinAlgorithms, AQueryOperandShowsTheRowsOfEachRun) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(
      String(u"SELECT a.id, s.w FROM a JOIN (SELECT aid, w FROM b WHERE w > 40) s ON a.id = s.aid"));
  auto rows = [&] {
    Rows found;
    smart_ptr<zsql::I_Cursor> cursor =
        statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
      found.push_back(std::string(cursor->get_Field(1)->get_Value()->get_String().getBufferUtf8()) + "|" +
                      cursor->get_Field(2)->get_Value()->get_String().getBufferUtf8());
    std::sort(found.begin(), found.end());
    return found;
  };
  Rows expected;
  for (RowB const& b : mB)
    if (b.w > 40 && b.aid != 0) expected.push_back(std::to_string(b.aid) + "|" + std::to_string(b.w));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows(), expected);
  Insert("INSERT INTO b (aid, w) VALUES (7, 77)");
  expected.push_back("7|77");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows(), expected) << "the second run";
}

// A prepared statement whose joins in parentheses were flattened at its
// first run joins the same way, with the new rows, at every later run.
TEST_F(JoinAlgorithms, AFlattenedJoinRunsAgainAsWritten) {
  std::string const query =
      "SELECT a.id, b.w, c.z FROM (b JOIN a ON toA) RIGHT JOIN (c LEFT JOIN a x ON ac1) ON c.k = b.w";
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(query.c_str()));
  auto rows = [&] {
    Rows found;
    smart_ptr<zsql::I_Cursor> cursor =
        statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::string row;
      for (uint16_t f = 1; f <= cursor->get_FieldCount(); ++f) {
        smart_ptr<I_Value> v = cursor->get_Field(f)->get_Value();
        row += v->get_IsNull() ? std::string("NULL") : std::string(v->get_String().getBufferUtf8());
        row += "|";
      }
      found.push_back(row);
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(rows(), Run(query));
  Insert("INSERT INTO c VALUES (500, 99)");
  Rows const second = rows();
  EXPECT_EQ(second, Run(query)) << "the second run";
  EXPECT_NE(std::find(second.begin(), second.end(), "NULL|NULL|99|"), second.end());
}

// A link on values from a LONG key to an LLONG pointer, both indexed: a
// pointer past the LONG range (2^32 + 1, -2^32) holds the low bits of a key
// (1, 0) but is no key of the link. Every algorithm joins the numbers, not
// the bits: a merge driven from the pointers' side that read them as LONG
// keys would pair them.
TEST_F(JoinAlgorithms, PointersOutOfTheKeysRangeJoinNothing) {
  Insert("CREATE TABLE u (id LONG, k LONG UNIQUE INDEXED)");
  Insert("CREATE TABLE s (id LONG, k LLONG INDEXED)");
  Insert("INSERT INTO u VALUES (1, 1), (2, -1), (3, 0), (4, 7), (5, 8), (6, 9), (7, 10)");
  Insert("INSERT INTO s VALUES (10, 4294967297), (20, 1), (30, 4294967295), (40, 0), (50, -4294967296)");
  auto keyField = [&](char16_t const* table) {
    auto* t = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(table)));
    return smart_ptr<I_Unknown>(t->get_FieldByName(String(u"k")).get());
  };
  smart_ptr<I_PropertyContainer> onValues =
      Create_Link_On_Value_Properties(keyField(u"u"), keyField(u"s"), kOnDelete_SetNull, kOnUpdate_Restrict);
  Kernel().CreateLink(String(u"us"), kLink_RdbLink,
                      smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(onValues.get())), false,
                      1);
  struct Case {
    char const* query;
    Rows rows;
  };
  Case const cases[] = {
      {"SELECT u.id, s.id FROM u JOIN s ON us", {"1|20|", "3|40|"}},
      {"SELECT u.id, s.id FROM s JOIN u ON us", {"1|20|", "3|40|"}},
      {"SELECT u.id, s.id FROM u LEFT JOIN s ON us",
       {"1|20|", "2|NULL|", "3|40|", "4|NULL|", "5|NULL|", "6|NULL|", "7|NULL|"}},
      {"SELECT u.id, s.id FROM s LEFT JOIN u ON us", {"1|20|", "3|40|", "NULL|10|", "NULL|30|", "NULL|50|"}},
      {"SELECT u.id, s.id FROM u FULL JOIN s ON s.k = u.k",
       {"1|20|", "2|NULL|", "3|40|", "4|NULL|", "5|NULL|", "6|NULL|", "7|NULL|", "NULL|10|", "NULL|30|",
        "NULL|50|"}},
  };
  for (EJoinAlgorithm algorithm :
       {EJoinAlgorithm::kChoose, EJoinAlgorithm::kNestedLoops, EJoinAlgorithm::kIndexMerge}) {
    StJoinAlgorithm forced(algorithm);
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.query) + " by algorithm " + std::to_string(static_cast<int>(algorithm)));
      EXPECT_EQ(Run(c.query), c.rows);
    }
  }
}

// A comma list of three tables with an outer comparison joins its pairs of
// tables in their table order, the later tables' pair first (b with c, then
// a with them), whatever order the WHERE names them in: the EXPLAIN steps
// come in that order and the rows are the same.
TEST_F(JoinAlgorithms, ACommaListJoinsItsPairsInTableOrder) {
  char const* const queries[] = {
      "SELECT a.id, b.w, c.z FROM a, b, c WHERE a.id *= b.aid AND b.w = c.k",
      "SELECT a.id, b.w, c.z FROM a, b, c WHERE b.w = c.k AND a.id *= b.aid",
      "SELECT a.id, b.w, c.z FROM a, b, c WHERE c.k = b.w AND b.aid =* a.id",
  };
  Rows const expected = Run("SELECT a.id, b.w, c.z FROM a LEFT JOIN (b JOIN c ON b.w = c.k) ON a.id = b.aid");
  for (char const* query : queries) {
    SCOPED_TRACE(query);
    std::string explain;
    EXPECT_EQ(Run(query, &explain), expected);
    size_t const bc = explain.find("[b] INNER JOIN [c]");
    size_t const ab = explain.find("OUTER JOIN");
    ASSERT_NE(bc, std::string::npos) << explain;
    ASSERT_NE(ab, std::string::npos) << explain;
    EXPECT_LT(bc, ab) << explain;
  }
}

}  // namespace
}  // namespace tqr::test
