// SQL LIKE matching over UTF-16 text: '%' matches any run of units (none
// included), '_' any one unit, and the escape unit makes the next pattern
// unit match only itself; the whole text must match the whole pattern. A
// pattern that is exactly "%" matches every text, the empty one included.
//
// Results: 1 match; 0 no match; -1 no match, and no later start in the text
// could match either (the text ran out, or a '%' was reached). Callers test
// for 1.
//
// Matching runs in constant space and in time proportional to the text
// length times the pattern length at worst, whatever the number of '%' in
// the pattern: after a '%' only the latest '%' is ever retried.
#pragma once

#include <cstdint>

namespace tqr {

class I_Collator;
class String;

// Units compare by value (LIKE).
int MatchLikePattern(char16_t const* text, int32_t textLength, char16_t const* pattern, int32_t patternLength,
                     char16_t escape);

// The case folding of a field's case-insensitive LIKE, one for every way of
// answering it (a scan of the records or of the index keys), so that both
// find the same records: full lower-case mapping, applied to the text and to
// the pattern before they are matched by value.
String FoldCaseForLike(String const& text);

// Units compare through the collator, which decides case and accent
// sensitivity (ILIKE passes a case-insensitive one): equal when its
// comparison of the two single units gives 0. An escaped unit is compared
// after simple lower-casing of both. A null collator compares by value.
int MatchLikePatternNoCase(char16_t const* text, int32_t textLength, char16_t const* pattern,
                           int32_t patternLength, char16_t escape, I_Collator* collator);

}  // namespace tqr
