#include "tools/console/terminal_cells.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace ZCLI {
namespace {

// A code point's cells and cluster break kind.
struct Traits {
  uint32_t cells;
  int32_t kind;
};
Traits traitsOf(char32_t point);
int32_t clusterBreakOf(char32_t point);

bool isPictographic(char32_t point) {
  return u_hasBinaryProperty(static_cast<UChar32>(point), UCHAR_EXTENDED_PICTOGRAPHIC);
}

bool isControlBreak(int32_t kind) {
  return kind == U_GCB_CONTROL || kind == U_GCB_CR || kind == U_GCB_LF;
}

// The scripts whose consonants a virama links into one conjunct.
bool linksConjuncts(char32_t point) {
  UScriptCode const script =
      static_cast<UScriptCode>(u_getIntPropertyValue(static_cast<UChar32>(point), UCHAR_SCRIPT));
  return script == USCRIPT_DEVANAGARI || script == USCRIPT_BENGALI || script == USCRIPT_GUJARATI ||
         script == USCRIPT_ORIYA || script == USCRIPT_TELUGU || script == USCRIPT_MALAYALAM;
}

int32_t syllabicCategoryOf(char32_t point) {
  // Those scripts' blocks, from Devanagari to Malayalam: other text asks no more.
  if (point < 0x900 || point > 0xD7F) return U_INSC_OTHER;
  return linksConjuncts(point)
             ? u_getIntPropertyValue(static_cast<UChar32>(point), UCHAR_INDIC_SYLLABIC_CATEGORY)
             : U_INSC_OTHER;
}

bool isEmoji(char32_t point) {
  return u_hasBinaryProperty(static_cast<UChar32>(point), UCHAR_EMOJI);
}

// How far a conjunct has come: a consonant and the marks after it, then
// a virama that links it to the next consonant.
enum class Conjunct { None, Consonant, Linked };

Conjunct conjunctAfter(Conjunct before, char32_t point, int32_t kind) {
  int32_t const category = syllabicCategoryOf(point);
  if (category == U_INSC_CONSONANT) return Conjunct::Consonant;
  if (before == Conjunct::None) return Conjunct::None;
  if (category == U_INSC_VIRAMA) return Conjunct::Linked;
  bool const combining =
      kind == U_GCB_ZWJ || (kind == U_GCB_EXTEND && u_getCombiningClass(static_cast<UChar32>(point)) != 0);
  return combining ? before : Conjunct::None;
}

// Whether `next` (of cluster break kind `kind`) belongs to the grapheme
// cluster that `before` ends, by the boundary rules of the Unicode
// standard's text segmentation.
bool joins(int32_t before, int32_t kind, char32_t next, bool emojiJoin, size_t regionalLetters,
           Conjunct conjunct) {
  if (before == U_GCB_CR) return kind == U_GCB_LF;
  if (isControlBreak(before) || isControlBreak(kind)) return false;
  if (before == U_GCB_L && (kind == U_GCB_L || kind == U_GCB_V || kind == U_GCB_LV || kind == U_GCB_LVT))
    return true;
  if ((before == U_GCB_LV || before == U_GCB_V) && (kind == U_GCB_V || kind == U_GCB_T)) return true;
  if ((before == U_GCB_LVT || before == U_GCB_T) && kind == U_GCB_T) return true;
  if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK || before == U_GCB_PREPEND)
    return true;
  if (conjunct == Conjunct::Linked && syllabicCategoryOf(next) == U_INSC_CONSONANT) return true;
  if (before == U_GCB_ZWJ && emojiJoin) return isPictographic(next);
  if (before == U_GCB_REGIONAL_INDICATOR && kind == U_GCB_REGIONAL_INDICATOR) return regionalLetters % 2 == 1;
  return false;
}

// The grapheme cluster from `at` and its cells; `decode` reads the code
// point at an index and its length.
template <typename Decode>
ZCLI_DrawnCharacter clusterAt(size_t size, size_t at, Decode decode) {
  size_t length = 0;
  char32_t const first = decode(at, length);
  Traits const traits = traitsOf(first);
  ZCLI_DrawnCharacter drawn{length, traits.cells};
  int32_t before = traits.kind;
  // The last code point that extends none before it: an emoji there, and
  // the extending characters after it, are joined by a ZWJ to the next emoji.
  char32_t extended = first;
  bool emojiJoin = false;
  size_t regionalLetters = before == U_GCB_REGIONAL_INDICATOR ? 1 : 0;
  Conjunct conjunct = conjunctAfter(Conjunct::None, first, before);
  // The last code point counted and of one cell, which a presentation
  // selector may make an emoji of.
  char32_t presentable = drawn.cells == 1 ? first : 0;
  while (at + drawn.length < size) {
    char32_t const next = decode(at + drawn.length, length);
    int32_t const kind = clusterBreakOf(next);
    // Most text: a character that extends nothing, after one that nothing joins to.
    if (kind == U_GCB_OTHER && before != U_GCB_PREPEND && before != U_GCB_ZWJ && conjunct != Conjunct::Linked)
      break;
    if (!joins(before, kind, next, emojiJoin, regionalLetters, conjunct)) break;
    // Drawn beside the base, as terminals that draw each code point apart
    // draw them: what follows a prepended character, a spacing mark, a
    // consonant linked into a conjunct and a flag's second letter. Marks,
    // the jamo of a syllable and emoji joined to an emoji take no cells of
    // their own.
    bool const linked = conjunct == Conjunct::Linked && kind == U_GCB_OTHER;
    if (next == 0xFE0F && presentable != 0 && isEmoji(presentable)) {
      ++drawn.cells;
      presentable = 0;
    } else if (before == U_GCB_PREPEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_REGIONAL_INDICATOR ||
               linked) {
      uint32_t const cells = cellsOf(next);
      drawn.cells += cells;
      presentable = cells == 1 ? next : 0;
    } else {
      presentable = 0;
    }
    emojiJoin = kind == U_GCB_ZWJ && isPictographic(extended);
    if (kind != U_GCB_EXTEND) extended = next;
    regionalLetters = kind == U_GCB_REGIONAL_INDICATOR ? regionalLetters + 1 : 0;
    conjunct = conjunctAfter(conjunct, next, kind);
    before = kind;
    drawn.length += length;
  }
  return drawn;
}

}  // namespace

namespace {

uint32_t cellsAsked(char32_t point) {
  UChar32 const character = static_cast<UChar32>(point);
  int8_t const category = u_charType(character);
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) return 0;
  // A Hangul vowel or final consonant is drawn in the cell of the syllable it ends.
  if ((point >= 0x1160 && point <= 0x11FF) || (point >= 0xD7B0 && point <= 0xD7FF)) {
    int32_t const syllable = u_getIntPropertyValue(character, UCHAR_HANGUL_SYLLABLE_TYPE);
    if (syllable == U_HST_VOWEL_JAMO || syllable == U_HST_TRAILING_JAMO) return 0;
  }
  int32_t const width = u_getIntPropertyValue(character, UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

// The cells and the cluster break kind of the basic plane's characters,
// asked of ICU once for each block of 256 that a text reaches: asked for
// every character, they cost three times what the rest of a count does.
class BasicPlane {
 public:
  uint8_t entryOf(char32_t point) {
    size_t const block = point >> 8;
    if (!mFilled[block].load(std::memory_order_acquire)) fill(block);
    return mEntries[point].load(std::memory_order_relaxed);
  }
  static uint32_t cellsOf(uint8_t entry) { return entry & 3; }
  static int32_t breakOf(uint8_t entry) { return entry >> 2; }

 private:
  void fill(size_t block) {
    for (char32_t point = static_cast<char32_t>(block << 8), end = point + 256; point < end; ++point) {
      int32_t const kind = u_getIntPropertyValue(static_cast<UChar32>(point), UCHAR_GRAPHEME_CLUSTER_BREAK);
      mEntries[point].store(static_cast<uint8_t>(cellsAsked(point) | (kind << 2)), std::memory_order_relaxed);
    }
    mFilled[block].store(true, std::memory_order_release);
  }

  std::array<std::atomic<uint8_t>, 0x10000> mEntries{};
  std::array<std::atomic<bool>, 0x100> mFilled{};
};

constinit BasicPlane gBasicPlane;

int32_t clusterBreakOf(char32_t point) {
  if (point < 0x10000) return BasicPlane::breakOf(gBasicPlane.entryOf(point));
  return u_getIntPropertyValue(static_cast<UChar32>(point), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

Traits traitsOf(char32_t point) {
  if (point < 0x10000) {
    uint8_t const entry = gBasicPlane.entryOf(point);
    return {point < 0x300 ? 1 : BasicPlane::cellsOf(entry), BasicPlane::breakOf(entry)};
  }
  return {cellsAsked(point),
          u_getIntPropertyValue(static_cast<UChar32>(point), UCHAR_GRAPHEME_CLUSTER_BREAK)};
}

}  // namespace

uint32_t cellsOf(char32_t point) {
  // Below the combining marks every character takes one cell (the soft
  // hyphen too, as terminals draw it): most text is counted without asking
  // for its properties.
  if (point < 0x300) return 1;
  if (point < 0x10000) return BasicPlane::cellsOf(gBasicPlane.entryOf(point));
  return cellsAsked(point);
}

char32_t codePointAt(std::u16string_view text, size_t at, size_t& length) {
  char16_t const unit = text[at];
  if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
      text[at + 1] <= 0xDFFF) {
    length = 2;
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[at + 1] - 0xDC00);
  }
  length = 1;
  return unit;
}

char32_t codePointAt(std::string_view text, size_t at, size_t& length) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char const lead = byte(0);
  length = 1;
  if (lead < 0x80) return lead;
  size_t const needed = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (needed == 0 || at + needed > text.size()) return 0xFFFD;
  char32_t point = lead & (0xFF >> (needed + 1));
  for (size_t i = 1; i < needed; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
    point = (point << 6) | (byte(i) & 0x3F);
  }
  bool const overlong = (needed == 3 && point < 0x800) || (needed == 4 && point < 0x10000);
  if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0xFFFD;
  length = needed;
  return point;
}

ZCLI_DrawnCharacter drawnCharacterAt(std::u16string_view text, size_t at) {
  // Most text: a character below the marks that no mark follows.
  if (text[at] < 0x300 && text[at] != u'\r' && (at + 1 == text.size() || text[at + 1] < 0x300)) return {1, 1};
  return clusterAt(text.size(), at, [&](size_t i, size_t& length) { return codePointAt(text, i, length); });
}

ZCLI_DrawnCharacter drawnCharacterAt(std::string_view text, size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80 && text[at] != '\r' &&
      (at + 1 == text.size() || static_cast<unsigned char>(text[at + 1]) < 0x80))
    return {1, 1};
  return clusterAt(text.size(), at, [&](size_t i, size_t& length) { return codePointAt(text, i, length); });
}

uint32_t cellsOf(std::u16string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x300; }))
    return static_cast<uint32_t>(text.size());
  uint32_t cells = 0;
  for (size_t at = 0; at < text.size();) {
    if (text[at] < 0x300 && text[at] != u'\r' && (at + 1 == text.size() || text[at + 1] < 0x300)) {
      ++cells;
      ++at;
      continue;
    }
    ZCLI_DrawnCharacter const drawn = drawnCharacterAt(text, at);
    cells += drawn.cells;
    at += drawn.length;
  }
  return cells;
}

}  // namespace ZCLI
