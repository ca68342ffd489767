#include "zshared/foundation/errors/exception.h"

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/hashes/utf8_bytes.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/connection.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

// The four texts handed to the formatter: an absent parameter is "UNKNOWN".
struct FormatterParams {
  explicit FormatterParams(xException const& error) {
    for (int i = 0; i < 4; ++i) {
      char16_t const* t = error.has_Param(i + 1) ? error.get_Param(i + 1).c_str() : u"UNKNOWN";
      texts[i] = t ? t : u"";  // an empty parameter may have no buffer
    }
  }
  char16_t const* texts[4];
};

// What what() gives for an error whose message cannot be made: the class and
// the code in five hex digits; null when even this text finds no memory.
std::string const* FallbackText(uint32_t code) noexcept {
  char text[40];
  std::snprintf(text, sizeof text, "tqr::xException 0x%05X", static_cast<unsigned>(code));
  try {
    return new std::string(text);
  } catch (std::bad_alloc const&) {
    return nullptr;
  }
}

}  // namespace

xException::xException(uint32_t code, char16_t const* p1, char16_t const* p2, char16_t const* p3,
                       char16_t const* p4)
    : mCode(code) {
  char16_t const* texts[4] = {p1, p2, p3, p4};
  for (int i = 0; i < 4; ++i) {
    if (texts[i]) mParams[i].emplace(texts[i], -1);
  }
}

xException::xException(uint32_t code, char const* p1, char const* p2, char const* p3, char const* p4)
    : mCode(code) {
  char const* texts[4] = {p1, p2, p3, p4};
  for (int i = 0; i < 4; ++i) {
    if (texts[i]) mParams[i].emplace(texts[i], -1);
  }
}

xException::xException(uint32_t code, std::string p1, std::string p2, std::string p3, std::string p4)
    : mCode(code) {
  std::string const* texts[4] = {&p1, &p2, &p3, &p4};
  for (int i = 0; i < 4; ++i) {
    if (!texts[i]->empty()) mParams[i].emplace(texts[i]->data(), static_cast<int>(texts[i]->size()));
  }
}

xException::xException(uint32_t code, String const& message, I_Connection* connection)
    : mCode(code), mConnection(connection) {
  if (!message.isEmpty()) mParams[0].emplace(message);
}

void xException::Clear() {
  for (std::optional<String>& p : mParams) p.reset();
  mConnection = nullptr;
  mWhat.Reset();
}

String const& xException::get_Param(int i) const {
  if (!has_Param(i)) return String::sEmpty();
  return *mParams[i - 1];
}

String xException::get_ErrorString() const {
  if (mConnection || !gpFormatErrorMessage) {
    if (mParams[0]) return *mParams[0];
    if (mConnection) return mConnection->get_LastErrorText();
    return String("UNKNOWN");
  }
  return gpFormatErrorMessage(mCode, FormatterParams(*this).texts);
}

void xException::FindAndReplaceParams(String const& search, String const& replacement) {
  for (std::optional<String>& p : mParams) {
    if (p && p->indexOf(search) >= 0) *p = replacement;
  }
  mWhat.Reset();
}

char const* xException::what() const noexcept {
  if (std::string const* kept = mWhat.Get()) return kept->c_str();
  std::string const* made = nullptr;
  try {
    String const message = get_ErrorString();
    std::u16string_view const text = message.view();
    made = new std::string(Utf16ToUtf8Bytes(text.data(), text.size()));
  } catch (...) {
    // what() may not throw, and a message that cannot be made (no string
    // implementation yet, a failing formatter, no memory) must not hide the
    // error itself: the text names the code instead.
    made = FallbackText(mCode);
  }
  if (!made) return "tqr::xException (no memory for its message)";
  return mWhat.Keep(made)->c_str();
}

std::string const* xException::MessageText::Keep(std::string const* made) const noexcept {
  std::string const* kept = nullptr;
  if (mText.compare_exchange_strong(kept, made, std::memory_order_acq_rel, std::memory_order_acquire)) {
    return made;
  }
  delete made;  // another thread kept its text first
  return kept;
}

namespace {

String LocationText(char const* file, char const* function, unsigned line) {
  std::string text = std::string("FILE: ") + (file ? file : "") + " FUNCTION: " + (function ? function : "") +
                     " LINE: " + std::to_string(line);
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

}  // namespace

void ThrowInternalError(uint32_t code, char const* file, char const* function, unsigned line,
                        char const* text) {
  String location = LocationText(file, function, line);
  if (!text) throw xInternalError(code, location.c_str());
  String extra(text, -1);
  throw xInternalError(code, location.c_str(), extra.c_str() ? extra.c_str() : u"");
}

void ThrowInternalError(uint32_t code, char const* file, char const* function, unsigned line,
                        char16_t const* text) {
  String location = LocationText(file, function, line);
  throw xInternalError(code, location.c_str(), text);
}

void ThrowInternalError(uint32_t code, char const* file, char const* function, unsigned line,
                        char16_t const* text2, char16_t const* text3, char16_t const* text4) {
  String location = LocationText(file, function, line);
  throw xInternalError(code, location.c_str(), text2, text3, text4);
}

namespace zsql {

String xZSQLException::get_ErrorString() const {
  if (ErrorClassOf(get_ErrorCode()) == ErrorClassOf(ERR_USER_EXCEPTION)) {
    return has_Param(1) ? get_Param(1) : String("UNKNOWN");
  }
  if (!gpFormatErrorMessage) return String("UNKNOWN");
  return gpFormatErrorMessage(get_ErrorCode(), FormatterParams(*this).texts);
}

}  // namespace zsql

}  // namespace tqr
