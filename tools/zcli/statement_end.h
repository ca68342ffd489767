// Where a statement typed line by line ends, read as the engine reads texts,
// quoted names and comments. A reader keeps where its reading stands, so
// that each line is read once and a statement of many lines takes time by
// its length, not by its square.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace ZCLI {

class ZCLI_StatementEnd {
 public:
  virtual ~ZCLI_StatementEnd() = default;
  // `text` is the text of the last call with more bytes after it; for the
  // native engine the first of them is a line feed (lines are joined so).
  // Answers where the semicolon stands that ends the text, blanks and
  // comments after it aside; none while the statement goes on.
  virtual std::optional<size_t> readOn(std::string_view text) = 0;
  // Forgets the text read, for the next statement.
  virtual void reset() = 0;
};

// The native engine's reading: the ending semicolon is the text's last
// token. A semicolon inside a text or a comment ends nothing ("UPDATE t
// SET a = 1 -- all but one;" would run before its WHERE on the next line),
// and a comment after the last one holds no statement open.
std::unique_ptr<ZCLI_StatementEnd> nativeStatementEnd();
// SQLite's reading: the text is complete as the library tells it, and the
// ending semicolon is the last that completes the text up to it where the
// text before it is not complete (a trigger's body holds semicolons that end
// nothing).
std::unique_ptr<ZCLI_StatementEnd> sqliteStatementEnd();

}  // namespace ZCLI
