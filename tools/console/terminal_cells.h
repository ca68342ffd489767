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
// The same over UTF-8: a byte that starts no well-formed character is one
// of its own and reads as U+FFFD.
char32_t codePointAt(std::string_view text, size_t at, size_t& length);

// One character as the terminal draws it, from `at` (where one starts): a
// grapheme cluster as ICU's character break iterator cuts it, so a letter
// with its marks, an emoji with its presentation selector or skin tone,
// emoji joined by ZWJ into one, a flag's two letters and a Hangul syllable
// written in jamo; in UTF-8 the bytes of a broken sequence, each drawn as
// U+FFFD. It takes the cells of its base, two when a presentation selector
// makes the base an emoji, and those of the spacing marks and flag letter
// drawn beside it.
struct ZCLI_DrawnCharacter {
  size_t length = 0;
  uint32_t cells = 0;
};
ZCLI_DrawnCharacter drawnCharacterAt(std::u16string_view text, size_t at);
ZCLI_DrawnCharacter drawnCharacterAt(std::string_view text, size_t at);

// The cells of a text drawn on one line.
uint32_t cellsOf(std::u16string_view text);

}  // namespace ZCLI
