// ICU-backed locales, collators and word-break iterators.
#pragma once

#include <string>

#include "zshared/foundation/encoding/locale.h"

struct UCollator;
struct UBreakIterator;

namespace tqr {

class Locale_ICU final : public I_Locale {
 public:
  // Null name: ICU's default locale identifier.
  explicit Locale_ICU(char const* name);

  char const* get_Name() const override { return mName.c_str(); }
  I_Collator* CreateCollator() const override;
  int ToLower(char16_t* destination, int capacity, char16_t const* source, int length,
              int32_t* status) const override;
  int ToUpper(char16_t* destination, int capacity, char16_t const* source, int length,
              int32_t* status) const override;

 private:
  std::string mName;
};

class Collator_ICU final : public I_Collator {
 public:
  explicit Collator_ICU(UCollator* collator) : mCollator(collator) {}
  ~Collator_ICU() override;

  int32_t get_Attribute(int32_t attribute, int32_t* status) const override;
  void put_Attribute(int32_t attribute, int32_t value, int32_t* status) override;
  int Compare(char16_t const* a, int lengthA, char16_t const* b, int lengthB, int32_t* status) const override;
  int32_t SortKey(char16_t const* text, int length, uint8_t* key, int32_t capacity) const override;
  char16_t const* Find(char16_t const* text, int length, char16_t const* pattern, int patternLength,
                       int32_t* status) const override;
  bool IsEqual(I_Collator const* other) const override;
  void* get_Handle() const override { return mCollator; }

 private:
  UCollator* mCollator;
};

class BreakIterator_ICU final : public UnknownImpl<I_BreakIterator> {
 public:
  // The localizable must outlive the iterator: no reference is kept.
  explicit BreakIterator_ICU(I_Localizable* localizable) : mLocalizable(localizable) {}
  ~BreakIterator_ICU() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  void* SetText(char16_t const* first, char16_t const* last) override;
  int First() override;
  int Next() override;

 private:
  I_Localizable* mLocalizable;
  UBreakIterator* mIterator = nullptr;
};

I_Locale* CreateLocale_ICU(char const* name);
I_BreakIterator* CreateBreakIterator(I_Localizable* localizable);

}  // namespace tqr
