#include "tools/zcli/sqlite_text_pieces.h"

#include <memory>

#include "tools/sqlite/sqlite_statement.h"
#include "tools/zcli/statement_end.h"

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
  // A trigger's body holds semicolons of its own: the library's own reading
  // tells the one that ends the statement, kept from one semicolon to the
  // next so that a body of many statements is read once.
  std::unique_ptr<ZCLI_StatementEnd> const ending = sqliteStatementEnd();
  size_t start = 0;
  for (size_t at = 0; at < text.size();) {
    size_t const skipped = skipQuoted(text, at);
    if (skipped != at) {
      at = skipped;
      continue;
    }
    ++at;
    if (text[at - 1] != ';' || !ending->readOn(text.substr(start, at - start))) continue;
    add(pieces, text.substr(start, at - start));
    ending->reset();
    start = at;
  }
  if (start < text.size() || pieces.empty()) add(pieces, text.substr(start));
  return pieces;
}

}  // namespace ZCLI
