// A query's values as the records write them. Per type letter: I an integer
// in decimal; R a real (or an integer) as the shortest decimal text that reads
// back as the same double; T any value, numbers written as I and R write them.
// Every letter writes null as "NULL"; an empty text is "(empty)" and a control
// character inside a text is '@', so that each value stays one line. A value
// its letter cannot show (a text under I, a real under I) is a mismatch.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sql/runner/engine_adapter.h"

namespace tqr::sqltest {

// The value's text under the type letter, or the reason it has none.
struct FormattedValue {
  bool ok = false;
  std::string text;  // the value, or what is wrong with it
};

FormattedValue FormatValue(char type, const ResultValue& value);

// Every value of the rows in order, row by row; on a mismatch, the text that
// names the row and column (from 1) instead.
std::variant<std::vector<std::string>, std::string> FormatRows(std::string_view types,
                                                               const std::vector<ResultRow>& rows);

// "<n> values hashing to <md5>": the MD5, in lower-case hex, of the values each
// followed by '\n'.
std::string HashValues(const std::vector<std::string>& values);

}  // namespace tqr::sqltest
