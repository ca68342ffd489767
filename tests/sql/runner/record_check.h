// Runs one statement or query record on the engine and compares what came
// with what the record expects. A failure is told as "<what was expected> /
// <what came>"; the caller puts the file and line in front.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "sql/runner/engine_adapter.h"
#include "sql/runner/record.h"

namespace tqr::sqltest {

// The hashed values of the first query of each label, and its line.
struct LabelResult {
  std::string hash;
  int line = 0;
};
using LabelResults = std::map<std::string, LabelResult>;

// The text of an engine error as the failures show it: "error 0x<code> <message>".
std::string DescribeError(const EngineError& error);

// Empty when the statement did what the record says.
std::optional<std::string> CheckStatement(const Record& record, EngineAdapter& engine);

// Empty when the query's values are the record's (and those of its label's
// first query). hashThreshold is the file's current "hash-threshold".
std::optional<std::string> CheckQuery(const Record& record, uint32_t hashThreshold, EngineAdapter& engine,
                                      LabelResults& labels);

}  // namespace tqr::sqltest
