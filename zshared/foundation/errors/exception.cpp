#include "zshared/foundation/errors/exception.h"

#include <string>
#include <utility>

#include "zshared/foundation/errors/sql_exception.h"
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

}  // namespace

xException::xException(uint32_t code, char16_t const* p1, char16_t const* p2, char16_t const* p3,
                       char16_t const* p4)
    : mCode(code) {
  char16_t const* texts[4] = {p1, p2, p3, p4};
  for (int i = 0; i < 4; ++i) {
    if (texts[i]) mParams[i] = new String(texts[i], -1);
  }
}

xException::xException(uint32_t code, char const* p1, char const* p2, char const* p3, char const* p4)
    : mCode(code) {
  char const* texts[4] = {p1, p2, p3, p4};
  for (int i = 0; i < 4; ++i) {
    if (texts[i]) mParams[i] = new String(texts[i], -1);
  }
}

xException::xException(uint32_t code, std::string p1, std::string p2, std::string p3, std::string p4)
    : mCode(code) {
  std::string const* texts[4] = {&p1, &p2, &p3, &p4};
  for (int i = 0; i < 4; ++i) {
    if (!texts[i]->empty()) {
      mParams[i] = new String(texts[i]->data(), static_cast<int>(texts[i]->size()));
    }
  }
}

xException::xException(uint32_t code, String const& message, I_Connection* connection)
    : mCode(code), mConnection(connection) {
  if (!message.isEmpty()) mParams[0] = new String(message);
}

xException::xException(xException const& other) : mCode(other.mCode) {
  CopyFrom(other);
}

xException::xException(xException&& other) noexcept
    : mCode(other.mCode), mConnection(std::move(other.mConnection)) {
  for (int i = 0; i < 4; ++i) mParams[i] = std::exchange(other.mParams[i], nullptr);
}

xException& xException::operator=(xException const& other) {
  if (this != &other) {
    Clear();
    mCode = other.mCode;
    CopyFrom(other);
  }
  return *this;
}

xException& xException::operator=(xException&& other) noexcept {
  if (this != &other) {
    Clear();
    mCode = other.mCode;
    mConnection = std::move(other.mConnection);
    for (int i = 0; i < 4; ++i) mParams[i] = std::exchange(other.mParams[i], nullptr);
  }
  return *this;
}

xException::~xException() {
  Clear();
}

void xException::CopyFrom(xException const& other) {
  for (int i = 0; i < 4; ++i) {
    if (other.mParams[i]) mParams[i] = new String(*other.mParams[i]);
  }
  mConnection = other.mConnection;
}

void xException::Clear() {
  for (String*& p : mParams) {
    delete p;
    p = nullptr;
  }
  mConnection = nullptr;
}

String const& xException::get_Param(int i) const {
  if (i < 1 || i > 4 || !mParams[i - 1]) return String::sEmpty();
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
  for (String* p : mParams) {
    if (p && p->indexOf(search) >= 0) *p = replacement;
  }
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
  if (ErrorClassOf(get_ErrorCode()) == 0x50) {
    return has_Param(1) ? get_Param(1) : String("UNKNOWN");
  }
  if (!gpFormatErrorMessage) return String("UNKNOWN");
  return gpFormatErrorMessage(get_ErrorCode(), FormatterParams(*this).texts);
}

}  // namespace zsql

}  // namespace tqr
