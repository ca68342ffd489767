// Value_Calendar: the body the Date, Time and DateTime values share: a packed
// numeric word behind a date-like face, the format binding their texts
// follow, and no numeric readings (each family overrides the accessors of
// its own word).
#pragma once

#include "zshared/values/date/format_binding.h"
#include "zshared/values/numeric/value_no_numbers.h"
#include "zshared/values/numeric/value_numeric_face.h"

namespace tqr {

template <class Face, uint32_t FaceId, uint32_t Code, VALUE_CATEGORY Category, class T>
class Value_Calendar : public Value_NoNumbers<Value_NumericFace<Face, FaceId, Code, Category, T>> {
  using Base = Value_NoNumbers<Value_NumericFace<Face, FaceId, Code, Category, T>>;

 public:
  explicit Value_Calendar(const DTFormat* format = nullptr) : mFormat(format) {}
  explicit Value_Calendar(smart_ptr<I_Database> database) : mFormat(std::move(database)) {}
  Value_Calendar(const Value_Calendar& other) : Base(other), mFormat(other.mFormat) {}

  const DTFormat* get_DTFormat() const override { return mFormat.get(); }

  // Without a buffer or room in it the answer is null.
  char16_t* get_String(char16_t* buffer, int max) const override { return TextInto(buffer, max); }
  char* get_String(char* buffer, int max) const override { return TextInto(buffer, max); }
  using Base::get_String;
  using Base::put_String;
  void put_String(const String& text) override { this->put_String(text.c_str(), nullptr); }

 protected:
  // Replaces the packed word; the value is no longer NULL.
  void StoreWord(T word) {
    this->mValue = word;
    this->SetNotNull();
  }

  FormatBinding mFormat;

 private:
  template <class C>
  C* TextInto(C* buffer, int max) const {
    if (!buffer || max < 1) return nullptr;
    char text[numtext::kTextBuffer];
    return ValueTextToBuffer(text, this->FormatText(text), buffer, max);
  }
};

}  // namespace tqr
