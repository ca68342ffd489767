#include "tools/console/line_editor.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "tools/console/console_output.h"
#include "tools/console/terminal_cells.h"

namespace ZCLI {
namespace {

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The cursor moves over characters as the terminal draws them (a letter
// with its marks, an emoji joined of several), so that it never stands
// inside one; where one starts is found from the start of its line, where
// one always starts.
size_t lineStart(std::string_view buffer, size_t at) {
  size_t const lineBreak = at == 0 ? std::string_view::npos : buffer.rfind('\n', at - 1);
  return lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
}

// The start of the last drawn character that starts before `at`.
size_t drawnStartBefore(std::string_view buffer, size_t at) {
  if (at == 0) return 0;
  size_t start = lineStart(buffer, at);
  if (start == at) return at - 1;
  for (size_t next = start; next < at; next += drawnCharacterAt(buffer, next).length) start = next;
  return start;
}

// The end of the drawn character that holds `at`.
size_t drawnEndAfter(std::string_view buffer, size_t at) {
  size_t end = lineStart(buffer, at);
  while (end <= at) end += drawnCharacterAt(buffer, end).length;
  return end;
}

// Whether a drawn character starts at `at`, where text added there is drawn
// apart from the one before it.
bool startsDrawnCharacter(std::string_view buffer, size_t at) {
  if (at == 0 || at >= buffer.size()) return true;
  // Text after text of the ASCII range parts from it (no CR is kept).
  if (static_cast<unsigned char>(buffer[at]) < 0x80 && static_cast<unsigned char>(buffer[at - 1]) < 0x80)
    return true;
  size_t start = lineStart(buffer, at);
  while (start < at) start += drawnCharacterAt(buffer, start).length;
  return start == at;
}

// Backspace takes back one code point, as one key typed it: the mark
// after its letter, the last emoji of a joined one.
size_t codePointStartBefore(std::string_view buffer, size_t at) {
  size_t start = drawnStartBefore(buffer, at);
  for (size_t next = start, length = 0; next < at; next += length) {
    start = next;
    codePointAt(buffer, next, length);
  }
  return start;
}

// The terminal's modes while a line is edited; restored by the guard, by
// the exit handler and by the signals that end the program.
termios gSavedModes{};
volatile sig_atomic_t gRawActive = 0;

void restoreModes() {
  if (gRawActive) {
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gSavedModes);
    gRawActive = 0;
  }
}

void onFatalSignal(int signal) {
  // The signal stays blocked until the handler returns, and the interrupted
  // code may still read errno before it is delivered.
  int const interruptedErrno = errno;
  restoreModes();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = interruptedErrno;
}

// A terminal that knows no cursor movement takes none of the editor's
// sequences: the plain read serves.
bool dumbTerminal() {
  char const* terminal = std::getenv("TERM");
  return terminal && std::string_view(terminal) == "dumb";
}

class RawMode {
 public:
  RawMode() {
    if (!isatty(STDIN_FILENO)) return;
    // Between lines the terminal waits in modes of the editor's own, over
    // the modes saved when the first line was read.
    if (!gRawActive && ::tcgetattr(STDIN_FILENO, &gSavedModes) != 0) return;
    static bool const handlersInstalled = [] {
      std::atexit(restoreModes);
      for (int fatal : {SIGTERM, SIGHUP, SIGQUIT}) ::signal(fatal, onFatalSignal);
      return true;
    }();
    (void)handlersInstalled;
    termios raw = gSavedModes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    gRawActive = 1;
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) {
      restoreModes();
      return;
    }
    mActive = true;
  }
  ~RawMode() {
    if (!mWaiting || !waitForNextLine()) restoreModes();
  }
  RawMode(RawMode const&) = delete;
  RawMode& operator=(RawMode const&) = delete;

  bool active() const { return mActive; }
  // The line is taken and another may follow: the terminal is left waiting for it.
  void keepWaiting() { mWaiting = mActive; }

 private:
  // While a statement runs no editor reads. In the terminal's own line mode
  // a line typed ahead meanwhile was cut at 4,095 bytes and echoed into the
  // result; here its keys wait unechoed and whole for the next prompt, and
  // Ctrl-C still signals, to cancel the statement.
  static bool waitForNextLine() {
    termios waiting = gSavedModes;
    waiting.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    waiting.c_cc[VMIN] = 1;
    waiting.c_cc[VTIME] = 0;
    return ::tcsetattr(STDIN_FILENO, TCSADRAIN, &waiting) == 0;
  }

  bool mActive = false;
  bool mWaiting = false;
};

// The keys the terminal holds, taken in one read and decoded from the
// block: read a byte at a time, a paste cost two system calls for each of
// its bytes. What a line leaves unread starts the next line.
class KeyInput {
 public:
  // -1 at the end of input or a failed read.
  int next() {
    if (mAt == mEnd && !fill()) return -1;
    return mBlock[mAt++];
  }
  // A byte that follows within a short wait, so that a lone ESC key does
  // not block; -2 when none comes.
  int following() {
    if (mAt == mEnd && !readable(50)) return -2;
    return next();
  }
  // Whether more typed or pasted input waits to be read.
  bool waiting() { return mAt < mEnd || readable(0); }
  // Gives the byte that next() just answered back, to be read again.
  void putBack() {
    if (mAt > 0) --mAt;
  }

 private:
  static bool readable(int milliseconds) {
    pollfd wait{STDIN_FILENO, POLLIN, 0};
    return ::poll(&wait, 1, milliseconds) > 0;
  }
  bool fill() {
    for (;;) {
      ssize_t const got = ::read(STDIN_FILENO, mBlock, sizeof mBlock);
      if (got > 0) {
        mAt = 0;
        mEnd = static_cast<size_t>(got);
        return true;
      }
      if (got < 0 && errno == EINTR) continue;
      return false;
    }
  }

  unsigned char mBlock[4096];
  size_t mAt = 0;
  size_t mEnd = 0;
};

KeyInput& keyInput() {
  static KeyInput input;
  return input;
}

// Reads one key; false when input ended.
bool readKey(KeyInput& input, ZCLI_EKey& key, std::string& text) {
  text.clear();
  int byte = input.next();
  if (byte < 0) return false;
  switch (byte) {
    case 3:
      key = ZCLI_EKey::Interrupt;
      return true;
    case 4:
      key = ZCLI_EKey::EndOfInput;
      return true;
    case 8:
    case 127:
      key = ZCLI_EKey::Backspace;
      return true;
    case 10:
    case 13:
      key = ZCLI_EKey::Enter;
      return true;
    case 27:
      break;
    default: {
      // Every other byte is part of the statement: a tab or another control
      // character in a pasted script, and bytes that are no UTF-8 text,
      // which the console then refuses to run, where dropped they changed
      // the statement unseen.
      key = ZCLI_EKey::Character;
      text += static_cast<char>(byte);
      size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                      : byte >= 0xE0 && byte <= 0xEF ? 3
                      : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                     : 1;
      while (text.size() < length) {
        int next = input.next();
        if (next < 0) return false;
        if (!isContinuation(static_cast<unsigned char>(next))) {
          // The broken character ends here; the byte after it is a key of
          // its own (a Latin-1 terminal's "é'" keeps its quote).
          input.putBack();
          return true;
        }
        text += static_cast<char>(next);
      }
      return true;
    }
  }
  // ESC: Alt+Enter, or a CSI / SS3 sequence.
  int next = input.following();
  if (next == -1) return false;
  key = ZCLI_EKey::Ignored;
  if (next == 13 || next == 10) {
    key = ZCLI_EKey::ShiftEnter;
    return true;
  }
  if (next == 'O') {
    int final = input.following();
    if (final == -1) return false;
    key = final == 'A'   ? ZCLI_EKey::Up
          : final == 'B' ? ZCLI_EKey::Down
          : final == 'C' ? ZCLI_EKey::Right
          : final == 'D' ? ZCLI_EKey::Left
          : final == 'H' ? ZCLI_EKey::Home
          : final == 'F' ? ZCLI_EKey::End
                         : ZCLI_EKey::Ignored;
    return true;
  }
  if (next != '[') return true;
  std::string parameters;
  int final = 0;
  for (;;) {
    final = input.following();
    if (final == -1) return false;
    if (final < 0) return true;
    if (final >= 0x40 && final <= 0x7E) break;
    // No sequence holds another byte: it is a key of its own (an ESC [
    // typed just before Enter would otherwise take the Enter with it).
    if (final < 0x20 || final > 0x3F) {
      input.putBack();
      return true;
    }
    parameters += static_cast<char>(final);
  }
  switch (final) {
    case 'A':
      key = ZCLI_EKey::Up;
      break;
    case 'B':
      key = ZCLI_EKey::Down;
      break;
    case 'C':
      key = ZCLI_EKey::Right;
      break;
    case 'D':
      key = ZCLI_EKey::Left;
      break;
    case 'H':
      key = ZCLI_EKey::Home;
      break;
    case 'F':
      key = ZCLI_EKey::End;
      break;
    case 'u':
      if (parameters == "13;2") key = ZCLI_EKey::ShiftEnter;
      break;
    case '~':
      if (parameters == "1" || parameters == "7") key = ZCLI_EKey::Home;
      if (parameters == "4" || parameters == "8") key = ZCLI_EKey::End;
      if (parameters == "3") key = ZCLI_EKey::Delete;
      if (parameters == "27;2;13") key = ZCLI_EKey::ShiftEnter;
      break;
    default:
      break;
  }
  return true;
}

void recall(ZCLI_LineEditor& editor, std::string const& text) {
  editor.buffer = text;
  editor.cursor = editor.buffer.size();
  editor.untouched = 0;
}

// An edit at `at` changes what the screen shows from there on.
void touch(ZCLI_LineEditor& editor, size_t at) {
  editor.untouched = std::min(editor.untouched, at);
}

}  // namespace

ZCLI_EKeyResult handleKey(ZCLI_LineEditor& editor, ZCLI_EKey key, std::string_view text) {
  std::string& buffer = editor.buffer;
  size_t& cursor = editor.cursor;
  switch (key) {
    case ZCLI_EKey::Interrupt:
      return ZCLI_EKeyResult::Interrupt;
    case ZCLI_EKey::EndOfInput:
      return buffer.empty() ? ZCLI_EKeyResult::End : ZCLI_EKeyResult::Continue;
    case ZCLI_EKey::Backspace: {
      if (cursor == 0) return ZCLI_EKeyResult::Continue;
      size_t start = codePointStartBefore(buffer, cursor);
      touch(editor, start);
      buffer.erase(start, cursor - start);
      cursor = start;
      return ZCLI_EKeyResult::Redraw;
    }
    case ZCLI_EKey::Enter:
      return ZCLI_EKeyResult::Accept;
    case ZCLI_EKey::ShiftEnter:
      touch(editor, cursor);
      buffer.insert(cursor, 1, '\n');
      ++cursor;
      return ZCLI_EKeyResult::Redraw;
    case ZCLI_EKey::End:
      if (cursor == buffer.size()) return ZCLI_EKeyResult::Continue;
      cursor = buffer.size();
      return ZCLI_EKeyResult::Redraw;
    case ZCLI_EKey::Home:
      if (cursor == 0) return ZCLI_EKeyResult::Continue;
      cursor = 0;
      return ZCLI_EKeyResult::Redraw;
    case ZCLI_EKey::Left:
      if (cursor == 0) return ZCLI_EKeyResult::Continue;
      cursor = drawnStartBefore(buffer, cursor);
      return ZCLI_EKeyResult::Redraw;
    case ZCLI_EKey::Right:
      if (cursor == buffer.size()) return ZCLI_EKeyResult::Continue;
      cursor = drawnEndAfter(buffer, cursor);
      return ZCLI_EKeyResult::Redraw;
    case ZCLI_EKey::Delete:
      if (cursor == buffer.size()) return ZCLI_EKeyResult::Continue;
      touch(editor, cursor);
      buffer.erase(cursor, drawnEndAfter(buffer, cursor) - cursor);
      return ZCLI_EKeyResult::Redraw;
    case ZCLI_EKey::Up:
      if (editor.history.empty()) return ZCLI_EKeyResult::Continue;
      if (editor.historyPosition == editor.history.size()) editor.savedNewLine = buffer;
      if (editor.historyPosition > 0) --editor.historyPosition;
      recall(editor, editor.history[editor.historyPosition]);
      return ZCLI_EKeyResult::Redraw;
    case ZCLI_EKey::Down:
      if (editor.historyPosition >= editor.history.size()) return ZCLI_EKeyResult::Continue;
      ++editor.historyPosition;
      recall(editor, editor.historyPosition == editor.history.size()
                         ? editor.savedNewLine
                         : editor.history[editor.historyPosition]);
      return ZCLI_EKeyResult::Redraw;
    case ZCLI_EKey::Character:
      if (text.empty()) return ZCLI_EKeyResult::Continue;
      touch(editor, cursor);
      buffer.insert(cursor, text);
      cursor += text.size();
      return ZCLI_EKeyResult::Redraw;
    case ZCLI_EKey::Ignored:
      return ZCLI_EKeyResult::Continue;
  }
  return ZCLI_EKeyResult::Continue;
}

namespace {

// How a drawn character of the buffer shows, piece by piece, each with its
// cells: the character itself; a tab as one blank (the terminal's own tab
// stops would move its cursor away from where the editor knows it); a
// control character as the letters ^A, or \u0085 for one of the C1 range,
// which a terminal would act on, each letter a piece the terminal wraps
// as it wraps letters; a byte that is no UTF-8 text as U+FFFD, so that the
// line shows what the statement will hold; and a character wider than the
// whole row (a wide one on a terminal of one column), which would run
// past its edge, as U+FFFD.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

template <typename Place>
void forEachPiece(std::string_view character, size_t cells, size_t width, Place&& place) {
  size_t length = 0;
  char32_t const point = codePointAt(character, 0, length);
  if (length == character.size()) {
    if (point == '\t') return place(" ", 1);
    if (point < 0x20 || point == 0x7F) {
      place("^", 1);
      char const letter = point == 0x7F ? '?' : static_cast<char>(point + 64);
      return place(std::string_view(&letter, 1), 1);
    }
    if (point >= 0x80 && point <= 0x9F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      for (char const letter : {'\\', 'u', '0', '0', kHex[point >> 4], kHex[point & 0xF]})
        place(std::string_view(&letter, 1), 1);
      return;
    }
  }
  if (width != 0 && cells > width) return place(kReplacement, 1);
  std::string shown;
  for (size_t at = 0; at < character.size(); at += length)
    if (codePointAt(character, at, length) == 0xFFFD && length == 1)
      shown.append(kReplacement);
    else
      shown.append(character.substr(at, length));
  place(shown, cells);
}

constexpr std::string_view kIndent = "   -> ";

// A character that no longer fits the cells left in a row goes to the
// start of the next row.
void wrapBefore(size_t cells, size_t width, size_t& row, size_t& column) {
  if (width != 0 && cells > 0 && column > 0 && column + cells > width) {
    ++row;
    column = 0;
  }
}

// The prompt or the indentation of a continuation line: on a terminal
// narrower than it, it takes more than one row too.
void placeLead(std::string_view lead, size_t width, size_t& row, size_t& column) {
  for (size_t i = 0; i < lead.size(); ++i) {
    wrapBefore(1, width, row, column);
    ++column;
  }
}

// A line break: the next line starts after the indentation of continuation lines.
void startNextLine(size_t width, size_t& row, size_t& column) {
  ++row;
  column = 0;
  placeLead(kIndent, width, row, column);
}

// Where the input ends on the screen, as the last draw laid it out.
struct InputEnd {
  size_t row = 0;
  size_t column = 0;
};

std::string redraw(std::string_view prompt, std::string_view buffer, size_t cursor, size_t previousRow,
                   size_t& row, size_t width, InputEnd& end) {
  // The input is laid out as the terminal draws it, in cells: each line
  // after its prompt, a line longer than the terminal's width over more
  // than one of its rows, and a character that no longer fits the cells
  // left in a row (a wide one in the last cell) on the next row. The rows
  // moved over are the screen's rows, not the buffer's lines.
  size_t screenRow = 0, column = 0;
  placeLead(prompt, width, screenRow, column);
  size_t cursorRow = 0, cursorColumn = column;
  bool cursorSeen = false, cursorHere = false;
  bool lastRowFilled = false;
  std::string shown;
  for (size_t i = 0;;) {
    // A cursor inside a drawn character (an edit joined two) stands after it.
    if (!cursorSeen && i >= cursor) cursorSeen = cursorHere = true;
    if (i == buffer.size() || buffer[i] == '\n') {
      bool const filled = width != 0 && column >= width;
      if (cursorHere) {
        // A cursor at the end of a line that fills its row stays on the
        // row's last cell; the last line instead starts the row below.
        cursorRow = screenRow;
        cursorColumn = filled ? width - 1 : column;
        cursorHere = false;
      }
      if (i == buffer.size()) {
        lastRowFilled = filled;
        break;
      }
      shown += "\r\n";
      shown += kIndent;
      startNextLine(width, screenRow, column);
      ++i;
      continue;
    }
    ZCLI_DrawnCharacter const drawn = drawnCharacterAt(buffer, i);
    forEachPiece(buffer.substr(i, drawn.length), drawn.cells, width,
                 [&](std::string_view text, size_t cells) {
                   wrapBefore(cells, width, screenRow, column);
                   if (cursorHere) {
                     cursorRow = screenRow;
                     cursorColumn = column;
                     cursorHere = false;
                   }
                   column += cells;
                   shown += text;
                 });
    i += drawn.length;
  }
  end = {screenRow, column};
  size_t screenRows = screenRow + 1;
  std::string out = "\r";
  if (previousRow > 0) out += "\x1b[" + std::to_string(previousRow) + "A";
  out += "\x1b[J";
  out += prompt;
  out += shown;
  // A last line that fills its row exactly leaves the terminal's cursor on
  // that row until the next character: start the row that follows, so that a
  // cursor at the end has a place to stand.
  if (lastRowFilled) {
    out += "\r\n";
    if (cursor >= buffer.size()) {
      cursorRow = screenRows;
      cursorColumn = 0;
    }
    ++screenRows;
  }
  if (size_t up = screenRows - cursorRow - 1; up != 0) out += "\x1b[" + std::to_string(up) + "A";
  out += "\r";
  if (cursorColumn != 0) out += "\x1b[" + std::to_string(cursorColumn) + "C";
  row = cursorRow;
  return out;
}

}  // namespace

std::string redrawText(std::string_view prompt, std::string_view buffer, size_t cursor, size_t previousRow,
                       size_t& row, size_t width) {
  InputEnd end;
  return redraw(prompt, buffer, cursor, previousRow, row, width, end);
}

std::string echoText(ZCLI_LineEditor& editor, std::string_view prompt, size_t width) {
  std::string_view const buffer = editor.buffer;
  // Text that joins the last character drawn (a mark, an emoji after a
  // ZWJ, a flag's second letter) changes how that character is drawn.
  bool const appendOnly = editor.drawnCursorAtEnd && editor.cursor == buffer.size() &&
                          editor.untouched >= editor.drawnLength && buffer.size() >= editor.drawnLength &&
                          width == editor.drawnWidth && startsDrawnCharacter(buffer, editor.drawnLength);
  auto keepDrawn = [&] {
    editor.drawnLength = buffer.size();
    editor.untouched = buffer.size();
    editor.drawnCursorAtEnd = editor.cursor == buffer.size();
    editor.drawnWidth = width;
  };
  if (appendOnly) {
    // The terminal draws the added text where the last draw left its
    // cursor, wrapping rows itself; only a last row filled exactly needs
    // care, as the draw then already moved the cursor to the row below.
    size_t row = editor.endRow, column = editor.endColumn;
    bool belowFilledRow = width != 0 && column >= width;
    std::string out;
    size_t i = editor.drawnLength;
    for (; i < buffer.size(); belowFilledRow = false) {
      if (buffer[i] == '\n') {
        if (!belowFilledRow) out += "\r\n";
        out += kIndent;
        startNextLine(width, row, column);
        ++i;
        continue;
      }
      ZCLI_DrawnCharacter const drawn = drawnCharacterAt(buffer, i);
      // A mark belongs to the character before it, on the row above.
      if (belowFilledRow && drawn.cells == 0) break;
      forEachPiece(buffer.substr(i, drawn.length), drawn.cells, width,
                   [&](std::string_view text, size_t cells) {
                     wrapBefore(cells, width, row, column);
                     column += cells;
                     out += text;
                   });
      i += drawn.length;
    }
    if (i == buffer.size()) {
      bool const filled = width != 0 && column >= width;
      if (filled && buffer.size() > editor.drawnLength) out += "\r\n";
      editor.endRow = row;
      editor.endColumn = column;
      editor.previousRow = filled ? row + 1 : row;
      keepDrawn();
      return out;
    }
  }
  size_t row = 0;
  InputEnd end;
  std::string out = redraw(prompt, buffer, editor.cursor, editor.previousRow, row, width, end);
  editor.endRow = end.row;
  editor.endColumn = end.column;
  editor.previousRow = row;
  keepDrawn();
  return out;
}

namespace {

// The terminal's width in columns, or 0 when it cannot be read.
size_t screenWidth() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

void restoreConsoleModes() {
  restoreModes();
}

namespace {

// The line edited in place, redrawn with cursor sequences.
ZCLI_EKeyResult editLine(ZCLI_LineEditor& editor, std::string_view prompt) {
  editor.buffer.clear();
  editor.savedNewLine.clear();
  editor.cursor = 0;
  editor.previousRow = 0;
  editor.drawnCursorAtEnd = false;
  auto draw = [&] {
    writeOut(echoText(editor, prompt, screenWidth()));
    flushOut();
  };
  draw();
  ZCLI_EKey key{};
  std::string text;
  bool pending = false;
  for (;;) {
    if (!readKey(keyInput(), key, text)) {
      writeOut("\r\n");
      flushOut();
      return ZCLI_EKeyResult::End;
    }
    ZCLI_EKeyResult result = handleKey(editor, key, text);
    // A redraw writes the whole input: a pasted text redrawn after every
    // character took time and output that grew with its square. The
    // line is drawn once the keys that wait have been taken.
    pending = pending || result == ZCLI_EKeyResult::Redraw;
    if (result == ZCLI_EKeyResult::Continue || result == ZCLI_EKeyResult::Redraw) {
      if (pending && !keyInput().waiting()) {
        draw();
        pending = false;
      }
      continue;
    }
    // Put the cursor after the whole input before leaving the line.
    editor.cursor = editor.buffer.size();
    draw();
    writeOut("\r\n");
    flushOut();
    return result;
  }
}

// What a plain read shows of the keys: written to the terminal, which is
// standard input's when standard output goes elsewhere.
class PlainEcho {
 public:
  explicit PlainEcho(bool echoes) : mEchoes(echoes), mToOutput(isatty(STDOUT_FILENO)) {}

  void add(std::string_view text) {
    if (mEchoes) mText.append(text);
  }
  void addShown(std::string_view text) {
    if (!mEchoes) return;
    forEachShown(text, [&](std::string_view piece, size_t) { mText.append(piece); });
  }
  // Takes back the cells of the text from the terminal's row.
  void erase(std::string_view text) {
    forEachShown(text, [&](std::string_view, size_t cells) {
      for (; cells > 0; --cells) add("\b \b");
    });
  }
  void flush() {
    if (mText.empty()) return;
    if (mToOutput) {
      writeOut(mText);
      flushOut();
    } else {
      for (size_t at = 0; at < mText.size();) {
        ssize_t const wrote = ::write(STDIN_FILENO, mText.data() + at, mText.size() - at);
        if (wrote > 0)
          at += static_cast<size_t>(wrote);
        else if (wrote < 0 && errno == EINTR)
          continue;
        else
          break;
      }
    }
    mText.clear();
  }

 private:
  template <typename Place>
  static void forEachShown(std::string_view text, Place&& place) {
    for (size_t at = 0; at < text.size();) {
      ZCLI_DrawnCharacter const drawn = drawnCharacterAt(text, at);
      forEachPiece(text.substr(at, drawn.length), drawn.cells, 0, place);
      at += drawn.length;
    }
  }

  bool mEchoes;
  bool mToOutput;
  std::string mText;
};

// Where no cursor may move (a terminal that names itself dumb, a standard
// output that is no terminal) the line is read as the terminal's own line
// mode reads it, its keys echoed as that mode echoes them (not at all when
// it did not), Backspace and the terminal's erase and kill keys taking
// back what they take; but without that mode's limit, which cut a line at
// 4,095 bytes, so that a long pasted statement lost its tail unseen.
ZCLI_EKeyResult readPlainLine(ZCLI_LineEditor& editor, std::string_view prompt, termios const& modes) {
  std::string& buffer = editor.buffer;
  buffer.clear();
  auto isKey = [](std::string_view text, cc_t key) {
    return key != _POSIX_VDISABLE && text.size() == 1 && static_cast<cc_t>(text[0]) == key;
  };
  auto eraseFrom = [&](PlainEcho& echo, size_t start) {
    echo.erase(std::string_view(buffer).substr(start));
    buffer.erase(start);
  };
  // The last code point goes; the rest of the character it was drawn in
  // (an emoji it was joined to) is drawn again.
  auto eraseLast = [&](PlainEcho& echo) {
    if (buffer.empty()) return;
    size_t const drawnStart = drawnStartBefore(buffer, buffer.size());
    std::string const kept =
        buffer.substr(drawnStart, codePointStartBefore(buffer, buffer.size()) - drawnStart);
    eraseFrom(echo, drawnStart);
    buffer += kept;
    echo.addShown(kept);
  };
  writeOut(prompt);
  flushOut();
  PlainEcho echo((modes.c_lflag & ECHO) != 0);
  ZCLI_EKey key{};
  std::string text;
  for (;;) {
    if (!readKey(keyInput(), key, text)) {
      echo.add("\r\n");
      echo.flush();
      return ZCLI_EKeyResult::End;
    }
    switch (key) {
      case ZCLI_EKey::Interrupt:
      case ZCLI_EKey::Enter:
      case ZCLI_EKey::ShiftEnter:
        echo.add("\r\n");
        echo.flush();
        return key == ZCLI_EKey::Interrupt ? ZCLI_EKeyResult::Interrupt : ZCLI_EKeyResult::Accept;
      case ZCLI_EKey::EndOfInput:
        if (!buffer.empty()) break;
        echo.add("\r\n");
        echo.flush();
        return ZCLI_EKeyResult::End;
      case ZCLI_EKey::Backspace:
        eraseLast(echo);
        break;
      case ZCLI_EKey::Character:
        if (isKey(text, modes.c_cc[VKILL])) {
          eraseFrom(echo, 0);
        } else if (isKey(text, modes.c_cc[VERASE])) {
          eraseLast(echo);
        } else {
          buffer += text;
          echo.addShown(text);
        }
        break;
      default:
        // No cursor moves here: keys that move it, or recall a line, do nothing.
        break;
    }
    if (!keyInput().waiting()) echo.flush();
  }
}

}  // namespace

bool readConsoleLine(ZCLI_LineEditor& editor, std::string_view prompt, std::string& line) {
  line.clear();
  {
    RawMode raw;
    if (raw.active()) {
      ZCLI_EKeyResult const result = isatty(STDOUT_FILENO) && !dumbTerminal()
                                         ? editLine(editor, prompt)
                                         : readPlainLine(editor, prompt, gSavedModes);
      if (result == ZCLI_EKeyResult::End) return false;
      raw.keepWaiting();
      if (result == ZCLI_EKeyResult::Interrupt) {
        editor.promptInterrupted = true;
        return true;
      }
      line = editor.buffer;
      return true;
    }
  }
  writeOut(prompt);
  flushOut();
  return static_cast<bool>(std::getline(std::cin, line));
}

}  // namespace ZCLI
