#include "sql/runner/record_check.h"

#include <cstdio>
#include <regex>
#include <utility>
#include <vector>

#include "sql/runner/result_format.h"
#include "sql/runner/sort_mode.h"

namespace tqr::sqltest {
namespace {

std::string HexCode(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", code);
  return text;
}

std::string DescribeExpectedError(const ExpectedError& expected) {
  std::string text = "error";
  if (expected.code) text += " " + HexCode(*expected.code);
  if (expected.message) text += " " + *expected.message;
  return text;
}

std::string DescribeValues(const std::vector<std::string>& values) {
  std::string text = std::to_string(values.size()) + (values.size() == 1 ? " value" : " values");
  for (size_t at = 0; at < values.size(); ++at) text += (at == 0 ? ": " : " | ") + values[at];
  return text;
}

bool IsHashLine(const std::vector<std::string>& expected) {
  static const std::regex kHashLine("[0-9]+ values hashing to [0-9a-f]{32}");
  // A hash line is short; the matcher recurses once per character, and a
  // value of some thousand characters overflowed the stack.
  constexpr size_t kLongestHashLine = 64;
  return expected.size() == 1 && expected[0].size() <= kLongestHashLine &&
         std::regex_match(expected[0], kHashLine);
}

}  // namespace

std::string DescribeError(const EngineError& error) {
  std::string text = "error " + HexCode(error.code);
  if (!error.message.empty()) text += " " + error.message;
  return text;
}

std::optional<std::string> CheckStatement(const Record& record, EngineAdapter& engine) {
  std::optional<EngineError> error = engine.Execute(record.sql);
  if (!record.error) {
    if (error) return "expected ok / got " + DescribeError(*error);
    return std::nullopt;
  }
  const ExpectedError& expected = *record.error;
  if (!error) return "expected " + DescribeExpectedError(expected) + " / got ok";
  if ((expected.code && *expected.code != error->code) ||
      (expected.message && *expected.message != error->message))
    return "expected " + DescribeExpectedError(expected) + " / got " + DescribeError(*error);
  return std::nullopt;
}

std::optional<std::string> CheckQuery(const Record& record, uint32_t hashThreshold, EngineAdapter& engine,
                                      LabelResults& labels) {
  QueryAnswer answer = engine.Query(record.sql);
  if (answer.error) return "expected rows / got " + DescribeError(*answer.error);
  const size_t columns = record.types.size();
  if (answer.columnCount != columns)
    return "expected " + std::to_string(columns) + " columns / got " + std::to_string(answer.columnCount) +
           " columns";
  auto formatted = FormatRows(record.types, answer.rows);
  if (auto* mismatch = std::get_if<std::string>(&formatted))
    return "expected values of types " + record.types + " / got " + *mismatch;
  std::vector<std::string> values = std::move(std::get<std::vector<std::string>>(formatted));
  SortValues(record.sort, columns, values);
  const std::string hash = HashValues(values);

  if (record.hasExpected) {
    if (IsHashLine(record.expected) || (hashThreshold > 0 && values.size() > hashThreshold)) {
      std::string expected =
          record.expected.size() == 1 ? record.expected[0] : DescribeValues(record.expected);
      if (expected != hash) return "expected " + expected + " / got " + hash;
    } else {
      std::vector<std::string> expected = record.expected;
      SortValues(record.sort, columns, expected);
      if (expected != values)
        return "expected " + DescribeValues(expected) + " / got " + DescribeValues(values);
    }
  }
  if (!record.label.empty()) {
    auto [found, first] = labels.try_emplace(record.label, LabelResult{hash, record.line});
    if (!first && found->second.hash != hash)
      return "expected the values of " + record.label + " at line " + std::to_string(found->second.line) +
             ", " + found->second.hash + " / got " + hash;
  }
  return std::nullopt;
}

}  // namespace tqr::sqltest
