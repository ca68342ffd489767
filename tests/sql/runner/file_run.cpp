#include "sql/runner/file_run.h"

#include <cstdint>
#include <optional>
#include <string>

#include "sql/runner/record_check.h"
#include "sql/runner/record_reader.h"

namespace tqr::sqltest {
namespace {

bool RunsHere(const Record& record) {
  for (const Condition& condition : record.conditions)
    if (condition.onlyIf != (condition.engine == kEngineName)) return false;
  return true;
}

}  // namespace

RunCounts RunFile(std::string_view fileName, std::string_view text, EngineAdapter& engine,
                  std::ostream& failures) {
  RunCounts counts;
  ReadResult read = ReadRecords(text);
  for (const ReadFault& fault : read.faults) {
    failures << fileName << ':' << fault.line << ": expected a record / got " << fault.what << '\n';
    ++counts.failed;
  }
  uint32_t hashThreshold = 0;
  LabelResults labels;
  bool halted = false;
  for (const Record& record : read.records) {
    const bool runs = !halted && RunsHere(record);
    if (record.kind == RecordKind::Halt) {
      halted = halted || runs;
      continue;
    }
    if (record.kind == RecordKind::HashThreshold) {
      if (runs) hashThreshold = record.hashThreshold;
      continue;
    }
    if (!runs) {
      ++counts.skipped;
      continue;
    }
    std::optional<std::string> failure;
    if (record.kind == RecordKind::Reopen) {
      if (std::optional<EngineError> refused = engine.Reopen())
        failure = "expected the database to reopen / got " + DescribeError(*refused);
    } else {
      failure = record.kind == RecordKind::Statement ? CheckStatement(record, engine)
                                                     : CheckQuery(record, hashThreshold, engine, labels);
    }
    if (failure) {
      failures << fileName << ':' << record.line << ": " << *failure << '\n';
      ++counts.failed;
    } else {
      ++counts.passed;
    }
  }
  // A database that refuses to close kept none of what the file did since
  // its last commit: the file fails, whatever its records said.
  if (std::optional<EngineError> refused = engine.Close()) {
    failures << fileName << ": expected the database to close / got " << DescribeError(*refused) << '\n';
    ++counts.failed;
  }
  return counts;
}

}  // namespace tqr::sqltest
