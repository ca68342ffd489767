#include "zkernel/sql/predicates/field/field_predicates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/text/patterns/like_match.h"
#include "zkernel/text/strings/zu_functions.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

char const* Raw(uint8_t const* item) {
  return reinterpret_cast<char const*>(item);
}

bool Equal(I_Value const& value, I_Value const& listed) {
  if (listed.get_IsNull()) return value.get_IsNull();
  return !value.get_IsNull() && value.Compare(listed, NatureCompare) == 0;
}

}  // namespace

bool IsNaNFieldValue(I_Value const* value) {
  return value && !value->get_IsNull() && value->get_Category() == VALUE_CATEGORY::Real &&
         std::isnan(value->get_Double());
}

smart_ptr<I_Value> MakeNaNMark(I_Value const* bound) {
  if (!bound || bound->get_IsNull() || bound->get_Category() != VALUE_CATEGORY::Real) return nullptr;
  smart_ptr<I_Value> mark = bound->Clone(false);
  mark->put_Double(std::numeric_limits<double>::quiet_NaN());
  return mark;
}

// ---- a block of numbers against a range

namespace {

template <class T>
T LoadRangeItem(uint8_t const* item) {
  T value;
  std::memcpy(&value, item, sizeof(T));
  return value;
}

// The bound's payload, or the type's extreme for no bound (an inclusive
// limit that every number meets; a NaN is told apart by itself).
template <class T>
T RangeBoundOf(I_Value const* bound, bool low) {
  if (bound) return LoadRangeItem<T>(reinterpret_cast<uint8_t const*>(bound->begin()));
  if constexpr (std::is_floating_point_v<T>)
    return low ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
  else
    return low ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
}

template <class T, bool LowExcluded, bool HighExcluded>
void EvaluateTypedRange(T low, T high, bool nanInside, uint8_t const* begin, uint8_t const* end,
                        ID_TYPE record, I_Set const* candidates, std::vector<ID_TYPE>& matches) {
  const size_t count = end > begin ? static_cast<size_t>(end - begin) / sizeof(T) : 0;
  for (size_t j = 0; j < count; ++j) {
    const T value = LoadRangeItem<T>(begin + j * sizeof(T));
    bool inside = (LowExcluded ? low < value : low <= value) && (HighExcluded ? value < high : value <= high);
    if constexpr (std::is_floating_point_v<T>)
      if (value != value) inside = nanInside;
    // The candidates are asked only about the items inside: most are not.
    if (inside) [[unlikely]] {
      const auto at = static_cast<ID_TYPE>(record + j);
      if (!candidates || candidates->Include(at)) matches.push_back(at);
    }
  }
}

template <class T>
void EvaluateRangeOf(I_Value const* left, bool leftExcluded, I_Value const* right, bool rightExcluded,
                     bool nanInside, uint8_t const* begin, uint8_t const* end, ID_TYPE record,
                     I_Set const* candidates, std::vector<ID_TYPE>& matches) {
  const T low = RangeBoundOf<T>(left, true);
  const T high = RangeBoundOf<T>(right, false);
  // No bound is an inclusive one.
  const bool lowOut = left && leftExcluded, highOut = right && rightExcluded;
  if (lowOut && highOut)
    EvaluateTypedRange<T, true, true>(low, high, nanInside, begin, end, record, candidates, matches);
  else if (lowOut)
    EvaluateTypedRange<T, true, false>(low, high, nanInside, begin, end, record, candidates, matches);
  else if (highOut)
    EvaluateTypedRange<T, false, true>(low, high, nanInside, begin, end, record, candidates, matches);
  else
    EvaluateTypedRange<T, false, false>(low, high, nanInside, begin, end, record, candidates, matches);
}

}  // namespace

bool EvaluateNumberRange(I_Value const* left, bool leftExcluded, I_Value const* right, bool rightExcluded,
                         bool nanInside, uint8_t const* begin, uint8_t const* end, uint32_t itemSize,
                         ID_TYPE firstRecord, I_Set const* candidates, std::vector<ID_TYPE>& matches) {
  I_Value const* sample = left ? left : right;
  if (!sample || (left && left->get_IsNull()) || (right && right->get_IsNull())) return false;
  const uint32_t type = sample->get_Type();
  if ((left && left->get_Type() != type) || (right && right->get_Type() != type)) return false;
  if (StoredNumberWidth(type) == 0 || StoredNumberWidth(type) != itemSize ||
      sample->get_StorageSize() != itemSize)
    return false;
  switch (type) {
    case kTypeByte:
      EvaluateRangeOf<uint8_t>(left, leftExcluded, right, rightExcluded, nanInside, begin, end, firstRecord,
                               candidates, matches);
      return true;
    case kTypeShort:
      EvaluateRangeOf<int16_t>(left, leftExcluded, right, rightExcluded, nanInside, begin, end, firstRecord,
                               candidates, matches);
      return true;
    case kTypeUShort:
      EvaluateRangeOf<uint16_t>(left, leftExcluded, right, rightExcluded, nanInside, begin, end, firstRecord,
                                candidates, matches);
      return true;
    case kTypeLong:
      EvaluateRangeOf<int32_t>(left, leftExcluded, right, rightExcluded, nanInside, begin, end, firstRecord,
                               candidates, matches);
      return true;
    case kTypeULong:
      EvaluateRangeOf<uint32_t>(left, leftExcluded, right, rightExcluded, nanInside, begin, end, firstRecord,
                                candidates, matches);
      return true;
    case kTypeLLong:
      EvaluateRangeOf<int64_t>(left, leftExcluded, right, rightExcluded, nanInside, begin, end, firstRecord,
                               candidates, matches);
      return true;
    case kTypeULLong:
      EvaluateRangeOf<uint64_t>(left, leftExcluded, right, rightExcluded, nanInside, begin, end, firstRecord,
                                candidates, matches);
      return true;
    case kTypeFloat:
      EvaluateRangeOf<float>(left, leftExcluded, right, rightExcluded, nanInside, begin, end, firstRecord,
                             candidates, matches);
      return true;
    case kTypeDouble:
      EvaluateRangeOf<double>(left, leftExcluded, right, rightExcluded, nanInside, begin, end, firstRecord,
                              candidates, matches);
      return true;
    default:
      return false;
  }
}

// ---- integers of the column pages, for a list of values

namespace {

bool IsSignedStoredType(uint32_t type) {
  return type == kTypeShort || type == kTypeLong || type == kTypeLLong;
}

int64_t LoadSignedItem(uint32_t type, uint8_t const* item) {
  switch (type) {
    case kTypeShort:
      return LoadRangeItem<int16_t>(item);
    case kTypeLong:
      return LoadRangeItem<int32_t>(item);
    default:
      return LoadRangeItem<int64_t>(item);
  }
}

uint64_t LoadUnsignedItem(uint32_t type, uint8_t const* item) {
  switch (type) {
    case kTypeByte:
      return LoadRangeItem<uint8_t>(item);
    case kTypeUShort:
      return LoadRangeItem<uint16_t>(item);
    case kTypeULong:
      return LoadRangeItem<uint32_t>(item);
    default:
      return LoadRangeItem<uint64_t>(item);
  }
}

// The items of the block whose number the test holds, asked of the
// candidates only when it does: most do not.
template <class T, class Key, class Test>
void CollectKeys(Test holds, uint8_t const* begin, uint8_t const* end, ID_TYPE record,
                 I_Set const* candidates, std::vector<ID_TYPE>& matches) {
  const size_t count = end > begin ? static_cast<size_t>(end - begin) / sizeof(T) : 0;
  for (size_t j = 0; j < count; ++j) {
    if (holds(static_cast<Key>(LoadRangeItem<T>(begin + j * sizeof(T))))) [[unlikely]] {
      const auto at = static_cast<ID_TYPE>(record + j);
      if (!candidates || candidates->Include(at)) matches.push_back(at);
    }
  }
}

// The items of the block whose number is among the keys.
template <class T, class Key>
void EvaluateKeys(WholeKeys<Key> const& keys, uint8_t const* begin, uint8_t const* end, ID_TYPE record,
                  I_Set const* candidates, std::vector<ID_TYPE>& matches) {
  if (typename WholeKeys<Key>::Bits const bits = keys.BitsOf(); bits.mWords)
    CollectKeys<T, Key>([bits](Key key) { return bits.Holds(key); }, begin, end, record, candidates, matches);
  else
    CollectKeys<T, Key>([&keys](Key key) { return keys.Holds(key); }, begin, end, record, candidates,
                        matches);
}

}  // namespace

// ---- values

template <class Key>
WholeKeys<Key>::WholeKeys(std::vector<Key> keys) : mSorted(std::move(keys)) {
  std::sort(mSorted.begin(), mSorted.end());
  if (mSorted.empty()) return;
  mLeast = mSorted.front();
  mGreatest = mSorted.back();
  // A bit per number of the span, the span kept to 64 words at least and to
  // about four words per number beyond.
  constexpr uint64_t kLeastWords = 64;
  constexpr uint64_t kWordsPerKey = 4;
  uint64_t const span = static_cast<uint64_t>(mGreatest) - static_cast<uint64_t>(mLeast);
  if (span / 64 >= std::max<uint64_t>(kLeastWords, kWordsPerKey * mSorted.size())) return;
  mBits.assign(span / 64 + 1, 0);
  for (Key key : mSorted) {
    uint64_t const offset = static_cast<uint64_t>(key) - static_cast<uint64_t>(mLeast);
    mBits[offset / 64] |= uint64_t{1} << (offset % 64);
  }
}

template class WholeKeys<int64_t>;
template class WholeKeys<uint64_t>;

bool Predicate_Field_Equal_Value::TestValue(I_Value const& value) const {
  // A NaN value differs from every number it meets here.
  return mValue && !mNaN && Equal(value, *mValue);
}

bool Predicate_Field_Equal_Value::Evaluate(uint8_t const* item) const {
  // A stored item is never NULL.
  return mValue && !mNaN && !mValue->get_IsNull() && mValue->CompareOnlyValueTo(Raw(item)) == 0;
}

bool Predicate_Field_Not_Equal_Value::TestValue(I_Value const& value) const {
  if (mValue && mNaN) return !value.get_IsNull();
  return mValue && !Equal(value, *mValue) && !(value.get_IsNull() && !mValue->get_IsNull());
}

bool Predicate_Field_Not_Equal_Value::Evaluate(uint8_t const* item) const {
  return mValue && (mNaN || mValue->get_IsNull() || mValue->CompareOnlyValueTo(Raw(item)) != 0);
}

bool Predicate_Field_Equal_Values::get_RejectsNull() const {
  for (auto const& value : mValues)
    if (value && value->get_IsNull()) return false;
  return true;
}

Predicate_Field_Equal_Values::Predicate_Field_Equal_Values(FieldValues values) : mValues(std::move(values)) {
  std::erase_if(mValues, [](smart_ptr<I_Value> const& listed) { return IsNaNFieldValue(listed.get()); });
  // A long list of integers of one type is sorted once in their stored
  // order: each item of a scanned column is then found by halving the list
  // instead of being compared with every value.
  constexpr size_t kFewValues = 8;
  if (mValues.size() <= kFewValues || !mValues.front()) return;
  uint32_t const type = mValues.front()->get_Type();
  for (auto const& listed : mValues) {
    if (!IsStoredValueOf(listed.get(), type)) return;
    VALUE_CATEGORY const category = listed->get_Category();
    if (category != VALUE_CATEGORY::Integer && category != VALUE_CATEGORY::UInteger) return;
  }
  // The integers of the column pages that have a width there are read as
  // numbers; the others are sorted as values.
  uint32_t const width = StoredNumberWidth(type);
  if (width != 0 && std::all_of(mValues.begin(), mValues.end(), [width](smart_ptr<I_Value> const& listed) {
        return listed->get_StorageSize() == width;
      })) {
    std::vector<int64_t> signedKeys;
    std::vector<uint64_t> unsignedKeys;
    for (auto const& listed : mValues) {
      auto const* raw = reinterpret_cast<uint8_t const*>(listed->begin());
      if (IsSignedStoredType(type))
        signedKeys.push_back(LoadSignedItem(type, raw));
      else
        unsignedKeys.push_back(LoadUnsignedItem(type, raw));
    }
    mSignedKeys = WholeKeys<int64_t>(std::move(signedKeys));
    mUnsignedKeys = WholeKeys<uint64_t>(std::move(unsignedKeys));
    mKeyType = type;
    return;
  }
  mSorted.reserve(mValues.size());
  for (auto const& listed : mValues) mSorted.push_back(listed.get());
  std::sort(mSorted.begin(), mSorted.end(),
            [](I_Value const* a, I_Value const* b) { return a->CompareOnlyValueTo(b->begin()) < 0; });
}

bool Predicate_Field_Equal_Values::TestValue(I_Value const& value) const {
  for (auto const& listed : mValues)
    if (listed && Equal(value, *listed)) return true;
  return false;
}

bool Predicate_Field_Equal_Values::get_TestsStoredItemsOf(uint32_t type) const {
  if (mValues.empty()) return false;
  for (auto const& value : mValues)
    if (!IsStoredValueOf(value.get(), type)) return false;
  return true;
}

bool Predicate_Field_Equal_Values::Evaluate(uint8_t const* item) const {
  if (mKeyType != 0) {
    if (IsSignedStoredType(mKeyType)) return mSignedKeys.Holds(LoadSignedItem(mKeyType, item));
    return mUnsignedKeys.Holds(LoadUnsignedItem(mKeyType, item));
  }
  if (!mSorted.empty()) {
    auto const at = std::lower_bound(
        mSorted.begin(), mSorted.end(), item,
        [](I_Value const* listed, uint8_t const* raw) { return listed->CompareOnlyValueTo(Raw(raw)) < 0; });
    return at != mSorted.end() && (*at)->CompareOnlyValueTo(Raw(item)) == 0;
  }
  for (auto const& listed : mValues)
    if (listed && !listed->get_IsNull() && listed->CompareOnlyValueTo(Raw(item)) == 0) return true;
  return false;
}

void Predicate_Field_Equal_Values::EvaluateRange(uint8_t const* begin, uint8_t const* end, uint32_t itemSize,
                                                 ID_TYPE firstRecord, I_Set const* candidates,
                                                 std::vector<ID_TYPE>& matches) const {
  if (mKeyType == 0 || itemSize != StoredNumberWidth(mKeyType)) {
    Predicate_Field::EvaluateRange(begin, end, itemSize, firstRecord, candidates, matches);
    return;
  }
  switch (mKeyType) {
    case kTypeByte:
      EvaluateKeys<uint8_t>(mUnsignedKeys, begin, end, firstRecord, candidates, matches);
      return;
    case kTypeShort:
      EvaluateKeys<int16_t>(mSignedKeys, begin, end, firstRecord, candidates, matches);
      return;
    case kTypeUShort:
      EvaluateKeys<uint16_t>(mUnsignedKeys, begin, end, firstRecord, candidates, matches);
      return;
    case kTypeLong:
      EvaluateKeys<int32_t>(mSignedKeys, begin, end, firstRecord, candidates, matches);
      return;
    case kTypeULong:
      EvaluateKeys<uint32_t>(mUnsignedKeys, begin, end, firstRecord, candidates, matches);
      return;
    case kTypeLLong:
      EvaluateKeys<int64_t>(mSignedKeys, begin, end, firstRecord, candidates, matches);
      return;
    default:
      EvaluateKeys<uint64_t>(mUnsignedKeys, begin, end, firstRecord, candidates, matches);
      return;
  }
}

// ---- ranges

FieldPredicatePtr MakeRangePredicate(Range const& range) {
  smart_ptr<const I_Value> const left = range.get_LeftValue();
  smart_ptr<const I_Value> const right = range.get_RightValue();
  if (range.get_IsLeftIncluded()) {
    if (range.get_IsRightIncluded())
      return std::make_shared<Predicate_Field_Range<PolicyLeftInclude, PolicyRightInclude>>(left, right);
    return std::make_shared<Predicate_Field_Range<PolicyLeftInclude, PolicyRightExclude>>(left, right);
  }
  if (range.get_IsRightIncluded())
    return std::make_shared<Predicate_Field_Range<PolicyLeftExclude, PolicyRightInclude>>(left, right);
  return std::make_shared<Predicate_Field_Range<PolicyLeftExclude, PolicyRightExclude>>(left, right);
}

Predicate_Field_Ranges::Predicate_Field_Ranges(std::vector<smart_ptr<Range>> const& ranges) {
  mRanges.reserve(ranges.size());
  for (auto const& range : ranges)
    if (range) mRanges.push_back(MakeRangePredicate(*range));
}

bool Predicate_Field_Ranges::get_RejectsNull() const {
  for (auto const& range : mRanges)
    if (!range->get_RejectsNull()) return false;
  return true;
}

bool Predicate_Field_Ranges::TestValue(I_Value const& value) const {
  for (auto const& range : mRanges)
    if (range->TestValue(value)) return true;
  return false;
}

bool Predicate_Field_Ranges::get_TestsStoredItemsOf(uint32_t type) const {
  if (mRanges.empty()) return false;
  for (auto const& range : mRanges)
    if (!range || !range->get_TestsStoredItemsOf(type)) return false;
  return true;
}

bool Predicate_Field_Ranges::Evaluate(uint8_t const* item) const {
  for (auto const& range : mRanges)
    if (range->get_StoredTest().Evaluate(item)) return true;
  return false;
}

Predicate_Field_ValuesAndRanges::Predicate_Field_ValuesAndRanges(FieldValues values,
                                                                 std::vector<smart_ptr<Range>> const& ranges)
    : Predicate_Field_Ranges(ranges), mValues(std::move(values)) {}

bool Predicate_Field_ValuesAndRanges::get_RejectsNull() const {
  return Predicate_Field_Ranges::get_RejectsNull() && mValues.get_RejectsNull();
}

bool Predicate_Field_ValuesAndRanges::TestValue(I_Value const& value) const {
  return Predicate_Field_Ranges::TestValue(value) || mValues.TestValue(value);
}

bool Predicate_Field_ValuesAndRanges::get_TestsStoredItemsOf(uint32_t type) const {
  return Predicate_Field_Ranges::get_TestsStoredItemsOf(type) && mValues.get_TestsStoredItemsOf(type);
}

bool Predicate_Field_ValuesAndRanges::Evaluate(uint8_t const* item) const {
  return Predicate_Field_Ranges::Evaluate(item) || mValues.Evaluate(item);
}

// ---- patterns

Predicate_Field_Like_Text::Predicate_Field_Like_Text(smart_ptr<I_Value> scratch, I_Value const& pattern,
                                                     char16_t escape, bool caseInsensitive)
    : Predicate_Field_Like_Text(std::move(scratch), pattern.get_String(-1), escape, caseInsensitive) {}

Predicate_Field_Like_Text::Predicate_Field_Like_Text(smart_ptr<I_Value> scratch, String const& pattern,
                                                     char16_t escape, bool caseInsensitive)
    : mScratch(std::move(scratch)),
      mPattern(caseInsensitive ? FoldCaseForLike(pattern) : pattern),
      mEscape(escape),
      mCaseInsensitive(caseInsensitive) {}

bool Predicate_Field_Like_Text::Matches(char16_t const* text, int32_t length) const {
  if (mCaseInsensitive) {
    String const folded = FoldCaseForLike(String(text, length));
    return MatchLikePattern(folded.c_str(), folded.length(), mPattern.c_str(), mPattern.length(), mEscape) ==
           1;
  }
  return MatchLikePattern(text, length, mPattern.c_str(), mPattern.length(), mEscape) == 1;
}

bool Predicate_Field_Like_Text::TestValue(I_Value const& value) const {
  if (value.get_IsNull()) return false;
  String const text = value.get_String(-1);
  return Matches(text.c_str(), text.length());
}

bool Predicate_Field_Like_Text::Evaluate(uint8_t const* item) const {
  if (!mScratch) return false;
  mScratch->FromBinaryRepresentation(Raw(item));
  return TestValue(*mScratch);
}

bool Predicate_Field_Like_Units::TestValue(I_Value const& value) const {
  if (value.get_IsNull()) return false;
  if (value.get_Category() != VALUE_CATEGORY::String || value.get_IsRemote())
    return Predicate_Field_Like_Text::TestValue(value);
  return Matches(reinterpret_cast<char16_t const*>(value.begin()), static_cast<int32_t>(value.get_Length()));
}

Predicate_Field_RegEx_Text::Predicate_Field_RegEx_Text(smart_ptr<I_Value> scratch, I_Value const& pattern)
    : mScratch(std::move(scratch)), mRegex(CompileSearchRegex(pattern.get_String(-1))) {}

bool Predicate_Field_RegEx_Text::TestValue(I_Value const& value) const {
  return !value.get_IsNull() && SearchRegexMatches(mRegex, value.get_String(-1));
}

bool Predicate_Field_RegEx_Text::Evaluate(uint8_t const* item) const {
  if (!mScratch) return false;
  mScratch->FromBinaryRepresentation(Raw(item));
  return TestValue(*mScratch);
}

// ---- texts

Predicate_Field_Text_Value::Predicate_Field_Text_Value(I_Value const& searched)
    : mText(searched.get_String(-1)) {
  if (auto const* text = dynamic_cast<Value_string const*>(&searched)) mLocale = text->get_Localizable();
}

bool Predicate_Field_StartsWith_Value::TestValue(I_Value const& value) const {
  if (value.get_IsNull()) return false;
  String const text = value.get_String(-1);
  I_Collator* collator = Collator();
  if (!collator) return text.view().starts_with(mText.view());
  return zu_strStartsWith(text.c_str(), text.length(), mText.c_str(), mText.length(), collator);
}

bool Predicate_Field_EndsWith_Value::TestValue(I_Value const& value) const {
  if (value.get_IsNull()) return false;
  String const text = value.get_String(-1);
  I_Collator* collator = Collator();
  if (!collator) return text.view().ends_with(mText.view());
  return zu_strEndsWith(text.c_str(), text.length(), mText.c_str(), mText.length(), collator);
}

bool Predicate_Field_Contains_Value::TestValue(I_Value const& value) const {
  if (value.get_IsNull()) return false;
  String const text = value.get_String(-1);
  if (text.isEmpty()) return false;
  I_Collator* collator = Collator();
  if (!collator || mText.isEmpty()) return text.view().find(mText.view()) != std::u16string_view::npos;
  int32_t status = 0;
  return collator->Find(text.c_str(), text.length(), mText.c_str(), mText.length(), &status) != nullptr;
}

}  // namespace tqr
