#include "sql/runner/record_reader.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

namespace tqr::sqltest {
namespace {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The line's words, and where each begins (for "the rest of the line").
struct Words {
  std::vector<std::string_view> words;
  std::vector<size_t> starts;
};

Words SplitWords(std::string_view line) {
  Words split;
  size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
    size_t end = line.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = line.size();
    split.words.push_back(line.substr(at, end - at));
    split.starts.push_back(at);
    at = end;
  }
  return split;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view digits, int base) {
  Number value{};
  if (digits.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<uint32_t> ParseErrorCode(std::string_view word) {
  if (word.size() < 3 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return std::nullopt;
  return ParseNumber<uint32_t>(word.substr(2), 16);
}

std::optional<SortMode> ParseSortMode(std::string_view word) {
  if (word == "nosort") return SortMode::NoSort;
  if (word == "rowsort") return SortMode::RowSort;
  if (word == "valuesort") return SortMode::ValueSort;
  return std::nullopt;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : mLines(SplitLines(text)) {}

  ReadResult Read() {
    while (SkipToBlock()) {
      int start = LineNumber();
      std::string fault = ReadBlock();
      if (!fault.empty()) {
        mResult.faults.push_back({mFaultLine ? mFaultLine : start, std::move(fault)});
        while (mAt < mLines.size() && !IsBlank(mLines[mAt])) ++mAt;
      }
    }
    return std::move(mResult);
  }

 private:
  int LineNumber() const { return static_cast<int>(mAt) + 1; }
  bool AtBlockEnd() const { return mAt >= mLines.size() || IsBlank(mLines[mAt]); }

  // Passes blank and comment lines; false at the end of the text.
  bool SkipToBlock() {
    while (mAt < mLines.size() && (IsBlank(mLines[mAt]) || mLines[mAt].front() == '#')) ++mAt;
    return mAt < mLines.size();
  }

  // One record from the current line; the text of a fault, or empty.
  std::string ReadBlock() {
    mFaultLine = 0;
    Record record;
    Words head = SplitWords(mLines[mAt]);
    while (head.words[0] == "skipif" || head.words[0] == "onlyif") {
      if (head.words.size() != 2)
        return Fault("\"" + std::string(head.words[0]) + "\" takes one engine name");
      record.conditions.push_back({head.words[0] == "onlyif", std::string(head.words[1])});
      ++mAt;
      if (AtBlockEnd()) return Fault("a condition without a record below it");
      head = SplitWords(mLines[mAt]);
    }
    record.line = LineNumber();
    std::string_view line = mLines[mAt];
    ++mAt;
    std::string_view kind = head.words[0];
    std::string fault;
    if (kind == "statement") {
      fault = ReadStatement(record, line, head);
    } else if (kind == "query") {
      fault = ReadQuery(record, head);
    } else if (kind == "hash-threshold") {
      std::optional<uint32_t> threshold;
      if (head.words.size() == 2) threshold = ParseNumber<uint32_t>(head.words[1], 10);
      if (!threshold) return Fault("\"hash-threshold\" takes one number", record.line);
      record.kind = RecordKind::HashThreshold;
      record.hashThreshold = *threshold;
    } else if (kind == "halt") {
      if (head.words.size() != 1) return Fault("\"halt\" takes nothing more", record.line);
      record.kind = RecordKind::Halt;
    } else if (kind == "reopen") {
      if (head.words.size() != 1) return Fault("\"reopen\" takes nothing more", record.line);
      record.kind = RecordKind::Reopen;
    } else {
      return Fault("unknown record \"" + std::string(kind) + "\"", record.line);
    }
    if (!fault.empty()) return fault;
    mResult.records.push_back(std::move(record));
    return {};
  }

  std::string ReadStatement(Record& record, std::string_view line, const Words& head) {
    record.kind = RecordKind::Statement;
    if (head.words.size() < 2 || (head.words[1] != "ok" && head.words[1] != "error"))
      return Fault("\"statement\" takes \"ok\" or \"error\"", record.line);
    if (head.words[1] == "ok") {
      if (head.words.size() > 2) return Fault("\"statement ok\" takes nothing more", record.line);
    } else {
      ExpectedError expected;
      size_t next = 2;
      if (head.words.size() > next) {
        if (auto code = ParseErrorCode(head.words[next])) {
          expected.code = code;
          ++next;
        }
      }
      if (head.words.size() > next) expected.message = std::string(TrimRight(line.substr(head.starts[next])));
      record.error = std::move(expected);
    }
    return ReadSql(record, false);
  }

  std::string ReadQuery(Record& record, const Words& head) {
    record.kind = RecordKind::Query;
    if (head.words.size() < 2) return Fault("\"query\" takes its column types", record.line);
    if (head.words.size() > 4) return Fault("\"query\" takes types, a sort mode and a label", record.line);
    record.types = head.words[1];
    if (record.types.find_first_not_of("ITR") != std::string::npos)
      return Fault("column types are I, T or R: \"" + record.types + "\"", record.line);
    if (head.words.size() > 2) {
      auto sort = ParseSortMode(head.words[2]);
      if (!sort) return Fault("unknown sort mode \"" + std::string(head.words[2]) + "\"", record.line);
      record.sort = *sort;
    }
    if (head.words.size() > 3) record.label = head.words[3];
    std::string fault = ReadSql(record, true);
    if (!fault.empty() || AtBlockEnd()) return fault;
    ++mAt;  // "----"
    record.hasExpected = true;
    for (; !AtBlockEnd(); ++mAt) record.expected.emplace_back(mLines[mAt]);
    return {};
  }

  // The SQL lines up to the end of the block, or up to "----" in a query.
  std::string ReadSql(Record& record, bool query) {
    for (; !AtBlockEnd(); ++mAt) {
      std::string_view line = mLines[mAt];
      if (TrimRight(line) == "----") {
        if (!query) return Fault("\"----\" in a statement", LineNumber());
        break;
      }
      if (!record.sql.empty()) record.sql += '\n';
      record.sql += line;
    }
    if (TrimRight(record.sql).empty()) return Fault("a record without SQL", record.line);
    return {};
  }

  std::string Fault(std::string what, int line = 0) {
    mFaultLine = line;
    return what;
  }

  std::vector<std::string_view> mLines;
  size_t mAt = 0;
  int mFaultLine = 0;
  ReadResult mResult;
};

}  // namespace

ReadResult ReadRecords(std::string_view text) {
  return Reader(text).Read();
}

}  // namespace tqr::sqltest
