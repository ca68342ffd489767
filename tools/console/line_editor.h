// The console's line reader. On a terminal it edits the line itself in raw
// mode (no echo, no line buffering, Ctrl-C read as a character): cursor
// keys, Home/End/Delete, history recall with Up and Down, and Shift+Enter
// (also Alt+Enter, or CSI 13;2u from terminals that report it) for a line
// break inside a statement; the line is redrawn with ANSI sequences. The
// terminal's modes are restored on every way out. On a terminal that names
// itself dumb, or when standard output is no terminal, it reads the line
// as the terminal's line mode would, without that mode's length limit;
// from anything but a terminal it reads a plain line. Every byte typed but
// the keys is kept in the line, control characters drawn as ^A (\u0085
// for those of the C1 range) and bytes that are no UTF-8 text as U+FFFD, so
// that the line shows what it holds. The cursor crosses a character as the
// terminal draws it (a letter with its marks, an emoji joined of several).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZCLI {

struct ZCLI_LineEditor {
  explicit ZCLI_LineEditor(std::vector<std::string> const& statements)
      : history(statements), historyPosition(static_cast<uint32_t>(statements.size())) {}

  std::vector<std::string> const& history;
  uint32_t historyPosition;
  bool promptInterrupted = false;

  // The line being edited.
  std::string buffer;
  std::string savedNewLine;
  size_t cursor = 0;
  size_t previousRow = 0;
  // The leading bytes of the buffer that no edit has touched since the last draw.
  size_t untouched = 0;

  // What the last draw left on the screen: text typed or pasted at the end
  // of the line is then drawn by writing only that text.
  size_t drawnLength = 0;
  bool drawnCursorAtEnd = false;
  size_t drawnWidth = 0;
  // Where the drawn text ends, in the terminal's rows and cells.
  size_t endRow = 0;
  size_t endColumn = 0;
};

enum class ZCLI_EKey : int32_t {
  Character,
  Enter,
  ShiftEnter,
  Interrupt,
  EndOfInput,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Ignored
};

enum class ZCLI_EKeyResult : int32_t { Continue, Redraw, Accept, Interrupt, End };

// One key on the editor's state; `text` is the UTF-8 character of a
// Character key, or a control character or a byte that is no UTF-8 text.
ZCLI_EKeyResult handleKey(ZCLI_LineEditor& editor, ZCLI_EKey key, std::string_view text = {});
// The bytes that redraw the prompt and the buffer with the cursor in place,
// on a terminal `width` columns wide (0: unknown, no line wraps). `row` is
// the cursor's row on the screen below the first row of the input, kept
// for the next redraw.
std::string redrawText(std::string_view prompt, std::string_view buffer, size_t cursor, size_t previousRow,
                       size_t& row, size_t width = 0);
// The bytes that bring the screen from the last draw to the editor's
// buffer and cursor: only the added text when the line grew at its end
// with the cursor there, else a whole redraw. Keeps what was drawn.
std::string echoText(ZCLI_LineEditor& editor, std::string_view prompt, size_t width);

// False at the end of input; true with the line, or with an empty line and
// promptInterrupted set after Ctrl-C. A line taken leaves the terminal
// without echo or line mode, so that keys typed while its statement runs
// wait whole for the next line; restoreConsoleModes gives the terminal its
// own modes back when the console ends.
bool readConsoleLine(ZCLI_LineEditor& editor, std::string_view prompt, std::string& line);
void restoreConsoleModes();

}  // namespace ZCLI
