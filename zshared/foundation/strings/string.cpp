#include "zshared/foundation/strings/string.h"

#include <utility>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/singleton.h"

namespace tqr {

I_StringFactory* String::sFactory = nullptr;
int32_t String::sFactoryConsumersCount = 0;

namespace {

class EmptyString_Singleton : public Singleton<EmptyString_Singleton> {
 public:
  String text;
};

int16_t Narrow(int result) {
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace

I_StringFactory& String::Factory() {
  // Errors of the family cannot carry text yet: no implementation exists.
  if (!sFactory) throw xInternalError();
  return *sFactory;
}

String::String(char16_t const* text, int length) : mImpl(Factory().MakeString(text, length)) {}
String::String(char16_t const* first, char16_t const* last) : mImpl(Factory().MakeString(first, last)) {}
String::String(char const* text, int length, char const* encoding, EStringImpType)
    : mImpl(Factory().MakeString(text, length, encoding)) {}
String::String(char const* text, int length, I_Converter* converter, EStringImpType)
    : mImpl(Factory().MakeString(text, length, converter)) {}
String::String(int capacity, char fill, int count) : mImpl(Factory().MakeString(capacity, fill, count)) {}
String::String(int capacity, char16_t fill, int count) : mImpl(Factory().MakeString(capacity, fill, count)) {}

void String::DeleteImpl() noexcept {
  // After the kernel has gone its implementation code may be unloaded.
  if (sFactory) delete mImpl;
}

void String::MakeImpl() const {
  mImpl = Factory().MakeString(static_cast<char16_t const*>(nullptr));
}

I_String const& String::SharedEmpty() {
  // Made once, by the first thread that reads an empty handle; kept for the
  // process, as strings may be read after the kernel has shut down.
  static I_String const* const empty = Factory().MakeString(static_cast<char16_t const*>(nullptr));
  return *empty;
}

String String::Adopt(I_String* impl) {
  return String(impl, AdoptTag{});
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    if (sFactory) delete mImpl;
    mImpl = std::exchange(other.mImpl, nullptr);
  }
  return *this;
}

String& String::operator=(char16_t const* text) {
  if (!mImpl) {
    mImpl = Factory().MakeString(text);
  } else {
    mImpl->setTo(text, -1);
  }
  return *this;
}

String& String::operator=(char const* text) {
  Write().setTo(text, -1);
  return *this;
}

String& String::setTo(String const& other) {
  if (this == &other) return *this;
  if (!other.mImpl) {
    // Nothing to copy: the handle's own text is emptied, its buffer kept.
    if (mImpl) mImpl->clear();
  } else if (!mImpl) {
    mImpl = other.mImpl->Clone();
  } else {
    mImpl->setTo(*other.mImpl);
  }
  return *this;
}

String& String::setTo(char16_t const* text, int length) {
  Write().setTo(text, length);
  return *this;
}

String& String::setTo(char const* text, int length) {
  Write().setTo(text, length);
  return *this;
}

char16_t const* String::end() const {
  char16_t const* buffer = mImpl ? mImpl->getBuffer() : nullptr;
  return buffer ? buffer + mImpl->length() : nullptr;
}

String const& String::sEmpty() {
  return EmptyString_Singleton::Instance()->text;
}

void String::Cleanup() {
  EmptyString_Singleton::Destroy();
}

String operator+(String const& a, String const& b) {
  String result(a);
  result += b;
  return result;
}

int16_t StringCompare(String const& a, String const& b, bool exact) {
  return Narrow(exact ? a.compare(b) : a.caseCompare(b, 0));
}

int16_t StringCompare(String const& a, char16_t const* text, int length, bool exact) {
  return Narrow(exact ? a.compare(text, length) : a.caseCompare(text, length, 0));
}

}  // namespace tqr
