// tqr::String: the UTF-16 text type of the whole system. The handle owns one
// implementation object made by the factory that the kernel installs in
// String::sFactory; every operation is forwarded to it. Copying a handle
// clones the implementation. Lengths and positions are UTF-16 code units.
//
// A handle made empty (or copied from one that has no implementation, or
// moved from) holds none until it is first changed: statements make and drop
// many empty names and texts, and such a string then costs neither an
// allocation nor a free. Reads of it go to one shared empty implementation,
// which nothing ever changes, so they answer exactly as an empty one of its
// own would.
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

  String() : mImpl(nullptr) {}
  String(String const& other) : mImpl(other.mImpl ? other.mImpl->Clone() : nullptr) {}
  String(String&& other) noexcept : mImpl(other.mImpl) { other.mImpl = nullptr; }
  String(char16_t const* text, int length = -1);
  String(char16_t const* first, char16_t const* last);
  String(char const* text, int length = -1, char const* encoding = nullptr,
         EStringImpType type = kStringImpDefault);
  String(char const* text, int length, I_Converter* converter, EStringImpType type = kStringImpDefault);
  String(int capacity, char fill, int count);
  String(int capacity, char16_t fill, int count);
  ~String() {
    if (mImpl) DeleteImpl();
  }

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
  int compare(String const& other) const { return Read().compare(other.Read()); }
  int compare(char16_t const* text, int length = -1) const { return Read().compare(text, length); }
  int compare(char const* text, int length = -1) const { return Read().compare(text, length); }
  int caseCompare(String const& other, uint32_t options = 0) const {
    return Read().caseCompare(other.Read(), options);
  }
  int caseCompare(char16_t const* text, int length, uint32_t options = 0) const {
    return Read().caseCompare(text, length, options);
  }
  int caseCompare(char const* text, int length, uint32_t options = 0) const {
    return Read().caseCompare(text, length, options);
  }
  bool startsWith(String const& other) const { return Read().startsWith(other.Read()); }
  bool endsWith(String const& other) const { return Read().endsWith(other.Read()); }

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

  int getCapacity() const { return Read().getCapacity(); }
  int length() const { return Read().length(); }
  bool isEmpty() const { return mImpl == nullptr || mImpl->isEmpty(); }

  char16_t const* getBuffer() const { return Read().getBuffer(); }
  char16_t const* c_str() const { return Read().getBuffer(); }
  char16_t const* begin() const { return Read().getBuffer(); }
  char16_t const* end() const;
  char16_t* getBuffer(int size) { return Write().getBuffer(size); }
  int releaseBuffer(int newLength = -1) { return Write().releaseBuffer(newLength); }
  char16_t* getBufferOwnership() { return Write().getBufferOwnership(); }
  // 8-bit copy in the named encoding (null: the default one), owned by the
  // string's implementation: a handle without one makes its own first.
  char const* getBufferA(char const* encoding = nullptr) const { return Write().getBufferA(encoding); }
  char const* getBufferUtf8() const { return getBufferA("UTF-8"); }
  char* getBufferA(int size) { return Write().getBufferA(size); }
  void releaseBufferA(int newLength = -1) { Write().releaseBufferA(newLength); }
  char* getBufferOwnershipA() { return Write().getBufferOwnershipA(); }
  // Text view over the UTF-16 buffer (empty when there is none).
  // Inline: the SQL text paths call it per token and per name compare.
  std::u16string_view view() const {
    char16_t const* buffer = mImpl ? mImpl->getBuffer() : nullptr;
    return buffer ? std::u16string_view(buffer, static_cast<size_t>(mImpl->length())) : std::u16string_view();
  }

  String& setInt(int32_t v) {
    Write().setInt(v);
    return *this;
  }
  String& setUInt(uint32_t v) {
    Write().setUInt(v);
    return *this;
  }
  String& setLLong(int64_t v) {
    Write().setLLong(v);
    return *this;
  }
  String& setULLong(uint64_t v) {
    Write().setULLong(v);
    return *this;
  }
  String& setIntAsHex(int32_t v) {
    Write().setIntAsHex(v);
    return *this;
  }
  String& setLLongAsHex(int64_t v) {
    Write().setLLongAsHex(v);
    return *this;
  }
  String& setDouble(double v) {
    Write().setDouble(v);
    return *this;
  }
  String& addInt(int32_t v) {
    Write().addInt(v);
    return *this;
  }
  String& addUInt(uint32_t v) {
    Write().addUInt(v);
    return *this;
  }
  String& addLLong(int64_t v) {
    Write().addLLong(v);
    return *this;
  }
  String& addULLong(uint64_t v) {
    Write().addULLong(v);
    return *this;
  }
  String& addDouble(double v) {
    Write().addDouble(v);
    return *this;
  }
  String& operator<<(int32_t v) { return addInt(v); }
  String& operator<<(uint32_t v) { return addUInt(v); }
  String& operator<<(int64_t v) { return addLLong(v); }
  String& operator<<(uint64_t v) { return addULLong(v); }
  String& operator<<(double v) { return addDouble(v); }
  String& operator<<(String const& s) { return *this += s; }
  int32_t parseInt() const { return Read().parseInt(); }
  uint32_t parseUInt() const { return Read().parseUInt(); }
  int64_t parseLLong() const { return Read().parseLLong(); }
  uint64_t parseULLong() const { return Read().parseULLong(); }
  double parseDouble() const { return Read().parseDouble(); }

  String& operator+=(String const& other) {
    Write().append(other.Read());
    return *this;
  }
  String& operator+=(char16_t ch) {
    Write().append(ch);
    return *this;
  }
  String& operator+=(char16_t const* text) {
    Write().append(text, -1);
    return *this;
  }
  String& operator+=(char const* text) {
    Write().append(text, -1);
    return *this;
  }
  String& append(char16_t const* text, int length) {
    Write().append(text, length);
    return *this;
  }
  String& append(char const* text, int length) {
    Write().append(text, length);
    return *this;
  }
  String& append(String const& other) { return *this += other; }

  String mid(int start, int count = -1) const { return Adopt(Read().mid(start, count)); }
  String left(int count) const { return Adopt(Read().left(count)); }
  String right(int count) const { return Adopt(Read().right(count)); }
  String& insert(int position, String const& other) {
    Write().insert(position, other.Read());
    return *this;
  }
  String& remove(int position, int count = -1) {
    Write().remove(position, count);
    return *this;
  }
  String& remove() {
    if (mImpl) mImpl->clear();
    return *this;
  }
  String& clear() {
    if (mImpl) mImpl->clear();
    return *this;
  }
  String& reverse() {
    Write().reverse();
    return *this;
  }
  bool truncate(int length) { return Write().truncate(length); }
  String& trim() {
    Write().trim();
    return *this;
  }
  String& replace(int position, int count, String const& other) {
    Write().replace(position, count, other.Read());
    return *this;
  }
  String& toUpper() {
    Write().toUpper();
    return *this;
  }
  String& toLower() {
    Write().toLower();
    return *this;
  }

  int find(char16_t const* text, int start = 0) const { return Read().find(text, start); }
  int find(char16_t ch, int start = 0) const { return Read().find(ch, start); }
  int reverseFind(char16_t ch) const { return Read().reverseFind(ch); }
  int findOneOf(char const* set, int start = 0) const { return Read().findOneOf(set, start); }
  int findOneOf(char16_t const* set, int start = 0) const { return Read().findOneOf(set, start); }
  int indexOf(String const& other) const { return Read().indexOf(other.Read()); }
  char16_t charAt(int index) const { return Read().charAt(index); }
  char16_t operator[](int index) const { return Read().charAt(index); }
  String& setCharAt(int index, char ch) {
    Write().setCharAt(index, ch);
    return *this;
  }
  String& setCharAt(int index, char16_t ch) {
    Write().setCharAt(index, ch);
    return *this;
  }

  String& addXmlEncoding() {
    Write().addXmlEncoding();
    return *this;
  }
  String& removeXmlEncoding() {
    Write().removeXmlEncoding();
    return *this;
  }
  String& addJsonEncoding() {
    Write().addJsonEncoding();
    return *this;
  }
  String& escape(char16_t ch) {
    Write().escape(ch);
    return *this;
  }
  bool isSingleByte() const { return Read().isSingleByte(); }

  // Null while the handle has no implementation of its own.
  I_String* get_Impl() const { return mImpl; }

  // The shared empty string, made on first use.
  static String const& sEmpty();
  // Destroys the shared empty string (when the last factory consumer ends).
  static void Cleanup();

 private:
  struct AdoptTag {};
  String(I_String* impl, AdoptTag) : mImpl(impl) {}
  static I_StringFactory& Factory();
  // What reads of a handle without an implementation see: one empty
  // implementation, made on first use and never changed or freed.
  static I_String const& SharedEmpty();
  I_String const& Read() const { return mImpl ? *mImpl : SharedEmpty(); }
  // The handle's own implementation, made empty on the first change.
  I_String& Write() const {
    if (!mImpl) MakeImpl();
    return *mImpl;
  }
  void MakeImpl() const;
  void DeleteImpl() noexcept;

  // Mutable for getBufferA alone, whose 8-bit copy lives in the implementation.
  mutable I_String* mImpl;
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
