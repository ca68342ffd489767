#include "sql/runner/file_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "sql/runner_tests/fake_engine.h"
#include "support/case_names.h"

namespace tqr::sqltest {
namespace {

using test::FakeEngine;

struct RunCase {
  const char* name;
  std::string text;
  std::function<void(FakeEngine&)> tell;
  std::string failures;  // what the run tells, line by line
  int passed;
  int failed;
  int skipped;
};

void PrintTo(const RunCase& row, std::ostream* out) {
  *out << row.name;
}

class RunFileTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunFileTest, TellsEachFailureWithFileAndLine) {
  const RunCase& run = GetParam();
  FakeEngine engine;
  if (run.tell) run.tell(engine);
  std::ostringstream failures;
  RunCounts counts = RunFile("sql/x.test", run.text, engine, failures);
  EXPECT_EQ(failures.str(), run.failures);
  EXPECT_EQ(counts.passed, run.passed);
  EXPECT_EQ(counts.failed, run.failed);
  EXPECT_EQ(counts.skipped, run.skipped);
}

const std::string kTwoRows = "query IT nosort\nSELECT a, b\n----\n1\nx\n2\ny\n";
void TwoRows(FakeEngine& engine) {
  engine.Answers("SELECT a, b", 2, {{int64_t{1}, std::string("x")}, {int64_t{2}, std::string("y")}});
}

const RunCase kRunCases[] = {
    // Statements.
    {"statement ok that runs", "statement ok\nCREATE T", [](FakeEngine& e) { e.Succeeds("CREATE T"); }, "", 1,
     0, 0},
    {"statement ok that fails", "\nstatement ok\nCREATE T",
     [](FakeEngine& e) { e.Fails("CREATE T", 0x21502, "Too much."); },
     "sql/x.test:2: expected ok / got error 0x21502 Too much.\n", 0, 1, 0},
    {"statement error takes any error", "statement error\nSELECT ?",
     [](FakeEngine& e) { e.Fails("SELECT ?", 0x7501, "Few."); }, "", 1, 0, 0},
    {"statement error that runs", "statement error 0x7501 Few.\nSELECT ?",
     [](FakeEngine& e) { e.Succeeds("SELECT ?"); }, "sql/x.test:1: expected error 0x7501 Few. / got ok\n", 0,
     1, 0},
    {"error code and message that match", "statement error 0x90511 Function \"F\" is not found.\nSELECT F(1)",
     [](FakeEngine& e) { e.Fails("SELECT F(1)", 0x90511, "Function \"F\" is not found."); }, "", 1, 0, 0},
    {"another error code", "statement error 0x90511\nSELECT F(1)",
     [](FakeEngine& e) { e.Fails("SELECT F(1)", 0x7501, "Few."); },
     "sql/x.test:1: expected error 0x90511 / got error 0x7501 Few.\n", 0, 1, 0},
    {"another message", "statement error Function \"F\" is not found.\nSELECT F(1)",
     [](FakeEngine& e) { e.Fails("SELECT F(1)", 0x90511, "Function \"F\" is not found"); },
     "sql/x.test:1: expected error Function \"F\" is not found. / got error 0x90511 Function \"F\" is not "
     "found\n",
     0, 1, 0},

    // Queries.
    {"query values that match", kTwoRows, TwoRows, "", 1, 0, 0},
    {"query values that differ", "query IT nosort\nSELECT a, b\n----\n1\nx\n2\nz\n", TwoRows,
     "sql/x.test:1: expected 4 values: 1 | x | 2 | z / got 4 values: 1 | x | 2 | y\n", 0, 1, 0},
    {"nosort minds the order", "query IT nosort\nSELECT a, b\n----\n2\ny\n1\nx\n", TwoRows,
     "sql/x.test:1: expected 4 values: 2 | y | 1 | x / got 4 values: 1 | x | 2 | y\n", 0, 1, 0},
    {"rowsort sorts rows on both sides", "query IT rowsort\nSELECT a, b\n----\n2\ny\n1\nx\n", TwoRows, "", 1,
     0, 0},
    {"valuesort sorts values on both sides", "query IT valuesort\nSELECT a, b\n----\ny\nx\n2\n1\n", TwoRows,
     "", 1, 0, 0},
    {"rowsort keeps a row's values", "query IT rowsort\nSELECT a, b\n----\n1\ny\n2\nx\n", TwoRows,
     "sql/x.test:1: expected 4 values: 1 | y | 2 | x / got 4 values: 1 | x | 2 | y\n", 0, 1, 0},
    {"fewer columns than types", "query ITI\nSELECT a, b\n----\n1\n", TwoRows,
     "sql/x.test:1: expected 3 columns / got 2 columns\n", 0, 1, 0},
    {"a value its letter cannot show", "query II\nSELECT a, b\n----\n1\n", TwoRows,
     "sql/x.test:1: expected values of types II / got row 1, column 2: a text where the record says I\n", 0,
     1, 0},
    {"query that fails", "query I\nSELECT q\n----\n1\n",
     [](FakeEngine& e) { e.Fails("SELECT q", 0x90511, "No q."); },
     "sql/x.test:1: expected rows / got error 0x90511 No q.\n", 0, 1, 0},
    {"query without results only runs", "query I\nSELECT 1",
     [](FakeEngine& e) { e.Answers("SELECT 1", 1, {{int64_t{5}}}); }, "", 1, 0, 0},
    {"empty result", "query I\nSELECT 1\n----\n", [](FakeEngine& e) { e.Answers("SELECT 1", 1, {}); }, "", 1,
     0, 0},
    {"no rows where one is expected", "query I\nSELECT 1\n----\n1\n",
     [](FakeEngine& e) { e.Answers("SELECT 1", 1, {}); },
     "sql/x.test:1: expected 1 value: 1 / got 0 values\n", 0, 1, 0},
    {"a value of some hundred thousand characters",
     "query T\nSELECT w\n----\n" + std::string(200000, '7') + "\n",
     [](FakeEngine& e) { e.Answers("SELECT w", 1, {{std::string(200000, '7')}}); }, "", 1, 0, 0},
    {"null and empty text", "query TT\nSELECT n\n----\nNULL\n(empty)\n",
     [](FakeEngine& e) {
       e.Answers("SELECT n", 2, {{std::monostate{}, std::string()}});
     },
     "", 1, 0, 0},

    // Hashes and labels.
    {"above the threshold values compare by hash",
     "hash-threshold 3\n\nquery IT rowsort\nSELECT a, b\n----\n4 values hashing to "
     "8e0a0b6bf4a2d1e2c2b35c3d0bd11f37\n",
     TwoRows,
     "sql/x.test:3: expected 4 values hashing to 8e0a0b6bf4a2d1e2c2b35c3d0bd11f37 / got 4 values hashing to "
     "88855b2fac6eee835c10607aa53bcf93\n",
     0, 1, 0},
    {"the hash of the sorted values", "hash-threshold 3\n\nquery IT rowsort\nSELECT a, b\n----\n2\ny\n1\nx\n",
     TwoRows,
     "sql/x.test:3: expected 4 values: 2 | y | 1 | x / got 4 values hashing to "
     "88855b2fac6eee835c10607aa53bcf93\n",
     0, 1, 0},
    {"up to the threshold values compare as values", "hash-threshold 4\n\n" + kTwoRows, TwoRows, "", 1, 0, 0},
    {"a hash line compares by hash without a threshold",
     "query IT rowsort\nSELECT a, b\n----\n4 values hashing to 88855b2fac6eee835c10607aa53bcf93\n", TwoRows,
     "", 1, 0, 0},
    {"queries of one label give one result",
     "query I rowsort label-1\nSELECT 1\n\nquery I rowsort label-1\nSELECT 2\n\nquery I rowsort "
     "label-2\nSELECT 2\n",
     [](FakeEngine& e) {
       e.Answers("SELECT 1", 1, {{int64_t{1}}});
       e.Answers("SELECT 2", 1, {{int64_t{2}}});
     },
     "sql/x.test:4: expected the values of label-1 at line 1, 1 values hashing to "
     "b026324c6904b2a9cb4b88d6d61c81d1 / "
     "got 1 values hashing to 26ab0db90d72e28ad0ba1e22ee510510\n",
     2, 1, 0},

    // Conditions and halt.
    {"skipif zarquine does not run", "skipif zarquine\nstatement ok\nBAD\n\nstatement ok\nGOOD\n",
     [](FakeEngine& e) { e.Succeeds("GOOD"); }, "", 1, 0, 1},
    {"onlyif another engine does not run", "onlyif sqlite\nstatement ok\nBAD\n", nullptr, "", 0, 0, 1},
    {"onlyif zarquine and skipif another run", "onlyif zarquine\nskipif sqlite\nstatement ok\nGOOD\n",
     [](FakeEngine& e) { e.Succeeds("GOOD"); }, "", 1, 0, 0},
    {"halt ends the run", "statement ok\nGOOD\n\nhalt\n\nstatement ok\nBAD\n\nquery I\nBAD\n",
     [](FakeEngine& e) { e.Succeeds("GOOD"); }, "", 1, 0, 2},
    {"halt for another engine", "onlyif mysql\nhalt\n\nstatement ok\nGOOD\n",
     [](FakeEngine& e) { e.Succeeds("GOOD"); }, "", 1, 0, 0},
    {"hash-threshold for another engine", "onlyif mysql\nhash-threshold 1\n\n" + kTwoRows, TwoRows, "", 1, 0,
     0},

    // The run goes on.
    {"every failure is told", "statement ok\nBAD 1\n\nstatement ok\nGOOD\n\nstatement ok\nBAD 2\n",
     [](FakeEngine& e) { e.Succeeds("GOOD"); },
     "sql/x.test:1: expected ok / got error 0x99000 not told: BAD 1\nsql/x.test:7: expected ok / got error "
     "0x99000 not "
     "told: BAD 2\n",
     1, 2, 0},
    {"a block that is no record fails", "statemnet ok\nBAD\n\nstatement ok\nGOOD\n",
     [](FakeEngine& e) { e.Succeeds("GOOD"); },
     "sql/x.test:1: expected a record / got unknown record \"statemnet\"\n", 1, 1, 0},

    // A reopen passes when the database comes back; a refused one fails
    // its line, and the run goes on.
    {"a reopen passes", "statement ok\nGOOD\n\nreopen\n", [](FakeEngine& e) { e.Succeeds("GOOD"); }, "", 2, 0,
     0},
    {"a refused reopen fails its line", "reopen\nstatement ok\nGOOD\n",
     [](FakeEngine& e) { e.Succeeds("GOOD").RefusesReopen(0x59505, "gone"); },
     "sql/x.test:1: expected the database to reopen / got error 0x59505 gone\n", 1, 1, 0},
    {"a reopen for another engine", "onlyif mysql\nreopen\n", nullptr, "", 0, 0, 1},

    // The close ends every file.
    {"a refused close fails the file after its records", "statement ok\nBAD\n\nstatement ok\nGOOD\n",
     [](FakeEngine& e) { e.Succeeds("GOOD").RefusesClose(0x40003, "refused"); },
     "sql/x.test:1: expected ok / got error 0x99000 not told: BAD\n"
     "sql/x.test: expected the database to close / got error 0x40003 refused\n",
     1, 2, 0},
    {"a refused close fails a halted file", "halt\n\nstatement ok\nGOOD\n",
     [](FakeEngine& e) { e.RefusesClose(0x40003, "refused"); },
     "sql/x.test: expected the database to close / got error 0x40003 refused\n", 0, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Records, RunFileTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& row) { return tqr::test::CaseName(row.index, row.param.name); });

TEST(RunFileTest, SkippedRecordsReachNoEngine) {
  FakeEngine engine;
  engine.Succeeds("GOOD");
  std::ostringstream failures;
  RunFile("x.test",
          "skipif zarquine\nstatement ok\nBAD 1\n\nstatement ok\nGOOD\n\nhalt\n\nstatement ok\nBAD 2\n",
          engine, failures);
  EXPECT_EQ(engine.texts(), std::vector<std::string>{"GOOD"});
  EXPECT_EQ(engine.closes(), 1);
}

TEST(RunFileTest, ReopensWhereTheFileSays) {
  FakeEngine engine;
  engine.Succeeds("GOOD");
  std::ostringstream failures;
  RunFile("x.test", "reopen\nstatement ok\nGOOD\n\nreopen\n\nskipif zarquine\nreopen\n", engine, failures);
  EXPECT_EQ(engine.reopens(), 2);
  EXPECT_EQ(engine.closes(), 1);
}

}  // namespace
}  // namespace tqr::sqltest
