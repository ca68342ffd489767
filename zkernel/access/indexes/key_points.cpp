#include "zkernel/access/indexes/key_points.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "zkernel/access/indexes/index_page.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

bool gIndex_Opt1_Allowed = true;
bool gIndex_Opt2_Allowed = true;

KeyPoints_Pages::KeyPoints_Pages(I_Value const* model, bool swapped, uint32_t compareLength,
                                 uint32_t textLimit)
    : mModel(model), mSwapped(swapped), mCompareLength(compareLength), mTextLimit(textLimit) {
  mPages.reserve(10);
}

INTERFACE_ITEM const* KeyPoints_Pages::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{0, 0}};
  return kTable;
}

size_t KeyPoints_Pages::LowerBound(uint32_t page) const {
  return static_cast<size_t>(std::lower_bound(mPages.begin(), mPages.end(), page) - mPages.begin());
}

void KeyPoints_Pages::Add(uint32_t page, void const* keyImage) {
  size_t const at = LowerBound(page);
  if (at < mPages.size() && mPages[at] == page) return;
  InsertImage(at, keyImage);
  mPages.insert(mPages.begin() + static_cast<ptrdiff_t>(at), page);
}

void KeyPoints_Pages::UpdateRaw(uint32_t page, void const* keyImage) {
  size_t const at = LowerBound(page);
  if (at < mPages.size() && mPages[at] == page) ReplaceImage(at, keyImage);
}

void KeyPoints_Pages::Remove(uint32_t page, bool shift) {
  size_t at = LowerBound(page);
  if (at < mPages.size() && mPages[at] == page) {
    EraseImage(at);
    mPages.erase(mPages.begin() + static_cast<ptrdiff_t>(at));
  }
  if (!shift) return;
  for (; at < mPages.size(); ++at) --mPages[at];
}

void KeyPoints_Pages::OnInsertPage(uint32_t page) {
  for (size_t at = LowerBound(page); at < mPages.size(); ++at) ++mPages[at];
}

template <class Compare>
void KeyPoints_Pages::NarrowBy(SearchContext& context, Compare const& compare) const {
  if (context.mLowPage >= context.mHighPage || !context.mValue) return;
  size_t lo = 1, hi = mPages.size();
  while (lo < hi) {
    size_t const mid = (lo + hi) / 2;
    int const c = compare(ImageAt(mid));
    if (c < 0) {
      hi = mid;
      context.mHighPage = std::max(context.mLowPage, mPages[mid] - 1);
    } else {
      context.mLowListed = mPages[mid] <= context.mHighPage;
      context.mLowPage = std::min(context.mHighPage, mPages[mid]);
      lo = mid + 1;
    }
  }
}

void KeyPoints_Pages::NarrowBounds(SearchContext& context) const {
  NarrowBy(context, [&](char const* image) { return CompareImage(*context.mValue, image); });
}

int KeyPoints_Pages::CompareImage(I_Value const& value, char const* image) const {
  return mModel->CompareToIndexValue(&value, image, mCompareLength, mSwapped);
}

bool KeyPoints_Pages::Diagnose(I_OStream* stream, int32_t, uint32_t page, void const* firstKey,
                               bool isFirstBig, bool isBig) {
  size_t const at = LowerBound(page);
  if (at >= mPages.size() || mPages[at] != page) return true;
  if (isBig && !isFirstBig) {
    if (stream) stream->put("(!) KeyPoints keeps not only FirstBigPage (corrupted).\n");
    return false;
  }
  if (!firstKey || mModel->CompareIndexValues(ImageAt(at), firstKey, mSwapped) != 0) {
    if (stream) stream->put("(!) KeyPoints value is not equal to the first value on the page (corrupted).\n");
    return false;
  }
  return true;
}

String KeyPoints_Pages::ValueText(uint32_t n) const {
  if (n == 0 || n > mPages.size()) return String();
  smart_ptr<I_Value> value = mModel->Clone(false);
  value->CopyFromIndex(ImageAt(n - 1), mSwapped);
  return mTextLimit ? value->get_String(mTextLimit) : value->get_String();
}

KeyPoints_Impl::KeyPoints_Impl(I_Value const* model, uint32_t keySize, bool swapped)
    : KeyPoints_Pages(model, swapped, keySize, 64),
      mKeySize(keySize),
      mType(model->get_Type()),
      mSwappedImages(swapped) {
  mImages.reserve(10 * static_cast<size_t>(keySize));
}

namespace {

// KeyPoints_Pages::NarrowBounds over images of a plain integer type T, each
// its value's own bytes (swapped in a file of the other byte order).
template <class T>
void NarrowByIntegers(std::vector<uint32_t> const& pages, char const* images, bool swapped,
                      SearchContext& context) {
  using U = std::make_unsigned_t<T>;
  T key;
  std::memcpy(&key, context.mValue->begin(), sizeof key);
  size_t lo = 1, hi = pages.size();
  while (lo < hi) {
    size_t const mid = (lo + hi) / 2;
    U raw;
    std::memcpy(&raw, images + mid * sizeof(T), sizeof raw);
    if (key < static_cast<T>(swapped ? SwappedBytes(raw) : raw)) {
      hi = mid;
      context.mHighPage = std::max(context.mLowPage, pages[mid] - 1);
    } else {
      context.mLowListed = pages[mid] <= context.mHighPage;
      context.mLowPage = std::min(context.mHighPage, pages[mid]);
      lo = mid + 1;
    }
  }
}

}  // namespace

void KeyPoints_Impl::NarrowBounds(SearchContext& context) const {
  if (context.mLowPage >= context.mHighPage || !context.mValue) return;
  if (context.mValue->get_Type() == mType) {
    if (mType == kTypeLong && mKeySize == 4)
      return NarrowByIntegers<int32_t>(mPages, mImages.data(), mSwappedImages, context);
    if (mType == kTypeLLong && mKeySize == 8)
      return NarrowByIntegers<int64_t>(mPages, mImages.data(), mSwappedImages, context);
    if (mType == kTypeULong && mKeySize == 4)
      return NarrowByIntegers<uint32_t>(mPages, mImages.data(), mSwappedImages, context);
  }
  KeyPoints_Pages::NarrowBounds(context);
}

void KeyPoints_Impl::InsertImage(size_t n, void const* keyImage) {
  char const* bytes = static_cast<char const*>(keyImage);
  mImages.insert(mImages.begin() + static_cast<ptrdiff_t>(n * mKeySize), bytes, bytes + mKeySize);
}

void KeyPoints_Impl::ReplaceImage(size_t n, void const* keyImage) {
  std::memcpy(mImages.data() + n * mKeySize, keyImage, mKeySize);
}

void KeyPoints_Impl::EraseImage(size_t n) {
  auto const from = mImages.begin() + static_cast<ptrdiff_t>(n * mKeySize);
  mImages.erase(from, from + mKeySize);
}

// Length 0 in the comparison: the whole key takes part, as in the pages'
// own comparison.
KeyPoints_I_Value::KeyPoints_I_Value(I_Value const* model, bool swapped)
    : KeyPoints_Pages(model, swapped, 0, 0), mText(dynamic_cast<Value_string const*>(model)) {
  mImages.reserve(10);
}

void KeyPoints_I_Value::NarrowBounds(SearchContext& context) const {
  if (context.mLowPage >= context.mHighPage || !context.mValue) return;
  TextKeyRanks::Search const search(mRanks, mText, *context.mValue, 0);
  NarrowBy(context, [&](char const* image) {
    int const settled = search.Settle(image);
    return settled != TextKeyRanks::kUnsettled ? settled : CompareImage(*context.mValue, image);
  });
}

std::vector<char> KeyPoints_I_Value::ImageOf(void const* keyImage) {
  // The length byte bounds the image (at most 256 bytes with it).
  auto const* bytes = static_cast<char const*>(keyImage);
  return std::vector<char>(bytes, bytes + 1 + static_cast<uint8_t>(bytes[0]));
}

void KeyPoints_I_Value::InsertImage(size_t n, void const* keyImage) {
  mImages.insert(mImages.begin() + static_cast<ptrdiff_t>(n), ImageOf(keyImage));
}

void KeyPoints_I_Value::ReplaceImage(size_t n, void const* keyImage) {
  mImages[n] = ImageOf(keyImage);
}

smart_ptr<I_KeyPoints> MakeKeyPoints(I_Value const* model, bool swapped) {
  if (!gIndex_Opt2_Allowed || !model) return nullptr;
  switch (model->get_Type()) {
    case kTypeShort:
    case kTypeUShort:
    case kTypeMedium:
    case kTypeUMedium:
    case kTypeLong:
    case kTypeULong:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeObjectPtr:
    case kTypeMoney:
      return smart_ptr<I_KeyPoints>(new KeyPoints_Impl(model, model->get_Allocated(), swapped));
    case kTypeString:
    case kTypeVarChar:
      return smart_ptr<I_KeyPoints>(new KeyPoints_I_Value(model, swapped));
    default:
      return nullptr;
  }
}

}  // namespace tqr
