// The direct column scans of SUM, AVG, MIN, MAX and VAR_POP against the walk
// over the same rows: `c + 0` is an expression, which the walk reads row by
// row, while `c` alone is read from its column. Random values of every
// scanned type, NULLs among them, groups of scattered records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/zkernel/sql/sessions/session_fixture.h"

namespace tqr::test {
namespace {

class ColumnScans : public SqlSessionTest {
 protected:
  // Each result column as text, NULL as "NULL"; reals with every digit,
  // integers as the values write themselves.
  std::vector<std::vector<std::string>> Rows(std::string const& query) const {
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String(query.c_str()));
    std::vector<std::vector<std::string>> rows;
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::vector<std::string> row;
      for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i) {
        smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
        if (value->get_IsNull()) {
          row.emplace_back("NULL");
          continue;
        }
        if (value->get_Category() != VALUE_CATEGORY::Real) {
          row.emplace_back(value->get_String().getBufferUtf8());
          continue;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", value->get_Double());
        row.emplace_back(text);
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
};

std::string RandomLiteral(std::mt19937_64& random, std::string const& type) {
  if (random() % 7 == 0) return "NULL";
  if (type == "BYTE") return std::to_string(random() % 256);
  if (type == "SHORT") return std::to_string(static_cast<int>(random() % 65536) - 32768);
  if (type == "USHORT") return std::to_string(random() % 65536);
  if (type == "LONG") return std::to_string(static_cast<int64_t>(random() % 4000000000ull) - 2000000000);
  if (type == "ULONG") return std::to_string(random() % 4294967296ull);
  // Within 2^52, so that the sums of a group stay in the signed range.
  if (type == "LLONG") return std::to_string(static_cast<int64_t>(random() % (1ull << 52)) - (1ll << 51));
  if (type == "ULLONG") return std::to_string(random() % (1ull << 52));
  std::uniform_real_distribution<double> real(-1e6, 1e6);
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", real(random));
  return text;
}

TEST_F(ColumnScans, GiveWhatTheWalkGivesForEveryType) {
  std::vector<std::string> const types = {"BYTE",  "SHORT",  "USHORT", "LONG",  "ULONG",
                                          "LLONG", "ULLONG", "FLOAT",  "DOUBLE"};
  std::string create = "CREATE TABLE t (g LONG, k LONG";
  for (size_t i = 0; i < types.size(); ++i) create += ", c" + std::to_string(i) + " " + types[i];
  mSql->SqlExecute(String((create + ")").c_str()));
  std::mt19937_64 random(20261229);
  for (int batch = 0; batch < 4; ++batch) {
    std::string insert = "INSERT INTO t VALUES ";
    for (int row = 0; row < 100; ++row) {
      if (row > 0) insert += ", ";
      insert += "(" + std::to_string(random() % 5) + ", " + std::to_string(row);
      for (std::string const& type : types) insert += ", " + RandomLiteral(random, type);
      insert += ")";
    }
    mSql->SqlExecute(String(insert.c_str()));
  }
  for (size_t i = 0; i < types.size(); ++i) {
    std::string const c = "c" + std::to_string(i);
    SCOPED_TRACE(types[i]);
    std::string const select = "SUM(" + c + "), SUM(" + c + " + 0), AVG(" + c + "), AVG(" + c +
                               " + 0), MIN(" + c + "), MIN(" + c + " + 0), MAX(" + c + "), MAX(" + c +
                               " + 0), VAR_POP(" + c + "), VAR_POP(" + c + " + 0) FROM t";
    // Whole groups, groups of scattered records, and one group of every row.
    for (std::string const& tail :
         {std::string(" GROUP BY g"), std::string(" WHERE k % 3 <> 1 GROUP BY g"), std::string("")}) {
      SCOPED_TRACE(tail);
      std::vector<std::vector<std::string>> const rows =
          Rows((tail.empty() ? "SELECT 0, " : "SELECT g, ") + select + tail);
      ASSERT_FALSE(rows.empty());
      for (std::vector<std::string> const& row : rows) {
        ASSERT_EQ(row.size(), 11u);
        for (size_t pair = 1; pair < row.size(); pair += 2)
          EXPECT_EQ(row[pair], row[pair + 1]) << "column " << pair;
      }
    }
  }
}

}  // namespace
}  // namespace tqr::test
