// The interactive console: lines joined into statements that end with a
// semicolon, a history of the statements run, the exit words, and each
// statement run with the interrupt watcher armed.
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "tools/console/console_output.h"
#include "tools/console/line_editor.h"
#include "tools/console/statement_source.h"
#include "tools/output/unicode_text.h"
#include "tools/sqlite/sqlite_api.h"
#include "tools/zcli/zcli_runner.h"
#include "zkernel/sql/parser/lexer.h"

namespace ZCLI {
namespace {

constexpr std::string_view kPrompt = "zcli> ";
constexpr std::string_view kContinuationPrompt = "   -> ";

bool isExitWord(std::string_view text) {
  return text == "exit" || text == "quit" || text == ".exit" || text == ".quit";
}

// Redirected input opens with its first line once: a UTF-8 signature there
// is no SQL, as at the start of a script.
bool gRedirectedLineRead = false;

// What keeps a line typed or pasted at the console from the engine: a NUL
// would end its text early, and bytes that are no UTF-8 text (a terminal
// set to another encoding) would reach it as other characters than were
// typed. Such a statement is refused whole, rather than run changed.
std::optional<std::string> refusalOfConsoleLine(std::string_view line) {
  if (line.find('\0') != std::string_view::npos)
    return "the line holds a NUL character (^@), which no statement may hold: the statement is not run";
  if (!isValidUtf8(line))
    return "the line holds bytes that are no UTF-8 text (shown as \xEF\xBF\xBD): the statement is not run";
  return std::nullopt;
}

void skipOpeningSignature(std::string& line) {
  if (std::exchange(gRedirectedLineRead, true)) return;
  line.erase(0, utf8SignatureLength(line));
}

// The native engine's own scanner tells where its texts, quoted names and
// comments end.
class StatementEndScanner : private tqr::zsql::ZLexer {
 public:
  // Where the semicolon stands that is the last token of `text`, blanks and
  // comments after it aside.
  std::optional<size_t> endingSemicolon(std::string_view text) {
    put_SqlString(text.data(), text.data() + text.size());
    std::optional<size_t> semicolon;
    while (mPos < mEnd) {
      char const* const start = mPos;
      tqr::zsql::tokInfo info;
      TokenKind const kind = GetNextToken(info);
      // A hexadecimal text's scan already stands past its X.
      char const* const end = mPos + std::max<uint32_t>(info.length, 1);
      if (kind != kSkipped)
        semicolon = kind == kOperator && end == start + 1 && *start == ';'
                        ? std::optional<size_t>(start - mStart)
                        : std::nullopt;
      mPos = end;
    }
    return semicolon;
  }
};

}  // namespace

// A semicolon inside a text or a comment ends no statement: "UPDATE t SET
// a = 1 -- all but one;" ran before its WHERE on the next line and changed
// every row. A comment after the last semicolon does not hold it open.
std::optional<size_t> endsNativeStatement(std::string const& text) {
  return StatementEndScanner().endingSemicolon(text);
}

// SQLite reads a text as complete when it ends with a semicolon of its own,
// blanks and comments after it aside: the ending one is the last that
// completes the text up to it when the text before it is not complete.
std::optional<size_t> endsSqliteStatement(std::string const& text) {
  if (sqlite3_complete(text.c_str()) == 0) return std::nullopt;
  for (size_t at = text.rfind(';'); at != std::string::npos;
       at = at == 0 ? std::string::npos : text.rfind(';', at - 1)) {
    std::string head = text.substr(0, at + 1);
    if (sqlite3_complete(head.c_str()) == 0) continue;
    head.pop_back();
    if (sqlite3_complete(head.c_str()) == 0) return at;
  }
  return std::nullopt;
}

namespace {

// A statement that the lines before did not end is ended by the next one
// only where it brings a semicolon, or the end of a block comment after
// one: a text, a quoted name or a comment that it closes is no semicolon.
// The lines that cannot are not scanned with the whole statement again, so
// that a statement of many lines takes time by its length, not its square.
bool mayEndStatement(std::string_view line) {
  return line.find(';') != std::string_view::npos || line.find("*/") != std::string_view::npos;
}

}  // namespace

std::string trimText(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

namespace {

// The terminal waits between the console's lines in modes of its own: the
// console gives it back its modes however it ends.
struct StConsoleModes {
  StConsoleModes() = default;
  StConsoleModes(StConsoleModes const&) = delete;
  StConsoleModes& operator=(StConsoleModes const&) = delete;
  ~StConsoleModes() { restoreConsoleModes(); }
};

}  // namespace

int ZCLI_ZcliRunner::runConsole(Execute const& execute, Step const& arm, Step const& disarm,
                                StatementEnd const& ends) {
  StConsoleModes modes;
  std::vector<std::string> history;
  std::string buffer, statement;
  bool continuation = false;
  while (readStatement(history, buffer, continuation, statement, ends))
    runConsoleStatement(statement, execute, arm, disarm);
  return 0;
}

bool ZCLI_ZcliRunner::readStatement(std::vector<std::string>& history, std::string& buffer,
                                    bool& continuation, std::string& statement, StatementEnd const& ends) {
  for (;;) {
    std::string line;
    std::string_view prompt = continuation ? kContinuationPrompt : kPrompt;
    bool read = false;
    bool interrupted = false;
    if (isatty(STDIN_FILENO)) {
      ZCLI_LineEditor editor(history);
      read = readConsoleLine(editor, prompt, line);
      interrupted = editor.promptInterrupted;
      if (read && !interrupted)
        if (std::optional<std::string> const refusal = refusalOfConsoleLine(line)) {
          printError("zcli", *refusal);
          interrupted = true;
        }
    } else {
      read = static_cast<bool>(std::getline(std::cin, line));
      if (read) skipOpeningSignature(line);
    }
    if (interrupted) {
      buffer.clear();
      continuation = false;
      continue;
    }
    if (!read) {
      if (!continuation) return false;
      statement = buffer;
      buffer.clear();
      continuation = false;
      return true;
    }
    std::string trimmed = trimText(line);
    if (continuation) {
      buffer += "\n" + line;
      if (!mayEndStatement(line)) continue;
    } else {
      if (isExitWord(trimmed)) return false;
      if (trimmed.empty()) continue;
      buffer = line;
      continuation = true;
    }
    std::string whole = trimText(buffer);
    if (std::optional<size_t> const end = whole.empty() ? std::nullopt : ends(whole)) {
      statement = trimText(std::string_view(whole).substr(0, *end));
      buffer.clear();
      continuation = false;
      if (!statement.empty()) {
        history.push_back(whole);
        return true;
      }
    }
  }
}

void ZCLI_ZcliRunner::runConsoleStatement(std::string const& statement, Execute const& execute,
                                          Step const& arm, Step const& disarm) {
  arm();
  try {
    execute(statement);
  } catch (...) {
    printCurrentException("zcli");
  }
  disarm();
}

}  // namespace ZCLI
