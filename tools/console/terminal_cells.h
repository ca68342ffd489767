// How many cells of a terminal a text takes: a table's columns and the
// line editor's cursor line up with what the terminal draws, where a count
// of characters or UTF-16 units puts every wide character one cell off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ZCLI {

// None for a mark drawn over the character before it (and the other
// characters that take no place), two for an East Asian wide or fullwidth
// one (CJK ideographs, kana, most emoji), one for the rest.
uint32_t cellsOf(char32_t point);

// The code point of the UTF-16 text at `at` and the units it takes; an
// unpaired surrogate stands for itself, one unit long.
char32_t codePointAt(std::u16string_view text, size_t at, size_t& length);

// The cells of a text drawn on one line.
uint32_t cellsOf(std::u16string_view text);

// The units from `at` of one character as the terminal draws it: a code
// point and the marks after it, which a cut must not part from it.
struct ZCLI_DrawnCharacter {
  size_t length = 0;
  uint32_t cells = 0;
};
ZCLI_DrawnCharacter drawnCharacterAt(std::u16string_view text, size_t at);

}  // namespace ZCLI
