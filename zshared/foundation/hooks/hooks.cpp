#include "zshared/foundation/hooks/hooks.h"

#include "zshared/foundation/hooks/value_formatter.h"

namespace tqr {

int32_t (*pzu_strlen)(char16_t const*) = nullptr;
char16_t* (*pzu_strchr)(char16_t const*, char16_t) = nullptr;
char16_t* (*pzu_strrchr)(char16_t const*, char16_t) = nullptr;
int (*pzu_strcmp_uu)(char16_t const*, char16_t const*) = nullptr;
int (*pzu_strcmp_ua)(char16_t const*, char const*) = nullptr;
int (*pzu_strcmp_au)(char const*, char16_t const*) = nullptr;
int (*pzu_strncmp_uu)(char16_t const*, char16_t const*, int32_t) = nullptr;
int (*pzu_strncmp_ua)(char16_t const*, char const*, int32_t) = nullptr;
int (*pzu_strncmp_au)(char const*, char16_t const*, int32_t) = nullptr;
int (*pzu_stricmp_uu)(char16_t const*, char16_t const*) = nullptr;
int (*pzu_stricmp_ua)(char16_t const*, char const*) = nullptr;
int (*pzu_stricmp_au)(char const*, char16_t const*) = nullptr;
int (*pzu_strcoll_uu)(char16_t const*, int32_t, char16_t const*, int32_t, I_Collator*) = nullptr;
int (*pzu_strcoll_ss)(String const&, String const&, I_Collator*) = nullptr;
char16_t* (*pzu_strcpy_uu)(char16_t*, char16_t const*) = nullptr;
char16_t* (*pzu_strcpy_ua)(char16_t*, char const*) = nullptr;
char16_t* (*pzu_strncpy)(char16_t*, char16_t const*, int32_t) = nullptr;
char16_t* (*pzu_strncat)(char16_t*, char16_t const*, int32_t) = nullptr;
char16_t* (*pzu_strFromWCS)(char16_t*, int32_t, int32_t*, wchar_t const*, int32_t, int32_t*) = nullptr;
wchar_t* (*pzu_strToWCS)(wchar_t*, int32_t, int32_t*, char16_t const*, int32_t, int32_t*) = nullptr;
void (*pzu_u2a)(char16_t const*, char*, int32_t, bool) = nullptr;
void (*pzu_a2u)(char const*, char16_t*, int32_t, bool) = nullptr;
char16_t (*pzu_toupper)(char16_t) = nullptr;
bool (*pzu_isalpha)(int32_t) = nullptr;
bool (*pzu_isdigit)(int32_t) = nullptr;
bool (*pzu_isspace)(int32_t) = nullptr;
char const* (*pzu_detectUnicodeSignature)(char const*, int32_t, int32_t*, int32_t*) = nullptr;
int32_t (*pFromDefaultCPToUnicode)(char const*, int32_t, char16_t*, int32_t) = nullptr;
int32_t (*pFromUnicodeToDefaultCP)(char16_t const*, int32_t, char*, int32_t) = nullptr;

namespace internal {
I_Converter* (*pCreateConverter_void)() = nullptr;
I_Converter* (*pCreateConverter_a)(char const*) = nullptr;
I_Locale* (*pCreateLocale)(char const*) = nullptr;
smart_ptr<I_Localizable> (*pGetLocalizableSys_Exclusive)() = nullptr;
smart_ptr<I_Localizable> (*pGetLocalizableSys_Shared)() = nullptr;
}  // namespace internal

FormatErrorMessageFunction gpFormatErrorMessage = nullptr;
ThreadPool* gpThreadPool = nullptr;
std::atomic<ThreadHook> pZarquineThreadInitEx{nullptr};
std::atomic<ThreadHook> pZarquineThreadShutDownEx{nullptr};
std::atomic<ThreadHook> pZarquineThread_Synch_GTLS_Vars{nullptr};
uint32_t (*gZarquineInitPtr)(uint32_t, char const*, char const*, char const*) = nullptr;

namespace zsql {
smart_ptr<I_Location> (*gCreateBackupLocation)(smart_ptr<I_Location> const&) = nullptr;
smart_ptr<I_Location> (*gServerBackupLocation)() = nullptr;
bool (*gpIsLocalSqlCall_PTR)() = nullptr;
}  // namespace zsql

int (*gSendReportToPrinterFunc)(smart_ptr<zsql::I_ZReport>, String const&, String const&, uint32_t,
                                uint32_t) = nullptr;

bool gKernelInServerMode = false;
bool gGlobalThreadSafe = false;
char const* gDefaultSysEncoding = nullptr;

namespace {
CreateValueFormaterFunction gCreateValueFormater = nullptr;
}

void SetCreateValueFormaterFunction(CreateValueFormaterFunction factory) {
  gCreateValueFormater = factory;
}

smart_ptr<I_ValueFormater> CreateLocalValueFormater(String const* format, EFormat kind,
                                                    String const* locale) {
  if (!gCreateValueFormater) return {};
  return gCreateValueFormater(format, kind, locale);
}

}  // namespace tqr
