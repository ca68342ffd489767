// Compiled tests of one field's values, for the searches a field answers by
// scanning its column: equal to a value, in a list of values or of ranges,
// like a pattern, matching a regular expression, starting with, ending with
// or containing a text. Each offers the column scan's test of a stored item
// (`Predicate_Field::Evaluate`, run page by page, on several threads for all
// but the LIKE and regular-expression kinds) and the test of a value.
//
// The stored-form tests of the value and range kinds compare through the
// value's CompareOnlyValueTo, which only the numeric values answer: a page
// scan hands them the fixed-size items of numeric columns, never texts.
//
// A NULL value satisfies only a predicate that names NULL itself (equal to
// NULL, a list holding NULL, not equal to a value); get_RejectsNull tells a
// scan that it may skip the NULL records without testing them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "zkernel/storage/cache/predicate_field.h"
#include "zkernel/text/strings/user_regex.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"

namespace tqr {

// The value face every kind adds to the column scan's stored-form test.
class Predicate_FieldEx {
 public:
  virtual ~Predicate_FieldEx() = default;
  // True when no NULL value can satisfy the predicate.
  virtual bool get_RejectsNull() const = 0;
  virtual bool TestValue(I_Value const& value) const = 0;
  // The same predicate as the column scan takes it.
  virtual Predicate_Field const& get_StoredTest() const = 0;
  // Whether the stored-form test gives TestValue's answers on the items of
  // a column of the type and TestValue accepts no NULL: every value it
  // compares with is a value of that type, and none is NULL.
  virtual bool get_TestsStoredItemsOf(uint32_t /*type*/) const { return false; }

 protected:
  Predicate_FieldEx() = default;
  Predicate_FieldEx(Predicate_FieldEx const&) = default;
  Predicate_FieldEx& operator=(Predicate_FieldEx const&) = default;
};

using FieldPredicatePtr = std::shared_ptr<Predicate_FieldEx const>;

// A value, not NULL, of exactly the type: what a stored-form test may compare.
inline bool IsStoredValueOf(I_Value const* value, uint32_t type) {
  return value && !value->get_IsNull() && value->get_Type() == type;
}
using FieldValues = std::vector<smart_ptr<I_Value>>;

// `Stored` is the scan's face: Predicate_Field, or one of its single-thread
// marks for the kinds that test items through a scratch value.
template <class Stored>
class FieldPredicateOn : public Stored, public Predicate_FieldEx {
 public:
  Predicate_Field const& get_StoredTest() const final { return *this; }
};

// ---- values

// A null value (none) matches nothing; a NULL value matches the NULLs.
// NaN sorts above every number, yet a comparison with it is false: it
// equals nothing, and lies in no range with a bound. True for a real value
// that is NaN.
bool IsNaNFieldValue(I_Value const* value);

// A NaN of the bound's type when the bound is a real number, else none: a
// range open above asks it whether an item is a NaN (NaN equals only NaN
// in the order of values).
smart_ptr<I_Value> MakeNaNMark(I_Value const* bound);

class Predicate_Field_Equal_Value final : public FieldPredicateOn<Predicate_Field> {
 public:
  explicit Predicate_Field_Equal_Value(smart_ptr<I_Value> value)
      : mValue(std::move(value)), mNaN(IsNaNFieldValue(mValue.get())) {}
  bool get_RejectsNull() const override { return !mValue || !mValue->get_IsNull(); }
  bool TestValue(I_Value const& value) const override;
  bool Evaluate(uint8_t const* item) const override;
  bool get_TestsStoredItemsOf(uint32_t type) const override { return IsStoredValueOf(mValue.get(), type); }

 private:
  smart_ptr<I_Value> mValue;
  bool mNaN;
};

// Every value that differs; NOT EQUAL NULL is every value but NULL.
class Predicate_Field_Not_Equal_Value final : public FieldPredicateOn<Predicate_Field> {
 public:
  explicit Predicate_Field_Not_Equal_Value(smart_ptr<I_Value> value)
      : mValue(std::move(value)), mNaN(IsNaNFieldValue(mValue.get())) {}
  bool get_RejectsNull() const override { return !mValue || !mValue->get_IsNull(); }
  bool TestValue(I_Value const& value) const override;
  bool Evaluate(uint8_t const* item) const override;
  bool get_TestsStoredItemsOf(uint32_t type) const override { return IsStoredValueOf(mValue.get(), type); }

 private:
  smart_ptr<I_Value> mValue;
  bool mNaN;
};

// One of the values, tried in order.
// Whole numbers of a list, looked up by one bit per number between the
// least and the greatest where they lie close enough together for that room
// to stay within a few words per number, else by halving the sorted list.
template <class Key>
class WholeKeys {
 public:
  WholeKeys() = default;
  explicit WholeKeys(std::vector<Key> keys);
  bool get_IsEmpty() const { return mSorted.empty(); }
  bool Holds(Key key) const {
    if (key < mLeast || key > mGreatest) return false;
    if (mBits.empty()) return std::binary_search(mSorted.begin(), mSorted.end(), key);
    return BitsOf().Holds(key);
  }

  // The bits as a scan of a block asks them: copied out of the vectors, so
  // that the loop keeps them in registers while it appends its matches; a
  // number below the least wraps beyond the span.
  struct Bits {
    uint64_t const* mWords = nullptr;
    uint64_t mLeast = 0;
    uint64_t mSpan = 0;
    bool Holds(Key key) const {
      uint64_t const offset = static_cast<uint64_t>(key) - mLeast;
      return offset <= mSpan && ((mWords[offset / 64] >> (offset % 64)) & 1u) != 0;
    }
  };
  // Null words where the keys are searched by halving.
  Bits BitsOf() const {
    if (mBits.empty()) return {};
    return {mBits.data(), static_cast<uint64_t>(mLeast),
            static_cast<uint64_t>(mGreatest) - static_cast<uint64_t>(mLeast)};
  }

 private:
  std::vector<Key> mSorted;
  Key mLeast{};
  Key mGreatest{};
  std::vector<uint64_t> mBits;
};

class Predicate_Field_Equal_Values final : public FieldPredicateOn<Predicate_Field> {
 public:
  // A NaN in the list equals nothing: it is left out.
  explicit Predicate_Field_Equal_Values(FieldValues values);
  bool get_RejectsNull() const override;
  bool TestValue(I_Value const& value) const override;
  bool Evaluate(uint8_t const* item) const override;
  // A block of plain integers is searched in their own type, without a call per item.
  void EvaluateRange(uint8_t const* begin, uint8_t const* end, uint32_t itemSize, ID_TYPE firstRecord,
                     I_Set const* candidates, std::vector<ID_TYPE>& matches) const override;
  bool get_TestsStoredItemsOf(uint32_t type) const override;

 private:
  FieldValues mValues;
  // The values of mValues in their stored order, when there are more than a
  // few and all are integers of one type that the keys below do not hold;
  // else empty.
  std::vector<I_Value const*> mSorted;
  // The same values as numbers where their type is a plain integer of the
  // column pages (StoredNumberWidth): mKeyType is that type, and the signed
  // types fill mSignedKeys, the unsigned ones mUnsignedKeys; else 0.
  uint32_t mKeyType = 0;
  WholeKeys<int64_t> mSignedKeys;
  WholeKeys<uint64_t> mUnsignedKeys;
};

// ---- ranges

// The sides of a range: c is the comparison of the bound with the tested
// value (negative when the bound is smaller); a side without a bound is
// unlimited.
struct PolicyLeftInclude {
  static bool Accepts(int c) { return c <= 0; }
};
struct PolicyLeftExclude {
  static bool Accepts(int c) { return c < 0; }
};
struct PolicyRightInclude {
  static bool Accepts(int c) { return c >= 0; }
};
struct PolicyRightExclude {
  static bool Accepts(int c) { return c > 0; }
};

// The range test of a block of stored items for bounds of one plain number
// type (Byte to ULLong, Float, Double) whose width is the item's: the items
// are read as that type and compared as the bounds' CompareOnlyValueTo
// would, NaN above every number; an absent bound is no limit. `nanInside`
// tells whether a NaN item lies in the range. False, and nothing appended,
// for bounds it does not read.
bool EvaluateNumberRange(I_Value const* left, bool leftExcluded, I_Value const* right, bool rightExcluded,
                         bool nanInside, uint8_t const* begin, uint8_t const* end, uint32_t itemSize,
                         ID_TYPE firstRecord, I_Set const* candidates, std::vector<ID_TYPE>& matches);

// A bound that is none or NULL is no bound. NULL lies in no range, also in
// one with an open side.
template <class Left, class Right>
class Predicate_Field_Range final : public FieldPredicateOn<Predicate_Field> {
 public:
  Predicate_Field_Range(smart_ptr<const I_Value> const& left, smart_ptr<const I_Value> const& right)
      : mLeft(Bound(left)),
        mRight(Bound(right)),
        mEmpty(IsNaNFieldValue(mLeft.get()) || IsNaNFieldValue(mRight.get())),
        mNaNMark(mRight ? nullptr : MakeNaNMark(mLeft.get())) {}
  bool get_RejectsNull() const override { return mLeft && mRight; }
  bool TestValue(I_Value const& value) const override {
    if (value.get_IsNull() || mEmpty) return false;
    // Only a range open above reaches the NaNs, which sort last.
    if (mNaNMark && IsNaNFieldValue(&value)) return false;
    return (!mLeft || Left::Accepts(BoundAgainst(value, *mLeft))) &&
           (!mRight || Right::Accepts(BoundAgainst(value, *mRight)));
  }
  bool Evaluate(uint8_t const* item) const override {
    auto const* raw = reinterpret_cast<char const*>(item);
    if (mEmpty || (mNaNMark && mNaNMark->CompareOnlyValueTo(raw) == 0)) return false;
    return (!mLeft || Left::Accepts(mLeft->CompareOnlyValueTo(raw))) &&
           (!mRight || Right::Accepts(mRight->CompareOnlyValueTo(raw)));
  }
  // A block of plain numbers is compared in their own type, without a call per item.
  void EvaluateRange(uint8_t const* begin, uint8_t const* end, uint32_t itemSize, ID_TYPE firstRecord,
                     I_Set const* candidates, std::vector<ID_TYPE>& matches) const override {
    if (mEmpty) return;
    // Only a range open on both sides holds a NaN (a bound below leaves it out through the mark).
    const bool nanInside = !mRight && !mNaNMark;
    if (!EvaluateNumberRange(mLeft.get(), std::is_same_v<Left, PolicyLeftExclude>, mRight.get(),
                             std::is_same_v<Right, PolicyRightExclude>, nanInside, begin, end, itemSize,
                             firstRecord, candidates, matches))
      Predicate_Field::EvaluateRange(begin, end, itemSize, firstRecord, candidates, matches);
  }
  // A range never holds NULL; an unlimited side compares with nothing.
  bool get_TestsStoredItemsOf(uint32_t type) const override {
    return (!mLeft || IsStoredValueOf(mLeft.get(), type)) && (!mRight || IsStoredValueOf(mRight.get(), type));
  }

 private:
  // The record's value compares, as it does for an equality: it carries the
  // field's collation, while a bound made from a constant carries the
  // default one, and a text equal to the bound by the field's strength or
  // placed elsewhere by its locale would otherwise fall on the wrong side.
  static int BoundAgainst(I_Value const& value, I_Value const& bound) {
    int const c = value.Compare(bound, NatureCompare);
    return c < 0 ? 1 : (c > 0 ? -1 : 0);
  }
  static smart_ptr<I_Value> Bound(smart_ptr<const I_Value> const& bound) {
    return bound && !bound->get_IsNull() ? bound->Clone(true) : nullptr;
  }

  smart_ptr<I_Value> mLeft;
  smart_ptr<I_Value> mRight;
  bool mEmpty;
  smart_ptr<I_Value> mNaNMark;
};

// The instance the range's inclusion flags ask for.
FieldPredicatePtr MakeRangePredicate(Range const& range);

// Lies in one of the ranges.
class Predicate_Field_Ranges : public FieldPredicateOn<Predicate_Field> {
 public:
  explicit Predicate_Field_Ranges(std::vector<smart_ptr<Range>> const& ranges);
  bool get_RejectsNull() const override;
  bool TestValue(I_Value const& value) const override;
  bool Evaluate(uint8_t const* item) const override;
  bool get_TestsStoredItemsOf(uint32_t type) const override;

 private:
  std::vector<FieldPredicatePtr> mRanges;
};

// Lies in one of the ranges, else equals one of the values.
class Predicate_Field_ValuesAndRanges final : public Predicate_Field_Ranges {
 public:
  Predicate_Field_ValuesAndRanges(FieldValues values, std::vector<smart_ptr<Range>> const& ranges);
  bool get_RejectsNull() const override;
  bool TestValue(I_Value const& value) const override;
  bool Evaluate(uint8_t const* item) const override;
  bool get_TestsStoredItemsOf(uint32_t type) const override;

 private:
  Predicate_Field_Equal_Values mValues;
};

// ---- patterns

// LIKE over the value's text: '%' any run, '_' one unit, the escape unit
// makes the next one literal. With the case flag both sides are folded as
// the field's case-insensitive search folds them. A stored item is read
// into the scratch value of the field's type first.
class Predicate_Field_Like_Text : public FieldPredicateOn<Predicate_Field_Like_Value> {
 public:
  Predicate_Field_Like_Text(smart_ptr<I_Value> scratch, I_Value const& pattern, char16_t escape,
                            bool caseInsensitive);
  Predicate_Field_Like_Text(smart_ptr<I_Value> scratch, String const& pattern, char16_t escape,
                            bool caseInsensitive);
  bool get_RejectsNull() const override { return true; }
  bool TestValue(I_Value const& value) const override;
  bool Evaluate(uint8_t const* item) const override;

 protected:
  bool Matches(char16_t const* text, int32_t length) const;

 private:
  mutable smart_ptr<I_Value> mScratch;
  String mPattern;
  char16_t mEscape;
  bool mCaseInsensitive;
};

// The same match over a string value's own units, without making a text
// of them; other values (and texts of a remote connection, which may be
// 8-bit) are matched as texts.
class Predicate_Field_Like_Units final : public Predicate_Field_Like_Text {
 public:
  using Predicate_Field_Like_Text::Predicate_Field_Like_Text;
  bool TestValue(I_Value const& value) const override;
};

// The field searches' regular expressions (no flags, a step limit per
// value): a pattern that does not compile, or a value it runs away on,
// throws as those searches do.
class Predicate_Field_RegEx_Text final : public FieldPredicateOn<Predicate_Field_RegEx_Value> {
 public:
  Predicate_Field_RegEx_Text(smart_ptr<I_Value> scratch, I_Value const& pattern);
  bool get_RejectsNull() const override { return true; }
  bool TestValue(I_Value const& value) const override;
  bool Evaluate(uint8_t const* item) const override;

 private:
  mutable smart_ptr<I_Value> mScratch;
  mutable UserRegex mRegex;
};

// ---- texts

// The text searches of string fields. They compare as the searched value's
// collation does, as the index's prefix search does: under a strength blind
// to case 'ABC' starts with 'ab', ends with 'bc' and holds 'B'. A value
// without a locale compares unit by unit. They have no stored-form test: a
// scan tests them as values.
class Predicate_Field_Text_Value : public FieldPredicateOn<Predicate_Field> {
 public:
  bool get_RejectsNull() const override { return true; }
  bool Evaluate(uint8_t const* /*item*/) const override { return false; }

 protected:
  explicit Predicate_Field_Text_Value(I_Value const& searched);
  // The searched value's collator, or null.
  I_Collator* Collator() const { return mLocale ? mLocale->get_Collator() : nullptr; }
  String mText;

 private:
  smart_ptr<I_Localizable> mLocale;
};

class Predicate_Field_StartsWith_Value final : public Predicate_Field_Text_Value {
 public:
  explicit Predicate_Field_StartsWith_Value(I_Value const& searched) : Predicate_Field_Text_Value(searched) {}
  bool TestValue(I_Value const& value) const override;
};

class Predicate_Field_EndsWith_Value final : public Predicate_Field_Text_Value {
 public:
  explicit Predicate_Field_EndsWith_Value(I_Value const& searched) : Predicate_Field_Text_Value(searched) {}
  bool TestValue(I_Value const& value) const override;
};

// A value without a character contains nothing, not even the empty text.
class Predicate_Field_Contains_Value final : public Predicate_Field_Text_Value {
 public:
  explicit Predicate_Field_Contains_Value(I_Value const& searched) : Predicate_Field_Text_Value(searched) {}
  bool TestValue(I_Value const& value) const override;
};

}  // namespace tqr
