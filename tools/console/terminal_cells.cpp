#include "tools/console/terminal_cells.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "tools/console/character_breaks.h"

namespace ZCLI {
namespace {

// The break iterator cuts the clusters; these say where a cluster
// certainly ends without it, so that most text never asks it. How firmly a
// character may be held to the one before it: most (letters, CJK
// ideographs, controls) only by a prepended character, and an LF by its CR;
// a Hangul syllable or leading jamo also by a leading jamo; pictographs, a
// flag's letters, the letters of Indic syllables and the other jamo as only
// the break iterator knows. Marks, ZWJ and spacing marks extend every
// character but a control.
enum : uint32_t { kHeldByPrepended = 0, kHeldByLeadingJamo = 1, kHeldByAny = 2, kExtends = 3 };

// How firmly a character of cluster break kind `kind` holds the next one,
// on the same scale: a cluster certainly ends between the two where the
// sum stays below kHeldByAny.
uint32_t gripOf(int32_t kind) {
  return kind == U_GCB_PREPEND || kind == U_GCB_CR ? 2 : kind == U_GCB_L ? 1 : 0;
}

bool isControlBreak(int32_t kind) {
  return kind == U_GCB_CONTROL || kind == U_GCB_CR || kind == U_GCB_LF;
}

uint32_t holdAsked(char32_t point, int32_t kind) {
  UChar32 const character = static_cast<UChar32>(point);
  if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK) return kExtends;
  if (u_hasBinaryProperty(character, UCHAR_EXTENDED_PICTOGRAPHIC) ||
      u_getIntPropertyValue(character, UCHAR_INDIC_SYLLABIC_CATEGORY) != U_INSC_OTHER)
    return kHeldByAny;
  switch (kind) {
    case U_GCB_OTHER:
    case U_GCB_CONTROL:
    case U_GCB_CR:
    case U_GCB_LF:
    case U_GCB_PREPEND:
      return kHeldByPrepended;
    case U_GCB_L:
    case U_GCB_LV:
    case U_GCB_LVT:
      return kHeldByLeadingJamo;
    default:
      return kHeldByAny;
  }
}

uint32_t cellsAsked(char32_t point) {
  // Below the combining marks every character takes one cell (the soft
  // hyphen too, as terminals draw it).
  if (point < 0x300) return 1;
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

// What a count asks of a code point, in one word: its cells, cluster
// break kind and hold, and whether it is an emoji and a pictograph.
struct CellTraits {
  uint16_t bits;
  uint32_t cells() const { return bits & 3; }
  int32_t kind() const { return (bits >> 2) & 0x1F; }
  uint32_t hold() const { return (bits >> 7) & 3; }
  bool emoji() const { return (bits >> 9) & 1; }
  bool pictographic() const { return (bits >> 10) & 1; }
};

CellTraits cellTraitsAsked(char32_t point) {
  UChar32 const character = static_cast<UChar32>(point);
  int32_t const kind = u_getIntPropertyValue(character, UCHAR_GRAPHEME_CLUSTER_BREAK);
  uint32_t const bits = cellsAsked(point) | kind << 2 | holdAsked(point, kind) << 7 |
                        uint32_t{u_hasBinaryProperty(character, UCHAR_EMOJI) != 0} << 9 |
                        uint32_t{u_hasBinaryProperty(character, UCHAR_EXTENDED_PICTOGRAPHIC) != 0} << 10;
  return {static_cast<uint16_t>(bits)};
}

// The traits of the characters of the first four planes (the basic one,
// emoji, the rarer CJK ideographs), asked of ICU once for each block of
// 256 that a text reaches: asked for every character, they cost three times
// what the rest of a count does.
class BlockTraits {
 public:
  static constexpr char32_t kEnd = 0x40000;

  CellTraits of(char32_t point) {
    size_t const block = point >> 8;
    if (!mFilled[block].load(std::memory_order_acquire)) [[unlikely]]
      fill(block);
    return {mEntries[point].load(std::memory_order_relaxed)};
  }

 private:
  [[gnu::cold, gnu::noinline]] void fill(size_t block) {
    for (char32_t point = static_cast<char32_t>(block << 8), end = point + 256; point < end; ++point)
      mEntries[point].store(cellTraitsAsked(point).bits, std::memory_order_relaxed);
    mFilled[block].store(true, std::memory_order_release);
  }

  std::array<std::atomic<uint16_t>, kEnd> mEntries{};
  std::array<std::atomic<bool>, kEnd / 256> mFilled{};
};

constinit BlockTraits gBlockTraits;

inline CellTraits cellTraitsOf(char32_t point) {
  return point < BlockTraits::kEnd ? gBlockTraits.of(point) : cellTraitsAsked(point);
}

bool endsClusterBefore(CellTraits before, CellTraits next) {
  return gripOf(before.kind()) + next.hold() < kHeldByAny;
}

bool extendsCluster(CellTraits before, CellTraits next) {
  return next.hold() == kExtends && !isControlBreak(before.kind());
}

// The code points of a text with their traits, over UTF-16 and UTF-8.
struct Utf16Cells {
  std::u16string_view text;

  CellTraits traitsAt(size_t at, char32_t& point, size_t& length) const {
    if (char16_t const unit = text[at]; unit < 0xD800 || unit > 0xDFFF) {
      point = unit;
      length = 1;
      return gBlockTraits.of(unit);
    }
    point = codePointAt(text, at, length);
    return cellTraitsOf(point);
  }
};

struct Utf8Cells {
  std::string_view text;

  CellTraits traitsAt(size_t at, char32_t& point, size_t& length) const {
    point = codePointAt(text, at, length);
    CellTraits const traits = cellTraitsOf(point);
    // A byte that starts no character: the break iterator takes the bytes
    // of a broken sequence for one replacement character where we read a
    // character of each, so only it may say where the cluster ends.
    if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80)
      return {static_cast<uint16_t>((traits.bits & ~(3u << 7)) | kHeldByAny << 7)};
    return traits;
  }
};

// The cells of the cluster from `at` to `end`: its base's, two where a
// presentation selector makes the base an emoji, and beside them those
// that terminals drawing each code point apart draw apart: what follows a
// prepended character, spacing marks, the consonants a virama links into
// a conjunct and a flag's second letter. Marks, the jamo of a syllable and
// emoji joined by ZWJ to an emoji take no cells of their own.
template <typename Text>
uint32_t clusterCells(Text const& text, size_t at, size_t end) {
  char32_t point = 0;
  size_t length = 0;
  CellTraits before = text.traitsAt(at, point, length);
  uint32_t cells = before.cells();
  // Whether the last code point counted is an emoji of one cell, which a
  // presentation selector draws in two.
  bool presentable = cells == 1 && before.emoji();
  for (size_t i = at + length; i < end; i += length) {
    CellTraits const traits = text.traitsAt(i, point, length);
    int32_t const kind = traits.kind();
    // Inside a cluster, a character of no break kind of its own follows a
    // prepended one, or a virama whose conjunct it links into, or a ZWJ
    // that joins it, a pictograph, to the emoji before.
    bool const beside = before.kind() == U_GCB_PREPEND || kind == U_GCB_SPACING_MARK ||
                        kind == U_GCB_REGIONAL_INDICATOR ||
                        (kind == U_GCB_OTHER && !(before.kind() == U_GCB_ZWJ && traits.pictographic()));
    if (point == 0xFE0F && presentable) {
      ++cells;
      presentable = false;
    } else if (beside) {
      cells += traits.cells();
      presentable = traits.cells() == 1 && traits.emoji();
    } else {
      presentable = false;
    }
    before = traits;
  }
  return cells;
}

// The cluster from `at` where it is plain without the break iterator: a
// character and the marks that extend it, before one that certainly starts
// a cluster; else none, of length 0.
template <typename Text>
ZCLI_DrawnCharacter settledAt(Text const& text, size_t at) {
  char32_t point = 0;
  size_t length = 0;
  CellTraits const first = text.traitsAt(at, point, length);
  size_t const firstEnd = at + length;
  CellTraits before = first;
  for (size_t end = firstEnd;; end += length) {
    CellTraits next{};
    if (end == text.text.size() || endsClusterBefore(before, next = text.traitsAt(end, point, length)))
      return {end - at, end == firstEnd ? first.cells() : clusterCells(text, at, end)};
    if (!extendsCluster(before, next)) return {};
    before = next;
  }
}

// Where the run from `at` that only the break iterator can cut ends: at
// the first character that certainly starts a cluster, at the text's end,
// or, uncertain, after `limit` units.
struct UncertainRun {
  size_t end;
  bool certain;
};

template <typename Text>
UncertainRun uncertainRunFrom(Text const& text, size_t at, size_t limit) {
  char32_t point = 0;
  size_t length = 0;
  CellTraits before = text.traitsAt(at, point, length);
  for (size_t next = at + length; next < text.text.size(); next += length) {
    if (next - at >= limit) return {next, false};
    CellTraits const traits = text.traitsAt(next, point, length);
    if (endsClusterBefore(before, traits)) return {next, true};
    before = traits;
  }
  return {text.text.size(), true};
}

// Enough for a cluster of any text but a contrived one; a cluster that
// runs to the end of what the break iterator was given is asked again of
// twice as much, up to what it counts in.
constexpr size_t kClusterWindow = 32;
constexpr size_t kWidestWindow = size_t{1} << 30;
// What a count gives the break iterator at once: a run of many clusters,
// cut in one go.
constexpr size_t kRunWindow = 4096;

template <typename Text>
ZCLI_DrawnCharacter drawnAt(Text const& text, size_t at) {
  if (ZCLI_DrawnCharacter const settled = settledAt(text, at); settled.length != 0) return settled;
  ZCLI_CharacterBreaks& breaks = ZCLI_CharacterBreaks::ofThisThread();
  for (size_t limit = kClusterWindow;; limit *= 2) {
    UncertainRun const run = uncertainRunFrom(text, at, limit);
    breaks.setText(text.text.substr(at, run.end - at));
    size_t const end = at + breaks.next();
    if (end < run.end || run.certain || limit >= kWidestWindow)
      return {end - at, clusterCells(text, at, end)};
  }
}

}  // namespace

uint32_t cellsOf(char32_t point) {
  // Most text is counted without asking for its properties.
  if (point < 0x300) return 1;
  return cellTraitsOf(point).cells();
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
  return drawnAt(Utf16Cells{text}, at);
}

ZCLI_DrawnCharacter drawnCharacterAt(std::string_view text, size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80 && text[at] != '\r' &&
      (at + 1 == text.size() || static_cast<unsigned char>(text[at + 1]) < 0x80))
    return {1, 1};
  return drawnAt(Utf8Cells{text}, at);
}

namespace {

// Kept apart from the count of text below the marks, which then saves no
// registers for it.
[[gnu::noinline]] uint32_t cellsOfDrawn(std::u16string_view text) {
  Utf16Cells const cellsText{text};
  uint32_t cells = 0;
  for (size_t at = 0; at < text.size();) {
    if (text[at] < 0x300 && text[at] != u'\r' && (at + 1 == text.size() || text[at + 1] < 0x300)) {
      ++cells;
      ++at;
      continue;
    }
    if (ZCLI_DrawnCharacter const settled = settledAt(cellsText, at); settled.length != 0) {
      cells += settled.cells;
      at += settled.length;
      continue;
    }
    // A run that only the break iterator can cut, cut once for all its
    // clusters; of one that runs past the window, the last is asked again.
    UncertainRun const run = uncertainRunFrom(cellsText, at, kRunWindow);
    ZCLI_CharacterBreaks& breaks = ZCLI_CharacterBreaks::ofThisThread();
    breaks.setText(text.substr(at, run.end - at));
    for (size_t const origin = at; at < run.end;) {
      size_t const end = origin + breaks.next();
      if (end == run.end && !run.certain) {
        ZCLI_DrawnCharacter const drawn = drawnAt(cellsText, at);
        cells += drawn.cells;
        at += drawn.length;
        break;
      }
      cells += clusterCells(cellsText, at, end);
      at = end;
    }
  }
  return cells;
}

}  // namespace

uint32_t cellsOf(std::u16string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x300; }))
    return static_cast<uint32_t>(text.size());
  return cellsOfDrawn(text);
}

}  // namespace ZCLI
