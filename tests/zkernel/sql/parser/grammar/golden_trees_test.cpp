#include <antlr/ANTLRException.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "zkernel/sql/parser/golden/all_tables.h"
#include "zkernel/sql/parser/grammar/grammar_fixture.h"
#include "zkernel/sql/parser/grammar/grammar_rules.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace golden_trees_test {
namespace {

using golden::GoldenTable;
using golden::kGoldenTables;

// One row of one subject's table.
struct Row {
  const GoldenTable* table;
  std::size_t index;
};

// gtest writes a row as its subject and place, not as its bytes.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.table->name << " row " << row.index;
}

std::vector<Row> Rows(bool refused) {
  std::vector<Row> rows;
  for (const GoldenTable& table : kGoldenTables) {
    const std::size_t count = refused ? table.refused.size() : table.trees.size();
    for (std::size_t i = 0; i < count; ++i) rows.push_back({&table, i});
  }
  return rows;
}

// The subject, then the row's place and the letters of its text.
template <bool kRefused>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  const GoldenTable& table = *info.param.table;
  struct Named {
    const char* sql;
  };
  const char* sql = kRefused ? table.refused[info.param.index].sql : table.trees[info.param.index].sql;
  return std::string(table.name) + "_" +
         test::SqlCaseName()(::testing::TestParamInfo<Named>(Named{sql}, info.param.index));
}

class GoldenTrees : public test::GrammarFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(GoldenTrees, TextBuildsItsTree) {
  const golden::GoldenTree& row = GetParam().table->trees[GetParam().index];
  SCOPED_TRACE(std::string(row.rule) + ": " + row.sql);
  EXPECT_EQ(ParseList(row.sql, test::RuleNamed(row.rule)), row.tree);
  EXPECT_EQ(Remaining(), "EOF");
  // The facade's nodes keep a rule node's name without a copy: the tree reads the same.
  EXPECT_EQ(ParseList(row.sql, test::RuleNamed(row.rule), true), row.tree) << "of SyntaxNodes";
}

INSTANTIATE_TEST_SUITE_P(Grammar, GoldenTrees, ::testing::ValuesIn(Rows(false)), RowName<false>);

class RefusedTexts : public test::GrammarFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(RefusedTexts, TextIsASyntaxError) {
  const golden::RefusedText& row = GetParam().table->refused[GetParam().index];
  SCOPED_TRACE(std::string(row.rule) + ": " + row.sql);
  bool refused = false;
  try {
    Parse(row.sql, test::RuleNamed(row.rule));
    // A rule that stops early leaves the rest to its caller, which refuses it.
    refused = Remaining() != "EOF";
  } catch (const antlr::ANTLRException&) {
    refused = true;
  } catch (const xDataSQLError& error) {
    // A number that does not fit 32 bits is refused as out of range.
    refused = error.get_ErrorCode() == ERR_NUMERIC_VALUE_OUT_OF_RANGE;
  }
  EXPECT_TRUE(refused);
}

INSTANTIATE_TEST_SUITE_P(Grammar, RefusedTexts, ::testing::ValuesIn(Rows(true)), RowName<true>);

}  // namespace
}  // namespace golden_trees_test
}  // namespace tqr::zsql
