// One record of a sqllogictest file, as the reader found it (record_reader.h
// gives the format).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tqr::sqltest {

enum class RecordKind { Statement, Query, HashThreshold, Halt, Reopen };

// How the values of a query are ordered before they are compared.
enum class SortMode { NoSort, RowSort, ValueSort };

// "skipif <engine>" or "onlyif <engine>" above a record.
struct Condition {
  bool onlyIf = false;
  std::string engine;
};

// What "statement error" expects; an absent part matches any error.
struct ExpectedError {
  std::optional<uint32_t> code;
  std::optional<std::string> message;
};

struct Record {
  RecordKind kind = RecordKind::Statement;
  // 1-based line of the record's "statement", "query", ... line.
  int line = 0;
  std::vector<Condition> conditions;
  // Its lines joined by '\n'.
  std::string sql;

  // "statement error": set; "statement ok": empty.
  std::optional<ExpectedError> error;

  // Queries: one type letter (I, T or R) per column.
  std::string types;
  SortMode sort = SortMode::NoSort;
  // Queries with the same label must give the same values.
  std::string label;
  // False when the query has no "----": it only has to run.
  bool hasExpected = false;
  std::vector<std::string> expected;

  // "hash-threshold": 0 never hashes.
  uint32_t hashThreshold = 0;
};

}  // namespace tqr::sqltest
