// Hooks through which the kernel supplies services whose handles live in the
// foundation library. All are empty when the library loads; the kernel fills
// them when it is loaded and when it starts. The Unicode hooks are called
// without a test: the kernel must be loaded before they are used.
#pragma once

#include <atomic>
#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class String;
class I_Collator;
class I_Converter;
class I_Locale;
class I_Localizable;
class I_Location;
class ThreadPool;

// --- Unicode primitives (UTF-16 texts are zero-terminated unless a length is given)
extern int32_t (*pzu_strlen)(char16_t const* text);
extern char16_t* (*pzu_strchr)(char16_t const* text, char16_t unit);
extern char16_t* (*pzu_strrchr)(char16_t const* text, char16_t unit);
extern int (*pzu_strcmp_uu)(char16_t const* a, char16_t const* b);
extern int (*pzu_strcmp_ua)(char16_t const* a, char const* b);
extern int (*pzu_strcmp_au)(char const* a, char16_t const* b);
extern int (*pzu_strncmp_uu)(char16_t const* a, char16_t const* b, int32_t n);
extern int (*pzu_strncmp_ua)(char16_t const* a, char const* b, int32_t n);
extern int (*pzu_strncmp_au)(char const* a, char16_t const* b, int32_t n);
extern int (*pzu_stricmp_uu)(char16_t const* a, char16_t const* b);
extern int (*pzu_stricmp_ua)(char16_t const* a, char const* b);
extern int (*pzu_stricmp_au)(char const* a, char16_t const* b);
// A null collator means the collator of the calling thread's system localizable.
extern int (*pzu_strcoll_uu)(char16_t const* a, int32_t lengthA, char16_t const* b, int32_t lengthB,
                             I_Collator* collator);
extern int (*pzu_strcoll_ss)(String const& a, String const& b, I_Collator* collator);
extern char16_t* (*pzu_strcpy_uu)(char16_t* destination, char16_t const* text);
extern char16_t* (*pzu_strcpy_ua)(char16_t* destination, char const* text);
extern char16_t* (*pzu_strncpy)(char16_t* destination, char16_t const* text, int32_t n);
extern char16_t* (*pzu_strncat)(char16_t* destination, char16_t const* text, int32_t n);
// Between UTF-16 and the platform's wide characters; status > 0 is a failure.
extern char16_t* (*pzu_strFromWCS)(char16_t* destination, int32_t capacity, int32_t* destinationLength,
                                   wchar_t const* source, int32_t sourceLength, int32_t* status);
extern wchar_t* (*pzu_strToWCS)(wchar_t* destination, int32_t capacity, int32_t* destinationLength,
                                char16_t const* source, int32_t sourceLength, int32_t* status);
// Invariant (ASCII) characters only; `terminate` adds a zero after `count` units.
extern void (*pzu_u2a)(char16_t const* source, char* destination, int32_t count, bool terminate);
extern void (*pzu_a2u)(char const* source, char16_t* destination, int32_t count, bool terminate);
extern char16_t (*pzu_toupper)(char16_t unit);
extern bool (*pzu_isalpha)(int32_t codePoint);
extern bool (*pzu_isdigit)(int32_t codePoint);
extern bool (*pzu_isspace)(int32_t codePoint);
// Encoding name of a byte-order signature at the start of the bytes, or null.
extern char const* (*pzu_detectUnicodeSignature)(char const* bytes, int32_t length, int32_t* signatureLength,
                                                 int32_t* status);
// Default code page <-> UTF-16: returns the length written.
extern int32_t (*pFromDefaultCPToUnicode)(char const* source, int32_t length, char16_t* destination,
                                          int32_t capacity);
extern int32_t (*pFromUnicodeToDefaultCP)(char16_t const* source, int32_t length, char* destination,
                                          int32_t capacity);

namespace internal {
extern I_Converter* (*pCreateConverter_void)();
extern I_Converter* (*pCreateConverter_a)(char const* encoding);
extern I_Locale* (*pCreateLocale)(char const* name);
extern smart_ptr<I_Localizable> (*pGetLocalizableSys_Exclusive)();
extern smart_ptr<I_Localizable> (*pGetLocalizableSys_Shared)();
}  // namespace internal

// --- Further services
// Message text of an error code; the four parameter texts are never null.
using FormatErrorMessageFunction = String (*)(uint32_t code, char16_t const* const params[4]);
extern FormatErrorMessageFunction gpFormatErrorMessage;

extern ThreadPool* gpThreadPool;
// Read by pool workers that may already run while a start installs them.
using ThreadHook = void (*)();
extern std::atomic<ThreadHook> pZarquineThreadInitEx;
extern std::atomic<ThreadHook> pZarquineThreadShutDownEx;
extern std::atomic<ThreadHook> pZarquineThread_Synch_GTLS_Vars;
extern uint32_t (*gZarquineInitPtr)(uint32_t flags, char const* a, char const* b, char const* c);

namespace zsql {
class I_ZReport;
extern smart_ptr<I_Location> (*gCreateBackupLocation)(smart_ptr<I_Location> const& folder);
extern smart_ptr<I_Location> (*gServerBackupLocation)();
extern bool (*gpIsLocalSqlCall_PTR)();
}  // namespace zsql

extern int (*gSendReportToPrinterFunc)(smart_ptr<zsql::I_ZReport> report, String const& printer,
                                       String const& options, uint32_t a, uint32_t b);

// --- Flags and settings
extern bool gKernelInServerMode;
extern bool gGlobalThreadSafe;
// Encoding of the system localizable's converters; null selects the default.
extern char const* gDefaultSysEncoding;

}  // namespace tqr
