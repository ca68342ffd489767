// The collations that tests of a fast text order run over: every strength
// and setting the collators offer, and languages whose tailorings hold
// contractions, expansions or reordered groups.
#pragma once

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "zkernel/text/strings/locale_icu.h"
#include "zshared/foundation/encoding/locale.h"

namespace tqr::test {

struct CollationCase {
  char const* mName;
  char const* mLocale;
  int32_t mAttribute;  // -1: the locale's own settings
  int32_t mValue;
};

inline void PrintTo(CollationCase const& row, std::ostream* out) {
  *out << row.mName;
}

inline CollationCase const kCollationCases[] = {
    {"Root", "", -1, 0},
    {"English", "en_US", -1, 0},
    {"EnglishPrimary", "en_US", UCOL_STRENGTH, UCOL_PRIMARY},
    {"EnglishSecondary", "en_US", UCOL_STRENGTH, UCOL_SECONDARY},
    {"EnglishQuaternary", "en_US", UCOL_STRENGTH, UCOL_QUATERNARY},
    {"EnglishIdentical", "en_US", UCOL_STRENGTH, UCOL_IDENTICAL},
    {"EnglishShifted", "en_US", UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED},
    {"EnglishNumeric", "en_US", UCOL_NUMERIC_COLLATION, UCOL_ON},
    {"EnglishUpperFirst", "en_US", UCOL_CASE_FIRST, UCOL_UPPER_FIRST},
    {"EnglishCaseLevel", "en_US", UCOL_CASE_LEVEL, UCOL_ON},
    {"French", "fr_CA", UCOL_FRENCH_COLLATION, UCOL_ON},
    {"Czech", "cs_CZ", -1, 0},
    {"Danish", "da_DK", -1, 0},
    {"Swedish", "sv_SE", -1, 0},
    {"Hungarian", "hu_HU", -1, 0},
    {"Turkish", "tr_TR", -1, 0},
    {"SpanishTraditional", "es@collation=traditional", -1, 0},
    {"GermanPhonebook", "de@collation=phonebook", -1, 0},
    {"Welsh", "cy", -1, 0},
    {"Japanese", "ja", -1, 0},
    {"Thai", "th", -1, 0},
    {"DigitsFirst", "en@colReorder=digit-latn", -1, 0},
};

inline std::string CollationCaseName(::testing::TestParamInfo<CollationCase> const& info) {
  return info.param.mName;
}

// The case's collator with its setting made; null where the library has none.
inline std::unique_ptr<I_Collator> MakeCollator(CollationCase const& row) {
  std::unique_ptr<I_Collator> collator(Locale_ICU(row.mLocale).CreateCollator());
  if (collator && row.mAttribute >= 0) {
    int32_t status = 0;
    collator->put_Attribute(row.mAttribute, row.mValue, &status);
  }
  return collator;
}

// The collator's order of the two texts: -1, 0 or 1.
inline int Collated(I_Collator const& collator, std::u16string const& a, std::u16string const& b) {
  int32_t status = 0;
  int const c =
      collator.Compare(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), &status);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace tqr::test
