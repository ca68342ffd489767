// An SQLite text cut at the ends of its statements, each piece to be run on
// its own: the library hands back the rest of a text after each statement,
// so a text run whole is copied once per statement, and a script of many
// statements took time by the square of its length.
#pragma once

#include <string_view>
#include <vector>

namespace ZCLI {

// The pieces in order, together the whole text. Each but the last ends
// with the semicolon of a complete statement; blanks and comments after
// the last statement go with it. A text holding a zero byte stays whole,
// for the engine to refuse before any of it runs.
std::vector<std::string_view> sqliteTextPieces(std::string_view text);

}  // namespace ZCLI
