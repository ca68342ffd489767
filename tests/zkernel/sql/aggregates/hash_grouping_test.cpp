// The hashed grouping and DISTINCT against the sorting path, switched off,
// over random rows with NULLs and ties: the same rows in the same order, each
// real to the last bit.

#include "zkernel/sql/aggregates/hash_grouping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/zkernel/sql/sessions/session_fixture.h"

namespace tqr::test {
namespace hash_grouping_test {
namespace {

// Switches hashing on or off for the scope.
class StHashing {
 public:
  explicit StHashing(bool allowed) : mSaved(zsql::gHashGroupingAllowed) {
    zsql::gHashGroupingAllowed = allowed;
  }
  ~StHashing() { zsql::gHashGroupingAllowed = mSaved; }
  StHashing(StHashing const&) = delete;
  StHashing& operator=(StHashing const&) = delete;

 private:
  bool mSaved;
};

// A row's values as text, reals as their exact bits.
std::vector<std::string> ExactRows(zsql::I_SqlDatabase& sql, std::u16string const& query) {
  std::vector<std::string> rows;
  smart_ptr<zsql::I_Cursor> cursor = sql.SqlSelect(String(query.c_str()));
  if (!cursor) return rows;
  for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
    std::string row;
    for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i) {
      smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
      row += i > 1 ? "|" : "";
      if (value->get_IsNull()) {
        row += "NULL";
      } else if (value->get_Category() == VALUE_CATEGORY::Real) {
        char text[40];
        std::snprintf(text, sizeof text, "%a", value->get_Double());
        row += text;
      } else {
        row += value->get_String().getBufferUtf8();
      }
    }
    rows.push_back(row);
  }
  return rows;
}

std::u16string Digits(size_t number) {
  std::string const text = std::to_string(number);
  return std::u16string(text.begin(), text.end());
}

class HashGrouping : public SqlSessionTest {
 protected:
  // t(g LONG, h LONG, n LLONG, d DOUBLE, v DOUBLE, u ULONG): few keys, many ties,
  // about a tenth NULL in every column.
  void FillRandomRows(uint32_t seed, int count) {
    mSql->SqlExecute(String(u"CREATE TABLE t (g LONG, h LONG, n LLONG, d DOUBLE, v DOUBLE, u ULONG)"));
    std::mt19937 random(seed);
    auto maybeNull = [&](std::string text) { return random() % 10 == 0 ? std::string("NULL") : text; };
    char const* const reals[] = {"0.1", "-0.0", "0.0", "2.5", "-7.25", "1e300", "3"};
    std::string insert;
    for (int i = 0; i < count; ++i) {
      char v[40];
      std::snprintf(v, sizeof v, "%.17g", std::uniform_real_distribution<double>(-1e6, 1e6)(random));
      insert += insert.empty() ? "INSERT INTO t VALUES " : ", ";
      insert += "(" + maybeNull(std::to_string(static_cast<int>(random() % 7) - 3)) + ", " +
                maybeNull(std::to_string(random() % 3)) + ", " +
                maybeNull(std::to_string(static_cast<int64_t>(random() % 20) * 1000000007LL)) + ", " +
                maybeNull(reals[random() % std::size(reals)]) + ", " + maybeNull(v) + ", " +
                maybeNull(std::to_string(random() % 5 * 1000000000u)) + ")";
      if (insert.size() > 4000 || i + 1 == count) {
        mSql->SqlExecute(String(insert.c_str()));
        insert.clear();
      }
    }
  }

  // The query gives the same rows, and some, with and without hashing.
  void ExpectHashingAgrees(std::u16string const& query) {
    std::vector<std::string> sorted, hashed;
    {
      StHashing off(false);
      sorted = ExactRows(*mSql, query);
    }
    {
      StHashing on(true);
      hashed = ExactRows(*mSql, query);
    }
    EXPECT_FALSE(sorted.empty());
    EXPECT_EQ(hashed, sorted);
  }
};

TEST_F(HashGrouping, GivesTheRowsOfTheSortingPath) {
  std::vector<std::u16string> const queries = {
      u"SELECT g, COUNT(*), COUNT(v), SUM(v), AVG(v), MIN(v), MAX(v), VAR_POP(v) FROM t GROUP BY g",
      u"SELECT g, h, SUM(n), AVG(n), COUNT(DISTINCT n), FIRST(v), LAST(v) FROM t GROUP BY g, h",
      u"SELECT d, COUNT(*), SUM(v), STDDEV_SAMP(v) FROM t GROUP BY d",
      u"SELECT h, d, g, SUM(DISTINCT n), AVG(DISTINCT v), COUNT(DISTINCT d) FROM t GROUP BY h, d, g "
      u"HAVING COUNT(*) > 1",
      u"SELECT n, COUNT(*), MIN(g) FROM t WHERE v > 0 GROUP BY n",
      u"SELECT COUNT(DISTINCT g), COUNT(DISTINCT d), SUM(DISTINCT v), AVG(DISTINCT n), COUNT(DISTINCT h) "
      u"FROM t",
      u"SELECT g, COUNT(DISTINCT d), SUM(DISTINCT d), GROUP_CONCAT(DISTINCT h) FROM t GROUP BY g",
      u"SELECT g, SUM(v) FROM t WHERE g IS NULL OR g > 10 GROUP BY g",
      u"SELECT h, SUM(u), AVG(u), COUNT(u), SUM(n) + 1, COUNT(DISTINCT u) FROM t GROUP BY h",
      u"SELECT g, MIN(d), MAX(d), MIN(u), MAX(u), MAX(n), MIN(h) FROM t GROUP BY g",
      u"SELECT d, COUNT(*), SUM(v), AVG(v), MIN(n), MAX(u), SUM(n) FROM t GROUP BY d HAVING SUM(v) > 0",
      u"SELECT n, SUM(v), MAX(d), COUNT(g), AVG(u) FROM t GROUP BY n",
      u"SELECT t.g, s.d, COUNT(*), SUM(s.v), COUNT(DISTINCT s.n) FROM t JOIN t AS s ON t.n = s.n GROUP BY "
      u"t.g, s.d",
  };
  for (uint32_t seed : {1u, 2u, 3u}) {
    FillRandomRows(seed, seed == 3 ? 40 : 700);
    for (std::u16string const& query : queries) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " +
                   std::string(String(query.c_str()).getBufferUtf8()));
      ExpectHashingAgrees(query);
    }
    mSql->SqlExecute(String(u"DROP TABLE t"));
  }
}

// Texts are one value where their column's collation finds them equal: by
// case only under the case-blind strength, an accent written apart from its
// letter at every strength; the first met of each is the one kept.
TEST_F(HashGrouping, TellsTextsAsTheirCollationCompares) {
  mSql->SqlExecute(String(u"CREATE TABLE w (g LONG, s VARCHAR(12), c VARCHAR(12), z VARCHAR(12), x TEXT)"));
  mSql->SqlExecute(String(u"SET PROPERTY Strength OF FIELD w.c TO kSecondary"));
  mSql->SqlExecute(String(u"SET PROPERTY LocaleName OF FIELD w.z TO 'cs'"));
  std::u16string const pieces[] = {u"a",  u"A",  u"\u00e9", u"e\u0301", u"E\u0301",
                                   u"ch", u"Ch", u"h",      u"",        u"b"};
  std::mt19937 random(6);
  auto text = [&]() -> std::u16string {
    if (random() % 10 == 0) return u"NULL";
    std::u16string value = u"'";
    for (uint32_t n = random() % 3; n > 0; --n) value += pieces[random() % std::size(pieces)];
    return value + u"'";
  };
  std::u16string insert;
  for (int i = 0; i < 400; ++i) {
    insert += insert.empty() ? u"INSERT INTO w VALUES " : u", ";
    insert += u"(" + Digits(random() % 4) + u", " + text() + u", " + text() + u", " + text() + u", " +
              text() + u")";
  }
  mSql->SqlExecute(String(insert.c_str()));
  std::vector<std::u16string> const queries = {
      u"SELECT COUNT(DISTINCT s), COUNT(DISTINCT c), COUNT(DISTINCT z), COUNT(DISTINCT x) FROM w",
      u"SELECT g, COUNT(DISTINCT s), COUNT(DISTINCT c), COUNT(DISTINCT z), COUNT(DISTINCT x) FROM w GROUP BY "
      u"g",
      u"SELECT g, GROUP_CONCAT(DISTINCT c), GROUP_CONCAT(DISTINCT s), GROUP_CONCAT(DISTINCT z) FROM w GROUP "
      u"BY g",
      u"SELECT COUNT(DISTINCT CONCAT(s, c)), COUNT(DISTINCT UPPER(z)) FROM w WHERE g > 0",
  };
  for (std::u16string const& query : queries) {
    SCOPED_TRACE(std::string(String(query.c_str()).getBufferUtf8()));
    ExpectHashingAgrees(query);
  }
}

// ORDER BY ... LIMIT sorts only the rows it keeps: they are the slice of the
// full order, ties in the same order.
TEST_F(HashGrouping, LimitKeepsTheSliceOfTheWholeOrder) {
  std::vector<std::u16string> const orders = {
      u"ORDER BY v",      u"ORDER BY v DESC", u"ORDER BY g", u"ORDER BY g DESC",    u"ORDER BY d",
      u"ORDER BY d DESC", u"ORDER BY n DESC", u"ORDER BY h", u"ORDER BY h DESC, v",
  };
  struct Slice {
    size_t mLimit;
    size_t mOffset;
  };
  Slice const slices[] = {{7, 0}, {5, 11}, {1, 0}, {3, 5000}, {5000, 2}};
  for (uint32_t seed : {4u, 5u}) {
    FillRandomRows(seed, 600);
    for (std::u16string const& order : orders) {
      std::u16string const query = u"SELECT g, h, n, d, v FROM t " + order;
      std::vector<std::string> const whole = ExactRows(*mSql, query);
      ASSERT_EQ(whole.size(), 600u);
      for (Slice const& slice : slices) {
        std::u16string const limited =
            query + u" LIMIT " + Digits(slice.mLimit) + u" OFFSET " + Digits(slice.mOffset);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " +
                     std::string(String(limited.c_str()).getBufferUtf8()));
        const size_t first = std::min(slice.mOffset, whole.size());
        const size_t last = std::min(slice.mOffset + slice.mLimit, whole.size());
        EXPECT_EQ(ExactRows(*mSql, limited),
                  std::vector<std::string>(whole.begin() + first, whole.begin() + last));
      }
    }
    mSql->SqlExecute(String(u"DROP TABLE t"));
  }
}

}  // namespace
}  // namespace hash_grouping_test
}  // namespace tqr::test
