#include "sql/runner/result_format.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "zshared/foundation/hashes/md5.h"

namespace tqr::sqltest {
namespace {

std::string RealText(double value) {
  std::array<char, 64> buffer;
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string("?");
}

std::string TextText(const std::string& value) {
  if (value.empty()) return "(empty)";
  std::string shown = value;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '@';
  return shown;
}

FormattedValue Mismatch(char type, const char* kind) {
  return {false, std::string("a ") + kind + " where the record says " + type};
}

}  // namespace

FormattedValue FormatValue(char type, const ResultValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return {true, "NULL"};
  if (const auto* integer = std::get_if<int64_t>(&value)) return {true, std::to_string(*integer)};
  if (const auto* natural = std::get_if<uint64_t>(&value)) return {true, std::to_string(*natural)};
  if (const auto* real = std::get_if<double>(&value)) {
    if (type == 'I') return Mismatch(type, "real");
    return {true, RealText(*real)};
  }
  if (type != 'T') return Mismatch(type, "text");
  return {true, TextText(std::get<std::string>(value))};
}

std::variant<std::vector<std::string>, std::string> FormatRows(std::string_view types,
                                                               const std::vector<ResultRow>& rows) {
  std::vector<std::string> values;
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].size() != types.size())
      return "row " + std::to_string(row + 1) + " has " + std::to_string(rows[row].size()) + " values";
    for (size_t column = 0; column < types.size(); ++column) {
      FormattedValue formatted = FormatValue(types[column], rows[row][column]);
      if (!formatted.ok)
        return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ": " +
               formatted.text;
      values.push_back(std::move(formatted.text));
    }
  }
  return values;
}

std::string HashValues(const std::vector<std::string>& values) {
  std::string joined;
  for (const std::string& value : values) {
    joined += value;
    joined += '\n';
  }
  uint8_t digest[16];
  Md5Digest(joined.data(), joined.size(), digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return std::to_string(values.size()) + " values hashing to " + hex;
}

}  // namespace tqr::sqltest
