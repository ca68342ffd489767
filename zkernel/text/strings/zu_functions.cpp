#include "zkernel/text/strings/zu_functions.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uenum.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

int Measured(char16_t const* text, int length) {
  if (!text) return 0;
  return length < 0 ? u_strlen(text) : length;
}

template <class Map>
int MapInPlace(char16_t* text, int length, I_Locale* locale, Map map) {
  StGlobalEngineLock guard;
  length = Measured(text, length);
  if (length == 0) return 0;
  smart_ptr<I_Localizable> sys;
  if (!locale) {
    sys = GetLocalizableSys_Exclusive();
    locale = sys->get_Locale();
  }
  // ICU refuses overlapping source and destination.
  std::vector<char16_t> source(text, text + length);
  int32_t status = 0;
  return map(*locale, text, length, source.data(), length, &status);
}

I_Collator* CollatorOr(I_Collator* collator, smart_ptr<I_Localizable>& sys) {
  if (collator) return collator;
  sys = GetLocalizableSys_Exclusive();
  return sys->get_Collator();
}

// Whether part equals, as the collator compares, the start of text (or its
// end, atEnd).
bool CollatesAt(char16_t const* text, int length, char16_t const* part, int partLength, I_Collator* collator,
                bool atEnd) {
  StGlobalEngineLock guard;
  length = Measured(text, length);
  partLength = Measured(part, partLength);
  if (length < partLength) return false;
  smart_ptr<I_Localizable> sys;
  collator = CollatorOr(collator, sys);
  int32_t status = 0;
  char16_t const* from = !text ? u"" : atEnd ? text + (length - partLength) : text;
  return collator->Compare(from, partLength, part ? part : u"", partLength, &status) == 0;
}

}  // namespace

int zu_strlwr(char16_t* text, int length, I_Locale* locale) {
  return MapInPlace(text, length, locale,
                    [](I_Locale& l, char16_t* d, int c, char16_t const* s, int n, int32_t* st) {
                      return l.ToLower(d, c, s, n, st);
                    });
}

int zu_strupr(char16_t* text, int length, I_Locale* locale) {
  return MapInPlace(text, length, locale,
                    [](I_Locale& l, char16_t* d, int c, char16_t const* s, int n, int32_t* st) {
                      return l.ToUpper(d, c, s, n, st);
                    });
}

bool zu_strStartsWith(char16_t const* text, int length, char16_t const* prefix, int prefixLength,
                      I_Collator* collator) {
  return CollatesAt(text, length, prefix, prefixLength, collator, false);
}

bool zu_strEndsWith(char16_t const* text, int length, char16_t const* suffix, int suffixLength,
                    I_Collator* collator) {
  return CollatesAt(text, length, suffix, suffixLength, collator, true);
}

char16_t const* zu_strContains(char16_t const* text, int length, char16_t const* part, int partLength,
                               I_Collator*) {
  StGlobalEngineLock guard;
  if (!text || !part) return nullptr;
  return u_strFindFirst(text, length, part, partLength);
}

bool CaseStartWith(String const& text, char const* prefix, int prefixLength) {
  StGlobalEngineLock guard;
  if (!prefix) return false;
  StToUTF16 wide(prefix, prefixLength, static_cast<char const*>(nullptr));
  if (text.length() < wide.length()) return false;
  if (wide.length() == 0) return true;
  UErrorCode status = U_ZERO_ERROR;
  return u_strCaseCompare(text.c_str(), wide.length(), wide.c_str(), wide.length(), U_FOLD_CASE_DEFAULT,
                          &status) == 0;
}

smart_ptr<ArrayOfClasses<String>> GetAvailableEncodings(char const* standard) {
  StGlobalEngineLock guard;
  smart_ptr<ArrayOfClasses<String>> names(new ArrayOfClasses<String>());
  UErrorCode status = U_ZERO_ERROR;
  UEnumeration* all = ucnv_openAllNames(&status);
  if (U_FAILURE(status) || !all) return names;
  while (char const* name = uenum_next(all, nullptr, &status)) {
    if (U_FAILURE(status)) break;
    UErrorCode s2 = U_ZERO_ERROR;
    char const* standardName = ucnv_getStandardName(name, standard, &s2);
    if (U_SUCCESS(s2) && standardName) names->Append(String(standardName));
  }
  uenum_close(all);
  return names;
}

void MarkLocalKernelAsSpecialApp(ESpecialApp app) {
  zsql::SetLocalSqlCancellationApp(app);
}

}  // namespace tqr
