// Reads a sqllogictest file into records. The format, one record a block of
// lines that a blank line or the end of the file closes:
//
//   skipif <engine>            zero or more conditions: the record below runs
//   onlyif <engine>            unless / only if the engine is "zarquine"
//   statement ok               the SQL lines below run without an error
//   statement error [<code>] [<message>]
//                              they fail; a code (0x and hex digits) and a message
//                              (the rest of the line) must match exactly when given
//   query <types> [nosort|rowsort|valuesort] [<label>]
//   <SQL lines>                a query with one type letter a column: I integer,
//   ----                       T text, R real; then its values, one a line, or
//   <values>                   "<n> values hashing to <md5>"; without "----" the
//                              query only has to run
//   hash-threshold <n>         from here on, results of more than n values are
//                              compared by the MD5 of their lines (0: never)
//   halt                       ends the file
//   reopen                     closes the database and opens it again (this
//                              runner's own: what a file made must come back)
//
// hash-threshold, halt and reopen are one line each and may be followed
// directly by the next record. Lines starting with '#' between records are comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/runner/record.h"

namespace tqr::sqltest {

// A block that is not a record: the reader skips to the next blank line.
struct ReadFault {
  int line = 0;
  std::string what;
};

struct ReadResult {
  std::vector<Record> records;
  std::vector<ReadFault> faults;
};

ReadResult ReadRecords(std::string_view text);

}  // namespace tqr::sqltest
