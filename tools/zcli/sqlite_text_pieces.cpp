#include "tools/zcli/sqlite_text_pieces.h"

#include <string>

#include "tools/sqlite/sqlite_api.h"
#include "tools/sqlite/sqlite_statement.h"

namespace ZCLI {
namespace {

// Where the quoted text, quoted name or comment that starts at `at` ends
// (past its closing mark, or at the end of the text when it has none); `at`
// itself when none starts there. A doubled quote inside reads as a close
// and a new open, which ends at the same place.
size_t skipQuoted(std::string_view text, size_t at) {
  auto past = [&](std::string_view close, size_t from) {
    size_t const end = text.find(close, from);
    return end == std::string_view::npos ? text.size() : end + close.size();
  };
  switch (text[at]) {
    case '\'':
    case '"':
    case '`':
      return past(text.substr(at, 1), at + 1);
    case '[':
      return past("]", at + 1);
    case '-':
      return text.substr(at, 2) == "--" ? past("\n", at + 2) : at;
    case '/':
      return text.substr(at, 2) == "/*" ? past("*/", at + 2) : at;
    default:
      return at;
  }
}

// Blanks, comments and lone semicolons go with the statement before them,
// whose rest they are, as the engine reads it.
void add(std::vector<std::string_view>& pieces, std::string_view piece) {
  if (pieces.empty() || !tqr::zsql::IsBlankSql(piece)) {
    pieces.push_back(piece);
    return;
  }
  std::string_view& last = pieces.back();
  last = std::string_view(last.data(), last.size() + piece.size());
}

}  // namespace

std::vector<std::string_view> sqliteTextPieces(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return {text};
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t at = 0; at < text.size();) {
    size_t const skipped = skipQuoted(text, at);
    if (skipped != at) {
      at = skipped;
      continue;
    }
    ++at;
    if (text[at - 1] != ';') continue;
    // A trigger's body holds semicolons of its own: the library's own test
    // tells the one that ends the statement.
    std::string const piece(text.substr(start, at - start));
    if (sqlite3_complete(piece.c_str()) == 0) continue;
    add(pieces, text.substr(start, at - start));
    start = at;
  }
  if (start < text.size() || pieces.empty()) add(pieces, text.substr(start));
  return pieces;
}

}  // namespace ZCLI
