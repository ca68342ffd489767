#include "tools/console/console_output.h"

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "tools/output/display_text.h"
#include "tools/output/unicode_text.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"

namespace ZCLI {
namespace {

struct Streams {
  std::recursive_mutex lock;
  std::string out;
  std::string err;
  FILE* pager = nullptr;
  std::string pagerCommand;
  bool outClosed = false;
  int outError = 0;         // why standard output took no more, when not because its reader went away
  bool readerGone = false;  // standard output's reader went away (EPIPE)
  bool pagerQuit = false;   // the running pager took no more
};

Streams& streams() {
  static Streams* const instance = new Streams();  // outlives every exit handler
  return *instance;
}

// Whether a pager shows output and reads the keys: from its start until it
// has ended or stopped taking output. Read without the lock by the
// interrupt watcher, which must not wait while closePager waits for the pager.
std::atomic<bool> gPagerShowing{false};

// Answers 0 when every byte went out, else the error that stopped it.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// Whether a byte may reach a terminal as it is: printable ASCII, a line
// feed, or a tab, which only moves the cursor along its line and lays out
// the kernel's own diagnostics. Bytes from 0x80 on may begin a C1 control
// or a broken character and take the slow path.
bool plainByte(char byte) {
  auto const unit = static_cast<unsigned char>(byte);
  return (unit >= 0x20 && unit < 0x7F) || unit == '\n' || unit == '\t';
}

bool plainOnTerminal(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), plainByte);
}

// A message names what its user gave it (a table, a file, a value): on a
// terminal, the controls in it would steer the terminal (colours, cursor
// moves, the window's title) instead of being read. They are shown as the
// tables show them, and bytes that are no UTF-8 text as U+FFFD; tabs and
// line feeds stay.
std::string shownOnTerminal(std::string_view bytes) {
  return utf16ToUtf8(sanitizeKeepingTabs(utf8ToUtf16(bytes)));
}

void flushOutLocked(Streams& s) {
  if (s.out.empty()) return;
  if (s.pager) {
    if (std::fwrite(s.out.data(), 1, s.out.size(), s.pager) != s.out.size() || std::fflush(s.pager) != 0) {
      // The pager quit: what it did not take is dropped, the pipe stays until its scope ends.
      clearerr(s.pager);
      gPagerShowing = false;
      s.pagerQuit = true;
    }
  } else if (!s.outClosed) {
    if (int error = writeAll(STDOUT_FILENO, s.out)) {
      s.outClosed = true;
      if (error == EPIPE)
        s.readerGone = true;
      else
        s.outError = error;
    }
  }
  s.out.clear();
}

std::optional<unsigned> wholeNumber(char const* text) {
  if (!text || !*text) return std::nullopt;
  unsigned long long number = 0;
  for (char const* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(*c - '0');
    if (number > 0xFFFFFFFFull) return std::nullopt;
  }
  if (number == 0) return std::nullopt;
  return static_cast<unsigned>(number);
}

// The shell that runs the pager starts even when the pager is missing, and
// what is written to it is then lost: a command whose program cannot be
// found leaves the output on the terminal. A first word that sets a
// variable is left to the shell.
bool pagerProgramFound(std::string const& command) {
  size_t const start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  std::string const program = command.substr(start, command.find_first_of(" \t", start) - start);
  if (program.find('=') != std::string::npos) return true;
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  char const* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (size_t from = 0; from <= folders.size();) {
    size_t const end = std::min(folders.find(':', from), folders.size());
    std::string folder = folders.substr(from, end - from);
    if (folder.empty()) folder = ".";
    if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    from = end + 1;
  }
  return false;
}

}  // namespace

void writeOut(char const* bytes, size_t length) {
  if (!bytes || length == 0) return;
  Streams& s = streams();
  std::lock_guard guard(s.lock);
  s.out.append(bytes, length);
}

void writeOut(char const* text) {
  if (text) writeOut(text, std::char_traits<char>::length(text));
}

void writeOut(std::string_view text) {
  writeOut(text.data(), text.size());
}

void writeOutString(tqr::String const& text) {
  if (text.isEmpty()) return;
  writeOut(text.getBufferUtf8());
}

void writeErr(char const* bytes, size_t length) {
  if (!bytes || length == 0) return;
  Streams& s = streams();
  std::lock_guard guard(s.lock);
  s.err.append(bytes, length);
}

void writeErr(char const* text) {
  if (text) writeErr(text, std::char_traits<char>::length(text));
}

void writeErr(std::string_view text) {
  writeErr(text.data(), text.size());
}

void flushOut() {
  Streams& s = streams();
  std::lock_guard guard(s.lock);
  flushOutLocked(s);
}

void flushErr() {
  Streams& s = streams();
  std::lock_guard guard(s.lock);
  if (s.err.empty()) return;
  // A file or a pipe gets the bytes as they are: a script reads them.
  bool const steers = isatty(STDERR_FILENO) && !plainOnTerminal(s.err);
  writeAll(STDERR_FILENO, steers ? shownOnTerminal(s.err) : s.err);
  s.err.clear();
}

int finishOutput(std::string_view prefix, int status) {
  flushOut();
  Streams& s = streams();
  std::lock_guard guard(s.lock);
  if (s.outError == 0) return status;
  printError(prefix, std::string("cannot write standard output: ") + std::strerror(s.outError));
  return status == 130 ? status : 1;
}

void startPager() {
  Streams& s = streams();
  std::lock_guard guard(s.lock);
  if (s.pager || !isatty(STDOUT_FILENO)) return;
  flushOutLocked(s);
  char const* variable = std::getenv("PAGER");
  std::string const command = variable ? variable : "more";
  if (!pagerProgramFound(command)) return;
  // zcli ignores SIGPIPE for its own writes; the pager's programs must not
  // inherit that, or a pipeline in PAGER fails with "Broken pipe" where
  // its writer would quietly end.
  auto const ownPipeAction = std::signal(SIGPIPE, SIG_DFL);
  s.pager = ::popen(command.c_str(), "w");
  std::signal(SIGPIPE, ownPipeAction);
  s.pagerCommand = command;
  gPagerShowing = s.pager != nullptr;
  s.pagerQuit = false;
}

std::string closePager() {
  Streams& s = streams();
  std::lock_guard guard(s.lock);
  if (!s.pager) return {};
  flushOutLocked(s);
  int const status = ::pclose(s.pager);
  s.pager = nullptr;
  gPagerShowing = false;
  s.pagerQuit = false;
  // A pager that ends by a signal was stopped by its user; one that exits
  // with a failure may have shown nothing of what it took.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 0) return {};
  return "pager '" + s.pagerCommand + "' exited with status " + std::to_string(WEXITSTATUS(status));
}

bool outputOnTerminal() {
  return isatty(STDOUT_FILENO);
}

bool pagerShowing() {
  return gPagerShowing;
}

bool outputUnread() {
  Streams& s = streams();
  std::lock_guard guard(s.lock);
  return s.pager ? s.pagerQuit : s.readerGone;
}

// No terminal is wider than its size record holds: a COLUMNS above that
// made every vertical record's header a line of billions of dashes, and
// the program was killed for its memory.
constexpr unsigned kWidestTerminal = 0xFFFF;

std::optional<unsigned> terminalWidth() {
  if (auto columns = wholeNumber(std::getenv("COLUMNS"))) return std::min(*columns, kWidestTerminal);
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return static_cast<unsigned>(size.ws_col);
  return std::nullopt;
}

bool needsPager(std::string_view text) {
  size_t lines = 0, widest = 0, current = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      widest = std::max(widest, current);
      current = 0;
    } else {
      ++current;
    }
  }
  if (current > 0) {
    ++lines;
    widest = std::max(widest, current);
  }
  size_t width = terminalWidth().value_or(0);
  size_t height = 50;
  if (auto rows = wholeNumber(std::getenv("LINES"))) {
    height = *rows;
  } else if (isatty(STDOUT_FILENO)) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) height = size.ws_row;
  }
  if (lines >= height) return true;
  return width != 0 && widest >= width;
}

void printError(std::string_view prefix, std::string_view message) {
  std::string line;
  line.reserve(prefix.size() + message.size() + 3);
  line.append(prefix).append(": ").append(message).append("\n");
  Streams& s = streams();
  std::lock_guard guard(s.lock);
  writeErr(line);
  flushErr();
}

std::string kernelErrorText(tqr::xException const& error) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%X: ", error.get_ErrorCode());
  char const* text = error.what();
  std::string message = std::string(code) + (text ? text : "unknown error");
  // A file refused as read-only, or as no database, is all its message
  // names; the reason the kernel gives beside it (a change a killed writer
  // left, which only a writable open undoes; the part of the file that is
  // damaged) is what tells the user how to go on.
  uint32_t const errorCode = error.get_ErrorCode();
  if ((errorCode == tqr::ERR_OS_FILE_READ_ONLY || errorCode == tqr::ERR_OS_FILE_NOT_ZARQUINE_DATABASE) &&
      error.has_Param(2)) {
    char const* reason = error.get_Param(2).getBufferUtf8();
    if (reason && *reason) message.append(" (").append(reason).append(")");
  }
  return message;
}

void printException(std::string_view prefix, tqr::xException const& error) {
  printError(prefix, kernelErrorText(error));
}

void printException(std::string_view prefix, std::exception const& error) {
  printError(prefix, error.what());
}

void printCurrentException(std::string_view prefix) {
  try {
    throw;
  } catch (tqr::xException const& error) {
    printException(prefix, error);
  } catch (std::exception const& error) {
    printException(prefix, error);
  } catch (...) {
    printError(prefix, "unknown error");
  }
}

}  // namespace ZCLI
