// How the grammar parser reports what it cannot parse and names its tokens.
// The generated parser keeps a table of its token names (index 0 "<0>", 1
// "EOF", 2 "<2>", 3 "NULL_TREE_LOOKAHEAD", then the grammar's tokens) with a
// null entry after the last; an index above the token count names nothing.
#pragma once

#include <ostream>
#include <string>

namespace tqr::zsql {

// Writes the error's text and a line feed to the parser's error stream;
// without a stream nothing is written.
void ReportParserError(std::ostream* errorStream, std::string const& text);

// The name of token `index` in a table of `count` names and its null entry;
// null above `count` and below 0.
char const* TokenNameAt(char const* const* names, int count, int index);

}  // namespace tqr::zsql
