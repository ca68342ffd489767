// Locale-dependent text services that the kernel implements: locales (case
// mapping, collator creation), collators and word-break iterators.
#pragma once

#include <array>
#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Collator;
class I_Localizable;

class I_Locale {
 public:
  virtual ~I_Locale() = default;
  virtual char const* get_Name() const = 0;
  // A new collator owned by the caller, or null.
  virtual I_Collator* CreateCollator() const = 0;
  // Return the full mapped length, also when it did not fit.
  virtual int ToLower(char16_t* destination, int capacity, char16_t const* source, int length,
                      int32_t* status) const = 0;
  virtual int ToUpper(char16_t* destination, int capacity, char16_t const* source, int length,
                      int32_t* status) const = 0;

 protected:
  I_Locale() = default;
  I_Locale(I_Locale const&) {}
  I_Locale& operator=(I_Locale const&) { return *this; }
};

class I_Collator {
 public:
  virtual ~I_Collator() = default;
  // Attribute and value numbers are those of the Unicode library.
  virtual int32_t get_Attribute(int32_t attribute, int32_t* status) const = 0;
  virtual void put_Attribute(int32_t attribute, int32_t value, int32_t* status) = 0;
  // -1, 0 or 1.
  virtual int Compare(char16_t const* a, int lengthA, char16_t const* b, int lengthB,
                      int32_t* status) const = 0;
  // The text's sort key: two texts compare equal exactly when their keys
  // hold the same bytes. Answers the key's length; when it exceeds
  // `capacity`, the bytes written are not the whole key.
  virtual int32_t SortKey(char16_t const* text, int length, uint8_t* key, int32_t capacity) const = 0;
  // The first match of the pattern in the text under this collator, or null.
  virtual char16_t const* Find(char16_t const* text, int length, char16_t const* pattern, int patternLength,
                               int32_t* status) const = 0;
  virtual bool IsEqual(I_Collator const* other) const = 0;
  // The library's own collator object (borrowed).
  virtual void* get_Handle() const = 0;

 protected:
  I_Collator() = default;
  I_Collator(I_Collator const&) {}
  I_Collator& operator=(I_Collator const&) { return *this; }
};

// The values of a collator's attributes 0 to 7: -1 for one it cannot tell,
// and every one -1 without a collator.
inline constexpr int32_t kCollationAttributeCount = 8;
using CollationAttributes = std::array<int32_t, kCollationAttributeCount>;

inline CollationAttributes AttributesOf(I_Collator const* collator) {
  CollationAttributes values;
  for (int32_t attribute = 0; attribute < kCollationAttributeCount; ++attribute) {
    int32_t status = 0;
    int32_t const value = collator ? collator->get_Attribute(attribute, &status) : -1;
    values[size_t(attribute)] = status > 0 ? -1 : value;
  }
  return values;
}

// Word boundaries of a text in a localizable's locale.
class I_BreakIterator : public I_Unknown {
 public:
  // The text is not copied: it must stay in place while iterating.
  virtual void* SetText(char16_t const* first, char16_t const* last) = 0;
  virtual int First() = 0;
  // The next boundary in code units, -1 after the last.
  virtual int Next() = 0;
};

// A new locale for the name (null: the default locale); the caller owns it.
I_Locale* CreateLocale(char const* name);

}  // namespace tqr
