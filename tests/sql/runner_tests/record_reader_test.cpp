#include "sql/runner/record_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace tqr::sqltest {
namespace {

// A record in one line, so that a case states all of what was read.
std::string Describe(const Record& record) {
  std::string text = std::to_string(record.line) + ":";
  for (const Condition& condition : record.conditions)
    text += (condition.onlyIf ? " onlyif " : " skipif ") + condition.engine + ";";
  switch (record.kind) {
    case RecordKind::Halt:
      return text + " halt";
    case RecordKind::Reopen:
      return text + " reopen";
    case RecordKind::HashThreshold:
      return text + " hash-threshold " + std::to_string(record.hashThreshold);
    case RecordKind::Statement:
      text += record.error ? " statement error" : " statement ok";
      if (record.error && record.error->code) text += " code=" + std::to_string(*record.error->code);
      if (record.error && record.error->message) text += " message=<" + *record.error->message + ">";
      break;
    case RecordKind::Query: {
      static const char* const kSorts[] = {"nosort", "rowsort", "valuesort"};
      text += " query " + record.types + " " + kSorts[static_cast<int>(record.sort)];
      if (!record.label.empty()) text += " " + record.label;
      break;
    }
  }
  text += " sql=<" + record.sql + ">";
  if (record.hasExpected) {
    text += " expected=";
    for (const std::string& value : record.expected) text += "<" + value + ">";
  }
  return text;
}

struct ReadCase {
  const char* name;
  std::string text;
  std::vector<std::string> records;
};

void PrintTo(const ReadCase& row, std::ostream* out) {
  *out << row.name;
}

class ReadRecordsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRecordsTest, ReadsEachRecordWithItsLine) {
  ReadResult read = ReadRecords(GetParam().text);
  for (const ReadFault& fault : read.faults) ADD_FAILURE() << "line " << fault.line << ": " << fault.what;
  std::vector<std::string> described;
  for (const Record& record : read.records) described.push_back(Describe(record));
  EXPECT_EQ(described, GetParam().records);
}

const ReadCase kReadCases[] = {
    {"statement ok spans its lines",
     "statement ok\nCREATE TABLE t(\n  a INTEGER)\n",
     {"1: statement ok sql=<CREATE TABLE t(\n  a INTEGER)>"}},
    {"statement error with code and message",
     "statement error 0x90511 Function \"NoSuchFn\" is not found.  \nSELECT NoSuchFn(1)",
     {"1: statement error code=591121 message=<Function \"NoSuchFn\" is not found.> sql=<SELECT "
      "NoSuchFn(1)>"}},
    {"statement error with a code alone",
     "statement error 0X7501\nSELECT ?\n",
     {"1: statement error code=29953 sql=<SELECT ?>"}},
    {"statement error with a message alone",
     "statement error It's too few binding params.\nSELECT ?\n",
     {"1: statement error message=<It's too few binding params.> sql=<SELECT ?>"}},
    {"statement error with neither", "statement error\nSELECT ?\n", {"1: statement error sql=<SELECT ?>"}},
    {"query defaults to nosort",
     "query IT\nSELECT 1, 'x'\n----\n1\nx\n",
     {"1: query IT nosort sql=<SELECT 1, 'x'> expected=<1><x>"}},
    {"query with sort mode and label",
     "query I rowsort label-0\nSELECT pk FROM t\n----\n3\n1\n",
     {"1: query I rowsort label-0 sql=<SELECT pk FROM t> expected=<3><1>"}},
    {"valuesort",
     "query RR valuesort\nSELECT 2.5, 1\n----\n1\n2.5\n",
     {"1: query RR valuesort sql=<SELECT 2.5, 1> expected=<1><2.5>"}},
    {"query without results only runs",
     "query I nosort\nSELECT 1\n\nstatement ok\nSELECT 2\n",
     {"1: query I nosort sql=<SELECT 1>", "4: statement ok sql=<SELECT 2>"}},
    {"query with an empty result",
     "query I nosort\nSELECT 1 WHERE 1 = 0\n----\n\nhalt\n",
     {"1: query I nosort sql=<SELECT 1 WHERE 1 = 0> expected=", "5: halt"}},
    {"values keep their spaces",
     "query T\nSELECT ' a '\n----\n a \n",
     {"1: query T nosort sql=<SELECT ' a '> expected=< a >"}},
    {"conditions stack on the record below",
     "skipif mysql\nonlyif zarquine\nstatement ok\nSELECT 1\n",
     {"3: skipif mysql; onlyif zarquine; statement ok sql=<SELECT 1>"}},
    {"reopen between records",
     "statement ok\nSELECT 1\n\nreopen\nonlyif zarquine\nreopen\nquery I\nSELECT 2\n",
     {"1: statement ok sql=<SELECT 1>", "4: reopen", "6: onlyif zarquine; reopen",
      "7: query I nosort sql=<SELECT 2>"}},
    {"one-line records need no blank line after them",
     "hash-threshold 8\nonlyif other\nhalt\nstatement ok\nSELECT 1\n",
     {"1: hash-threshold 8", "3: onlyif other; halt", "4: statement ok sql=<SELECT 1>"}},
    {"comments and blank lines between records count as lines",
     "# a comment\n\n   \nstatement ok\nSELECT 1\n\n# another\nquery I\nSELECT 2\n----\n2",
     {"4: statement ok sql=<SELECT 1>", "8: query I nosort sql=<SELECT 2> expected=<2>"}},
    {"CRLF line ends",
     "statement ok\r\nSELECT 1\r\n\r\nquery T\r\nSELECT 'a'\r\n----\r\na\r\n",
     {"1: statement ok sql=<SELECT 1>", "4: query T nosort sql=<SELECT 'a'> expected=<a>"}},
    {"an empty text has no records", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Formats, ReadRecordsTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& row) { return tqr::test::CaseName(row.index, row.param.name); });

struct FaultCase {
  const char* name;
  std::string text;
  int line;
  std::string what;
};

void PrintTo(const FaultCase& row, std::ostream* out) {
  *out << row.name;
}

class ReadFaultTest : public ::testing::TestWithParam<FaultCase> {};

// A bad block is told with its line and skipped; the record after it is read.
TEST_P(ReadFaultTest, TellsTheBlockAndReadsOn) {
  const FaultCase& fault = GetParam();
  ReadResult read = ReadRecords("statement ok\nSELECT 0\n\n" + fault.text + "\n\nstatement ok\nSELECT 9\n");
  ASSERT_EQ(read.faults.size(), 1u);
  EXPECT_EQ(read.faults[0].line, fault.line);
  EXPECT_EQ(read.faults[0].what, fault.what);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[1].sql, "SELECT 9");
}

const FaultCase kFaultCases[] = {
    {"unknown record", "select 1\nFROM t", 4, "unknown record \"select\""},
    {"statement without ok or error", "statement\nSELECT 1", 4, "\"statement\" takes \"ok\" or \"error\""},
    {"statement okay", "statement okay\nSELECT 1", 4, "\"statement\" takes \"ok\" or \"error\""},
    {"statement ok with more", "statement ok 0x7501\nSELECT 1", 4, "\"statement ok\" takes nothing more"},
    {"statement without SQL", "statement ok", 4, "a record without SQL"},
    {"dashes in a statement", "statement ok\nSELECT 1\n----\n1", 6, "\"----\" in a statement"},
    {"query without types", "query\nSELECT 1", 4, "\"query\" takes its column types"},
    {"unknown type letter", "query IX\nSELECT 1, 2", 4, "column types are I, T or R: \"IX\""},
    {"unknown sort mode", "query I sorted\nSELECT 1", 4, "unknown sort mode \"sorted\""},
    {"too many words", "query I rowsort label-1 more\nSELECT 1", 4,
     "\"query\" takes types, a sort mode and a label"},
    {"query without SQL", "query I\n----\n1", 4, "a record without SQL"},
    {"hash-threshold without number", "hash-threshold eight", 4, "\"hash-threshold\" takes one number"},
    {"halt with more", "halt now", 4, "\"halt\" takes nothing more"},
    {"reopen with more", "reopen now", 4, "\"reopen\" takes nothing more"},
    {"condition without engine", "skipif\nstatement ok\nSELECT 1", 4, "\"skipif\" takes one engine name"},
    {"condition without record", "onlyif zarquine", 4, "a condition without a record below it"},
    {"bad record below a condition", "onlyif zarquine\nquery Q\nSELECT 1", 5,
     "column types are I, T or R: \"Q\""},
};

INSTANTIATE_TEST_SUITE_P(Faults, ReadFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& row) { return tqr::test::CaseName(row.index, row.param.name); });

}  // namespace
}  // namespace tqr::sqltest
