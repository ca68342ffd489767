// tqr::String: the UTF-16 text type of the whole system. The handle owns one
// implementation object made by the factory that the kernel installs in
// String::sFactory; every operation is forwarded to it. Copying a handle
// clones the implementation. Lengths and positions are UTF-16 code units.
#pragma once

#include <cstdint>
#include <string_view>

#include "zshared/foundation/strings/string_interfaces.h"

namespace tqr {

class I_Converter;

// Accepted by the 8-bit constructors and ignored: there is one implementation.
enum EStringImpType { kStringImpDefault = 0 };

class String {
 public:
  static I_StringFactory* sFactory;
  static int32_t sFactoryConsumersCount;

  String();
  String(String const& other);
  String(String&& other) noexcept : mImpl(other.mImpl) { other.mImpl = nullptr; }
  String(char16_t const* text, int length = -1);
  String(char16_t const* first, char16_t const* last);
  String(char const* text, int length = -1, char const* encoding = nullptr,
         EStringImpType type = kStringImpDefault);
  String(char const* text, int length, I_Converter* converter, EStringImpType type = kStringImpDefault);
  String(int capacity, char fill, int count);
  String(int capacity, char16_t fill, int count);
  ~String();

  // Wraps an implementation the caller hands over (mid, left, right).
  static String Adopt(I_String* impl);

  String& operator=(String const& other) { return setTo(other); }
  String& operator=(String&& other) noexcept;
  String& operator=(char16_t const* text);
  String& operator=(char const* text);
  String& setTo(String const& other);
  String& setTo(char16_t const* text, int length);
  String& setTo(char const* text, int length);

  // Comparisons by code unit.
  int compare(String const& other) const { return mImpl->compare(*other.mImpl); }
  int compare(char16_t const* text, int length = -1) const { return mImpl->compare(text, length); }
  int compare(char const* text, int length = -1) const { return mImpl->compare(text, length); }
  int caseCompare(String const& other, uint32_t options = 0) const {
    return mImpl->caseCompare(*other.mImpl, options);
  }
  int caseCompare(char16_t const* text, int length, uint32_t options = 0) const {
    return mImpl->caseCompare(text, length, options);
  }
  int caseCompare(char const* text, int length, uint32_t options = 0) const {
    return mImpl->caseCompare(text, length, options);
  }
  bool startsWith(String const& other) const { return mImpl->startsWith(*other.mImpl); }
  bool endsWith(String const& other) const { return mImpl->endsWith(*other.mImpl); }

  bool operator==(String const& o) const { return compare(o) == 0; }
  bool operator!=(String const& o) const { return compare(o) != 0; }
  bool operator<(String const& o) const { return compare(o) < 0; }
  bool operator>(String const& o) const { return compare(o) > 0; }
  bool operator<=(String const& o) const { return compare(o) <= 0; }
  bool operator>=(String const& o) const { return compare(o) >= 0; }
  bool operator==(char16_t const* t) const { return compare(t, -1) == 0; }
  bool operator!=(char16_t const* t) const { return compare(t, -1) != 0; }
  bool operator==(char const* t) const { return compare(t, -1) == 0; }
  bool operator!=(char const* t) const { return compare(t, -1) != 0; }

  int getCapacity() const { return mImpl->getCapacity(); }
  int length() const { return mImpl->length(); }
  bool isEmpty() const { return mImpl == nullptr || mImpl->isEmpty(); }

  char16_t const* getBuffer() const { return mImpl->getBuffer(); }
  char16_t const* c_str() const { return mImpl->getBuffer(); }
  char16_t const* begin() const { return mImpl->getBuffer(); }
  char16_t const* end() const;
  char16_t* getBuffer(int size) { return mImpl->getBuffer(size); }
  int releaseBuffer(int newLength = -1) { return mImpl->releaseBuffer(newLength); }
  char16_t* getBufferOwnership() { return mImpl->getBufferOwnership(); }
  // 8-bit copy in the named encoding (null: the default one), owned by the string.
  char const* getBufferA(char const* encoding = nullptr) const { return mImpl->getBufferA(encoding); }
  char const* getBufferUtf8() const { return mImpl->getBufferA("UTF-8"); }
  char* getBufferA(int size) { return mImpl->getBufferA(size); }
  void releaseBufferA(int newLength = -1) { mImpl->releaseBufferA(newLength); }
  char* getBufferOwnershipA() { return mImpl->getBufferOwnershipA(); }
  // Text view over the UTF-16 buffer (empty when there is none).
  std::u16string_view view() const;

  String& setInt(int32_t v) {
    mImpl->setInt(v);
    return *this;
  }
  String& setUInt(uint32_t v) {
    mImpl->setUInt(v);
    return *this;
  }
  String& setLLong(int64_t v) {
    mImpl->setLLong(v);
    return *this;
  }
  String& setULLong(uint64_t v) {
    mImpl->setULLong(v);
    return *this;
  }
  String& setIntAsHex(int32_t v) {
    mImpl->setIntAsHex(v);
    return *this;
  }
  String& setLLongAsHex(int64_t v) {
    mImpl->setLLongAsHex(v);
    return *this;
  }
  String& setDouble(double v) {
    mImpl->setDouble(v);
    return *this;
  }
  String& addInt(int32_t v) {
    mImpl->addInt(v);
    return *this;
  }
  String& addUInt(uint32_t v) {
    mImpl->addUInt(v);
    return *this;
  }
  String& addLLong(int64_t v) {
    mImpl->addLLong(v);
    return *this;
  }
  String& addULLong(uint64_t v) {
    mImpl->addULLong(v);
    return *this;
  }
  String& addDouble(double v) {
    mImpl->addDouble(v);
    return *this;
  }
  String& operator<<(int32_t v) { return addInt(v); }
  String& operator<<(uint32_t v) { return addUInt(v); }
  String& operator<<(int64_t v) { return addLLong(v); }
  String& operator<<(uint64_t v) { return addULLong(v); }
  String& operator<<(double v) { return addDouble(v); }
  String& operator<<(String const& s) { return *this += s; }
  int32_t parseInt() const { return mImpl->parseInt(); }
  uint32_t parseUInt() const { return mImpl->parseUInt(); }
  int64_t parseLLong() const { return mImpl->parseLLong(); }
  uint64_t parseULLong() const { return mImpl->parseULLong(); }
  double parseDouble() const { return mImpl->parseDouble(); }

  String& operator+=(String const& other) {
    mImpl->append(*other.mImpl);
    return *this;
  }
  String& operator+=(char16_t ch) {
    mImpl->append(ch);
    return *this;
  }
  String& operator+=(char16_t const* text) {
    mImpl->append(text, -1);
    return *this;
  }
  String& operator+=(char const* text) {
    mImpl->append(text, -1);
    return *this;
  }
  String& append(char16_t const* text, int length) {
    mImpl->append(text, length);
    return *this;
  }
  String& append(char const* text, int length) {
    mImpl->append(text, length);
    return *this;
  }
  String& append(String const& other) { return *this += other; }

  String mid(int start, int count = -1) const { return Adopt(mImpl->mid(start, count)); }
  String left(int count) const { return Adopt(mImpl->left(count)); }
  String right(int count) const { return Adopt(mImpl->right(count)); }
  String& insert(int position, String const& other) {
    mImpl->insert(position, *other.mImpl);
    return *this;
  }
  String& remove(int position, int count = -1) {
    mImpl->remove(position, count);
    return *this;
  }
  String& remove() {
    mImpl->clear();
    return *this;
  }
  String& clear() {
    mImpl->clear();
    return *this;
  }
  String& reverse() {
    mImpl->reverse();
    return *this;
  }
  bool truncate(int length) { return mImpl->truncate(length); }
  String& trim() {
    mImpl->trim();
    return *this;
  }
  String& replace(int position, int count, String const& other) {
    mImpl->replace(position, count, *other.mImpl);
    return *this;
  }
  String& toUpper() {
    mImpl->toUpper();
    return *this;
  }
  String& toLower() {
    mImpl->toLower();
    return *this;
  }

  int find(char16_t const* text, int start = 0) const { return mImpl->find(text, start); }
  int find(char16_t ch, int start = 0) const { return mImpl->find(ch, start); }
  int reverseFind(char16_t ch) const { return mImpl->reverseFind(ch); }
  int findOneOf(char const* set, int start = 0) const { return mImpl->findOneOf(set, start); }
  int findOneOf(char16_t const* set, int start = 0) const { return mImpl->findOneOf(set, start); }
  int indexOf(String const& other) const { return mImpl->indexOf(*other.mImpl); }
  char16_t charAt(int index) const { return mImpl->charAt(index); }
  char16_t operator[](int index) const { return mImpl->charAt(index); }
  String& setCharAt(int index, char ch) {
    mImpl->setCharAt(index, ch);
    return *this;
  }
  String& setCharAt(int index, char16_t ch) {
    mImpl->setCharAt(index, ch);
    return *this;
  }

  String& addXmlEncoding() {
    mImpl->addXmlEncoding();
    return *this;
  }
  String& removeXmlEncoding() {
    mImpl->removeXmlEncoding();
    return *this;
  }
  String& addJsonEncoding() {
    mImpl->addJsonEncoding();
    return *this;
  }
  String& escape(char16_t ch) {
    mImpl->escape(ch);
    return *this;
  }
  bool isSingleByte() const { return mImpl->isSingleByte(); }

  I_String* get_Impl() const { return mImpl; }

  // The shared empty string, made on first use.
  static String const& sEmpty();
  // Destroys the shared empty string (when the last factory consumer ends).
  static void Cleanup();

 private:
  struct AdoptTag {};
  String(I_String* impl, AdoptTag) : mImpl(impl) {}
  static I_StringFactory& Factory();

  I_String* mImpl;
};

String operator+(String const& a, String const& b);

// The decimal text of an unsigned number, as messages name record ids, ids
// and counts.
inline String DecimalText(uint64_t value) {
  String text;
  text.setULLong(value);
  return text;
}

// Signed 16-bit result: `exact` compares by code unit, otherwise without regard to case.
int16_t StringCompare(String const& a, String const& b, bool exact);
int16_t StringCompare(String const& a, char16_t const* text, int length, bool exact);

}  // namespace tqr
