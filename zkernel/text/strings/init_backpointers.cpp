#include "zkernel/text/strings/init_backpointers.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <type_traits>

#include "zkernel/text/strings/converter_icu.h"
#include "zkernel/text/strings/icu_status.h"
#include "zkernel/text/strings/locale_icu.h"
#include "zkernel/text/strings/localizable_sys.h"
#include "zkernel/text/strings/string_factory.h"
#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

StToUTF16 Wide(char const* text) {
  return StToUTF16(text, -1, static_cast<char const*>(nullptr));
}

int StrcmpUA(char16_t const* a, char const* b) {
  return u_strcmp(a, Wide(b).c_str());
}
int StrcmpAU(char const* a, char16_t const* b) {
  return u_strcmp(Wide(a).c_str(), b);
}
int StrncmpUA(char16_t const* a, char const* b, int32_t n) {
  return u_strncmp(a, Wide(b).c_str(), n);
}
int StrncmpAU(char const* a, char16_t const* b, int32_t n) {
  return u_strncmp(Wide(a).c_str(), b, n);
}
int StricmpUU(char16_t const* a, char16_t const* b) {
  return u_strcasecmp(a, b, U_FOLD_CASE_DEFAULT);
}
int StricmpUA(char16_t const* a, char const* b) {
  return StricmpUU(a, Wide(b).c_str());
}
int StricmpAU(char const* a, char16_t const* b) {
  return StricmpUU(Wide(a).c_str(), b);
}

int StrcollUU(char16_t const* a, int32_t la, char16_t const* b, int32_t lb, I_Collator* collator) {
  smart_ptr<I_Localizable> sys;
  if (!collator) {
    sys = GetLocalizableSys_Exclusive();
    collator = sys ? sys->get_Collator() : nullptr;
  }
  if (!collator) return u_strCompare(a, la, b, lb, true);
  int32_t status = 0;
  return collator->Compare(a, la, b, lb, &status);
}

int StrcollSS(String const& a, String const& b, I_Collator* collator) {
  return StrcollUU(a.c_str() ? a.c_str() : u"", a.length(), b.c_str() ? b.c_str() : u"", b.length(),
                   collator);
}

char16_t* StrcpyUA(char16_t* destination, char const* text) {
  return u_strcpy(destination, Wide(text).c_str());
}

char16_t* StrFromWCS(char16_t* destination, int32_t capacity, int32_t* destinationLength,
                     wchar_t const* source, int32_t sourceLength, int32_t* status) {
  return WithIcuStatus(status, [&](UErrorCode* code) {
    return u_strFromWCS(destination, capacity, destinationLength, source, sourceLength, code);
  });
}

wchar_t* StrToWCS(wchar_t* destination, int32_t capacity, int32_t* destinationLength, char16_t const* source,
                  int32_t sourceLength, int32_t* status) {
  return WithIcuStatus(status, [&](UErrorCode* code) {
    return u_strToWCS(destination, capacity, destinationLength, source, sourceLength, code);
  });
}

void U2A(char16_t const* source, char* destination, int32_t count, bool terminate) {
  if (!source || !destination || count < 0) return;
  u_UCharsToChars(source, destination, count);
  if (terminate) destination[count] = 0;
}

void A2U(char const* source, char16_t* destination, int32_t count, bool terminate) {
  if (!source || !destination || count < 0) return;
  u_charsToUChars(source, destination, count);
  if (terminate) destination[count] = 0;
}

char const* DetectSignature(char const* bytes, int32_t length, int32_t* signatureLength, int32_t* status) {
  UErrorCode code = U_ZERO_ERROR;
  char const* name = ucnv_detectUnicodeSignature(bytes, length, signatureLength, &code);
  if (status) *status = code;
  return name;
}

int32_t FromUnicodeToDefaultCP(char16_t const* source, int32_t length, char* destination, int32_t capacity) {
  std::unique_ptr<I_Converter> converter(CreateConverter_ICU());
  int32_t status = 0;
  return converter->FromUnicode(destination, capacity, source, length, &status);
}

int32_t FromDefaultCPToUnicode(char const* source, int32_t length, char16_t* destination, int32_t capacity) {
  std::unique_ptr<I_Converter> converter(CreateConverter_ICU());
  int32_t status = 0;
  return converter->ToUnicode(destination, capacity, source, length, &status);
}

// A process in the C locale reports plain ASCII as its code page; text
// outside ASCII would then be lost, so such a process uses UTF-8.
void ChooseDefaultEncoding() {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(nullptr, &status);
  if (U_SUCCESS(status) && converter && ucnv_getType(converter) == UCNV_US_ASCII)
    ucnv_setDefaultName("UTF-8");
  if (converter) ucnv_close(converter);
}

// Every start installs the hooks again, while workers of an earlier start
// may still be reading them (a task's last strings are freed after its
// waiter has gone on): a hook that already holds its value is not written.
template <class Hook>
void Install(Hook& hook, std::type_identity_t<Hook> value) {
  if (hook != value) hook = value;
}

}  // namespace

void InitBackpointers() {
  StGlobalEngineLock guard;
  ChooseDefaultEncoding();
  Install(String::sFactory, StringFactory::Get());
  Install(pzu_detectUnicodeSignature, DetectSignature);
  Install(pzu_isalpha, [](int32_t c) -> bool { return u_isalpha(c); });
  Install(pzu_isdigit, [](int32_t c) -> bool { return u_isdigit(c); });
  Install(pzu_isspace, [](int32_t c) -> bool { return u_isspace(c); });
  Install(pzu_strchr, [](char16_t const* t, char16_t c) -> char16_t* { return u_strchr(t, c); });
  Install(pzu_strrchr, [](char16_t const* t, char16_t c) -> char16_t* { return u_strrchr(t, c); });
  Install(pzu_strcmp_uu, [](char16_t const* a, char16_t const* b) -> int { return u_strcmp(a, b); });
  Install(pzu_strcmp_ua, StrcmpUA);
  Install(pzu_strcmp_au, StrcmpAU);
  Install(pzu_strcoll_uu, StrcollUU);
  Install(pzu_strcoll_ss, StrcollSS);
  Install(pzu_strcpy_uu, [](char16_t* d, char16_t const* s) -> char16_t* { return u_strcpy(d, s); });
  Install(pzu_strcpy_ua, StrcpyUA);
  Install(pzu_stricmp_uu, StricmpUU);
  Install(pzu_stricmp_ua, StricmpUA);
  Install(pzu_stricmp_au, StricmpAU);
  Install(pzu_strlen, [](char16_t const* t) -> int32_t { return u_strlen(t); });
  Install(pzu_strncat,
          [](char16_t* d, char16_t const* s, int32_t n) -> char16_t* { return u_strncat(d, s, n); });
  Install(pzu_strncmp_uu,
          [](char16_t const* a, char16_t const* b, int32_t n) -> int { return u_strncmp(a, b, n); });
  Install(pzu_strncmp_ua, StrncmpUA);
  Install(pzu_strncmp_au, StrncmpAU);
  Install(pzu_strncpy,
          [](char16_t* d, char16_t const* s, int32_t n) -> char16_t* { return u_strncpy(d, s, n); });
  Install(pzu_u2a, U2A);
  Install(pzu_a2u, A2U);
  Install(pFromUnicodeToDefaultCP, FromUnicodeToDefaultCP);
  Install(pFromDefaultCPToUnicode, FromDefaultCPToUnicode);
  Install(pzu_strFromWCS, StrFromWCS);
  Install(pzu_strToWCS, StrToWCS);
  Install(pzu_toupper, [](char16_t c) -> char16_t { return static_cast<char16_t>(u_toupper(c)); });
  Install(internal::pGetLocalizableSys_Exclusive, GetLocalizableSys_ExclusiveImpl);
  Install(internal::pGetLocalizableSys_Shared, GetLocalizableSys_SharedImpl);
  Install(internal::pCreateConverter_void, []() -> I_Converter* { return CreateConverter_ICU(); });
  Install(internal::pCreateConverter_a,
          [](char const* name) -> I_Converter* { return CreateConverter_ICU(name); });
  Install(internal::pCreateLocale, CreateLocale_ICU);
}

}  // namespace tqr
