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
#include "tools/zcli/zcli_runner.h"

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
  std::unique_ptr<ZCLI_StatementEnd> const reader = ends();
  while (readStatement(history, buffer, continuation, statement, *reader))
    runConsoleStatement(statement, execute, arm, disarm);
  return 0;
}

bool ZCLI_ZcliRunner::readStatement(std::vector<std::string>& history, std::string& buffer,
                                    bool& continuation, std::string& statement, ZCLI_StatementEnd& ends) {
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
      ends.reset();
      continuation = false;
      continue;
    }
    if (!read) {
      if (!continuation) return false;
      statement = buffer;
      buffer.clear();
      ends.reset();
      continuation = false;
      return true;
    }
    std::string trimmed = trimText(line);
    if (continuation) {
      buffer += '\n';
      buffer += line;
    } else {
      if (isExitWord(trimmed)) return false;
      if (trimmed.empty()) continue;
      buffer = line;
      continuation = true;
    }
    if (std::optional<size_t> const end = ends.readOn(buffer)) {
      std::string whole = trimText(buffer);
      statement = trimText(std::string_view(buffer).substr(0, *end));
      buffer.clear();
      ends.reset();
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
