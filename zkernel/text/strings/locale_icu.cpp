#include "zkernel/text/strings/locale_icu.h"

#include <unicode/ubrk.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include "zkernel/text/strings/icu_status.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

// ---- Locale_ICU

Locale_ICU::Locale_ICU(char const* name) {
  if (name) {
    mName = name;
  } else if (char const* def = uloc_getDefault()) {
    mName = def;
  }
}

I_Collator* Locale_ICU::CreateCollator() const {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(mName.c_str(), &status);
  if (U_FAILURE(status) || !collator) return nullptr;
  return new Collator_ICU(collator);
}

int Locale_ICU::ToLower(char16_t* destination, int capacity, char16_t const* source, int length,
                        int32_t* status) const {
  return WithIcuStatus(status, [&](UErrorCode* code) {
    return u_strToLower(destination, capacity, source, length, mName.c_str(), code);
  });
}

int Locale_ICU::ToUpper(char16_t* destination, int capacity, char16_t const* source, int length,
                        int32_t* status) const {
  return WithIcuStatus(status, [&](UErrorCode* code) {
    return u_strToUpper(destination, capacity, source, length, mName.c_str(), code);
  });
}

I_Locale* CreateLocale_ICU(char const* name) {
  return new Locale_ICU(name);
}

// ---- Collator_ICU

Collator_ICU::~Collator_ICU() {
  if (mCollator) ucol_close(mCollator);
}

int32_t Collator_ICU::get_Attribute(int32_t attribute, int32_t* status) const {
  UErrorCode code = U_ZERO_ERROR;
  int32_t value = ucol_getAttribute(mCollator, static_cast<UColAttribute>(attribute), &code);
  if (status) *status = code;
  return value;
}

void Collator_ICU::put_Attribute(int32_t attribute, int32_t value, int32_t* status) {
  UErrorCode code = U_ZERO_ERROR;
  ucol_setAttribute(mCollator, static_cast<UColAttribute>(attribute),
                    static_cast<::UColAttributeValue>(value), &code);
  if (status) *status = code;
}

int Collator_ICU::Compare(char16_t const* a, int lengthA, char16_t const* b, int lengthB,
                          int32_t* status) const {
  if (status) *status = 0;
  return ucol_strcoll(mCollator, a, lengthA, b, lengthB);
}

int32_t Collator_ICU::SortKey(char16_t const* text, int length, uint8_t* key, int32_t capacity) const {
  return ucol_getSortKey(mCollator, text, length, key, capacity);
}

char16_t const* Collator_ICU::Find(char16_t const* text, int length, char16_t const* pattern,
                                   int patternLength, int32_t* status) const {
  UErrorCode code = U_ZERO_ERROR;
  if (status) *status = 0;
  UStringSearch* search =
      usearch_openFromCollator(pattern, patternLength, text, length, mCollator, nullptr, &code);
  if (U_FAILURE(code) || !search) {
    if (status) *status = code;
    return nullptr;
  }
  int32_t at = usearch_first(search, &code);
  usearch_close(search);
  if (status) *status = code;
  if (U_FAILURE(code) || at == USEARCH_DONE) return nullptr;
  return text + at;
}

bool Collator_ICU::IsEqual(I_Collator const* other) const {
  if (other == this) return true;
  if (!other) return false;
  auto* theirs = static_cast<UCollator const*>(other->get_Handle());
  if (theirs == mCollator) return true;
  if (!theirs || !mCollator) return false;
  for (int32_t attribute = 0; attribute < 8; ++attribute) {
    int32_t s1 = 0, s2 = 0;
    int32_t mine = get_Attribute(attribute, &s1);
    int32_t their = other->get_Attribute(attribute, &s2);
    if (s1 > 0 || s2 > 0 || mine != their) return false;
  }
  int32_t la = 0, lb = 0;
  UChar const* ra = ucol_getRules(mCollator, &la);
  UChar const* rb = ucol_getRules(theirs, &lb);
  if (la != lb) return false;
  return la == 0 || u_strncmp(ra, rb, la) == 0;
}

// ---- BreakIterator_ICU

BreakIterator_ICU::~BreakIterator_ICU() {
  if (mIterator) ubrk_close(mIterator);
}

INTERFACE_ITEM const* BreakIterator_ICU::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{251, FaceOffset<I_BreakIterator>(this)}, {0, 0}};
  return table;
}

void* BreakIterator_ICU::SetText(char16_t const* first, char16_t const* last) {
  if (mIterator) ubrk_close(mIterator);
  mIterator = nullptr;
  char const* locale = nullptr;
  if (mLocalizable) {
    if (I_Locale* l = mLocalizable->get_Locale()) locale = l->get_Name();
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = (first && last >= first) ? static_cast<int32_t>(last - first) : 0;
  mIterator = ubrk_open(UBRK_WORD, locale, first ? first : u"", length, &status);
  if (U_FAILURE(status)) mIterator = nullptr;
  return mIterator;
}

int BreakIterator_ICU::First() {
  return mIterator ? ubrk_first(mIterator) : 0;
}

int BreakIterator_ICU::Next() {
  return mIterator ? ubrk_next(mIterator) : -1;
}

I_BreakIterator* CreateBreakIterator(I_Localizable* localizable) {
  return new BreakIterator_ICU(localizable);
}

}  // namespace tqr
